# The WIM server: the request framework with the server's state
# (wim_request), and the server object with its message set and request
# handlers over the access layer (wim_server; the handlers of the PIN, WIM
# and certificate requests join it from access.cmake).
add_library(wim_request STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_request.cpp)
target_include_directories(wim_request PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi)
target_link_libraries(wim_request PUBLIC wim_pemba framework phone_os simlib)

add_library(wim_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp)
target_include_directories(wim_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_server PUBLIC wim_access wim_request framework phone_os)

# The framework's tables and the server's classification and TLS handlers:
# the server's own sources outside any task, with a test access layer in
# place of wim_access behind them.
r740_test(NAME wim_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp
  LIBS wim_request wim_tls_ops r740_standins)
if(TARGET wim_server_tests)
  target_include_directories(wim_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
