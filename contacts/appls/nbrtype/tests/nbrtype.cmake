# The number type dialog on a running UI task (the common dialogs' harness)
# with the phonebook server's task, the real options list, browser and
# confirmation query and the real save dialog with the text query; the fuzz
# entry's replay.
r740_test(NAME contacts_nbrtype_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/nbrtype_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/nbrtype_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_nbrtype contacts_msave contacts_mbr msg_sms_query_driver phone_start group_starter ppmgen_lib
    ppmgen_collate r740_standins)
if(TARGET contacts_nbrtype_tests)
  target_include_directories(contacts_nbrtype_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_nbrtype_tests language_pack)
endif()

# The read replies into the entry, its name and the save field list (the
# entry is replayed by contacts_nbrtype_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_nbrtype_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/nbrtype/contacts_nbrtype_fuzz corpus -max_len=512 -max_total_time=60
r740_fuzz_target(NAME contacts_nbrtype_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/nbrtype_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/nbrtype_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_nbrtype r740_standins contacts_mbr COVERAGE contacts_nbrtype)
if(TARGET contacts_nbrtype_fuzz)
  target_compile_options(contacts_nbrtype_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
