# The tone browser on a running UI task (the common dialogs' harness) with
# the real tone server and panel server, driven by keys; the list as a
# golden picture in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME tonebr_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tonebr_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS tonebr phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET tonebr_tests)
  target_include_directories(tonebr_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/tools/ppmgen ${PROJECT_SOURCE_DIR}/standins)
  target_compile_definitions(tonebr_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(tonebr_tests language_pack)
endif()
