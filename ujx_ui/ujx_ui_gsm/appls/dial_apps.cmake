# gsm_dial_apps: "Dial GSM App" (0xB6), the idle screen's dial panel, and
# "Dial GSM Common" (0xB7), the one entry for outgoing calls. PanelApp
# subclasses of the UI task over the call messages, the dial string parser,
# the SS and security messages, the idle editor and the notes.
add_library(gsm_dial_apps STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/dial_gsm_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/dial_gsm_common.cpp)
target_include_directories(gsm_dial_apps PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_dial_apps PUBLIC gsm_dial_request gsm_dial_parse gsm_ss_msg gsm_sec_msg call_server
  ui_menu ui_services ui_core corelibs framework phone_os)

# The dial request and the dialler's object number, for every requester:
# they reach the dialler by its number and link nothing of it.
add_library(gsm_dial_request INTERFACE)
target_include_directories(gsm_dial_request INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_dial_request INTERFACE framework corelibs)

# Created by the UI task's start table.
target_link_libraries(phone_start PUBLIC gsm_dial_apps)

# On a running UI task (the dialog harness) with test servers of the call,
# SS and phonebook resources (the tests' phonebook on resource 3) and the
# security and settings stand-ins.
r740_test(NAME gsm_dial_apps_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/dial_apps_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_dial_apps phone_start group_starter ppmgen_lib pnd_test_responder r740_standins)
if(TARGET gsm_dial_apps_tests)
  target_include_directories(gsm_dial_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/servers/tests)
  add_dependencies(gsm_dial_apps_tests language_pack)
endif()
