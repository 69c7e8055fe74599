# The server's low-range requests: the translation at the head of the queue,
# the replies of translated requests and the low-range copy of the alarm
# indication.
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_server_lowrange.cpp)

# The low-range set through the running server, with its own handlers, on
# the harness of the server's object.
cldr_harness_test(cldr_server_lowrange_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_server_lowrange_test.cpp)
