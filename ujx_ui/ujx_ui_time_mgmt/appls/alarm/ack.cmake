# ack: the alarm clock (ack_setApplication, object 0x98: the alarm time and
# the alarm off from its menu, the alarm indicator, the start-up question)
# and its ringing and snooze screen (ack_snzApplication, made by the alarm
# clock). On the application skeleton, the multipart time editor, the
# confirmation query, the date and time delegate, the emergency call
# delegate, the menu server's requests and the UI services.
add_library(ack STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ack_snz.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ack_snz_panels.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ack_set.cpp)
target_include_directories(ack PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ack PUBLIC msg_apps_gen_app msg_apps_confq rtc_deleg gsm_emerg_deleg ui_menu ui_services
  ui_core corelibs framework phone_os)
# The UI task's start table makes the alarm clock (0x98).
target_link_libraries(phone_start PUBLIC ack)

# Both applications on a running UI task (the dialogs' harness) with a
# scripted time server and terminal control server in the UI task, the
# call server's indication sent as it sends it, the real dialogs and the
# real indicator service for the indicator; golden pictures of the ringing
# and snooze panels in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME ack_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ack_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS ack phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET ack_tests)
  target_include_directories(ack_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(ack_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(ack_tests language_pack)
endif()
