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

# The memories' parts together on the real permanent memory: order lists and
# the managers' tables through the permanent-memory physical memory, and the
# iterator along a real name list with the real managers and compare manager
# over records stored there; a walk over the SIM physical memory against the
# tests' SIM server.
r740_test(NAME pnd_integ_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_integ_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_memif pnd_managers pnd_order pnd_physmem pnd_sim_fake ppmgen_collate r740_standins)
if(TARGET pnd_integ_tests)
  target_include_directories(pnd_integ_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
