# Writes the delay-import library OUT for the DLL of the import library IMPORT_LIB: the DLL's
# name and its functions (each member of an import library made by dlltool defines the function
# as a code symbol beside its __imp_ pointer; a variable has the pointer alone) go into a .def
# file beside OUT, and dlltool makes the library from it. Run by korvel_delay_import_libs with
# -DNM=, -DDLLTOOL=, -DIMPORT_LIB= and -DOUT=.
foreach(var NM DLLTOOL IMPORT_LIB OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "delay_import_lib.cmake needs -D${var}=")
  endif()
endforeach()

execute_process(COMMAND ${DLLTOOL} --identify ${IMPORT_LIB}
                OUTPUT_VARIABLE dll RESULT_VARIABLE rc ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0 OR dll STREQUAL "" OR dll MATCHES "[ \t\r\n]")
  message(FATAL_ERROR "${IMPORT_LIB}: no single DLL name (${rc}): ${dll}${error}")
endif()

execute_process(COMMAND ${NM} --defined-only ${IMPORT_LIB}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${IMPORT_LIB}: nm failed (${rc}): ${error}")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\r\n]+" code "${symbols}")
set(exports)
foreach(line ${code})
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  string(APPEND exports "  ${name}\n")
endforeach()
if(exports STREQUAL "")
  message(FATAL_ERROR "${IMPORT_LIB}: no functions found")
endif()

get_filename_component(stem ${OUT} NAME_WE)
get_filename_component(dir ${OUT} DIRECTORY)
set(def ${dir}/${stem}.def)
file(WRITE ${def} "LIBRARY \"${dll}\"\nEXPORTS\n${exports}")
# Run in the library's folder: dlltool names the library's symbols after the path it is given.
execute_process(COMMAND ${DLLTOOL} --input-def ${stem}.def --output-delaylib ${stem}.a
                WORKING_DIRECTORY ${dir} RESULT_VARIABLE rc ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT})
  message(FATAL_ERROR "${def}: dlltool failed (${rc}): ${error}")
endif()
