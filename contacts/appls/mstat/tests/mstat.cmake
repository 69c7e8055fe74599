# The memory status on a running UI task (the common dialogs' harness) with
# the note service, the real options list and blank screen; the phonebook
# and the security server scripted in the UI task.
find_package(PNG REQUIRED)
r740_test(NAME contacts_mstat_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mstat_test.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests/erase_servers.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mstat phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET contacts_mstat_tests)
  target_include_directories(contacts_mstat_tests PRIVATE ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(contacts_mstat_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_mstat_tests language_pack)
endif()
