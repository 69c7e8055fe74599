# The business card on a running UI task (the common dialogs' harness) with
# a phonebook of the test's own, the versit server's stand-in, the real
# options list and number query; its records' helpers.
r740_test(NAME contacts_bcard_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcard_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_bcard msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_bcard_tests)
  target_include_directories(contacts_bcard_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared)
  add_dependencies(contacts_bcard_tests language_pack)
endif()

r740_test(NAME contacts_bcard_records_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcard_records_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS contacts_bcard r740_standins)
