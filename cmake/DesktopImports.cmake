# Lists the program's own symbols (namespace ormex) that the desktop module leaves
# undefined, for the program's link: OUT.list, its dynamic list (ld --dynamic-list), so the
# program exports those and no others, and OUT.ld, a linker script naming them EXTERN, so
# the program links them even where its own code does not call them. Run with -DNM=nm
# -DMODULE=ormex_desktop.so -DOUT=<folder>/desktop_imports.
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${undefined}")
set(list "{\n")
set(script "EXTERN(\n")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^[^ ]+" symbol "${line}")
  # Mangled names of namespace ormex: functions, members, their vtables and type data.
  if(symbol MATCHES "^_Z.*5ormex" AND NOT symbol MATCHES "@")
    string(APPEND list "  ${symbol};\n")
    string(APPEND script "  ${symbol}\n")
  endif()
endforeach()
string(APPEND list "};\n")
string(APPEND script ")\n")
# Written only when they change, so that the program is not linked again for nothing.
function(write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${path} "${text}")
  endif()
endfunction()
write_if_changed(${OUT}.list "${list}")
write_if_changed(${OUT}.ld "${script}")
