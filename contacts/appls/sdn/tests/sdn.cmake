# The service numbers' checks of the SIM's replies; the flows on a running
# UI task (the common dialogs' harness) with the phonebook server, the menu
# server and the SIM server as recorders, the entry view's stand-in and the
# dialler's double; the fuzz entry's replay.
r740_test(NAME contacts_sdn_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sdn_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/sdn_flow_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sdn_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_sdn msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_sdn_tests)
  target_include_directories(contacts_sdn_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_sdn_tests language_pack)
endif()

# The service numbers on the phonebook server over the SIM server on the
# simulated card (the SIM tasks in the run's process): the row offered by
# the card's service table, the card's service numbers listed and called.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_sdn_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sdn_sim_test.cpp
  LIBS contacts_sdn
  CASES SdnSimCard.ServiceNumberListedAndCalled SdnSimCard.RowHiddenWithoutServiceEighteen)

# The replies' reading over arbitrary bytes (the entry is replayed by
# contacts_sdn_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target contacts_sdn_fuzz
#   mkdir -p corpus && build/fuzz/contacts/appls/sdn/contacts_sdn_fuzz corpus -max_len=96 -max_total_time=60
r740_fuzz_target(NAME contacts_sdn_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sdn_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/sdn_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/sdn_replies.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS contacts_bcard contacts_mcopy contacts_spdmem contacts_mbr msg_sms_editor contacts_frame pnd_records r740_standins)
if(TARGET contacts_sdn_fuzz)
  target_compile_options(contacts_sdn_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
