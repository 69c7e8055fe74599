# The server's low-range requests: the translation at the head of the queue,
# the replies of translated requests and the low-range copy of the alarm
# indication.
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_lowrange.cpp)

# The low-range set through the running server, with its own handlers, on
# the harness of the server's object.
r740_test(NAME cldr_server_lowrange_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_lowrange_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
  ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS cldr_server phone_start group_starter ppmgen_lib r740_standins)
if(TARGET cldr_server_lowrange_tests)
  target_include_directories(cldr_server_lowrange_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests)
  add_dependencies(cldr_server_lowrange_tests language_pack)
endif()
