# The server's own objects (capability, device information, root listing):
# their texts and derived values without a started OS, the XML ones read
# back by Python's XML parser.
r740_test(NAME obex_devinfo_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_devinfo_test.cpp
  LIBS obex_server)
if(TARGET obex_devinfo_tests)
  target_include_directories(obex_devinfo_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The exchange with the info server in the started phone OS (the OBEX
# harness of core.cmake): requests, a second session waiting for the first
# one's answers, the real info server's answers, failures and cut answers.
r740_test(NAME obex_devinfo_exchange_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_devinfo_exchange_test.cpp
  ${OBEX_HARNESS_SOURCES} LIBS phone_start r740_standins)
if(TARGET obex_devinfo_exchange_tests)
  target_include_directories(obex_devinfo_exchange_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()
