# What the gfx natives add to the library and its tests (list(APPEND ...) only).
# The Graphics natives draw with the graphics library and the text layout,
# reach pixmaps, fonts and colours through the other groups' accessors and
# post repaints to the application manager.
list(APPEND ELDRIC_UI_API_LIBS grafor_gdi grafor_text_layout grafor_fonts java_display jam_runtime)
# The fuzz target's entry replays its fixed inputs in the tests.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/gfx_pixels_fuzz.cpp)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz)
# The golden pictures of the Graphics tests (tests/golden) through the
# graphics library's golden helper; the folder reaches the helper's small
# source as R740_GOLDEN_DIR by a library of its own.
find_package(PNG REQUIRED)
if(NOT TARGET eldric_ui_api_goldens)
  add_library(eldric_ui_api_goldens INTERFACE)
  target_compile_definitions(eldric_ui_api_goldens INTERFACE R740_GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/tests/golden")
endif()
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp)
list(APPEND ELDRIC_UI_API_TEST_LIBS eldric_ui_api_goldens PNG::PNG)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/grafor/gdi/tests)
# The fuzz targets of the UI natives (their folder's blocks).
if(R740_FUZZ)
  include(${CMAKE_CURRENT_LIST_DIR}/fuzz/CMakeLists.txt)
endif()
