# The phonebook's physical memories: the permanent-memory one (record images
# per location, the auxiliary data records) and the SIM one (the SIM lists
# through the SIM server's dialling-number services, with the record cache).
# On the records, the SIM record helpers, permanent memory, the GSM helper
# library (alpha identifiers) and the SIM server's list information.
add_library(pnd_physmem STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_physmem_pmm.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/pb_physmem_sim.cpp)
target_include_directories(pnd_physmem PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(pnd_physmem PUBLIC pnd_records pnd_sim pmm sim_sw gsm_lib sbc framework phone_os)

# The permanent-memory physical memory on a fresh permanent memory, and the
# SIM one against the tests' SIM server (answers held, records failed with
# each SIM status, raw answers).
r740_test(NAME pnd_physmem_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_physmem_pmm_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_physmem_sim_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_physmem pnd_sim_fake r740_standins)
if(TARGET pnd_physmem_tests)
  target_include_directories(pnd_physmem_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
