# Order lists (the memories' sorted location lists, searched by halving and
# stored in the permanent memory's auxiliary data records) and the compare
# managers (names through the collation, numbers by their last digits or,
# for the fixed dialling numbers, from the front with '?'). On the records,
# the collation and the object framework.
add_library(pnd_order STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_order.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_order_cmp.cpp)
target_include_directories(pnd_order PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_order PUBLIC pnd_records pnd_collate corelibs framework)

# The lists and managers by their events, a physical memory of the tests'
# own for storing and loading, and sorts and searches of random names
# against an oracle computed from a fixture table's weights.
r740_test(NAME pnd_order_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_order_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_order_cmp_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_order_sort_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_order_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_order ppmgen_collate r740_standins)
if(TARGET pnd_order_tests)
  target_include_directories(pnd_order_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
