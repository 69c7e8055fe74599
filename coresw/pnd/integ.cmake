# The server on the real memories as the phonebook task runs it: the
# configured memories and tables, the permanent memory on a data folder of
# the test, the tests' SIM server on resource 9 holding a card, the
# fixture's security server; start-up, power cuts in the middle of a change
# and the recovery at the next boot, the reservation timer.
r740_test(NAME pnd_server_integ_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_support.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_startup_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_recovery_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_reserve_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_contacts_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_server_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS pnd_server pnd_lmem pnd_sim_fake pmm ppmgen_collate phone_start r740_standins)
if(TARGET pnd_server_integ_tests)
  target_include_directories(pnd_server_integ_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()

# Every request id of resource 0x03 with arbitrary header and sub-blocks to
# the server on the real memories, in one phone started in the fuzzer's
# process (fuzz/pb_server_fuzz*.cpp; replayed by pnd_server_integ_tests).
r740_fuzz_target(NAME pb_server_fuzz
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_server_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_server_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_integ_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS pnd_server pnd_lmem pnd_sim_fake pmm ppmgen_collate phone_start r740_standins GTest::gtest
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
  COVERAGE pnd_server pnd_lmem pnd_permem)
