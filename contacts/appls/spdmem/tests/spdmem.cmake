# The speed dials on a running UI task (the common dialogs' harness) with
# the phonebook server's task on a fresh data folder, the settings store's
# stand-in, the real save application and its dialog, the real options list, notes and
# confirmation query; the fuzz entry's replay.
r740_test(NAME contacts_spdmem_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/spdmem_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/spdmem_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_reader.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_spdmem msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_spdmem_tests)
  target_include_directories(contacts_spdmem_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/msave/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_spdmem_tests language_pack)
endif()

# The emergency-call text function on arbitrary messages and the read,
# write, erase and empty-location replies the speed dials parse (the entry
# is replayed by contacts_spdmem_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_spdmem_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/spdmem/contacts_spdmem_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_spdmem_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/spdmem_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/spdmem_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_spdmem r740_standins COVERAGE contacts_spdmem)
if(TARGET contacts_spdmem_fuzz)
  target_compile_options(contacts_spdmem_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The speed dials on the phonebook server over the SIM server on the
# simulated card (the SIM tasks in the run's process), the SIM the memory
# in use: a key assigned from the browser's list of the card's entries.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_spdmem_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/spdmem_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_reader.cpp
  LIBS contacts_spdmem
  CASES SpdmemSimCard.KeyTwoAssignedFromTheBrowserOnTheSim)
