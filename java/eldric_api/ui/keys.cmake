# What the keys natives add to the library and its tests (list(APPEND ...) only).
# The natives hand their records to the application manager and share the
# layout-change flag with the display bridge.
list(APPEND ELDRIC_UI_API_LIBS jam_runtime java_display)
# The shared support's bridge on the LCD (tests/ui_natives_bridge.cpp), which
# the display test uses.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ui_natives_bridge.cpp)
