# The browser's paths beside the list (the call key from the accessory and
# the call server, the change indications, the search field's editing
# sub-mode, the find variant) on a running UI task with the phonebook
# server's task.
r740_test(NAME contacts_mbr_paths_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mbr_browser_paths_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mfind contacts_mbr phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_mbr_paths_tests)
  target_include_directories(contacts_mbr_paths_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/tools/ppmgen)
  add_dependencies(contacts_mbr_paths_tests language_pack)
endif()
