# The calendar server's alarm scheduling (part of cldr_server).
target_sources(cldr_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/cldr_alarm.cpp)

# The alarm operations on a server's parts with notes in the permanent
# memory of a test folder and the messages recorded at the server's ports.
r740_test(NAME cldr_alarm_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_alarm_test.cpp
  LIBS cldr_server phone_start r740_standins)
if(TARGET cldr_alarm_tests)
  target_include_directories(cldr_alarm_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
