# The package as another project meets it:
#   cmake -DBUILD_DIR=... -DCONSUMER_SOURCE_DIR=... -DSCRATCH_DIR=... -DGENERATOR=...
#         [-DTOOLCHAIN_FILE=... -DOTHER_TOOLCHAIN_FILE=...] -DCONFIG=... -DEMULATOR=...
#         -DVERSION=1.2.3 -DPOINTER_SIZE=4|8 -P package_consumer_test.cmake
# 1. Installs the runtime, both development components and the stand-ins of
#    BUILD_DIR into a scratch prefix, and moves that prefix elsewhere: the
#    package must work wherever it lies.
# 2. Configures and builds tests/package-consumer against the moved prefix,
#    with TOOLCHAIN_FILE, a plugin writer's toolchain file that names only the
#    compilers and the find-root rules: a host made by vexa_add_host, linked
#    through the import library, with $<TARGET_RUNTIME_DLLS> copied beside it,
#    and a plugin made by vexa_add_plugin that starts a thread, takes a mutex
#    and imports a DLL of its own. The host and the plugin must import only
#    system DLLs and their own; the host's folder must hold the launcher's
#    DLL and both libraries it needs at run time. Plugins whose factory is
#    exported under another name must fail their builds.
# 3. Runs the host under Wine from its folder, as it was built, against a
#    scratch install directory whose register names that plugin, with its DLL
#    beside it and no MinGW DLL in any folder the loader searches: runPlugin
#    returns true, the plugin ran and its DLL answered.
# 4. Asks for versions the package does not satisfy: each configure must fail
#    on the version. With OTHER_TOOLCHAIN_FILE, a project of the other
#    architecture must not find the package either.
cmake_minimum_required(VERSION 3.21)

foreach(required BUILD_DIR CONSUMER_SOURCE_DIR SCRATCH_DIR GENERATOR CONFIG EMULATOR VERSION POINTER_SIZE)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "package_consumer_test.cmake: ${required} not given")
    endif()
endforeach()

set(plugin_number 31)
set(plugin_parameter 42)
# The plugin's own DLL squares the parameter.
math(EXPR helper_answer "${plugin_parameter} * ${plugin_parameter}")

# Runs a command; `expect` is SUCCESS or FAILURE. The output goes to out_var.
function(run_step name expect out_var)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(expect STREQUAL "SUCCESS" AND NOT status EQUAL 0)
        message(FATAL_ERROR "${name} failed (${status}):\n${out}")
    endif()
    if(expect STREQUAL "FAILURE" AND status EQUAL 0)
        message(FATAL_ERROR "${name} succeeded, but must fail:\n${out}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
    message(STATUS "${name}: as expected")
endfunction()

function(configure_consumer name expect binary_dir version out_var)
    set(toolchain "")
    if(ARGV5)
        set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${ARGV5}")
    elseif(TOOLCHAIN_FILE)
        set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
    endif()
    # A cross build finds packages only under its root paths: the prefix is one.
    run_step("${name}" ${expect} out
        "${CMAKE_COMMAND}" -S "${CONSUMER_SOURCE_DIR}" -B "${binary_dir}" -G "${GENERATOR}" ${toolchain}
        "-DCMAKE_BUILD_TYPE=${CONFIG}"
        "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_FIND_ROOT_PATH=${prefix}"
        "-DVEXA_CONSUMER_PACKAGE_VERSION=${version}" "-DVEXA_CONSUMER_EXPECTED_PREFIX=${prefix}")
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

# Z:\ is the whole Unix file system under Wine.
function(windows_path path out_var)
    string(REPLACE "/" "\\" windows "Z:${path}")
    set(${out_var} "${windows}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${SCRATCH_DIR}")
set(staging "${SCRATCH_DIR}/staging")
set(prefix "${SCRATCH_DIR}/moved/prefix")

# 1. Install, then move.
foreach(component runtime host-dev plugin-dev stand-ins)
    run_step("install ${component}" SUCCESS out
        "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${staging}" --component ${component})
endforeach()
file(MAKE_DIRECTORY "${SCRATCH_DIR}/moved")
file(RENAME "${staging}" "${prefix}")

# 2. Configure and build against the moved prefix.
set(consumer_build "${SCRATCH_DIR}/consumer-build")
configure_consumer("configure asking for ${VERSION}" SUCCESS "${consumer_build}" "${VERSION}" out)
run_step("build" SUCCESS out "${CMAKE_COMMAND}" --build "${consumer_build}" --config "${CONFIG}")

# The plugin and the host import their own DLLs and system DLLs, nothing of
# MinGW's, whatever the toolchain file leaves out. Names compare as Windows
# compares them.
load_cache("${consumer_build}" READ_WITH_PREFIX consumer_ CMAKE_OBJDUMP)
function(expect_imports binary)
    get_filename_component(name "${binary}" NAME)
    run_step("reading the import table of ${name}" SUCCESS tables "${consumer_CMAKE_OBJDUMP}" -p "${binary}")
    set(imports "")
    string(REPLACE "\n" ";" lines "${tables}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*DLL Name:[ \t]*([^ \t\r]+)")
            string(TOLOWER "${CMAKE_MATCH_1}" dll)
            list(APPEND imports "${dll}")
        endif()
    endforeach()
    list(SORT imports)
    if(NOT imports STREQUAL ARGN)
        message(FATAL_ERROR "${name} imports ${imports} instead of ${ARGN}")
    endif()
    message(STATUS "${name} imports ${imports}")
endfunction()
set(plugin_module "${consumer_build}/plugin/ConsumerPlugin.dll")
set(host_dir "${consumer_build}/bin")
expect_imports("${plugin_module}" consumerhelper.dll kernel32.dll msvcrt.dll)
expect_imports("${host_dir}/consumer_host.exe" advapi32.dll kernel32.dll msvcrt.dll vexapluginlauncher.dll)

# $<TARGET_RUNTIME_DLLS> put every DLL that the launcher needs beside the
# host: its own, and the log and lock libraries it imports.
file(GLOB host_dlls RELATIVE "${host_dir}" "${host_dir}/*.dll")
list(SORT host_dlls)
set(expected_dlls VexaLock.dll VexaLog.dll VexaPluginLauncher.dll)
if(NOT host_dlls STREQUAL expected_dlls)
    message(FATAL_ERROR "the host's folder holds ${host_dlls} instead of ${expected_dlls}")
endif()

# The names GCC exports for PluginInstance* createPlugintInstance() of C++
# linkage, and for it with C linkage and __stdcall. x86-64 has one calling
# convention: __stdcall changes nothing there, the name stays undecorated, and
# the check must let the module be.
set(misnamed_plugins "consumer_cxx_factory_plugin|CxxFactoryPlugin.dll|_Z21createPlugintInstancev")
if(POINTER_SIZE EQUAL 4)
    list(APPEND misnamed_plugins "consumer_stdcall_factory_plugin|StdcallFactoryPlugin.dll|createPlugintInstance@0")
else()
    run_step("build of consumer_stdcall_factory_plugin" SUCCESS out
        "${CMAKE_COMMAND}" --build "${consumer_build}" --config "${CONFIG}" --target consumer_stdcall_factory_plugin)
    file(GLOB_RECURSE kept "${consumer_build}/StdcallFactoryPlugin.dll")
    if(NOT kept)
        message(FATAL_ERROR "the check deleted StdcallFactoryPlugin.dll, whose export is undecorated here")
    endif()
endif()
foreach(plugin IN LISTS misnamed_plugins)
    string(REPLACE "|" ";" fields "${plugin}")
    list(GET fields 0 target)
    list(GET fields 1 module)
    list(GET fields 2 exported)
    run_step("build of ${target}" FAILURE out
        "${CMAKE_COMMAND}" --build "${consumer_build}" --config "${CONFIG}" --target ${target})
    # CMake breaks the message's lines where it likes.
    string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
    if(NOT out MATCHES "does not export createPlugintInstance: it exports ${exported} instead")
        message(FATAL_ERROR "the failed build of ${target} does not name the export ${exported}:\n${out}")
    endif()
    file(GLOB_RECURSE left "${consumer_build}/${module}")
    if(left)
        message(FATAL_ERROR "the module that failed the check is still there: ${left}")
    endif()
endforeach()

# 3. A scratch install directory with the plugin registered.
set(install_dir "${SCRATCH_DIR}/install-directory")
file(MAKE_DIRECTORY "${install_dir}/Plugins")
file(COPY "${plugin_module}" "${consumer_build}/plugin/ConsumerHelper.dll" DESTINATION "${install_dir}/Plugins")
file(WRITE "${install_dir}/PluginsRegisterList.xml"
    "<PluginsRegisterList>\n"
    "  <Plugin>\n"
    "    <Num>${plugin_number}</Num>\n"
    "    <FullPath>Plugins\\ConsumerPlugin.dll</FullPath>\n"
    "    <RunMode>InProcess</RunMode>\n"
    "  </Plugin>\n"
    "</PluginsRegisterList>\n")

# The loader searches the plugin's folder, the host's, the system folders and,
# for the host's own imports, its current directory: the launcher's build
# folder. None holds a MinGW DLL that could stand in for one that a module
# failed to link in.
foreach(folder IN ITEMS "${install_dir}/Plugins" "${host_dir}" "${BUILD_DIR}")
    file(GLOB mingw_dlls "${folder}/libgcc_s_*.dll" "${folder}/libstdc++-*.dll" "${folder}/libwinpthread-*.dll")
    if(mingw_dlls)
        message(FATAL_ERROR "MinGW's DLLs lie where the loader looks: ${mingw_dlls}")
    endif()
endforeach()

windows_path("${install_dir}" install_dir_windows)
# From the launcher's build folder, so that Wine runs in its prefix.
execute_process(COMMAND "${EMULATOR}" "${host_dir}/consumer_host.exe" "${install_dir_windows}" ${plugin_number}
                        ${plugin_parameter}
    WORKING_DIRECTORY "${BUILD_DIR}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(expected "runPlugin(${plugin_number}, vexa::InProcessOnly, ${plugin_parameter}) returned true\n"
             "the plugin ran with parameter ${plugin_parameter}\n"
             "its own DLL answered ${helper_answer}\n"
             "DebugPrint keeps its flag: yes\n")
string(REPLACE "\r" "" out "${out}")
string(CONCAT expected ${expected})
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the consumer's host (exit ${status}) printed\n${out}\ninstead of\n${expected}")
endif()
message(STATUS "the consumer's host: runPlugin returned true, the plugin ran with parameter ${plugin_parameter} "
               "and its own DLL answered")

# 4. Versions the package must refuse.
string(REPLACE "." ";" numbers "${VERSION}")
list(GET numbers 0 major)
list(GET numbers 1 minor)
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${minor} + 1")
set(refused "${next_major}.0" "${major}.${next_minor}")
if(major GREATER 0)
    math(EXPR previous_major "${major} - 1")
    list(APPEND refused "${previous_major}.0")
endif()
foreach(version IN LISTS refused)
    configure_consumer("configure asking for ${version}" FAILURE "${SCRATCH_DIR}/refused-${version}" "${version}" out)
    if(NOT out MATCHES "compatible with requested version \"${version}\"")
        message(FATAL_ERROR "the configure asking for ${version} failed, but not on the version:\n${out}")
    endif()
endforeach()
if(OTHER_TOOLCHAIN_FILE)
    math(EXPR bits "${POINTER_SIZE} * 8")
    configure_consumer("configure for the other architecture" FAILURE "${SCRATCH_DIR}/other-architecture" "${VERSION}"
        out "${OTHER_TOOLCHAIN_FILE}")
    string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
    if(NOT out MATCHES "version: ${VERSION} \\(${bits}bit\\)")
        message(FATAL_ERROR "the configure for the other architecture failed, but not on the architecture:\n${out}")
    endif()
endif()
