# The browser build: emscripten's toolchain (WebAssembly + WebGL2), with the third-party
# libraries that tools/web/build-deps.sh builds from Debian's source packages into one prefix.
# Included by the top-level CMakeLists when the toolchain is emscripten's.
set(MOTO_WEB_DEPS "$ENV{HOME}/.cache/moto-web-deps/prefix"
    CACHE PATH "Prefix of the browser build's libraries (tools/web/build-deps.sh prints it)")
if(NOT EXISTS "${MOTO_WEB_DEPS}/lib/pkgconfig/sdl2.pc")
  message(FATAL_ERROR "No browser libraries in ${MOTO_WEB_DEPS}: run tools/web/build-deps.sh first "
                      "(or pass -DMOTO_WEB_DEPS=<the prefix it prints>)")
endif()

# pkg-config and find_* see the prefix only, never the machine's desktop libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${MOTO_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
list(APPEND CMAKE_FIND_ROOT_PATH "${MOTO_WEB_DEPS}")
list(APPEND CMAKE_PREFIX_PATH "${MOTO_WEB_DEPS}")
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/cmake" CACHE PATH "" FORCE)

# Tests, benchmarks and the services run on the desktop; the page is the game alone.
set(MOTO_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(MOTO_BUILD_BENCH OFF CACHE BOOL "" FORCE)

set(MOTO_WEB ON)

# Exceptions (see tools/web/CMakeLists.txt): WebAssembly's own by default, which every browser
# the page needs (WebGL2) has.
set(MOTO_WEB_EH "wasm" CACHE STRING "Exception handling of the browser build: wasm, js or off")
set_property(CACHE MOTO_WEB_EH PROPERTY STRINGS wasm js off)
if(MOTO_WEB_EH STREQUAL "wasm")
  add_compile_options(-fwasm-exceptions)
  add_link_options(-fwasm-exceptions)
elseif(NOT MOTO_WEB_EH MATCHES "^(js|off)$")
  message(FATAL_ERROR "MOTO_WEB_EH is '${MOTO_WEB_EH}'; it takes wasm, js or off")
endif()

# Standard headers that the toolchain's libc++ only has under another name.
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/compat)
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-missing-field-initializers -Wno-unused-private-field)
