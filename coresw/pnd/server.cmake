# The phonebook server: the Phonebook object on resource 0x03 with its
# routing table, memory lookups, default memory, answer helpers and
# reservation check, and the request handlers of reservations, start-up,
# recovery and the SIM and security indications. On the wiring, the memory
# interface, the records and protocol, the collation, the request-handler
# server base and the MTC watchdog.
add_library(pnd_server STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_server_routes.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_reserve.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_startup.cpp)
target_include_directories(pnd_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_server PUBLIC pnd_wiring pnd_memif pnd_records pnd_collate pnd_physmem sbc mtc framework
  phone_os)

# The server in a task of its own on resource 3 with memories, a permanent
# memory, a security server and a SIM server of the tests' own
# (tests/pb_server_fixture.*, tests/pb_server_double.*): dispatch, lookups
# and default memory, reservations with the timer on the phone's clock,
# start-up, recovery and the outside indications.
r740_test(NAME pnd_server_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_double.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_dispatch_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_reserve_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_server_startup_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS pnd_server phone_start r740_standins)
if(TARGET pnd_server_tests)
  target_include_directories(pnd_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests)
endif()
