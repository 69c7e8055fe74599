# The physical layer's further sources, its tests, fuzz target and benchmark.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/sir_framing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/irda_mir.cpp ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_common/fifo_buffer.cpp)

# Framing, FIFO buffers, speed table and frame checks, without a running
# kernel; the FCS is checked against Debian's python3-crcmod.
r740_test(NAME irda_phy_tests SOURCES tests/irda_phy_test.cpp
  ${PROJECT_SOURCE_DIR}/standins/IrdaStack.cpp ${PROJECT_SOURCE_DIR}/standins/TerminalAdapterPort.cpp
  LIBS irda_stack)
if(TARGET irda_phy_tests)
  target_include_directories(irda_phy_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
