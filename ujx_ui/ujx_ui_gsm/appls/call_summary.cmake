# The call summary note application (ctn_appl_aocApplication, object 0xBF of
# the UI task): the note after the last call with its duration (the call
# timers' record) and cost (the charge server), and the call summary setting
# of the call settings menu. On PanelApp (ui_core), the menu server's
# requests (ui_menu), the notes (ui_services) and the call timers' time
# format (gsm_call_timers).
add_library(gsm_call_summary STATIC ${CMAKE_CURRENT_SOURCE_DIR}/call_summary.cpp)
target_include_directories(gsm_call_summary PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_call_summary PUBLIC gsm_call_timers ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task starts it (object 0xBF).
target_link_libraries(phone_start PUBLIC gsm_call_summary)

# On a running UI task (the common dialogs' harness, whose settings store is
# the stand-in): the real call timers writing their record after the time
# server's clock ticks, recorders in the places of the menu server, the time
# server, the call server and the charge server, and the charge server
# itself over a SIM server of the test's.
r740_test(NAME gsm_call_summary_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/call_summary_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_call_summary gsm_call_timers gsm_aoc_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_call_summary_tests)
  target_include_directories(gsm_call_summary_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_call_summary_tests language_pack)
endif()
