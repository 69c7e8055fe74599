# The phonebook item view (pb_view_item_delegApplication) with its panel.
add_library(contacts_view_item STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_view_item_deleg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_view_item_panel.cpp)
target_include_directories(contacts_view_item PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(contacts_view_item PUBLIC contacts_frame ui_core corelibs framework phone_os)

# The item view on a running UI task (the common dialogs' harness): its
# panel's content and picture, its close by keys and by the call server's
# indication, its end by the owner.
find_package(PNG REQUIRED)
r740_test(NAME contacts_view_item_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_view_item_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_view_item phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET contacts_view_item_tests)
  target_include_directories(contacts_view_item_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(contacts_view_item_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(contacts_view_item_tests language_pack)
endif()
