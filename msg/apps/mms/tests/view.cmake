# Tests of the MMS view dialog (filled by its owner).

# The viewer on a running UI task (the common dialogs' harness) with the
# real options list, the note service and the real send delegate; messages
# made with the MMS message functions; the real media player, driven by
# keys in its panel and its options list. The details, delete,
# compose and file save dialogs give none here, so the pages are shown
# without header texts. A second case opens a message of the engine's
# store (MESSAGING_TASK with the engine's servers over a fresh data
# folder) by its reference and deletes it through the delete dialog.
r740_test(NAME msg_mms_view_tests
  SOURCES tests/mms_view_test.cpp tests/mms_view_store_test.cpp ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests/engine_dialog_phone.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_mms_dialogs msg_engine_start phone_start group_starter ppmgen_lib r740_standins)
if(TARGET msg_mms_view_tests)
  target_include_directories(msg_mms_view_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests)
  add_dependencies(msg_mms_view_tests language_pack)
endif()
