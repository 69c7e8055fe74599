# The reading flows of the cell broadcast application (cb_read.cpp and
# cb_read_index.cpp, compiled into msg_cb_app) start the SMS reader and the
# use-details application (msg_sms_udd).
target_link_libraries(msg_cb_app PUBLIC msg_apps_smsread)
target_link_libraries(msg_cb_app PUBLIC msg_sms_udd)

# The reading flows on a running UI task (the dialogs' harness, the UI
# services' recorder in the note service's place) over pages made by
# libosmocore and stored in the page store; the options list, the reader
# and the use details are recording stand-ins in the application's
# delegate table.
if(TARGET PkgConfig::OSMOGSM)
  r740_test(NAME msg_cb_read_tests
    SOURCES tests/cb_read_test.cpp ${PROJECT_SOURCE_DIR}/msg/sms/cb/tests/cb_test_pages.cpp
      ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
      ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS msg_cb_app msg_apps_smsread phone_start group_starter ppmgen_lib r740_standins PkgConfig::OSMOGSM)
  if(TARGET msg_cb_read_tests)
    target_include_directories(msg_cb_read_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
      ${PROJECT_SOURCE_DIR}/msg/sms/cb/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins
      ${PROJECT_SOURCE_DIR}/msg/sms/tests)
    add_dependencies(msg_cb_read_tests language_pack)
  endif()
endif()
