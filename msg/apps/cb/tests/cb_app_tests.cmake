# The cell broadcast application on a running UI task: the common dialogs'
# harness (its UI services recorded), the topic, settings and page records
# in the permanent memory of a fresh data folder, recorders in the SMS,
# SIM, network, menu server's and GPDS stub's places answering as a test
# sets, the delegates recorded peers; beside the real SMS server (its
# tests' fixture: the network simulation and the SIM card) with the real
# routing dialog, whose routing table and pages it meets; and the replay of
# the fuzz entry.
r740_test(NAME msg_cb_app_tests
  SOURCES tests/cb_app_test.cpp tests/cb_app_server_test.cpp tests/cb_app_fuzz_replay_test.cpp
    fuzz/cb_app_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_server_fixture.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_memory_peer.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_cb_app msg_sms_server msg_sms_memory httploader cs_net cs_rm cs_sms sim_sw phone_start group_starter
    ppmgen_lib r740_standins)
if(TARGET msg_cb_app_tests)
  target_include_directories(msg_cb_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/standins
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/msg/sms_server/tests ${PROJECT_SOURCE_DIR}/msg/sms_server
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim
    ${PROJECT_SOURCE_DIR}/host/tests/shared)
  target_compile_definitions(msg_cb_app_tests PRIVATE R740_RUN_FOLDER="${R740_RUN_DIR}")
  add_dependencies(msg_cb_app_tests language_pack)
endif()

# The application's readers of SIM replies, network records and page
# indications over arbitrary bytes under libFuzzer (the entry is replayed
# by msg_cb_app_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target cb_app_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/cb/cb_app_fuzz corpus -max_len=300 -max_total_time=600
r740_fuzz_target(NAME cb_app_fuzz
  SOURCES fuzz/cb_app_fuzz.cpp fuzz/cb_app_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS msg_cb_app_readers r740_standins COVERAGE msg_cb_app_readers)
