# The check that vexa_add_plugin and vexa_add_host run after the link, on the
# tables that a fake objdump prints:
#   cmake -DCHECK_SCRIPT=.../VexaCheckPluginExports.cmake -DSCRATCH_DIR=... -P plugin_import_check_test.cmake
# Each case lays out a module (any bytes: only the fake reads it) and the
# tables objdump would print for it, runs the check, and expects the module
# kept, or refused with a message naming what was found and the module gone.
# MinGW's runtime DLLs are named here in lower and upper case, as import
# tables spell names however their linker wrote them, and among other DLLs
# in first, middle and last place.
cmake_minimum_required(VERSION 3.21)

foreach(required CHECK_SCRIPT SCRATCH_DIR)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "plugin_import_check_test.cmake: ${required} not given")
    endif()
endforeach()

file(REMOVE_RECURSE "${SCRATCH_DIR}")
file(MAKE_DIRECTORY "${SCRATCH_DIR}")
# Prints what the case wrote beside the module, as "objdump -p MODULE" would.
set(fake_objdump "${SCRATCH_DIR}/objdump")
file(WRITE "${fake_objdump}" "#!/bin/sh\n[ \"$1\" = -p ] || exit 64\nexec cat \"$2.tables\"\n")
file(CHMOD "${fake_objdump}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

# objdump's lines for one imported DLL and one exported name.
function(import_lines dll out_var)
    set(${out_var} " 00049000\t0004903c 00000000 00000000 00049a48 000491c8\n\n\tDLL Name: ${dll}\n"
                   "\tvma:  Hint/Ord Member-Name Bound-To\n\t49354\t    2  SomeFunction\n\n" PARENT_SCOPE)
endfunction()

function(tables_for imports exports out_var)
    set(text "There is an import table in .idata at 0x49000\n\nThe Import Tables (interpreted .idata section contents)\n")
    foreach(dll IN LISTS imports)
        import_lines("${dll}" lines)
        string(APPEND text ${lines})
    endforeach()
    if(exports)
        string(APPEND text "There is an export table in .edata at 0x48000\n\n[Ordinal/Name Pointer] Table\n")
        set(ordinal 0)
        foreach(name IN LISTS exports)
            string(APPEND text "\t[   ${ordinal}] ${name}\n")
            math(EXPR ordinal "${ordinal} + 1")
        endforeach()
        string(APPEND text "\n")
    endif()
    set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

set(failures 0)
set(case_number 0)
# kind: plugin or host. outcome: KEPT, or a pattern the refusal must match.
function(check_case name kind imports exports outcome)
    math(EXPR number "${case_number} + 1")
    set(case_number ${number} PARENT_SCOPE)
    set(module "${SCRATCH_DIR}/case-${number}/Module.dll")
    tables_for("${imports}" "${exports}" tables)
    file(WRITE "${module}" "MZ")
    file(WRITE "${module}.tables" "${tables}")
    execute_process(COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${fake_objdump}" "-DMODULE=${module}" "-DKIND=${kind}"
                            -P "${CHECK_SCRIPT}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
    set(problem "")
    if(outcome STREQUAL "KEPT")
        if(NOT status EQUAL 0 OR NOT EXISTS "${module}")
            set(problem "refused (status ${status}) what must pass: ${out}")
        endif()
    elseif(status EQUAL 0)
        set(problem "passed what must be refused")
    elseif(NOT out MATCHES "${outcome}")
        set(problem "refused, but the message does not match '${outcome}': ${out}")
    elseif(EXISTS "${module}")
        set(problem "refused, but the module is still there")
    endif()
    if(problem)
        message(SEND_ERROR "${name}: ${problem}")
        math(EXPR failed "${failures} + 1")
        set(failures ${failed} PARENT_SCOPE)
    endif()
endfunction()

set(factory createPlugintInstance)
set(system_dlls KERNEL32.dll msvcrt.dll)

# Each of MinGW's runtime DLLs, in both cases and in three places.
foreach(dll IN ITEMS libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libstdc++-6.dll libwinpthread-1.dll)
    string(TOUPPER "${dll}" upper)
    foreach(spelling IN ITEMS "${dll}" "${upper}")
        # The message names the DLL as the table spells it.
        string(REPLACE "+" "\\+" spelled "${spelling}")
        set(refusal "imports ${spelled}, MinGW's runtime")
        check_case("a plugin importing ${spelling} first" plugin "${spelling};${system_dlls}" "${factory}" "${refusal}")
        check_case("a plugin importing ${spelling} between" plugin "KERNEL32.dll;${spelling};msvcrt.dll" "${factory}"
            "${refusal}")
        check_case("a plugin importing ${spelling} last" plugin "${system_dlls};${spelling}" "${factory}" "${refusal}")
        check_case("a host importing ${spelling}" host "${system_dlls};${spelling}" "" "${refusal}")
    endforeach()
endforeach()

check_case("a plugin importing two of them" plugin "libstdc++-6.dll;KERNEL32.dll;LIBWINPTHREAD-1.DLL" "${factory}"
    "imports libstdc\\+\\+-6.dll, LIBWINPTHREAD-1.DLL, MinGW's runtime")
# Names that only look like one of MinGW's.
check_case("a plugin of system DLLs only" plugin "${system_dlls}" "${factory}" KEPT)
check_case("a plugin importing DLLs of its own named like the runtime's" plugin
    "my-libgcc_s_dw2-1.dll;libstdc++-6.dll.bak.dll;libwinpthread.dll;libwinpthread-1.dll2;${system_dlls}" "${factory}" KEPT)
check_case("a host of system DLLs only" host "${system_dlls};VexaPluginLauncher.dll" "" KEPT)
# What the check stands on.
check_case("a plugin whose table was not read" plugin "" "${factory}" "no import table was found")
check_case("a host whose table was not read" host "" "" "no import table was found")
check_case("a plugin without the factory" plugin "${system_dlls}" "otherFunction" "does not export ${factory}")
check_case("a plugin of MinGW's runtime without the factory" plugin "libgcc_s_dw2-1.dll" "" "does not export ${factory}")

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) of the import check failed")
endif()
message(STATUS "the import check refused and kept what it must")
