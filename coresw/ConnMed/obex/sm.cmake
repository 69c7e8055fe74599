# The OBEX session machines: their tables as data (no started OS), and the
# machines driven on sessions of the real server in a started phone OS.
r740_test(NAME obex_sm_tables_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_sm_tables_test.cpp
  LIBS obex_server)
