# nlohmann-json is header-only: the browser build uses the headers copied into its prefix.
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${MOTO_WEB_DEPS}/include")
endif()
set(nlohmann_json_VERSION 3.11.2)
