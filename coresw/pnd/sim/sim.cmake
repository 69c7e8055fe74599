# The SIM record helpers: the SIM server's read-record answers unpacked and
# write-record requests packed (simpb.h), and the cache of the last read
# answers (pb_sim_cache.h). On the base libraries (UCS-2 text type).
set(PND_SIM_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sim)
add_library(pnd_sim STATIC ${PND_SIM_DIR}/simpb.cpp ${PND_SIM_DIR}/pb_sim_cache.cpp)
target_include_directories(pnd_sim PUBLIC ${PND_SIM_DIR})
target_link_libraries(pnd_sim PUBLIC corelibs)

# The tests' SIM server on resource 9 for the phonebook's SIM lists, behind
# a stand-in of the phonebook server's send-request events (holds answers
# back, fails records with a SIM status, answers raw bytes). On the request
# server base and the framework.
add_library(pnd_sim_fake STATIC ${PND_SIM_DIR}/tests/fake_sim_server.cpp)
target_include_directories(pnd_sim_fake PUBLIC ${PND_SIM_DIR}/tests)
target_link_libraries(pnd_sim_fake PUBLIC sbc framework phone_os)

# The helpers' and the cache's cases, the tests' SIM server (also on
# resource 9 of a phone task beside a real request-handler server, each such
# scenario a process of its own), the phonebook's permanent-memory groups,
# and the replay of the read answer's fuzz entry (fuzz/).
r740_test(NAME pnd_sim_tests
  SOURCES ${PND_SIM_DIR}/tests/simpb_test.cpp ${PND_SIM_DIR}/tests/pb_sim_cache_test.cpp
    ${PND_SIM_DIR}/tests/fake_sim_server_test.cpp ${PND_SIM_DIR}/tests/pb_pmm_groups_test.cpp
    ${PND_SIM_DIR}/tests/simpb_fuzz_replay_test.cpp ${PND_SIM_DIR}/fuzz/simpb_fuzz_entry.cpp
    ${PND_SIM_DIR}/tests/fake_sim_server_task_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/servers/tests/server_scenario.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS pnd_sim pnd_sim_fake pmm phone_start r740_standins)
if(TARGET pnd_sim_tests)
  target_include_directories(pnd_sim_tests PRIVATE ${PND_SIM_DIR}/fuzz ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/coresw/servers/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests)
endif()

# The helpers against the SIM server's real dialling-number services on the
# simulated test card (sim_card_phone.h), each scenario a process of its
# own; the saved card's number decoded with libosmocore where installed.
set(PND_SIM_CARD_SOURCES ${PND_SIM_DIR}/tests/simpb_card_test.cpp
  ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
  ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_client.cpp
  ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp)
set(PND_SIM_CARD_LIBS pnd_sim sim_sw phone_start r740_standins)
if(OSMOGSM_FOUND)
  list(APPEND PND_SIM_CARD_LIBS PkgConfig::OSMOGSM)
endif()
r740_test(NAME pnd_sim_card_tests SOURCES ${PND_SIM_CARD_SOURCES} LIBS ${PND_SIM_CARD_LIBS})
if(TARGET pnd_sim_card_tests)
  target_include_directories(pnd_sim_card_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/host/tests/shared ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim)
  if(OSMOGSM_FOUND)
    target_compile_definitions(pnd_sim_card_tests PRIVATE PND_SIM_HAVE_OSMOGSM=1)
  endif()
endif()

# The read answer's unpacking and the record cache over arbitrary answers
# under libFuzzer (the entry is replayed by pnd_sim_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target simpb_fuzz
#   mkdir -p corpus && build/fuzz/coresw/pnd/simpb_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME simpb_fuzz
  SOURCES ${PND_SIM_DIR}/fuzz/simpb_fuzz.cpp ${PND_SIM_DIR}/fuzz/simpb_fuzz_entry.cpp
  INCLUDES ${PND_SIM_DIR}/fuzz
  LIBS pnd_sim COVERAGE pnd_sim)
if(TARGET simpb_fuzz)
  target_compile_options(simpb_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
