# The pipe end point and the pipe-create and infrared client machines: their
# scenarios in the started phone OS (the shared harness of core.cmake) against
# the link layer's pipe controller, the test task playing the peer's end point.
r740_test(NAME obex_pep_tests SOURCES tests/obex_pep_test.cpp ${OBEX_HARNESS_SOURCES}
  LIBS phone_start r740_standins)
if(TARGET obex_pep_tests)
  target_include_directories(obex_pep_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()

# The end point's message-in under arbitrary pipe messages (any sender,
# handle and length); seeds replayed as a test, the libFuzzer target with
# -DR740_FUZZ=ON:
#   cmake --preset fuzz && cmake --build --preset fuzz --target obex_pep_fuzz
#   mkdir -p obex-pep-corpus
#   R740_WRITE_FUZZ_SEEDS=$PWD/obex-pep-corpus build/coresw/ConnMed/obex/obex_pep_fuzz_seed_tests
#   build/fuzz/coresw/ConnMed/obex/obex_pep_fuzz obex-pep-corpus -max_total_time=60
set(OBEX_PEP_FUZZ_DIR ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
r740_test(NAME obex_pep_fuzz_seed_tests
  SOURCES ${OBEX_PEP_FUZZ_DIR}/tests/obex_pep_seed_replay_test.cpp ${OBEX_PEP_FUZZ_DIR}/obex_pep_fuzz.cpp
  LIBS obex_server)
if(TARGET obex_pep_fuzz_seed_tests)
  target_include_directories(obex_pep_fuzz_seed_tests PRIVATE ${OBEX_PEP_FUZZ_DIR})
endif()
r740_fuzz_target(NAME obex_pep_fuzz
  SOURCES ${OBEX_PEP_FUZZ_DIR}/obex_pep_fuzz_main.cpp ${OBEX_PEP_FUZZ_DIR}/obex_pep_fuzz.cpp
  INCLUDES ${OBEX_PEP_FUZZ_DIR} LIBS obex_server COVERAGE obex_server)
