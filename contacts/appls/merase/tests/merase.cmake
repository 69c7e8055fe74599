# The erase delegates on a running UI task (the common dialogs' harness)
# with the note service and the real confirmation query; the phonebook and
# the security server scripted in the UI task.
r740_test(NAME contacts_merase_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/merase_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/erase_servers.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_merase phone_start group_starter ppmgen_lib r740_standins)
if(TARGET contacts_merase_tests)
  target_include_directories(contacts_merase_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(contacts_merase_tests language_pack)
endif()

# The erase delegates and the memory status against the phonebook server's task on a fresh data
# folder (entries written through 0x0B); the security server scripted in
# the UI task.
r740_test(NAME contacts_merase_real_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/merase_real_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/erase_servers.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_merase contacts_mstat pnd_server pnd_lmem pmm ppmgen_collate phone_start group_starter ppmgen_lib r740_standins)
if(TARGET contacts_merase_real_tests)
  target_include_directories(contacts_merase_real_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(contacts_merase_real_tests language_pack)
endif()
