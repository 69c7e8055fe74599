# The helpers the WIM's screens share, and the PIN unblock application.
add_library(wimui_common STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_common.cpp)
target_include_directories(wimui_common PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/wap_services/servers/wim)
target_link_libraries(wimui_common PUBLIC wim_pemba wim_crypto browser_wml browser_app ui_core framework)

add_library(wimui_unblk STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wimui_unblk.cpp)
target_link_libraries(wimui_unblk PUBLIC wimui_common ui_core)

# The PIN unblock application on a running UI task (the common dialogs'
# harness): the real query, wait panel and notes; a recorded WIM server in
# the UI task answers its requests as the test sets.
r740_test(NAME wimui_unblk_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wimui_unblk_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_peer.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimui_unblk msg_sms_query_driver phone_start group_starter ppmgen_lib r740_standins)
if(TARGET wimui_unblk_tests)
  target_include_directories(wimui_unblk_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(wimui_unblk_tests language_pack)
endif()
