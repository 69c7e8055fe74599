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
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_physmem_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_physmem_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_physmem pnd_sim_fake r740_standins)
if(TARGET pnd_physmem_tests)
  target_include_directories(pnd_physmem_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()

# The SIM answer function over arbitrary answers under libFuzzer (the entry
# is replayed by pnd_physmem_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target pb_physmem_fuzz
#   mkdir -p corpus && build/fuzz/coresw/pnd/pb_physmem_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME pb_physmem_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_physmem_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_physmem_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS pnd_physmem r740_standins COVERAGE pnd_physmem)

# The SIM physical memory against the SIM server's real dialling-number
# services on the simulated test card (one run of the card's phone); the
# saved card's number decoded with libosmocore where installed.
set(PND_PHYS_CARD_LIBS pnd_physmem phone_start r740_standins)
if(OSMOGSM_FOUND)
  list(APPEND PND_PHYS_CARD_LIBS PkgConfig::OSMOGSM)
endif()
r740_test(NAME pnd_physmem_card_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pb_physmem_card_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS ${PND_PHYS_CARD_LIBS})
if(TARGET pnd_physmem_card_tests)
  target_include_directories(pnd_physmem_card_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim)
  if(OSMOGSM_FOUND)
    target_compile_definitions(pnd_physmem_card_tests PRIVATE PND_PHYS_HAVE_OSMOGSM=1)
  endif()
endif()
