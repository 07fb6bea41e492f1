# The script language: it drives the commands of every subsystem.
set(ORMEX_MODULE_DEPS net app dialogs render measure maps modelling energy align model core settings platform)
# The grammar (parser.y) becomes parser.cpp and parser.hpp in the build's generated/script
# (included as "script/parser.hpp"); its object joins the library. bison does not create
# its output folder, and only some generators (Ninja) do it for a rule's outputs.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/generated/script)
BISON_TARGET(ormex_script_parser ${CMAKE_SOURCE_DIR}/src/script/parser.y
             ${CMAKE_BINARY_DIR}/generated/script/parser.cpp
             DEFINES_FILE ${CMAKE_BINARY_DIR}/generated/script/parser.hpp
             COMPILE_FLAGS "-Wall")
add_library(ormex_script_grammar OBJECT ${BISON_ormex_script_parser_OUTPUTS})
target_include_directories(ormex_script_grammar PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
set(ORMEX_MODULE_LIBS ormex_script_grammar)
