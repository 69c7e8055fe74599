# The phonebook server's record read, record and field requests and memory
# administration requests, in the server's library.
target_sources(pnd_server PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_records_req.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_admin.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_read.cpp)

# The request handlers in the server's task of the tests (the server
# fixture) over record-keeping memories of the tests' own
# (tests/pb_request_memory.*) with the real compare managers.
set(PND_REQUEST_TEST_SUPPORT
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_fixture.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_double.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_request_memory.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)

foreach(test records_req admin read)
  r740_test(NAME pnd_${test}_tests
    SOURCES ${PND_REQUEST_TEST_SUPPORT} ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_${test}_test.cpp
    LIBS pnd_server pnd_order phone_start r740_standins)
  if(TARGET pnd_${test}_tests)
    target_include_directories(pnd_${test}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests)
    # The phone's stand-ins still define pnd_server_object_get (see
    # server.cmake).
    target_link_options(pnd_${test}_tests PRIVATE -Wl,--allow-multiple-definition)
  endif()
endforeach()
