# Lays out an install directory of the sample's library, log, lock and
# runtime with the clang-cl plugin as numbers 1 (in-process) and 2 (out of
# process), names it in the registry's 32-bit view, and runs the clang-cl
# host there, which must report every check held.
foreach(variable EMULATOR HOST PLUGIN SAMPLE_INSTALL SCRATCH_DIR)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "msvc_clients_test.cmake needs -D${variable}=...")
    endif()
endforeach()

set(install "${SCRATCH_DIR}/install")
file(REMOVE_RECURSE "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${install}/Plugins")
foreach(file VexaPluginLauncher.dll VexaLog.dll VexaLock.dll VexaRunTime.exe)
    file(COPY "${SAMPLE_INSTALL}/${file}" DESTINATION "${install}")
endforeach()
file(COPY "${HOST}" DESTINATION "${install}")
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

get_filename_component(host_name "${HOST}" NAME)
execute_process(COMMAND "${EMULATOR}" "${install}/${host_name}" WORKING_DIRECTORY "${install}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${output}")
execute_process(COMMAND "${EMULATOR}" reg delete "HKLM\\Software\\VexaSetupPath" /reg:32 /f
    OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0 OR output MATCHES "FAILED" OR NOT output MATCHES "not registered, is false")
    message(FATAL_ERROR "${host_name} exited with ${status}:\n${output}${errors}")
endif()
