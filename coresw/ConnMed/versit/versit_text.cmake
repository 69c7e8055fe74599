# The text buffer and the property-line reader of versit_text.
target_sources(versit_text PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/versit_line.cpp)
