# Run by CPack once it has made the ZIP (CPACK_POST_BUILD_SCRIPTS, set in
# Packaging.cmake): makes the ZIP again from the install tree CPack staged, so
# that two builds of one commit give the same bytes. CPack's own ZIP takes
# each entry's modification, access and change times from the disk and the
# entries' order from the directory listing; this one has the files in the
# order of their names, each dated with the commit's time, and no extra
# field (no owner, no access or change time).
#
# The time is SOURCE_DATE_EPOCH when it is set, else the time of the source
# tree's last commit, else the first time a ZIP can hold (1980-01-01): a copy
# of the tree without git still packages the same bytes every time.
#
# Needs Info-ZIP's zip and touch, which the Linux set-up installs; without
# them (on Windows) CPack's own ZIP is kept.

set(first_zip_time 315532800)

function(vexa_package_time out)
    set(time "$ENV{SOURCE_DATE_EPOCH}")
    if(time STREQUAL "")
        execute_process(COMMAND git -C "${CPACK_VEXA_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE time OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE status ERROR_QUIET)
        if(NOT status EQUAL 0)
            set(time "")
        endif()
    endif()
    if(NOT time MATCHES "^[0-9]+$")
        if(NOT time STREQUAL "")
            message(WARNING "The package time '${time}' is not a number of seconds; the ZIP takes 1980-01-01")
        endif()
        set(time ${first_zip_time})
    elseif(time LESS first_zip_time)
        set(time ${first_zip_time})
    endif()
    set(${out} ${time} PARENT_SCOPE)
endfunction()

function(vexa_remake_zip package)
    get_filename_component(name "${package}" NAME_WLE)
    set(staged "${CPACK_TOPLEVEL_DIRECTORY}/${name}")
    if(NOT IS_DIRECTORY "${staged}")
        message(FATAL_ERROR "The staged install tree of ${package} is not in ${staged}")
    endif()
    find_program(zip_program zip)
    find_program(touch_program touch)
    if(NOT zip_program OR NOT touch_program)
        message(STATUS "No zip or touch: ${package} keeps the build's times")
        return()
    endif()

    vexa_package_time(time)
    # Only files: a ZIP reader makes their folders, and a folder named in the
    # list would bring its files again in the directory's order.
    file(GLOB_RECURSE entries LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}" "${staged}/*")
    list(SORT entries)
    list(TRANSFORM entries PREPEND "${CPACK_TOPLEVEL_DIRECTORY}/" OUTPUT_VARIABLE staged_files)
    execute_process(COMMAND "${touch_program}" -h -d "@${time}" -- ${staged_files} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Could not date the staged files of ${package}")
    endif()

    string(REPLACE ";" "\n" listing "${entries}")
    set(list_file "${CPACK_TOPLEVEL_DIRECTORY}/${name}.entries")
    file(WRITE "${list_file}" "${listing}\n")
    file(REMOVE "${package}")
    # -X: no extra fields; -D: no folder entries; the time of an entry is the
    # local one, so the zone is fixed.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC "${zip_program}" -X -D -q "${package}" -@
        INPUT_FILE "${list_file}" WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "zip could not make ${package} again (exit status ${status})")
    endif()
endfunction()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
        vexa_remake_zip("${package}")
    endif()
endforeach()
