# The erase delegates on the SIM memory of the phonebook server, made in the
# UI task, over the SIM server's dialling-number services on the simulated
# test card (the SIM tasks in the run's process); the security server
# scripted in the UI task.
r740_test(NAME contacts_merase_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/merase_sim_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/erase_servers.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/adn_card.cpp
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_merase pnd_server pnd_lmem pmm ppmgen_collate gsm_security_server phone_start group_starter ppmgen_lib
    r740_standins sim_sw)
if(TARGET contacts_merase_sim_tests)
  target_include_directories(contacts_merase_sim_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(contacts_merase_sim_tests language_pack)
endif()
# The run's own bound (the card's waits are bounded by two minutes of the
# host's time each).
r740_test_timeout(NAME contacts_merase_sim_tests TIMEOUT 300
  CASES MeraseSimCard.EraseOneThenAllOfTheSimOnTheCard)
