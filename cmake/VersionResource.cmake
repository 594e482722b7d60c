# vexa_add_version_resource(TARGET DESCRIPTION)
# Gives a Windows binary a VERSIONINFO resource with the project's version,
# its FileDescription and its file name as OriginalFilename.
set(VEXA_VERSION_RESOURCE_TEMPLATE "${CMAKE_CURRENT_LIST_DIR}/version.rc.in")

function(vexa_add_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
        set(vexa_file_type VFT_APP)
    elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        set(vexa_file_type VFT_DLL)
    else()
        message(FATAL_ERROR "vexa_add_version_resource: ${target} is neither a program nor a DLL")
    endif()
    set(vexa_file_description "${description}")
    # The file's name as the generator makes it, and that name without its
    # extension; left as expressions here and filled in by file(GENERATE).
    set(vexa_original_filename "$<TARGET_FILE_NAME:${target}>")
    set(vexa_internal_name "$<TARGET_FILE_BASE_NAME:${target}>")

    # One resource for every configuration: Visual Studio builds take no
    # source file that differs by configuration.
    set(configured "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in")
    configure_file("${VEXA_VERSION_RESOURCE_TEMPLATE}" "${configured}" @ONLY)
    set(resource "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    file(GENERATE OUTPUT "${resource}" INPUT "${configured}")
    target_sources(${target} PRIVATE "${resource}")
endfunction()
