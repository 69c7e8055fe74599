# The packet layer's further sources, its tests and its fuzz target.
target_sources(obex_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/obex_path.cpp)

# Paths without a started OS (phone memory only).
r740_test(NAME obex_path_tests SOURCES tests/obex_path_test.cpp LIBS obex_server)
