# The in-call options menu (InCallMenuApp, made by the in-call application)
# and the rules that give the in-call screen its default item: the options
# list of the common dialogs, the stored setting in permanent memory.
add_library(gsm_incall_menu STATIC ${CMAKE_CURRENT_SOURCE_DIR}/incall_menu.cpp)
target_include_directories(gsm_incall_menu PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_incall_menu PUBLIC ui_core pmm corelibs framework phone_os)
target_link_libraries(phone_start PUBLIC gsm_incall_menu)

# On a running UI task (the dialog harness) with a test object in the
# in-call application's place; golden pictures in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME gsm_incall_menu_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/incall_menu_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_incall_menu phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET gsm_incall_menu_tests)
  target_include_directories(gsm_incall_menu_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  target_compile_definitions(gsm_incall_menu_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(gsm_incall_menu_tests language_pack)
endif()
