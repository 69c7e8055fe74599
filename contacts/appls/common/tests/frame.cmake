# The frame on test applications (a static one and a delegate) in a running
# UI task (the common dialogs' harness): creation, the routing of messages
# by state, the menu server's messages, the end.
r740_test(NAME contacts_frame_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/contacts_frame_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS contacts_frame phone_start group_starter ppmgen_lib r740_standins)
if(TARGET contacts_frame_tests)
  target_include_directories(contacts_frame_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(contacts_frame_tests language_pack)
endif()
