# The reading and browsing requests of the calendar server (0x73, 0x7D,
# 0x9E, 0xA0, 0xA8, 0xAF, 0xB1, 0xB3), with their tests on a test folder's
# permanent memory.
if(TARGET cldr_server)
  target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_req_read.cpp)

  r740_test(NAME cldr_req_read_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_req_read_test.cpp
    LIBS cldr_server phone_start r740_standins)
  if(TARGET cldr_req_read_tests)
    target_include_directories(cldr_req_read_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()
endif()
