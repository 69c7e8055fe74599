# The MMS application on the running phone: the UI task of the common
# dialogs' harness (its UI services recorded) with the engine's UI side and
# MESSAGING_TASK's storage engine over a fresh data folder; the
# application made from the start table and started in the engine's group.
# The compose, folder, delete and viewer dialogs are recorded peers; the
# confirmation query (answered by its keys) and the wait note are real; a
# recorder stands in the menu server's place; the tone server is the real
# one.
r740_test(NAME msg_mms_app_tests
  SOURCES tests/mms_app_test.cpp ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests/engine_dialog_phone.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_mms_app msg_engine_start phone_start group_starter ppmgen_lib r740_standins)
if(TARGET msg_mms_app_tests)
  target_include_directories(msg_mms_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/appl_engine/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(msg_mms_app_tests language_pack)
endif()
