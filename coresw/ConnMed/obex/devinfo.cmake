# The server's own objects (capability, device information, root listing):
# their texts and derived values without a started OS, the XML ones read
# back by Python's XML parser.
r740_test(NAME obex_devinfo_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_devinfo_test.cpp
  LIBS obex_server)
if(TARGET obex_devinfo_tests)
  target_include_directories(obex_devinfo_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
