# Re-sorting an order list as a whole: the quick-sort and insertion-sort
# step machines, on the order lists and compare managers, the memory
# interface's record comparison, the physical memories, the collation, the
# server base (the yield request) and the idle-task watchdog.
add_library(pnd_resort STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pb_resort.cpp)
target_include_directories(pnd_resort PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_resort PUBLIC pnd_order pnd_memif pnd_physmem pnd_collate pnd_records corelibs sbc mtc framework)

# Both passes on real order lists, compare managers and the memory
# interface's comparison: over a permanent-memory double of the tests' own
# (held answers, failures), the real permanent-memory physical memory, and
# the SIM physical memory against the tests' SIM server.
r740_test(NAME pnd_resort_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_resort_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_resort_memory.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_resort pnd_sim_fake pmm ppmgen_collate r740_standins)
if(TARGET pnd_resort_tests)
  target_include_directories(pnd_resort_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/sim/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
