# The call timers application (callt_ui_ujx2Application, object 0xBC of the
# UI task): the per-line call time counters, kept in the settings store and
# shown in the call timers menu, cleared after the security code. On
# PanelApp (ui_core), the menu server's requests (ui_menu), the notes
# (ui_services) and the security messages.
add_library(gsm_call_timers STATIC ${CMAKE_CURRENT_SOURCE_DIR}/call_timers.cpp)
target_include_directories(gsm_call_timers PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_call_timers PUBLIC gsm_sec_msg ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task starts it (object 0xBC).
target_link_libraries(phone_start PUBLIC gsm_call_timers)

# On a running UI task (the common dialogs' harness, whose settings store
# is the stand-in): recorders in the places of the menu server, the time
# server and the security server (and the security server itself for the
# clearing after the code); the call server's indications and the clock
# ticks sent to the application as their servers send them.
r740_test(NAME gsm_call_timers_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/call_timers_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_call_timers gsm_security_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_call_timers_tests)
  target_include_directories(gsm_call_timers_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(gsm_call_timers_tests language_pack)
endif()
