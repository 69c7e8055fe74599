# The information numbers on a running UI task (the common dialogs' harness)
# with the menu, SIM and network servers as recorders, the SIM server's
# recorder answering as the information numbers service moves, and the
# dialler's double; the answers' limits and the fuzz entry's replay.
r740_test(NAME contacts_infonum_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/infonum_flow_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/infonum_replies_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/infonum_replies_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_infonum sim_sw phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET contacts_infonum_tests)
  target_include_directories(contacts_infonum_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/appls/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(contacts_infonum_tests language_pack)
endif()

# The information numbers on the phonebook server over the SIM server on the
# simulated card (the SIM tasks in the run's process) with user setting 4
# on: the card's tree listed, each screen equal to its picture, and called;
# with the setting off (the built-in variant) the row hidden.
find_package(PNG REQUIRED)
include(${PROJECT_SOURCE_DIR}/contacts/appls/common/tests/card_test.cmake)
contacts_card_test(NAME contacts_infonum_sim_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/infonum_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS contacts_infonum PNG::PNG
  CASES InfonumSimCard.TheCardsTreeListedAndCalled InfonumSimCard.TheRowHiddenWithTheFeatureOff)
if(TARGET contacts_infonum_sim_tests)
  target_include_directories(contacts_infonum_sim_tests PRIVATE ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(contacts_infonum_sim_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
