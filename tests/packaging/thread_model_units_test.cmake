# Every unit of the reader and of the launcher library compiles with the
# other thread model of the same MinGW-w64 compiler (Debian's default, whose
# GCC 12 lacks std::mutex and std::thread), as the product starts no threads
# and needs neither; only the tests need the posix model:
#   cmake -DCOMPILE_COMMANDS=.../compile_commands.json -DSOURCE_DIR=... -DCOMPILER=...
#         -P thread_model_units_test.cmake
# Each unit is compiled as the build compiles it, with -fsyntax-only and
# without the build's outputs, so nothing in the build tree changes.
cmake_minimum_required(VERSION 3.21)

foreach(required COMPILE_COMMANDS SOURCE_DIR COMPILER)
    if(NOT DEFINED ${required})
        message(FATAL_ERROR "thread_model_units_test.cmake: ${required} not given")
    endif()
endforeach()

file(READ "${COMPILE_COMMANDS}" commands)
string(JSON entries LENGTH "${commands}")
math(EXPR last "${entries} - 1")
set(checked 0)
set(failed "")
foreach(index RANGE ${last})
    string(JSON file GET "${commands}" ${index} file)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${file}")
    if(NOT relative MATCHES "^(xml|launcher)/")
        continue()
    endif()
    string(JSON directory GET "${commands}" ${index} directory)
    string(JSON command GET "${commands}" ${index} command)
    separate_arguments(arguments UNIX_COMMAND "${command}")
    list(POP_FRONT arguments)
    set(kept "")
    set(skip_next FALSE)
    foreach(argument IN LISTS arguments)
        if(skip_next)
            set(skip_next FALSE)
        elseif(argument MATCHES "^-(o|MF|MT|MQ)$")
            set(skip_next TRUE)
        elseif(NOT argument MATCHES "^-(c|MD|MMD)$")
            list(APPEND kept "${argument}")
        endif()
    endforeach()
    execute_process(COMMAND "${COMPILER}" -fsyntax-only ${kept}
        WORKING_DIRECTORY "${directory}" RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    math(EXPR checked "${checked} + 1")
    if(NOT status EQUAL 0)
        message("${relative}:\n${output}")
        list(APPEND failed "${relative}")
    endif()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no unit of xml/ or launcher/ in ${COMPILE_COMMANDS}")
endif()
if(failed)
    message(FATAL_ERROR "with ${COMPILER}, these do not compile: ${failed}")
endif()
message(STATUS "${checked} units compile with ${COMPILER}")
