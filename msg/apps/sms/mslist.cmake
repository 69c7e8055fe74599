# The multiple-selection list (mslist_delegApplication) with its list
# panel; it asks its confirmation with the confirmation query and opens the
# options list.
add_library(msg_apps_mslist STATIC mslist_deleg.cpp mslist_deleg_panels.cpp)
target_include_directories(msg_apps_mslist PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(msg_apps_mslist PUBLIC msg_apps_confq msg_apps_gen_app ui_core corelibs framework phone_os)
target_link_libraries(phone_start PUBLIC msg_apps_mslist)

# The list on a running UI task (the common dialogs' harness) with the real
# options list and confirmation query, driven by keys; the marked list
# compared with a golden picture (tests/golden).
find_package(PNG REQUIRED)
r740_test(NAME msg_apps_mslist_tests
  SOURCES tests/mslist_deleg_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
  LIBS msg_apps_mslist phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET msg_apps_mslist_tests)
  target_include_directories(msg_apps_mslist_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
  target_compile_definitions(msg_apps_mslist_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(msg_apps_mslist_tests language_pack)
endif()
