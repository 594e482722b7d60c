# Where portable code lives. In the folders of our own making, code that
# needs Windows is in a folder named win32/, or in a folder of Windows
# programs or modules that only the Windows build adds; every other folder is
# portable standard C++. launcher/, launcher/contracts/ and owners/ keep the
# product's own layout (and tests/launcher/ and tests/owners/ mirror them):
# their portable files are named one by one below.
#
# The builds hold the tree to it, so no file has to say which it is:
# - every folder with sources is listed here, or the configure step fails;
# - the native build compiles each header of the portable folders alone
#   (a Windows header in one, even through another header, fails the build);
# - a build fails at configure time when a source file it should compile is in
#   no target: a portable folder's in a native build, a Windows folder's in a
#   Windows build.

set(vexa_portable_folders
    xml
    host host/explain host/modules
    support
    tests/helpers tests/host tests/host/explain tests/host/modules tests/support tests/xml
    benchmarks benchmarks/xml-parse
    fuzz fuzz/reference)

set(vexa_windows_folders
    host/win32
    support/win32
    stand-ins/lock-library stand-ins/log-library stand-ins/runtime stand-ins/runtime-side
    sample-install sample-install/greeting-plugin
    tests/helpers/win32 tests/host/win32 tests/host/fixtures tests/support/win32
    tests/stand-ins tests/packaging tests/test-plugins tests/test-runtime tests/dependent-plugin
    tests/host/trial-load tests/launcher/throwing-plugin
    benchmarks/run-plugin)

# The product's layout: Windows, but for the files named after them.
set(vexa_mixed_folders launcher launcher/contracts owners tests/launcher tests/owners)
set(vexa_portable_files
    launcher/plugin_register.h launcher/plugin_register.cpp launcher/register_format.h
    launcher/run_plugin_arguments.h launcher/contracts/runtime.h
    owners/unique_file.h
    tests/launcher/plugin_register_test.cpp tests/launcher/lookup_steps_test.cpp)

# What only a 64-bit MinGW build under Wine compiles: the registry's two views and the
# other architecture's modules, and the plugins that throw (only its unwinding reaches them).
set(vexa_64bit_files tests/launcher/registry_view_test.cpp tests/launcher/other_architecture_test.cpp
    tests/launcher/throwing-plugin/throwing_plugin.cpp tests/launcher/plugin_exception_test.cpp)

# Built apart from this tree's own compiler: by a test of it, or by clang-cl
# in MSVC mode through custom commands (the maker's names).
set(vexa_separate_folders tests/package-consumer tests/msvc-clients stand-ins/msvc-abi)

set(vexa_top_source_folders xml host support owners launcher stand-ins sample-install tests benchmarks fuzz)

# Whether this build adds the folder at all.
function(vexa_folder_is_built folder out)
    set(built TRUE)
    if(folder MATCHES "^tests(/|$)" AND NOT VEXA_BUILD_TESTS)
        set(built FALSE)
    elseif(folder MATCHES "^benchmarks(/|$)" AND NOT VEXA_BUILD_BENCHMARKS)
        set(built FALSE)
    elseif(folder MATCHES "^fuzz(/|$)" AND NOT VEXA_BUILD_FUZZERS)
        set(built FALSE)
    elseif(folder MATCHES "^support(/|$)" AND NOT (VEXA_BUILD_TESTS OR VEXA_BUILD_BENCHMARKS))
        set(built FALSE)
    elseif(EXISTS "${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt")
        # A folder of its own build files is built when a parent added it,
        # whatever the condition there (the GCC stand-ins, say, which a build
        # of MSVC's maker names replaces by clang-cl's).
        get_property(added GLOBAL PROPERTY vexa_added_directories)
        if(NOT "${PROJECT_SOURCE_DIR}/${folder}" IN_LIST added)
            set(built FALSE)
        endif()
    elseif(folder STREQUAL "benchmarks/xml-parse" AND WIN32)
        # The reader against other parsers is a native benchmark only.
        set(built FALSE)
    endif()
    set(${out} ${built} PARENT_SCOPE)
endfunction()

# The files of the extension that this build should compile or check,
# relative to the project, from a list of folders and files: a folder gives
# all of its own, a file (a portable one of the product's mixed folders)
# itself; either only when this build adds its folder.
function(vexa_built_files out extension)
    set(files "")
    foreach(entry IN LISTS ARGN)
        if(entry MATCHES "\\.[a-z]+$")
            get_filename_component(folder "${entry}" DIRECTORY)
            vexa_folder_is_built("${folder}" built)
            if(built AND entry MATCHES "\\.${extension}$")
                list(APPEND files "${entry}")
            endif()
        else()
            vexa_folder_is_built("${entry}" built)
            if(built)
                file(GLOB folder_files RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${entry}/*.${extension}")
                list(APPEND files ${folder_files})
            endif()
        endif()
    endforeach()
    set(${out} "${files}" PARENT_SCOPE)
endfunction()

# Every source of every target of this build, as absolute paths, with the
# target that compiles it.
function(vexa_collect_target_sources directory sources_out targets_out)
    set(sources "${${sources_out}}")
    set(owners "${${targets_out}}")
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(target_sources ${target} SOURCES)
        get_target_property(target_dir ${target} SOURCE_DIR)
        if(NOT target_sources)
            continue()
        endif()
        foreach(source IN LISTS target_sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            get_filename_component(absolute "${source}" ABSOLUTE BASE_DIR "${target_dir}")
            list(APPEND sources "${absolute}")
            list(APPEND owners ${target})
        endforeach()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    set_property(GLOBAL APPEND PROPERTY vexa_added_directories ${subdirectories})
    foreach(subdirectory IN LISTS subdirectories)
        vexa_collect_target_sources("${subdirectory}" sources owners)
    endforeach()
    set(${sources_out} "${sources}" PARENT_SCOPE)
    set(${targets_out} "${owners}" PARENT_SCOPE)
endfunction()

# Called once, after every folder has been added.
function(vexa_check_source_folders)
    set(listed ${vexa_portable_folders} ${vexa_windows_folders} ${vexa_mixed_folders} ${vexa_separate_folders})
    set(problems "")

    # Every folder with sources says what it needs.
    foreach(top IN LISTS vexa_top_source_folders)
        file(GLOB_RECURSE files RELATIVE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/${top}/*.h"
             "${PROJECT_SOURCE_DIR}/${top}/*.cpp")
        foreach(file IN LISTS files)
            get_filename_component(folder "${file}" DIRECTORY)
            set(known FALSE)
            foreach(entry IN LISTS listed)
                if(folder STREQUAL entry OR (folder MATCHES "^${entry}/" AND entry IN_LIST vexa_separate_folders))
                    set(known TRUE)
                endif()
            endforeach()
            if(NOT known)
                list(APPEND problems "${folder}/ is neither portable nor Windows: list it in cmake/SourceFolders.cmake")
            endif()
        endforeach()
    endforeach()

    # Every file that this build should compile is in a target.
    set(sources "")
    set(owners "")
    vexa_collect_target_sources("${PROJECT_SOURCE_DIR}" sources owners)
    if(WIN32)
        set(checked_folders ${vexa_windows_folders} ${vexa_mixed_folders})
    else()
        set(checked_folders ${vexa_portable_folders})
    endif()
    if(WIN32)
        vexa_built_files(expected cpp ${checked_folders})
    else()
        vexa_built_files(expected cpp ${checked_folders} ${vexa_portable_files})
    endif()
    if(NOT (CMAKE_SIZEOF_VOID_P EQUAL 8 AND MINGW AND CMAKE_CROSSCOMPILING_EMULATOR))
        list(REMOVE_ITEM expected ${vexa_64bit_files})
    endif()
    foreach(file IN LISTS expected)
        if(NOT "${PROJECT_SOURCE_DIR}/${file}" IN_LIST sources)
            list(APPEND problems "${file} is in no target of this build")
        endif()
    endforeach()

    if(problems)
        list(REMOVE_DUPLICATES problems)
        list(JOIN problems "\n  " report)
        message(FATAL_ERROR "The source folders break the rule of cmake/SourceFolders.cmake:\n  ${report}")
    endif()

    if(NOT WIN32)
        vexa_add_portable_header_checks("${sources}" "${owners}")
    endif()
endfunction()

# One translation unit per portable header, compiled as the target that
# compiles the header's folder is (or as the owners' headers are, for a
# folder of headers alone), so that a header which needs Windows, or
# another header it does not include, fails the native build.
function(vexa_add_portable_header_checks sources owners)
    vexa_built_files(headers h ${vexa_portable_folders} ${vexa_portable_files})

    set(check_dir "${PROJECT_BINARY_DIR}/portable-header-checks")
    foreach(header IN LISTS headers)
        get_filename_component(folder "${header}" DIRECTORY)
        # The first target that compiles a source of the header's folder (or,
        # for a folder of headers alone, of the folder above it).
        set(model "")
        while(NOT model AND folder)
            set(index 0)
            foreach(source IN LISTS sources)
                get_filename_component(source_folder "${source}" DIRECTORY)
                if(source_folder STREQUAL "${PROJECT_SOURCE_DIR}/${folder}")
                    list(GET owners ${index} model)
                    break()
                endif()
                math(EXPR index "${index} + 1")
            endforeach()
            if(NOT model)
                get_filename_component(folder "${folder}" DIRECTORY)
            endif()
        endwhile()
        if(NOT model)
            # Headers alone (the owners): the project's include folder is all they may need.
            set(model vexa_owners)
        endif()
        string(MAKE_C_IDENTIFIER "${header}" unit)
        set(unit_file "${check_dir}/${unit}.cpp")
        set(content "#include \"${header}\"\n")
        if(EXISTS "${unit_file}")
            file(READ "${unit_file}" old_content)
        endif()
        if(NOT content STREQUAL old_content)
            file(WRITE "${unit_file}" "${content}")
        endif()
        list(APPEND units_of_${model} "${unit_file}")
        list(APPEND models ${model})
    endforeach()
    list(REMOVE_DUPLICATES models)
    foreach(model IN LISTS models)
        set(check vexa_portable_headers_of_${model})
        add_library(${check} OBJECT ${units_of_${model}})
        target_include_directories(${check} PRIVATE "${PROJECT_SOURCE_DIR}"
            "$<TARGET_PROPERTY:${model},INCLUDE_DIRECTORIES>")
        target_compile_definitions(${check} PRIVATE "$<TARGET_PROPERTY:${model},COMPILE_DEFINITIONS>")
        target_compile_options(${check} PRIVATE "$<TARGET_PROPERTY:${model},COMPILE_OPTIONS>")
    endforeach()
endfunction()
