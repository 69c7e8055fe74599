# The calendar server's framework object: its events, the request queue and
# dispatcher, the common message replies, the time driver and the
# indications it subscribes to.
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_object.cpp)

# The object's parts on a server without the framework (recording ports)
# and the server on a running UI task with a fake time server and a client
# (tests/cldr_server_harness.h, for the server's other programs too), on
# the permanent memory of a test folder.
cldr_harness_test(cldr_server_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_object_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_harness_test.cpp)
