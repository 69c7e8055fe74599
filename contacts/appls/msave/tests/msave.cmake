# The save dialog on a running UI task (the common dialogs' harness) with
# the phonebook server's task on a fresh data folder, the real text query,
# confirmation query, number type dialog and notes service; the fuzz
# entry's replay.
r740_test(NAME contacts_msave_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/msave_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_msave contacts_nbrtype contacts_mbr msg_sms_query_driver phone_start group_starter ppmgen_lib
    ppmgen_collate r740_standins)
if(TARGET contacts_msave_tests)
  target_include_directories(contacts_msave_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_msave_tests language_pack)
endif()

# The phonebook's replies into the save dialog (the entry is replayed by
# contacts_msave_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_msave_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/msave/contacts_msave_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_msave_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_msave contacts_nbrtype r740_standins contacts_mbr COVERAGE contacts_msave)
if(TARGET contacts_msave_fuzz)
  target_compile_options(contacts_msave_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The save dialog's front ends (MemSaveApplication and msave_appApplication)
# on a running UI task with the phonebook server's task, the real save
# dialog, text query and number type dialog; a recorder in the place of the
# menu server.
r740_test(NAME contacts_msave_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/msave_app_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_wrapper_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_msave contacts_nbrtype contacts_mbr msg_sms_query_driver phone_start group_starter ppmgen_lib
    ppmgen_collate r740_standins)
if(TARGET contacts_msave_app_tests)
  target_include_directories(contacts_msave_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ui_platform/servers/menu
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_msave_app_tests language_pack)
endif()

# Save parameter records of any content into MemSaveApplication's
# translation (the entry is replayed by contacts_msave_app_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_msave_wrapper_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/msave/contacts_msave_wrapper_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_msave_wrapper_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_wrapper_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/msave_wrapper_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_msave contacts_nbrtype r740_standins contacts_mbr COVERAGE contacts_msave)
if(TARGET contacts_msave_wrapper_fuzz)
  target_compile_options(contacts_msave_wrapper_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The save dialog on the phonebook server over the SIM server on the
# simulated card of 80 ADN records with 14-byte alpha identifiers (the SIM
# tasks in the run's process), the real text query, confirmation query and
# notes: names, UCS-2 and not, cut to what the card holds (the saved card's
# records read back), a full SIM that offers the phone memory.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_msave_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/msave_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_reader.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
  LIBS contacts_msave contacts_nbrtype contacts_mbr msg_sms_query_driver
  CASES MsaveSimCard.ANameIsCutToWhatTheCardHolds MsaveSimCard.AFullSimOffersThePhoneMemory)
