# contacts_card_test(NAME name SOURCES ... LIBS ... [CASES case...])
# A test program of the contacts applications on the simulated card
# (sec_card_fixture.h: the SIM tasks in the run's process, the dialogs'
# harness, the phonebook server made in the UI task, the scripted security
# server of erase_servers.h, the card's ADN records of adn_card.h): `SOURCES`
# with the harness's sources, linking `LIBS` before the phonebook server's,
# the security server's and the SIM layer's libraries. Each of `CASES` has
# the run's own bound of 300 s (the card's waits are bounded by two minutes
# of the host's time each).
include_guard(GLOBAL)

function(contacts_card_test)
  cmake_parse_arguments(C "" "NAME" "SOURCES;LIBS;CASES" ${ARGN})
  r740_test(NAME ${C_NAME}
    SOURCES ${C_SOURCES}
      ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests/erase_servers.cpp
      ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/adn_card.cpp
      ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/pb_test_phone.cpp
      ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
      ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
      ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
      ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
      ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS ${C_LIBS} pnd_server pnd_lmem pmm ppmgen_collate gsm_security_server phone_start group_starter ppmgen_lib
      r740_standins sim_sw)
  if(NOT TARGET ${C_NAME})
    return()
  endif()
  target_include_directories(${C_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/contacts/appls/merase/tests
    ${PROJECT_SOURCE_DIR}/contacts/appls/common/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(${C_NAME} language_pack)
  if(C_CASES)
    r740_test_timeout(NAME ${C_NAME} TIMEOUT 300 CASES ${C_CASES})
  endif()
endfunction()
