# The advice of charge application (aoc_applApplication, object 0xB5 of the
# UI task): the call-cost menus over the charge server (resource 7), the
# idle screen's charge indicators, the charge limit and the tariff entries.
# On PanelApp with the state-machine runtime and the blank dialog (ui_core),
# the notes and indicators (ui_services), the menu server's requests
# (ui_menu).
add_library(gsm_aoc_appl STATIC ${CMAKE_CURRENT_SOURCE_DIR}/aoc_appl.cpp)
target_include_directories(gsm_aoc_appl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_aoc_appl PUBLIC ui_menu ui_services ui_core corelibs framework phone_os simlib)
# The UI task starts it (object 0xB5).
target_link_libraries(phone_start PUBLIC gsm_aoc_appl)

# On a running UI task (the common dialogs' harness, whose settings store
# is the stand-in): recorders in the places of the menu server, the UI
# services and the charge server (answering as each case gives); the
# entry panels' notifications sent to the application as the panels send
# them.
r740_test(NAME gsm_aoc_appl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/aoc_appl_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_aoc_appl phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_aoc_appl_tests)
  target_include_directories(gsm_aoc_appl_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_aoc_appl_tests language_pack)
endif()
