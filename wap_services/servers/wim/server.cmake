# The WIM server: the request framework with the server's state
# (wim_request), and the server object with its message set and request
# handlers over the access layer (wim_server; the handlers of the PIN, WIM
# and certificate requests join it from access.cmake).
add_library(wim_request STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_request.cpp)
target_include_directories(wim_request PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi)
target_link_libraries(wim_request PUBLIC framework phone_os simlib)
if(TARGET wim_pemba)
  target_link_libraries(wim_request PUBLIC wim_pemba)
endif()

add_library(wim_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp)
target_include_directories(wim_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_server PUBLIC wim_request framework phone_os)
if(TARGET wim_access)
  target_link_libraries(wim_server PUBLIC wim_access)
endif()

# The framework's tables and the server's classification and TLS handlers,
# the server outside any task with a test access layer behind it.
r740_test(NAME wim_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_fixture.cpp
  LIBS wim_server wim_request r740_standins)
if(TARGET wim_server_tests)
  target_include_directories(wim_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
