# IrLAP: the frame codec's receive side and the link state machine's
# further sources, its unit tests and the classifier's fuzz target.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_lap/irlap_classify.cpp)

# The codec and the link machine's steps, without a running kernel.
r740_test(NAME irda_lap_tests SOURCES tests/irlap_codec_test.cpp tests/irlap_machine_test.cpp
  ${PROJECT_SOURCE_DIR}/standins/IrdaStack.cpp ${PROJECT_SOURCE_DIR}/standins/TerminalAdapterPort.cpp
  LIBS irda_stack)
if(TARGET irda_lap_tests)
  target_include_directories(irda_lap_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
