# The test peer on the simulated infrared line: its own codec's tests, the
# scenarios of the started phone OS with the peer on the line, the fuzz
# target of the received-frame path and its seeds.

# The peer's codec alone: no phone code.
r740_test(NAME irda_peer_tests SOURCES tests/irda_peer_test.cpp tests/irda_peer.cpp)
if(TARGET irda_peer_tests)
  target_include_directories(irda_peer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The scenarios: the phone OS started in a child process with the stack's
# tasks, the peer on the simulated line.
r740_test(NAME irda_scenario_tests SOURCES tests/irda_scenario_test.cpp tests/irda_peer.cpp
  tests/irda_peer_station.cpp ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_scenario_tests)
  target_include_directories(irda_scenario_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
