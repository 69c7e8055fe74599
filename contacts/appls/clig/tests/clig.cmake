# The caller groups on a running UI task (the common dialogs' harness) with
# the phonebook server's task on a fresh data folder, the real options list
# and notes service; a recorder in the place of the menu server.
r740_test(NAME contacts_clig_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/clig_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/clig_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_clig msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_clig_tests)
  target_include_directories(contacts_clig_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/tools/ppmgen ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests)
  add_dependencies(contacts_clig_tests language_pack)
endif()

# Caller-group records (name, logo, logo flag, tone) into the settings
# list's reading and the logo's conversion (the entry is replayed by
# contacts_clig_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_clig_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/clig/contacts_clig_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_clig_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/clig_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/clig_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_clig r740_standins COVERAGE contacts_clig)
if(TARGET contacts_clig_fuzz)
  target_compile_options(contacts_clig_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The caller groups of SIM entries on the phonebook server over the SIM
# server on the simulated card (ten records, 14-byte alpha identifiers; the
# SIM tasks in the run's process): an entry's group written and erased, a
# name the card cuts for the group's mark, a member added from the SIM as
# the memory in use; a card without alpha identifiers, which has no room
# for the group.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_clig_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/clig_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_reader.cpp
  LIBS contacts_clig
  CASES CligSimCard.EntryModeOnSimEntries CligSimCard.MembersAddedFromTheSim
    CligSimCard.NoRoomForTheGroupOnTheCard)
