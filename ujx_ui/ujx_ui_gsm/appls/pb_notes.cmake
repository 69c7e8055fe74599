# The phonebook result notes, the sub-block builders of a phonebook entry
# and the number and field types' labels and icons: plain functions over the
# message parameter library and the UI platform's notes.
add_library(gsm_pb_notes STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_status_note_show.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_sb_build.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_type_table.cpp)
target_include_directories(gsm_pb_notes PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_pb_notes PUBLIC ui_services ui_core corelibs framework phone_os)

# On a running UI task (the dialog harness); golden pictures in tests/golden.
find_package(PNG REQUIRED)
r740_test(NAME gsm_pb_notes_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_notes_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_pb_notes phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET gsm_pb_notes_tests)
  target_include_directories(gsm_pb_notes_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/grafor/gdi/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  target_compile_definitions(gsm_pb_notes_tests PRIVATE R740_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(gsm_pb_notes_tests language_pack)
endif()
