# The persistent logical memory: records, order lists, the recovery record,
# reading and searching, fields, recovery and free locations. On the wiring
# (server and memory tables), the memory interface, the managers, order
# lists, re-sort passes, physical memories, collation, records, the server
# base (contexts, the yield request) and the idle-task watchdog.
add_library(pnd_permem STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_permem.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_permem_read.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_permem_field.cpp)
target_include_directories(pnd_permem PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_permem PUBLIC pnd_wiring pnd_memif pnd_managers pnd_order pnd_resort pnd_physmem
  pnd_collate pnd_records corelibs sbc mtc framework phone_os)

# The memory on the real permanent memory with the real managers, order
# lists, compare manager and collation, its contexts held by a request
# handler of a small test server; a SIM memory over the SIM physical memory
# against the tests' SIM server, whose answers come later.
r740_test(NAME pnd_permem_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_permem_test_support.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_permem_write_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_permem_read_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_permem_field_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_permem_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_permem pnd_sim_fake pmm ppmgen_collate r740_standins)
if(TARGET pnd_permem_tests)
  target_include_directories(pnd_permem_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
