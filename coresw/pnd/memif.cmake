# The memory interface: the logical-memory base class (access control,
# options, record comparison and sort keys) and the iterator with its walks
# and key searches, on the records and fields, the order lists (the
# fixed-dialling compare manager's class) and the object framework.
add_library(pnd_memif STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_memif.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_memif_iter.cpp)
target_include_directories(pnd_memif PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_memif PUBLIC pnd_records pnd_order framework phone_os)

# The base's access table, options, comparisons and sort keys, and the
# iterator's walks and key searches, against doubles of the managers, order
# lists and compare managers (tests/pb_memif_double.*).
r740_test(NAME pnd_memif_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_memif_double.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_memif_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_memif_iter_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_memif r740_standins)
if(TARGET pnd_memif_tests)
  target_include_directories(pnd_memif_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
