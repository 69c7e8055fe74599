# The test peer on the simulated infrared line: its own codec's tests, the
# scenarios of the started phone OS with the peer on the line, the fuzz
# target of the received-frame path and its seeds.

# The peer's codec alone: no phone code.
r740_test(NAME irda_peer_tests SOURCES tests/irda_peer_test.cpp tests/irda_peer.cpp)
if(TARGET irda_peer_tests)
  target_include_directories(irda_peer_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
