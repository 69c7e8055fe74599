# The packet layer's further sources, its tests and its fuzz target.
target_sources(obex_server PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/obex_path.cpp)
