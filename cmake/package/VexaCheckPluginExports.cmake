# cmake -DOBJDUMP=objdump -DMODULE=plugin.dll [-DKIND=plugin|host] -P VexaCheckPluginExports.cmake
# Fails, and deletes the module, unless its export table names
# createPlugintInstance exactly (the name the launcher asks GetProcAddress
# for) and its import table, which every module has, names none of MinGW's
# runtime DLLs (which a machine without MinGW does not have, so the module
# would not load there). A host's program (KIND host) exports nothing to the
# launcher, so only its imports are checked.
cmake_minimum_required(VERSION 3.21)

if(NOT DEFINED KIND)
    set(KIND plugin)
endif()
if(NOT KIND MATCHES "^(plugin|host)$")
    message(FATAL_ERROR "KIND is plugin or host, not ${KIND}")
endif()

set(factory_name "createPlugintInstance")
# GCC's support libraries as MinGW ships them as DLLs, in lower case.
set(mingw_runtime_dll "^(libgcc_s_[a-z0-9]+-[0-9]+|libstdc\\+\\+-[0-9]+|libwinpthread-[0-9]+|libssp-[0-9]+|libgomp-[0-9]+|libatomic-[0-9]+|libquadmath-[0-9]+)\\.dll$")

execute_process(COMMAND "${OBJDUMP}" -p "${MODULE}"
    OUTPUT_VARIABLE tables ERROR_VARIABLE objdump_errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read the tables of ${MODULE}: ${objdump_errors}")
endif()

# The names follow the "[Ordinal/Name Pointer] Table" line, one per line as
# "[   0] name", up to the next empty line.
function(read_exports tables out_var)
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
    set(${out_var} "${exports}" PARENT_SCOPE)
endfunction()

# One "DLL Name: name" line for each DLL the module imports.
function(read_imports tables out_var)
    set(imports "")
    string(REPLACE "\n" ";" lines "${tables}")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[ \t]*DLL Name:[ \t]*(.+[^ \t\r])[ \t\r]*$")
            list(APPEND imports "${CMAKE_MATCH_1}")
        endif()
    endforeach()
    set(${out_var} "${imports}" PARENT_SCOPE)
endfunction()

function(refuse_module)
    file(REMOVE "${MODULE}")
    message(FATAL_ERROR ${ARGN} "The module has been deleted.")
endfunction()

read_exports("${tables}" exports)
if(KIND STREQUAL "plugin" AND NOT factory_name IN_LIST exports)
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
    refuse_module("${MODULE} does not export ${factory_name}: ${found}. Declare the factory as\n"
                  "  extern \"C\" __declspec(dllexport) PluginInstance* ${factory_name}()\n"
                  "(C linkage, the default calling convention). ")
endif()

read_imports("${tables}" imports)
# Every module imports at least one system DLL, so an empty list means the
# table was not read, which must not pass for a module free of MinGW's runtime.
if(NOT imports)
    refuse_module("no import table was found in what ${OBJDUMP} -p prints for ${MODULE}. ")
endif()
set(runtime_imports "")
foreach(name IN LISTS imports)
    string(TOLOWER "${name}" lower)
    if(lower MATCHES "${mingw_runtime_dll}")
        list(APPEND runtime_imports "${name}")
    endif()
endforeach()
if(runtime_imports)
    list(JOIN runtime_imports ", " runtime_imports)
    refuse_module("${MODULE} imports ${runtime_imports}, MinGW's runtime, which a machine without MinGW lacks: "
                  "link GCC's runtime in statically, as the -static of vexa_add_${KIND} does unless something "
                  "the project links or adds brings the DLL back. ")
endif()
