# The special memories (SIM phonebooks and SIM files, caller groups,
# speed-dial references, call logs) and the configuration of the twelve
# logical memories with their managers, lists and tables. On the persistent
# memory, the wiring, the managers, order lists, memory interface, physical
# memories (SIM record cache and the SIM server's file information) and
# the server base.
add_library(pnd_lmem STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_lmem_sim.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_lmem_cli.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_lmem_ref.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_calllog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_lmem_config.cpp)
target_include_directories(pnd_lmem PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_lmem PUBLIC pnd_wiring pnd_memif pnd_managers pnd_order pnd_physmem pnd_sim pnd_records
  sim_sw sbc framework phone_os pnd_permem)

# The call logs and the caller-group and reference memories on the real
# permanent memory; the SIM memories over the SIM physical memory against
# the tests' SIM server (answers held, records failed, a SIM change during
# the load); the configured memories and tables.
r740_test(NAME pnd_lmem_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_calllog_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_lmem_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_lmem pnd_sim_fake pmm ppmgen_collate r740_standins)
if(TARGET pnd_lmem_tests)
  target_include_directories(pnd_lmem_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
