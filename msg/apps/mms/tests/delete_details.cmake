# The MMS delete and details dialogs on a running UI task with the panel
# server, the note service and the real common dialogs (the confirmation
# query, the options list, the text viewer; the dialogs' harness), beside
# MESSAGING_TASK with the message engine's store over the file services of
# a fresh data folder; the tests' phonebook (resource 3), the time server's
# stand-in and the real calendar server (on a fake time server, with a
# client that sets its date format) answer in the UI task.
r740_test(NAME msg_mms_deldet_tests
  SOURCES tests/mms_delete_test.cpp tests/mms_details_test.cpp tests/mms_deldet_phone.cpp ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests/engine_dialog_phone.cpp
    tests/mms_details_fuzz_replay_test.cpp fuzz/mms_details_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests/cldr_test_peers.cpp
  LIBS msg_mms_dialogs msg_engine_start cldr_server phone_start group_starter ppmgen_lib pnd_test_responder r740_standins)
if(TARGET msg_mms_deldet_tests)
  target_include_directories(msg_mms_deldet_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_time_mgmt/servers/calendar/tests)
  add_dependencies(msg_mms_deldet_tests language_pack)
endif()

# The details dialog's reading of the time server's, the calendar server's
# and the phonebook's replies over arbitrary bytes (the entry is replayed by
# msg_mms_deldet_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target mms_details_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/mms/mms_details_fuzz corpus -max_len=600 -max_total_time=600
r740_fuzz_target(NAME mms_details_fuzz
  SOURCES fuzz/mms_details_fuzz.cpp fuzz/mms_details_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS msg_mms_dialogs r740_standins COVERAGE msg_mms_dialogs)
if(TARGET mms_details_fuzz)
  target_compile_options(mms_details_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
