# gsm_aoc_server: the charge server (object 0xEA, resource 7): the call
# meter, the last call's charge, the charge limit and the tariff of the
# SIM's advice-of-charge service, the PIN2 asked of the security server
# before a change, the limit told to the call server. On the framework and
# phone_os.
set(AOC_DIR ${CMAKE_CURRENT_SOURCE_DIR}/aoc)
add_library(gsm_aoc_server STATIC ${AOC_DIR}/aoc_server.cpp)
target_include_directories(gsm_aoc_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_aoc_server PUBLIC framework phone_os)
# The UI task's start table creates the server.
target_link_libraries(phone_start PUBLIC gsm_aoc_server)

# The server's answers on a server of the test's own with its sends caught,
# the server against the real SIM server on the simulated card with the
# call server and the tests' phonebook (resource 3) beside it, and the
# replay of the fuzz entry (fuzz/).
r740_test(NAME gsm_aoc_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/aoc_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/aoc_server_card_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_gsm/servers/tests/call_server_phone_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/aoc_server_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/aoc_server_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_aoc_server call_server sim_sw phone_start group_starter ppmgen_lib pnd_test_responder r740_standins)
if(TARGET gsm_aoc_server_tests)
  target_include_directories(gsm_aoc_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/ui_gsm/servers/tests ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_aoc_server_tests language_pack)
endif()

# The server's message-in under libFuzzer (the fuzz preset):
#   cmake --build --preset fuzz --target gsm_aoc_server_fuzz
#   mkdir -p aoc-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/servers/gsm_aoc_server_fuzz aoc-corpus -max_total_time=600 -max_len=300
if(R740_FUZZ)
  r740_fuzz_target(NAME gsm_aoc_server_fuzz
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/aoc_server_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/aoc_server_fuzz_entry.cpp
    INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    LIBS gsm_aoc_server phone_start r740_standins COVERAGE gsm_aoc_server)
endif()
