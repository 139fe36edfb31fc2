# Shared by every fuzz target folder. Each target is one entry function,
# LLVMFuzzerTestOneInput, built twice:
#   zelk-replay-NAME  with any compiler: runs the entry function over given files and folders
#                     (a committed seed corpus, or a finding to reproduce); ctest runs it
#                     over fuzz/NAME/seeds so the normal test suite exercises the harness.
#   zelk-fuzz-NAME    only with clang and ZELK_FUZZ=ON: the libFuzzer program.
# Configure the libFuzzer build with the libraries instrumented too, e.g.
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz-clang -DZELK_FUZZ=ON -DZELK_SANITIZE=ON \
#       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
include_guard(GLOBAL)

option(ZELK_FUZZ "Build the libFuzzer targets in fuzz/ (clang only)" OFF)

# zelk_fuzz_target(NAME SOURCES file... LIBS lib...)
function(zelk_fuzz_target name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  set(replay_main "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/replay_main.cpp")
  # Beside the font files and zelk.res in the build root, where the data file lookup finds them.
  add_executable(zelk-replay-${name} ${F_SOURCES} ${replay_main})
  target_link_libraries(zelk-replay-${name} PRIVATE ${F_LIBS})
  set_target_properties(zelk-replay-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(zelk-replay-${name} zelk_fonts zelk_res)
  add_test(NAME fuzz_replay_${name}
           COMMAND zelk-replay-${name} ${CMAKE_CURRENT_SOURCE_DIR}/seeds)
  set_tests_properties(fuzz_replay_${name} PROPERTIES TIMEOUT 60)

  if(ZELK_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_executable(zelk-fuzz-${name} ${F_SOURCES})
    target_link_libraries(zelk-fuzz-${name} PRIVATE ${F_LIBS})
    target_compile_options(zelk-fuzz-${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-omit-frame-pointer)
    target_link_options(zelk-fuzz-${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(zelk-fuzz-${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    add_dependencies(zelk-fuzz-${name} zelk_fonts zelk_res)
  endif()
endfunction()
