# Remote services: the download server's socket protocol, HTTP, the import command, the
# public downloads, the modelling server, and the modelling menu's local items.
set(ORMEX_MODULE_DEPS app dialogs modelbuild align maps model core settings platform)
# libcurl is loaded by http_transfer.cpp on the first transfer: its headers only, no link.
if(NOT TARGET ormex_curl_headers)
  add_library(ormex_curl_headers INTERFACE)
  target_include_directories(ormex_curl_headers INTERFACE ${CURL_INCLUDE_DIRS})
endif()
set(ORMEX_MODULE_LIBS ormex_curl_headers ${CMAKE_DL_LIBS})
