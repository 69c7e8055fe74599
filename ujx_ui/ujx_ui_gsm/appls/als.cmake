# gsm_als_app: alsApplication (object 0xB4), the alternate line service:
# the line selection menu, the line indicator, the one-key line switch and
# the line lock behind the PIN2, over the SIM's CPHS files, the info
# server's product entry, the settings store and the security messages.
add_library(gsm_als_app STATIC ${CMAKE_CURRENT_SOURCE_DIR}/als_app.cpp)
target_include_directories(gsm_als_app PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_als_app PUBLIC gsm_sec_msg ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task starts it (object 0xB4).
target_link_libraries(phone_start PUBLIC gsm_als_app)

# On a running UI task (the dialog harness) with the real security server,
# test objects in the SIM server's, the info server's and the menu server's
# places and the settings store stand-in.
r740_test(NAME gsm_als_app_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/als_app_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_als_app gsm_security_server phone_start group_starter ppmgen_lib PNG::PNG r740_standins sim_sw)
if(TARGET gsm_als_app_tests)
  target_include_directories(gsm_als_app_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests)
  add_dependencies(gsm_als_app_tests language_pack)
  target_compile_definitions(gsm_als_app_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
