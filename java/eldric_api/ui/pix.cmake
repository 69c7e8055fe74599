# What the pix natives add to the library and its tests (list(APPEND ...) only).
# The pixmap natives read the bridge's canvas, decode through the image
# engine, draw fills with the graphics library and find the built-in
# pictures in the UI layout data.
list(APPEND ELDRIC_UI_API_LIBS java_display grafor_gdi image_engine grafor_uilayout)
# The fuzz targets' steps replay their fixed inputs in the tests.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/pix_image_fuzz.cpp)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz)
