# OpenOBEX as the test peer's OBEX server, and the phone as OBEX client: the
# bridge between OpenOBEX's custom transport and the peer station's TinyTP
# data service, its own tests against an OpenOBEX client, and the scenarios
# of the started phone OS that push objects from a local OBEX user over the
# infrared stack to it. OpenOBEX (libopenobex2-dev) is used by tests only;
# without it they are left out.
if(NOT TARGET PkgConfig::OPENOBEX)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(OPENOBEX QUIET IMPORTED_TARGET GLOBAL openobex)
  endif()
endif()
if(NOT TARGET PkgConfig::OPENOBEX)
  return()
endif()

set(OBPUSH_IRDA_TESTS ${PROJECT_SOURCE_DIR}/coresw/ConnMed/IrDAMM/tests)

# The bridge alone, against OpenOBEX's own client: no phone code.
r740_test(NAME obex_peer_server_tests SOURCES tests/obex_peer_server_test.cpp tests/obex_peer_server.cpp
  LIBS PkgConfig::OPENOBEX)
if(TARGET obex_peer_server_tests)
  target_include_directories(obex_peer_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The phone pushes objects to OpenOBEX over the test peer on the simulated
# infrared line, in the started phone OS.
r740_test(NAME obex_push_tests SOURCES tests/obex_push_test.cpp tests/obex_peer_server.cpp tests/obex_harness.cpp
  ${OBPUSH_IRDA_TESTS}/irda_pipe_end.cpp ${OBPUSH_IRDA_TESTS}/irda_link_support.cpp
  ${OBPUSH_IRDA_TESTS}/irda_peer.cpp ${OBPUSH_IRDA_TESTS}/irda_peer_station.cpp
  ${OBPUSH_IRDA_TESTS}/irda_scenario_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins PkgConfig::OPENOBEX)
if(TARGET obex_push_tests)
  target_include_directories(obex_push_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo/ext_simulation_if ${PROJECT_SOURCE_DIR}/coresw/ConnMed
    ${OBPUSH_IRDA_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  r740_test_timeout(NAME obex_push_tests TIMEOUT 300 CASES ObexPushMedia.TestObjectPushesThroughTheMediaModuleToOpenObex
    ObexPushClient.LocalUserConnectsPutsAndDisconnectsToOpenObex ObexPushClient.NoPeerInTimeGivesResult105)
endif()
