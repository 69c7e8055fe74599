# The fixed dialling numbers on a running UI task (the common dialogs'
# harness) with the menu, SIM, security and phonebook servers as recorders
# and the dialler's double: the menu entry by the service table, the
# switch behind PIN2, the browser's results, the sizes and the notes.
r740_test(NAME contacts_fdn_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fdn_flow_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_fdn msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_fdn_tests)
  target_include_directories(contacts_fdn_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests)
  add_dependencies(contacts_fdn_tests language_pack)
endif()

# On the phonebook server over the SIM server on the simulated card, with
# the real security server and its code query: the PIN2 typed switches
# fixed dialling on, an added entry is in the card's EF FDN, the call
# server refuses a number outside the list.
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_fdn_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/fdn_sim_test.cpp
  LIBS contacts_fdn call_server
  CASES FdnSimCard.Pin2SwitchesOnAndAnEntryIsSavedOnTheCard)
