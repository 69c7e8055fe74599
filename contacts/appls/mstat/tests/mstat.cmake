# The memory status on a running UI task (the common dialogs' harness) with
# the note service, the real options list and blank screen; the phonebook
# and the security server scripted in the UI task.
find_package(PNG REQUIRED)
r740_test(NAME contacts_mstat_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mstat_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/erase_replies_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/erase_replies_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests/erase_servers.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mstat phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET contacts_mstat_tests)
  target_include_directories(contacts_mstat_tests PRIVATE ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(contacts_mstat_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_mstat_tests language_pack)
endif()

# The phonebook replies the erase delegates and the memory status read, over
# arbitrary bytes (the entry is replayed by contacts_mstat_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_erase_replies_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mstat/contacts_erase_replies_fuzz corpus -max_len=128 -max_total_time=60
r740_fuzz_target(NAME contacts_erase_replies_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/erase_replies_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/erase_replies_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mstat r740_standins COVERAGE contacts_mstat contacts_merase)
if(TARGET contacts_erase_replies_fuzz)
  target_compile_options(contacts_erase_replies_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
