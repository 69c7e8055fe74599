# The pipe end point and the pipe-create and infrared client machines: their
# scenarios in the started phone OS (the shared harness of core.cmake) against
# the link layer's pipe controller, the test task playing the peer's end point.
r740_test(NAME obex_pep_tests SOURCES tests/obex_pep_test.cpp ${OBEX_HARNESS_SOURCES}
  LIBS phone_start r740_standins)
if(TARGET obex_pep_tests)
  target_include_directories(obex_pep_tests PRIVATE ${OBEX_HARNESS_INCLUDES})
endif()
