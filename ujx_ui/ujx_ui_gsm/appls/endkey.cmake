# gsm_endkey_apps: the end key applications of the UI task, EndkeyApp (0xCC,
# its panel's end key releases every call) and LA_incallEndkeyApp (0x74, the
# in-call end key panel proxy the panel server forwards message 0x55 to).
add_library(gsm_endkey_apps STATIC ${CMAKE_CURRENT_SOURCE_DIR}/endkey_apps.cpp)
target_include_directories(gsm_endkey_apps PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_endkey_apps PUBLIC ui_core call_server framework phone_os corelibs)

# The UI task's start table creates both.
target_link_libraries(phone_start PUBLIC gsm_endkey_apps)

# On a running UI task (the dialog harness) with the tests' call server.
r740_test(NAME gsm_endkey_apps_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/endkey_apps_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_endkey_apps call_test_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_endkey_apps_tests)
  target_include_directories(gsm_endkey_apps_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(gsm_endkey_apps_tests language_pack)
endif()
