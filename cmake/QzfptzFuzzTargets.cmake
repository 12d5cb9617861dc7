# Each fuzz target's source builds twice: into a replay program that CTest
# runs over the folder's corpus/<target> and regressions/<target> (with the
# tests, any compiler), and with QZFPTZ_BUILD_FUZZERS into a libFuzzer
# program (clang). HOST is the library the targets link (decoder, host).
function(qzfptz_add_fuzz_targets)
  cmake_parse_arguments(FUZZ "" "HOST" "TARGETS" ${ARGN})
  foreach(target IN LISTS FUZZ_TARGETS)
    if(QZFPTZ_BUILD_TESTS)
      add_executable(qzfptz_replay_${target} fuzz_${target}.cpp
        ${PROJECT_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
      target_link_libraries(qzfptz_replay_${target} PRIVATE ${FUZZ_HOST})
      qzfptz_strict_flags(qzfptz_replay_${target})
      add_test(NAME fuzz_replay_${target}
        COMMAND qzfptz_replay_${target}
          ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${target}
          ${CMAKE_CURRENT_SOURCE_DIR}/regressions/${target})
    endif()
    if(QZFPTZ_BUILD_FUZZERS)
      add_executable(qzfptz_fuzz_${target} fuzz_${target}.cpp)
      target_link_libraries(qzfptz_fuzz_${target} PRIVATE ${FUZZ_HOST})
      target_link_options(qzfptz_fuzz_${target} PRIVATE -fsanitize=fuzzer)
      qzfptz_strict_flags(qzfptz_fuzz_${target})
    endif()
  endforeach()
endfunction()
