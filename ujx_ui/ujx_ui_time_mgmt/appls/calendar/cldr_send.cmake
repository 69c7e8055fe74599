# The note sending (cldr_sendApplication): the options list, the message
# centre number, the recipient query, the versit request with its wait panel
# and notes, the plain text for the text message editor.
add_library(cldr_send STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_send.cpp ${CMAKE_CURRENT_SOURCE_DIR}/cldr_send_panel.cpp)
target_include_directories(cldr_send PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_send PUBLIC vcs_cal_msg cldr_msg msg_sms_editor msg_sms_scnum msg_apps_gen_app ui_services
  ui_core corelibs framework phone_os)

# The note sending on a running UI task (the common dialogs' harness): the
# real versit server on resource 0x5D with test OBEX and WDP servers, the
# real options list, number query and text message editor, the
# message-centre number application answered in its place; the plain
# text's rules as a table.
r740_test(NAME cldr_send_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_send_test.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_send versit_peers msg_sms_query_driver phone_start group_starter ppmgen_lib ppmgen_collate r740_standins)
if(TARGET cldr_send_tests)
  target_include_directories(cldr_send_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/tasks ${PROJECT_SOURCE_DIR}/tools/ppmgen
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared)
  add_dependencies(cldr_send_tests language_pack)
endif()
