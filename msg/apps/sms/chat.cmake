# The chat history view (smshistApplication): the history store of the SMS
# message library, the reader started on the rendered history, its restart
# on a new message, the wait note for the missing parts of a message.
add_library(msg_apps_smshist STATIC ${CMAKE_CURRENT_SOURCE_DIR}/smshist.cpp)
target_include_directories(msg_apps_smshist PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_apps_smshist PUBLIC msg_apps_smsread msg_apps_gen_app msg_sms msg_sms_waitnote ui_services
  ui_core framework corelibs phone_os)

# The view on a running UI task (the dialogs' harness) with the real reader,
# driven by its keys; the timers' expiries sent by the test.
r740_test(NAME msg_apps_smshist_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/smshist_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_apps_smshist phone_start group_starter ppmgen_lib r740_standins)
if(TARGET msg_apps_smshist_tests)
  target_include_directories(msg_apps_smshist_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(msg_apps_smshist_tests language_pack)
endif()
