# vexa_add_plugin(NAME SOURCES source... [OUTPUT_NAME name] [LINK_LIBRARIES item...])
#
# Builds a plugin module for the Vexa plugin launcher: a DLL of the project's
# architecture, which is the launcher's and its host's (a process loads only
# modules of its own, and the package's version file refuses a project of the
# other architecture), loaded by the path the register names (so no "lib"
# prefix), compiled against the plugin contract (Vexa::PluginContracts). The
# module must export its factory as
#     extern "C" __declspec(dllexport) PluginInstance* createPlugintInstance()
# In MinGW builds the link is followed by a check that it does, under exactly
# that undecorated name: a factory of C++ linkage, or one declared __stdcall,
# is exported under another name that the launcher never finds.
#
# A module loads on machines without MinGW: in MinGW builds it is linked
# with -static, so that GCC's runtime (libgcc, libstdc++ and, with the posix
# thread model, winpthread, which std::mutex and std::thread use) is linked
# in whatever the project's toolchain file adds or leaves out. It then imports
# only system DLLs and what LINK_LIBRARIES name; -static makes the linker
# take a library named by its bare name from its static archive, so a DLL of
# the project's own is named by its target or the path of its import library
# (as CMake names targets and imported libraries anyway). The check after the
# link fails the build when the module still imports one of MinGW's runtime
# DLLs. A module that fails a check is deleted, so that the next build links
# it again.
include_guard(GLOBAL)

set(VEXA_PLUGIN_EXPORT_CHECK "${CMAKE_CURRENT_LIST_DIR}/VexaCheckPluginExports.cmake")

function(vexa_add_plugin name)
    cmake_parse_arguments(PARSE_ARGV 1 plugin "" "OUTPUT_NAME" "SOURCES;LINK_LIBRARIES")
    if(plugin_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vexa_add_plugin(${name}): unknown arguments ${plugin_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT plugin_SOURCES)
        message(FATAL_ERROR "vexa_add_plugin(${name}): no SOURCES given")
    endif()
    if(NOT WIN32)
        message(FATAL_ERROR "vexa_add_plugin(${name}): plugin modules are Windows DLLs")
    endif()
    if(NOT plugin_OUTPUT_NAME)
        set(plugin_OUTPUT_NAME "${name}")
    endif()

    add_library(${name} MODULE ${plugin_SOURCES})
    set_target_properties(${name} PROPERTIES OUTPUT_NAME "${plugin_OUTPUT_NAME}" PREFIX "")
    target_link_libraries(${name} PRIVATE Vexa::PluginContracts ${plugin_LINK_LIBRARIES})
    if(MINGW)
        # The module is loaded into hosts and runtimes that carry no MinGW
        # runtime DLLs; -static-libgcc and -static-libstdc++ alone leave
        # winpthread a DLL of its own, which the posix thread model brings.
        target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
        if(NOT CMAKE_OBJDUMP)
            message(FATAL_ERROR "vexa_add_plugin(${name}): objdump, which checks the module's tables, was not found")
        endif()
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}" "-DMODULE=$<TARGET_FILE:${name}>"
                    -P "${VEXA_PLUGIN_EXPORT_CHECK}"
            COMMENT "Checking that ${name} exports createPlugintInstance and imports no MinGW runtime DLL"
            VERBATIM)
    endif()
endfunction()
