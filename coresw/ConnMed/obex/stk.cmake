# The packet layer's further sources, its tests and its fuzz target.
target_sources(obex_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/obex_path.cpp)

# Paths without a started OS (phone memory only).
r740_test(NAME obex_path_tests SOURCES tests/obex_path_test.cpp LIBS obex_server)

# The packet layer of one session without a started OS: a real ObxSvrSTK
# beside a recording pipe end point and recording machines.
r740_test(NAME obex_stk_tests SOURCES tests/obex_stk_test.cpp tests/obex_stk_fake.cpp LIBS obex_server)
if(TARGET obex_stk_tests)
  target_include_directories(obex_stk_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
