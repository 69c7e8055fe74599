# IrLMP with the IAS: the connection control beside the PDUs and primitives,
# their tests and fuzz targets.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/irlmp_cc.cpp)

# IrLMP and the IAS in a started phone OS (kernel harness): the lookup and
# the answer parser, the LM-PDU classes, the answers, the primitives and the
# machines with the frames they queue.
r740_test(NAME irda_lmp_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/irlmp_parse_test.cpp
  ${PROJECT_SOURCE_DIR}/standins/IrdaStack.cpp ${PROJECT_SOURCE_DIR}/standins/TerminalAdapterPort.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp 
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/irlmp_kernel_start.cpp LIBS irda_stack)
if(TARGET irda_lmp_tests)
  target_include_directories(irda_lmp_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
