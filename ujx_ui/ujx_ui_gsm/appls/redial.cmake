# gsm_redial: automatic redial. RedialApplication (0xBA) repeats a failed
# outgoing call while redial is on (settings store record 10, menu item 78)
# through Dial GSM Common, which it reaches by the object's number;
# ClearBlackListApp (0xBE) empties the call server's redial blacklist at the
# first key after a call has ended.
add_library(gsm_redial STATIC ${CMAKE_CURRENT_SOURCE_DIR}/redial_app.cpp)
target_include_directories(gsm_redial PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_redial PUBLIC gsm_dial_request ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task starts both (objects 0xBA and 0xBE).
target_link_libraries(phone_start PUBLIC gsm_redial)

# On a running UI task (the dialog harness, whose settings store is the
# stand-in) with Dial GSM Common itself, a test object in the call server's
# place and recorders in the places of the network server, the menu server
# and the tone server; framework timers stepped through their expiry event.
r740_test(NAME gsm_redial_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/redial_app_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_redial gsm_dial_apps phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_redial_tests)
  target_include_directories(gsm_redial_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/ujx_ui/ujx_ui_gsm/servers/tests)
  add_dependencies(gsm_redial_tests language_pack)
endif()
