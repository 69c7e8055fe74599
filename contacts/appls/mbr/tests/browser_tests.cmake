# The browser on a running UI task with the phonebook server's task.
find_package(PNG REQUIRED)
r740_test(NAME contacts_mbr_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mbr_browser_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mbr_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mbr phone_start group_starter ppmgen_lib ppmgen_collate PNG::PNG r740_standins)
if(TARGET contacts_mbr_tests)
  target_include_directories(contacts_mbr_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/tools/ppmgen ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(contacts_mbr_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_mbr_tests language_pack)
endif()

# Read replies into the row cache in every read state (the entry is replayed
# by contacts_mbr_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_mbr_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mbr/contacts_mbr_fuzz corpus -max_total_time=60
r740_fuzz_target(NAME contacts_mbr_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mbr_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mbr_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mbr r740_standins COVERAGE contacts_mbr)
if(TARGET contacts_mbr_fuzz)
  target_compile_options(contacts_mbr_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
