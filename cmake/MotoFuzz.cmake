# Fuzz targets. A target is one source file defining LLVMFuzzerTestOneInput.
#
# moto_fuzz(<name> SOURCE <file> CORPUS <folder> LIBS <target>...)
#   <name>_replay: the source with tools/fuzz/ReplayMain.cpp (any compiler): every corpus file once,
#     then mutations of them for a few seconds. The test suite runs it (tests/fuzz).
#   <name>: with -DMOTO_FUZZ=ON and clang, the libFuzzer form under AddressSanitizer and
#     UndefinedBehaviorSanitizer (the whole build is then instrumented; see the top CMakeLists.txt).
#   CORPUS is relative to the project root; it is kept in the repository.
function(moto_fuzz name)
  cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
  add_executable(${name}_replay ${PROJECT_SOURCE_DIR}/tools/fuzz/ReplayMain.cpp ${F_SOURCE})
  target_link_libraries(${name}_replay PRIVATE ${F_LIBS})
  if(MOTO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(${name} ${F_SOURCE})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY MOTO_FUZZ_TARGETS ${name})
  set_property(GLOBAL PROPERTY MOTO_FUZZ_CORPUS_${name} ${PROJECT_SOURCE_DIR}/${F_CORPUS})
endfunction()
