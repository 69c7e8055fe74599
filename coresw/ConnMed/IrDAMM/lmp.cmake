# IrLMP with the IAS: the connection control beside the PDUs and primitives,
# their tests and fuzz targets.
target_sources(irda_stack PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/irlmp_cc.cpp)
