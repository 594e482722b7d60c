# Installs the library's runtime and host parts into a scratch prefix, links
# the clang-cl host there against lib/VexaPluginLauncher.lib as installed,
# lays out an install directory of the installed library with the sample's
# log, lock and runtime and the clang-cl plugin as numbers 1 (in-process)
# and 2 (out of process), names it in the registry's 32-bit view, and runs
# the host there, which must report every check held.
foreach(variable EMULATOR BUILD_DIR CONFIG LLD_LINK HOST_OBJECT LINK_OPTIONS KERNEL32 PLUGIN SAMPLE_INSTALL
                 SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "msvc_clients_test.cmake needs -D${variable}=...")
    endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/../packaging/install_into_prefix.cmake")
set(prefix "${SCRATCH_DIR}/prefix")
set(install "${SCRATCH_DIR}/install")
file(REMOVE_RECURSE "${SCRATCH_DIR}")
vexa_install_into_prefix("${BUILD_DIR}" "${CONFIG}" "${prefix}" runtime host-dev)

file(MAKE_DIRECTORY "${install}/Plugins")
set(host "${install}/MsvcHost.exe")
execute_process(COMMAND "${LLD_LINK}" /nologo /nodefaultlib /brepro /subsystem:console /entry:hostEntry ${LINK_OPTIONS}
                        "/out:${host}" "${HOST_OBJECT}" "${prefix}/lib/VexaPluginLauncher.lib" "${KERNEL32}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "linking the clang-cl host against the installed VexaPluginLauncher.lib failed:\n"
        "${output}${errors}")
endif()
file(COPY "${prefix}/bin/VexaPluginLauncher.dll" DESTINATION "${install}")
foreach(file VexaLog.dll VexaLock.dll VexaRunTime.exe)
    file(COPY "${SAMPLE_INSTALL}/${file}" DESTINATION "${install}")
endforeach()
file(COPY "${PLUGIN}" DESTINATION "${install}/Plugins")
file(WRITE "${install}/PluginsRegisterList.xml" [[<?xml version="1.0" encoding="windows-1252"?>
<PluginsRegisterList>
    <Plugin>
        <Num>1</Num>
        <FullPath>Plugins\MsvcPlugin.dll</FullPath>
        <RunMode>InProcess</RunMode>
    </Plugin>
    <Plugin>
        <Num>2</Num>
        <FullPath>Plugins\MsvcPlugin.dll</FullPath>
        <RunMode>OutProcess</RunMode>
    </Plugin>
</PluginsRegisterList>
]])

# Wine maps the Unix root to drive Z:.
string(REPLACE "/" "\\" windows_install "Z:${install}")
execute_process(COMMAND "${EMULATOR}" reg add "HKLM\\Software\\VexaSetupPath" /ve /d "${windows_install}" /reg:32 /f
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "naming ${windows_install} in the registry failed (${status}): ${errors}")
endif()

get_filename_component(host_name "${host}" NAME)
execute_process(COMMAND "${EMULATOR}" "${host}" WORKING_DIRECTORY "${install}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
execute_process(COMMAND "${EMULATOR}" reg delete "HKLM\\Software\\VexaSetupPath" /reg:32 /f
    OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0 OR output MATCHES "FAILED" OR NOT output MATCHES "not registered, is false")
    message(FATAL_ERROR "${host_name} exited with ${status}:\n${output}${errors}")
endif()
