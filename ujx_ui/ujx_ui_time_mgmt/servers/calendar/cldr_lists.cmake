# The note lists the calendar server builds from its index: the notes of a
# category in one of four orders, the notes of one day, and the per-day
# counts of a date range.
if(TARGET cldr_store)
  add_library(cldr_lists STATIC ${CMAKE_CURRENT_SOURCE_DIR}/cldr_lists.cpp)
  target_include_directories(cldr_lists PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(cldr_lists PUBLIC cldr_store cldr_date cldr_msg pmm corelibs phone_os)

  # The lists over notes written to the permanent memory of a test folder.
  r740_test(NAME cldr_lists_tests SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cldr_lists_test.cpp
    LIBS cldr_lists phone_start r740_standins)
  if(TARGET cldr_lists_tests)
    target_include_directories(cldr_lists_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
      ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  endif()
endif()
