# What each install component holds, file by file, in a MinGW build:
#   cmake -DBUILD_DIR=... -DSCRATCH_DIR=... -DCONFIG=... -DSPLIT_DEBUG_INFO=ON|OFF
#         -P install_components_test.cmake
# Each component is installed alone into a prefix of its own. The runtime
# component must be the launcher DLL and nothing else: the stand-ins and the
# sample install never come with it.
cmake_minimum_required(VERSION 3.21)

foreach(required BUILD_DIR SCRATCH_DIR CONFIG SPLIT_DEBUG_INFO)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "install_components_test.cmake: ${required} not given")
    endif()
endforeach()

string(TOLOWER "${CONFIG}" config)
set(package lib/cmake/VexaPluginLauncher)

set(files_runtime
    bin/VexaPluginLauncher.dll)
set(files_host-dev
    include/vexa/plugin_launcher.h
    include/vexa/run_plugin_arguments.h
    include/vexa/version.h
    lib/VexaPluginLauncher.dll.a
    ${package}/VexaAddHost.cmake
    ${package}/VexaCheckPluginExports.cmake
    lib/VexaPluginLauncher.lib
    ${package}/VexaPluginLauncherConfig.cmake
    ${package}/VexaPluginLauncherConfigVersion.cmake
    ${package}/VexaPluginLauncherTargets-${config}.cmake
    ${package}/VexaPluginLauncherTargets.cmake)
set(files_plugin-dev
    include/vexa/contracts/lock.h
    include/vexa/contracts/log.h
    include/vexa/contracts/log_file.h
    include/vexa/contracts/plugin_instance.h
    include/vexa/contracts/runtime.h
    ${package}/VexaAddPlugin.cmake
    ${package}/VexaCheckPluginExports.cmake
    ${package}/VexaPluginContractsTargets.cmake
    ${package}/VexaPluginLauncherConfig.cmake
    ${package}/VexaPluginLauncherConfigVersion.cmake)
set(files_tools
    bin/VexaHost.exe)
set(files_stand-ins
    bin/VexaLock.dll
    bin/VexaLog.dll
    bin/VexaRunTime.exe
    lib/VexaLock.dll.a
    lib/VexaLog.dll.a
    ${package}/VexaStandInsTargets-${config}.cmake
    ${package}/VexaStandInsTargets.cmake)
# The clang-cl stand-ins are files that no target of the build makes, so
# they come without the StandIns component's targets.
if(MAKER_ABI STREQUAL "msvc")
    list(FILTER files_stand-ins EXCLUDE REGEX "VexaStandInsTargets")
endif()
set(files_sample
    sample-install/Plugins/GreetingPlugin.dll
    sample-install/PluginsRegisterList.xml
    sample-install/VexaLock.dll
    sample-install/VexaLog.dll
    sample-install/VexaPluginLauncher.dll
    sample-install/VexaRunTime.exe)
set(files_debug-info "")
if(SPLIT_DEBUG_INFO)
    set(files_debug-info
        bin/VexaHost.exe.debug
        bin/VexaLock.dll.debug
        bin/VexaLog.dll.debug
        bin/VexaPluginLauncher.dll.debug
        bin/VexaRunTime.exe.debug
        sample-install/Plugins/GreetingPlugin.dll.debug)
endif()

file(REMOVE_RECURSE "${SCRATCH_DIR}")
set(failures "")
foreach(component runtime host-dev plugin-dev tools stand-ins sample debug-info)
    set(prefix "${SCRATCH_DIR}/${component}")
    execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --config "${CONFIG}" --prefix "${prefix}"
                            --component ${component}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "installing ${component} failed:\n${out}")
    endif()
    file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${prefix}" "${prefix}/*")
    list(SORT installed)
    set(expected ${files_${component}})
    list(SORT expected)
    if("${installed}" STREQUAL "${expected}")
        list(LENGTH installed count)
        message(STATUS "${component}: the ${count} files expected")
    else()
        string(REPLACE ";" "\n  " installed_lines "${installed}")
        string(REPLACE ";" "\n  " expected_lines "${expected}")
        string(APPEND failures "${component} installs\n  ${installed_lines}\ninstead of\n  ${expected_lines}\n")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures}")
endif()
