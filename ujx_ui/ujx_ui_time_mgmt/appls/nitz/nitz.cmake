# The network time (nitzApplication, object 0x9F): the choice of how the
# phone takes the network's time, kept as the time server's setting 8 and
# shown on the settings menu's item 1628; the question about a network time
# while the choice is "ask first". On the UI platform (PanelApp, the menu
# server's requests, the notes) and the confirmation query.
add_library(nitz STATIC ${CMAKE_CURRENT_SOURCE_DIR}/nitz_app.cpp)
target_include_directories(nitz PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(nitz PUBLIC msg_apps_confq ui_menu ui_services ui_core corelibs framework phone_os)
# The UI task's start table makes the network time (0x9F).
target_link_libraries(phone_start PUBLIC nitz)

# The application on a running UI task (the dialogs' harness) with the real
# confirmation query: a scripted time server on resource 0x19 and the menu
# server's side recorded by a stand-in of resource 0x18, or the real menu
# server with the entry in its tree; golden pictures of the choices and of
# the question in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME nitz_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/nitz_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS nitz phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET nitz_tests)
  target_include_directories(nitz_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(nitz_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(nitz_tests language_pack)
endif()

# The application against the phone's time server (CORE_HI_TASK, started by
# the basic group, with RTC_TASK running the simulated clock): ask first
# written, a network time given to the server, the question, yes and the
# clock read back.
r740_test(NAME nitz_time_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/nitz_time_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS nitz phone_start group_starter ppmgen_lib r740_standins)
if(TARGET nitz_time_tests)
  target_include_directories(nitz_time_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/time/tests)
  add_dependencies(nitz_time_tests language_pack)
endif()
