# cmake -DEXPORTS=DEF -DDLLTOOL=PATH -DMACHINE=M -DOUTPUT=LIB -P MsvcImportLibrary.cmake
# Makes the import library of Visual Studio's linker and lld-link from the
# .def file that MinGW's linker wrote of a DLL's exports. An import library
# needs the exported names alone, so an alias's target ("name = target") is
# dropped: llvm-dlltool would take it for a forward.
foreach(variable EXPORTS DLLTOOL MACHINE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "MsvcImportLibrary.cmake needs -D${variable}=...")
    endif()
endforeach()

file(STRINGS "${EXPORTS}" lines)
set(names "")
foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]+([^ \t=]+)")
        string(APPEND names "${CMAKE_MATCH_1}\n")
    endif()
endforeach()
if(names STREQUAL "")
    message(FATAL_ERROR "${EXPORTS} names no export")
endif()
get_filename_component(library "${EXPORTS}" NAME_WE)
string(REGEX REPLACE "-exports$" "" library "${library}")
set(stripped "${OUTPUT}.def")
file(WRITE "${stripped}" "LIBRARY ${library}.dll\nEXPORTS\n${names}")
execute_process(COMMAND "${DLLTOOL}" -m "${MACHINE}" -d "${stripped}" -l "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${DLLTOOL} could not make ${OUTPUT} (${status})")
endif()
