# The phonebook entries as the applications pack and read them, and the
# applications' names for the phonebook messages' values, on the request
# protocol's header and the KMF message parameters.
add_library(pnd_entry STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_entry.cpp)
target_include_directories(pnd_entry PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_entry PUBLIC pnd_records corelibs framework phone_os)

# Test-only: a phonebook of the tests' own on resource 0x03 for the harness
# tests of its clients (registers in the test's task, records the requests,
# answers as a test sets). On the entries and the framework; never linked
# by a phone library.
add_library(pnd_test_responder STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_test_responder.cpp)
target_include_directories(pnd_test_responder PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(pnd_test_responder PUBLIC pnd_entry framework phone_os)

# The responder's answers that its clients' tests do not show (names,
# callers, listed entries, mailbox numbers, the memory in use, the call
# register entries), as a client task sees them; the entries' packing.
r740_test(NAME pnd_entry_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_test_responder_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_entry_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/servers/tests/server_scenario.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_test_responder pnd_entry phone_start r740_standins)
if(TARGET pnd_entry_tests)
  target_include_directories(pnd_entry_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/servers/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests)
endif()
