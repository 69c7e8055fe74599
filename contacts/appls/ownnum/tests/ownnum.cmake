# The own-number service bits of the service table.
r740_test(NAME contacts_ownnum_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/ownnum_test.cpp
  LIBS contacts_ownnum)
