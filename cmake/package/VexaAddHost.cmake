# vexa_add_host(NAME SOURCES source... [WIN32] [OUTPUT_NAME name] [LINK_LIBRARIES item...])
#
# Builds a host program that calls the launcher: an executable (a GUI one
# with WIN32) of the project's architecture, linked with Vexa::PluginLauncher
# (#include <vexa/plugin_launcher.h>) and LINK_LIBRARIES.
#
# A host starts on machines without MinGW: in MinGW builds it is linked with
# -static, as vexa_add_plugin links a plugin, so that GCC's runtime (libgcc,
# libstdc++ and, with the posix thread model, winpthread) is part of the
# program whatever the project's toolchain file adds or leaves out; without
# it a 32-bit host imports libgcc_s_dw2-1.dll and does not start. A check
# after the link fails the build, and deletes the program, when it still
# imports one of MinGW's runtime DLLs. Under -static the linker takes a
# library named by its bare name from its static archive, so a DLL of the
# project's own is named by its target or the path of its import library.
#
# The DLLs the host needs at run time are those of $<TARGET_RUNTIME_DLLS:NAME>:
# the launcher's, and the log and lock libraries' when the package's StandIns
# component is loaded (otherwise the maker's, which lie in the product's
# folder). The project copies them beside the program where it wants them.
include_guard(GLOBAL)

set(VEXA_HOST_IMPORT_CHECK "${CMAKE_CURRENT_LIST_DIR}/VexaCheckPluginExports.cmake")

function(vexa_add_host name)
    cmake_parse_arguments(PARSE_ARGV 1 host "WIN32" "OUTPUT_NAME" "SOURCES;LINK_LIBRARIES")
    if(host_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vexa_add_host(${name}): unknown arguments ${host_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT host_SOURCES)
        message(FATAL_ERROR "vexa_add_host(${name}): no SOURCES given")
    endif()
    if(NOT WIN32)
        message(FATAL_ERROR "vexa_add_host(${name}): hosts of the launcher are Windows programs")
    endif()
    set(kind "")
    if(host_WIN32)
        set(kind WIN32)
    endif()

    add_executable(${name} ${kind} ${host_SOURCES})
    if(host_OUTPUT_NAME)
        set_target_properties(${name} PROPERTIES OUTPUT_NAME "${host_OUTPUT_NAME}")
    endif()
    target_link_libraries(${name} PRIVATE Vexa::PluginLauncher ${host_LINK_LIBRARIES})
    if(MINGW)
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
        if(NOT CMAKE_OBJDUMP)
            message(FATAL_ERROR "vexa_add_host(${name}): objdump, which checks the program's imports, was not found")
        endif()
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DMODULE=$<TARGET_FILE:${name}>" -DKIND=host
                    -P "${VEXA_HOST_IMPORT_CHECK}"
            COMMENT "Checking that ${name} imports no MinGW runtime DLL"
            VERBATIM)
    endif()
endfunction()
