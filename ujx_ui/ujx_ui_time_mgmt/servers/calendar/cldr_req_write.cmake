# The calendar server's note write and maintenance requests and its
# settings and alarm control requests (part of cldr_server).
if(TARGET cldr_server)
  target_sources(cldr_server PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_req_write.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/cldr_req_settings.cpp)

  # The handlers called directly on a server's parts, the store on the
  # permanent memory of a test folder, the server's ports recorded.
  r740_test(NAME cldr_req_write_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_req_write_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_req_settings_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_refuse_test.cpp
    LIBS cldr_server phone_start r740_standins)
  if(TARGET cldr_req_write_tests)
    target_include_directories(cldr_req_write_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()
endif()
