# OpenOBEX against the OBEX server over the phone's real infrared stack: the
# client's bytes carried by the test peer's TinyTP connection to LSAP 2, in
# one boot of the phone OS with the link layer, the stack's tasks, the IrDA
# media module, OBEX_TASK, the info server and a local OBEX user. OpenOBEX
# (libopenobex2-dev) is used by the tests only.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(OBEX_OPENOBEX QUIET IMPORTED_TARGET openobex)
endif()
if(OBEX_OPENOBEX_FOUND)
  set(OBEX_IRDA_TESTS ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM/tests)
  # The bridge alone: the client against OpenOBEX's own server.
  r740_test(NAME obex_bridge_tests SOURCES tests/obex_bridge_test.cpp tests/obex_bridge.cpp
    LIBS PkgConfig::OBEX_OPENOBEX)
  if(TARGET obex_bridge_tests)
    target_include_directories(obex_bridge_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests ${OBEX_IRDA_TESTS}
      ${PROJECT_SOURCE_DIR}/coresw/os/tests)
  endif()
  r740_test(NAME obex_irda_scenario_tests SOURCES tests/obex_irda_scenario_test.cpp tests/obex_irda_support.cpp tests/obex_bridge.cpp
    ${OBEX_IRDA_TESTS}/irda_pipe_end.cpp ${OBEX_IRDA_TESTS}/irda_link_support.cpp
    ${OBEX_IRDA_TESTS}/irda_peer.cpp ${OBEX_IRDA_TESTS}/irda_peer_station.cpp
    ${OBEX_IRDA_TESTS}/irda_scenario_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    LIBS phone_start r740_standins PkgConfig::OBEX_OPENOBEX)
  if(TARGET obex_irda_scenario_tests)
    target_include_directories(obex_irda_scenario_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
      ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
      ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/ext_simulation_if ${PROJECT_SOURCE_DIR}/coresw/ConnMed
      ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM ${PROJECT_SOURCE_DIR}/coresw/servers/tasks
      ${CMAKE_CURRENT_SOURCE_DIR}/tests ${OBEX_IRDA_TESTS})
  endif()
  # One boot carries the whole OBEX session over the simulated line.
  r740_test_timeout(NAME obex_irda_scenario_tests TIMEOUT 300
    CASES ObexIrdaScenario.OpenObexClientAgainstThePhoneOverTheInfraredStack)
endif()
