# cmake -DOBJDUMP=objdump -DMODULE=plugin.dll -P VexaCheckPluginExports.cmake
# Fails, and deletes the module, unless its export table names
# createPlugintInstance exactly: the name the launcher asks GetProcAddress for.
cmake_minimum_required(VERSION 3.21)

set(factory_name "createPlugintInstance")

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
    OUTPUT_VARIABLE tables ERROR_VARIABLE objdump_errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the tables of ${MODULE}: ${objdump_errors}")
endif()

# The names follow the "[Ordinal/Name Pointer] Table" line, one per line as
# "[   0] name", up to the next empty line.
set(exports "")
string(FIND "${tables}" "[Ordinal/Name Pointer] Table" table_start)
if(NOT table_start EQUAL -1)
    string(SUBSTRING "${tables}" ${table_start} -1 table)
    string(REPLACE "\n" ";" lines "${table}")
    list(POP_FRONT lines)
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*\\[ *[0-9]+\\][ \t]+(.+)$")
            break()
        endif()
        list(APPEND exports "${CMAKE_MATCH_1}")
    endforeach()
endif()

if(factory_name IN_LIST exports)
    return()
endif()
file(REMOVE "${MODULE}")
set(near "")
foreach(name IN LISTS exports)
    if(name MATCHES "${factory_name}")
        string(APPEND near " ${name}")
    endif()
endforeach()
if(near)
    set(found "it exports${near} instead, a decorated name the launcher does not look for")
else()
    set(found "it exports no such function")
endif()
message(FATAL_ERROR "${MODULE} does not export ${factory_name}: ${found}. Declare the factory as\n"
                    "  extern \"C\" __declspec(dllexport) PluginInstance* ${factory_name}()\n"
                    "(C linkage, the default calling convention). The module has been deleted.")
