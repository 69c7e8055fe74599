# The calendar server's framework object: its events, the request queue and
# dispatcher, the common message replies, the time driver and the
# indications it subscribes to.
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_object.cpp)

# The object's parts on a server without the framework (recording ports)
# and the server on a running UI task with a fake time server and a client
# (tests/cldr_server_harness.h, for the server's other programs too), on
# the permanent memory of a test folder. Until the alarm scheduling and the
# write requests are in the library, the program brings stand-ins of their
# operations that behave as they do on an empty store.
get_target_property(_cldr_server_sources cldr_server SOURCES)
set(_cldr_server_test_stubs)
set(_cldr_server_test_defs)
if(NOT _cldr_server_sources MATCHES "cldr_alarm[^/;]*\\.cpp")
  list(APPEND _cldr_server_test_stubs ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_stub_alarm.cpp)
  list(APPEND _cldr_server_test_defs CLDR_SERVER_STUB_ALARM)
endif()
if(NOT _cldr_server_sources MATCHES "cldr_req_write[^/;]*\\.cpp")
  list(APPEND _cldr_server_test_stubs ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_stub_write.cpp)
  list(APPEND _cldr_server_test_defs CLDR_SERVER_STUB_WRITE)
endif()
r740_test(NAME cldr_server_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_object_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness_test.cpp
  ${_cldr_server_test_stubs}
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
  if(_cldr_server_test_defs)
    target_compile_definitions(cldr_server_tests PRIVATE ${_cldr_server_test_defs})
  endif()
endif()
