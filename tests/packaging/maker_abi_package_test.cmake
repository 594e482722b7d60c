# The installed package's config says which names the library imports the
# maker's log and lock libraries under, and refuses a project that asks for
# the other names. Installs the library and the host's part into a scratch
# prefix and configures a small project against it, once for each case.
foreach(variable BUILD_DIR SCRATCH_DIR CONFIG MAKER_ABI)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "maker_abi_package_test.cmake needs -D${variable}=...")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/install_into_prefix.cmake")
set(prefix "${SCRATCH_DIR}/prefix")
set(project_dir "${SCRATCH_DIR}/project")
file(REMOVE_RECURSE "${SCRATCH_DIR}")
vexa_install_into_prefix("${BUILD_DIR}" "${CONFIG}" "${prefix}" runtime host-dev)
file(WRITE "${project_dir}/CMakeLists.txt" [[
cmake_minimum_required(VERSION 3.21)
project(MakerAbiConsumer LANGUAGES NONE)
find_package(VexaPluginLauncher CONFIG REQUIRED COMPONENTS Host PATHS "${PACKAGE_PREFIX}" NO_DEFAULT_PATH)
message(STATUS "imports the maker's names of ${VexaPluginLauncher_MAKER_ABI}")
]])

if(MAKER_ABI STREQUAL "gnu")
    set(other msvc)
else()
    set(other gnu)
endif()
# The project's setting, whether the configure succeeds, and what it must print.
set(cases
    "unset|true|imports the maker's names of ${MAKER_ABI}"
    "${MAKER_ABI}|true|imports the maker's names of ${MAKER_ABI}"
    "${other}|false|asks for VEXA_MAKER_ABI=${other}")
set(index 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 setting)
    list(GET fields 1 succeeds)
    list(GET fields 2 expected)
    set(arguments "-DPACKAGE_PREFIX=${prefix}")
    if(NOT setting STREQUAL "unset")
        list(APPEND arguments "-DVEXA_MAKER_ABI=${setting}")
    endif()
    math(EXPR index "${index} + 1")
    execute_process(COMMAND "${CMAKE_COMMAND}" -S "${project_dir}" -B "${SCRATCH_DIR}/build-${index}" ${arguments}
        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    string(REPLACE "\n" " " text "${output}${errors}")
    string(REGEX REPLACE "  +" " " text "${text}")
    string(FIND "${text}" "${expected}" at)
    if((succeeds AND NOT status EQUAL 0) OR (NOT succeeds AND status EQUAL 0) OR at EQUAL -1)
        message(FATAL_ERROR "VEXA_MAKER_ABI ${setting} in a project against a ${MAKER_ABI} package: exit ${status}, "
            "expected to find \"${expected}\" in:\n${output}${errors}")
    endif()
    message(STATUS "VEXA_MAKER_ABI ${setting}: exit ${status}, \"${expected}\"")
endforeach()
