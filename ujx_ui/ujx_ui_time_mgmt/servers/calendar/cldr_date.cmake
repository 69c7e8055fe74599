# The calendar's 8-byte date-time with its year and month rules, and the
# occurrences of repeating notes in a window. Pure functions over the base
# libraries' date library.
add_library(cldr_date STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_datetime.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cldr_occurrence.cpp)
target_include_directories(cldr_date PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cldr_date PUBLIC corelibs phone_os)

# The tables of cases, and the differential against Python's datetime and
# dateutil: the script writes the cases, the program reads and checks them.
# The base libraries' clock names the time server and the stand-ins.
r740_test(NAME cldr_date_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_date_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_occurrence_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_date_oracle_test.cpp
  LIBS cldr_date phone_start r740_standins)
if(TARGET cldr_date_tests)
  # Debian's Python with its python3-dateutil (scripts/install-deps.sh).
  find_program(R740_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  target_compile_definitions(cldr_date_tests PRIVATE R740_DEBIAN_PYTHON="${R740_DEBIAN_PYTHON3}"
    CLDR_DATE_ORACLE="${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_date_oracle.py"
    CLDR_DATE_ORACLE_DIR="${CMAKE_CURRENT_BINARY_DIR}")
endif()
