# The infrared link services end to end over the test peer: the IrDA media
# module, its pipes, the terminal adapter behind IrCOMM and IrDIAL, and the
# link messages of a PC, in one boot of the phone OS.
r740_test(NAME irda_link_scenario_tests SOURCES tests/irda_link_scenario_test.cpp tests/irda_pipe_end.cpp tests/irda_link_support.cpp
  tests/irda_peer.cpp tests/irda_peer_station.cpp tests/irda_scenario_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_link_scenario_tests)
  target_include_directories(irda_link_scenario_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/ext_simulation_if ${PROJECT_SOURCE_DIR}/coresw/ConnMed
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
# One boot carries five services one after the other over the 115200 bit/s
# line, each with its discovery-free TinyTP connect, pipe and data both ways.
r740_test_timeout(NAME irda_link_scenario_tests TIMEOUT 300
  CASES IrdaLinkScenario.MediaModulePipesSerialServicesAndLinkMessagesOverThePeer)
