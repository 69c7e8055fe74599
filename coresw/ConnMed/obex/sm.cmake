# The OBEX session machines: their tables as data (no started OS), and the
# machines driven on sessions of the real server in a started phone OS.
r740_test(NAME obex_sm_tables_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_sm_tables_test.cpp
  LIBS obex_server)

# The machines on sessions of the real server (obcore's harness).
r740_test(NAME obex_sm_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/obex_sm_test.cpp ${OBEX_HARNESS_SOURCES}
  LIBS phone_start r740_standins)
if(TARGET obex_sm_tests)
  target_include_directories(obex_sm_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()
