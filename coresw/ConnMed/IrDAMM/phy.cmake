# The physical layer's further sources, its tests, fuzz target and benchmark.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/sir_framing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_phy/irda_mir.cpp ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_common/fifo_buffer.cpp)
