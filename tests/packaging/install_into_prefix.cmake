# For the test scripts that build against the package as a client gets it:
# only the components named go into the prefix, one by one as a user would
# install them, and a failed install stops the script with its errors.
function(vexa_install_into_prefix build_dir config prefix)
    foreach(component IN LISTS ARGN)
        execute_process(COMMAND "${CMAKE_COMMAND}" --install "${build_dir}" --config "${config}"
                                --component ${component} --prefix "${prefix}"
            RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "installing ${component} failed (${status}): ${errors}")
        endif()
    endforeach()
endfunction()
