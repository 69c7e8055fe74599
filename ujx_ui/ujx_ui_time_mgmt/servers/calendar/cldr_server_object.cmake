# The calendar server's framework object: its events, the request queue and
# dispatcher, the common message replies, the time driver and the
# indications it subscribes to.
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_object.cpp)

# The object's parts on a server without the framework (recording ports)
# and the server on a running UI task with a fake time server and a client
# (tests/cldr_server_harness.h, for the server's other programs too), on
# the permanent memory of a test folder.
r740_test(NAME cldr_server_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_object_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness_test.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET cldr_server_tests)
  target_include_directories(cldr_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(cldr_server_tests language_pack)
endif()
