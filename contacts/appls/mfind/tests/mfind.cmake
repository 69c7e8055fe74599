# The find application and the find delegate on a running UI task (the
# common dialogs' harness) with the real browser and phonebook server, the
# settings store's and the entry view's stand-ins, recorders in the places
# of the menu and call servers and of Dial GSM Common; the search panel's
# golden picture; the fuzz entries' replay.
find_package(PNG REQUIRED)
r740_test(NAME contacts_mfind_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/mfind_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mfind_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_mfind contacts_mbr phone_start group_starter ppmgen_lib ppmgen_collate PNG::PNG r740_standins)
if(TARGET contacts_mfind_tests)
  target_include_directories(contacts_mfind_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(contacts_mfind_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_mfind_tests language_pack)
endif()

# The location shortcut's texts and its read reply (the entry is replayed
# by contacts_mfind_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_mfind_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/mfind/contacts_mfind_fuzz corpus -max_len=128 -max_total_time=60
r740_fuzz_target(NAME contacts_mfind_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mfind_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/mfind_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_mfind r740_standins contacts_mbr COVERAGE contacts_mfind)
if(TARGET contacts_mfind_fuzz)
  target_compile_options(contacts_mfind_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
