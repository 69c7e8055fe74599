# The erase menu on a running UI task (the common dialogs' harness) with
# the phonebook server's task on a fresh data folder, the real browser,
# erase delegates, confirmation query, options list and notes service;
# recorders in the places of the menu and security servers; the browser's
# golden picture after an erase.
find_package(PNG REQUIRED)
r740_test(NAME contacts_merase_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/merase_app_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/merase_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_merase_app phone_start group_starter ppmgen_lib ppmgen_collate PNG::PNG r740_standins)
if(TARGET contacts_merase_app_tests)
  target_include_directories(contacts_merase_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/tools/ppmgen ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(contacts_merase_app_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_merase_app_tests language_pack)
endif()

# The availability reply into its reader (the entry is replayed by
# contacts_merase_app_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_merase_app_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/merase/app/contacts_merase_app_fuzz corpus -max_len=64 -max_total_time=60
r740_fuzz_target(NAME contacts_merase_app_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/merase_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/merase_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_merase_app r740_standins COVERAGE contacts_merase_app)
if(TARGET contacts_merase_app_fuzz)
  target_compile_options(contacts_merase_app_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
