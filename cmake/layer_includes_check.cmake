# Run as a script (-DSOURCE_DIR=<checkout>): every quoted include under src/ names the folder of
# src/ it comes from and climbs no "..". A compiler looks for a quoted include beside the
# including file first, where the folder libraries' include folders have no say: only an
# include of the form "<folder>/<file>" is held to the folders a library may stand on.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
list(JOIN folders "|" folder_pattern)
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(bad)
foreach(f ${files})
  file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" path "${line}")
    if(NOT path MATCHES "^(${folder_pattern})/" OR path MATCHES "(^|/)\\.\\.(/|$)")
      file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
      list(APPEND bad "${rel}: \"${path}\"")
    endif()
  endforeach()
endforeach()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "quoted includes that do not go through a folder's include folder:\n  ${text}")
endif()
list(LENGTH files count)
message(STATUS "every quoted include of the ${count} files under src/ names its folder")
