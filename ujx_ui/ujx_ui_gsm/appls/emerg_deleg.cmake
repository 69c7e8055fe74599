# gsm_emerg_deleg: the emergency call delegate (object 0xC0, created on
# demand), which collects keys while another application holds them, asks
# the call server for an emergency number and hands it to Dial GSM Common.
add_library(gsm_emerg_deleg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/emerg_deleg.cpp)
target_include_directories(gsm_emerg_deleg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_emerg_deleg PUBLIC gsm_dial_request call_server ui_core corelibs framework phone_os)
# The UI task's start table names it (object 0xC0, on demand).
target_link_libraries(phone_start PUBLIC gsm_emerg_deleg)

# On a running UI task (the dialog harness) with the call server's and
# Dial GSM Common's test objects.
r740_test(NAME gsm_emerg_deleg_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/emerg_deleg_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_emerg_deleg phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_emerg_deleg_tests)
  target_include_directories(gsm_emerg_deleg_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(gsm_emerg_deleg_tests language_pack)
endif()
