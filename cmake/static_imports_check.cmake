# Fails when the program file EXE imports statically a library outside the system's known
# libraries. Windows resolves a static import before any line of the program runs, searching
# the program's own folder first unless the library is one of its KnownDLLs, which it always
# maps from System32; every other system library must be delay-loaded (cmake/korvel.cmake).
# Run after each link of korvel.exe with -DOBJDUMP= and -DEXE=.
cmake_minimum_required(VERSION 3.25)
foreach(var OBJDUMP EXE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "static_imports_check.cmake needs -D${var}=")
  endif()
endforeach()

# The KnownDLLs of 64-bit Windows 10 and 11 (HKLM\SYSTEM\CurrentControlSet\Control\Session
# Manager\KnownDLLs), and ntdll, which every process has mapped before its imports.
set(known advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf
    msvcrt normaliz nsi ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32 shlwapi user32
    wldap32 ws2_32)

execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${EXE}: objdump failed (${rc}): ${error}")
endif()
# Only the import tables: the delay-import tables, where a linker writes them, are another part.
string(FIND "${dump}" "The Import Tables" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "${EXE}: no import table found")
endif()
string(SUBSTRING "${dump}" ${begin} -1 tables)
string(FIND "${tables}" "\nThe " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${tables}" 0 ${end} tables)
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${tables}")
set(imported)
set(refused)
foreach(line ${lines})
  string(REGEX REPLACE "^DLL Name: " "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imported ${name})
  string(TOLOWER "${name}" lower)
  string(REGEX REPLACE "\\.dll$" "" lower "${lower}")
  if(NOT lower IN_LIST known)
    list(APPEND refused ${name})
  endif()
endforeach()
# Every program imports at least kernel32: nothing found means the dump was not read.
if(NOT imported)
  message(FATAL_ERROR "${EXE}: no imported library found in the import table")
endif()
if(refused)
  list(JOIN refused ", " refused)
  message(FATAL_ERROR "${EXE} imports ${refused} statically, which Windows would load from the program's folder "
                      "first: delay-load it (KORVEL_WIN_DELAYED_LIBS in cmake/korvel.cmake)")
endif()
list(JOIN imported ", " imported)
message(STATUS "static imports of ${EXE}: ${imported}, all known libraries of the system")
