# Tests of the MMS compose dialog: the dialog on a running UI task with the
# panel server, the note service and the real common dialogs (text editor,
# options list, blank screen, confirmation query and the query delegate),
# beside MESSAGING_TASK with the message engine's servers for the real save
# and send delegates, over the file services of a fresh data folder; the
# phonebook server in the UI task with the real phonebook browser over it;
# the file selection is the stand-in, the pictures PNGs made by libpng.
find_package(PNG REQUIRED)
r740_test(NAME msg_mms_compose_tests
  SOURCES tests/mms_compose_test.cpp ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests/engine_dialog_phone.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_mms_dialogs msg_sms_query_driver msg_engine_start contacts_mbr phone_start group_starter ppmgen_lib ppmgen_collate
    PNG::PNG
    r740_standins)
if(TARGET msg_mms_compose_tests)
  target_include_directories(msg_mms_compose_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/msg/sms/query/tests ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(msg_mms_compose_tests language_pack)
endif()
