# The memory in use and the list view on a running UI task (the common
# dialogs' harness): the phonebook server made as its task makes it on a
# fresh data folder (a recorder in its place for the statuses it cannot
# give), the settings store's stand-in, recorders in the places of the menu
# and security servers; the menu's messages sent as the menu server sends
# them; a note's golden picture; the fuzz entries' replay.
find_package(PNG REQUIRED)
r740_test(NAME contacts_mselect_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mselect_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/mscrsel_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mselect_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mselect phone_start group_starter ppmgen_lib ppmgen_collate PNG::PNG r740_standins)
if(TARGET contacts_mselect_tests)
  target_include_directories(contacts_mselect_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(contacts_mselect_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_mselect_tests language_pack)
endif()

# The replies into the two applications' readers (the entry is replayed by
# contacts_mselect_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_mselect_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mselect/contacts_mselect_fuzz corpus -max_len=64 -max_total_time=60
r740_fuzz_target(NAME contacts_mselect_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mselect_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mselect_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mselect r740_standins COVERAGE contacts_mselect)
if(TARGET contacts_mselect_fuzz)
  target_compile_options(contacts_mselect_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
