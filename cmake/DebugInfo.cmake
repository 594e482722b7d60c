# The debug information of the shipped binaries.
#
# vexa_split_debug_info(TARGET)
#   With VEXA_SPLIT_DEBUG_INFO (GNU toolchains), the build moves the binary's
#   debug information into TARGET_FILE.debug beside it, strips the binary and
#   links the two with a .gnu_debuglink: the tests run on the binary that
#   ships, and a debugger given the .debug file still symbolises a crash.
# vexa_install_debug_info(TARGET DESTINATION)
#   Installs that .debug file (MSVC: the PDB file) beside the installed
#   binary, in the debug-info component.
if(VEXA_SPLIT_DEBUG_INFO)
    if(MSVC)
        message(FATAL_ERROR "VEXA_SPLIT_DEBUG_INFO is for GNU toolchains; MSVC keeps its debug information in PDB files")
    endif()
    if(NOT CMAKE_OBJCOPY)
        message(FATAL_ERROR "VEXA_SPLIT_DEBUG_INFO needs objcopy, which CMake did not find")
    endif()
endif()

set(VEXA_DEBUG_INFO_COMPONENT debug-info)

function(vexa_split_debug_info target)
    if(NOT VEXA_SPLIT_DEBUG_INFO)
        return()
    endif()
    set(binary "$<TARGET_FILE:${target}>")
    # --add-gnu-debuglink records the debug file's name and checksum, found
    # beside the binary; run in the binary's folder, the name is all it sees.
    # objcopy writes a PE file's header anew, with the time of the build
    # unless SOURCE_DATE_EPOCH gives one: 0 keeps the binary and its .debug
    # file without a time stamp, as the linker left it, so that two builds
    # of one commit give the same bytes (and the same checksum in the link).
    set(objcopy "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=0 "${CMAKE_OBJCOPY}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND ${objcopy} --only-keep-debug "$<TARGET_FILE_NAME:${target}>" "$<TARGET_FILE_NAME:${target}>.debug"
        COMMAND ${objcopy} --strip-all "$<TARGET_FILE_NAME:${target}>"
        COMMAND ${objcopy} "--add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug" "$<TARGET_FILE_NAME:${target}>"
        WORKING_DIRECTORY "$<TARGET_FILE_DIR:${target}>"
        COMMENT "Splitting the debug information of ${target} into a .debug file beside it"
        VERBATIM)
    set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES "${binary}.debug")
endfunction()

function(vexa_install_debug_info target destination)
    if(VEXA_SPLIT_DEBUG_INFO)
        install(FILES "$<TARGET_FILE:${target}>.debug" DESTINATION "${destination}"
            COMPONENT ${VEXA_DEBUG_INFO_COMPONENT})
    elseif(MSVC)
        install(FILES "$<TARGET_PDB_FILE:${target}>" DESTINATION "${destination}"
            COMPONENT ${VEXA_DEBUG_INFO_COMPONENT} OPTIONAL)
    endif()
endfunction()
