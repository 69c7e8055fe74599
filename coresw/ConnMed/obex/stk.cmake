# The packet layer's further sources, its tests and its fuzz target.
target_sources(obex_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/obex_path.cpp)

# Paths without a started OS (phone memory only).
r740_test(NAME obex_path_tests SOURCES tests/obex_path_test.cpp LIBS obex_server)

# The packet layer of one session without a started OS: a real ObxSvrSTK
# beside a recording pipe end point and recording machines.
r740_test(NAME obex_stk_tests SOURCES tests/obex_stk_test.cpp tests/obex_stk_fake.cpp LIBS obex_server)
if(TARGET obex_stk_tests)
  target_include_directories(obex_stk_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The receive side under arbitrary pipe data blocks; seeds replayed as a
# test, the libFuzzer target with -DR740_FUZZ=ON:
#   cmake --preset fuzz && cmake --build --preset fuzz --target obex_stk_fuzz
#   mkdir -p obex-stk-corpus
#   R740_WRITE_FUZZ_SEEDS=$PWD/obex-stk-corpus build/coresw/ConnMed/obex/obex_stk_fuzz_seed_tests
#   build/fuzz/coresw/ConnMed/obex/obex_stk_fuzz obex-stk-corpus -max_total_time=60
set(OBEX_STK_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
r740_test(NAME obex_stk_fuzz_seed_tests
  SOURCES ${OBEX_STK_FUZZ_DIR}/tests/obex_stk_seed_replay_test.cpp ${OBEX_STK_FUZZ_DIR}/obex_stk_fuzz.cpp
  tests/obex_stk_fake.cpp LIBS obex_server)
if(TARGET obex_stk_fuzz_seed_tests)
  target_include_directories(obex_stk_fuzz_seed_tests PRIVATE ${OBEX_STK_FUZZ_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
r740_fuzz_target(NAME obex_stk_fuzz
  SOURCES ${OBEX_STK_FUZZ_DIR}/obex_stk_fuzz_main.cpp ${OBEX_STK_FUZZ_DIR}/obex_stk_fuzz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_stk_fake.cpp
  INCLUDES ${OBEX_STK_FUZZ_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/tests LIBS obex_server COVERAGE obex_server)

# The packet layer with the real server in the started phone OS (the shared
# harness of core.cmake).
r740_test(NAME obex_stk_os_tests SOURCES tests/obex_stk_os_test.cpp tests/obex_stk_fake.cpp ${OBEX_HARNESS_SOURCES}
  LIBS phone_start r740_standins)
if(TARGET obex_stk_os_tests)
  target_include_directories(obex_stk_os_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()
