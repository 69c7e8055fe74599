# What the gfx natives add to the library and its tests (list(APPEND ...) only).
# The Graphics natives draw with the graphics library and the text layout,
# reach pixmaps, fonts and colours through the other groups' accessors and
# post repaints to the application manager.
list(APPEND ELDRIC_UI_API_LIBS grafor_gdi grafor_text_layout grafor_fonts java_display jam_runtime)
# The fuzz target's entry replays its fixed inputs in the tests.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/gfx_pixels_fuzz.cpp)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz)
# The fuzz targets of the UI natives (their folder's blocks).
if(R740_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz/CMakeLists.txt)
endif()
