# The number cleaning's table and the fuzz entry's replay; the reception on
# a running UI task (the common dialogs' harness) with the phonebook
# server's task on a fresh data folder, the real versit server beside test
# objects in the place of the OBEX and WDP servers, the tone server's
# stand-in, the entry view's stand-in, the real confirmation query and
# notes service.
r740_test(NAME contacts_bcardrec_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcardrec_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/bcardrec_flow_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/bcardrec_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_reader.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_bcardrec versit_peers phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_bcardrec_tests)
  target_include_directories(contacts_bcardrec_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_bcardrec_tests language_pack)
endif()

# Any UCS-2 text into the number cleaning (the entry is replayed by
# contacts_bcardrec_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_bcardrec_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/bcardrec/contacts_bcardrec_fuzz corpus -max_len=256 -max_total_time=60
r740_fuzz_target(NAME contacts_bcardrec_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/bcardrec_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/bcardrec_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_bcardrec r740_standins COVERAGE contacts_bcardrec)
if(TARGET contacts_bcardrec_fuzz)
  target_compile_options(contacts_bcardrec_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
