# What the style natives add to the library and its tests (list(APPEND ...) only).
# The natives read colours, colour schemes and UI layouts, the clock format
# setting and the running suite's Java display.
list(APPEND ELDRIC_UI_API_LIBS grafor_gdi grafor_colorscheme grafor_uilayout java_display jam_runtime corelibs)
# The test support every group's tests share (tests/ui_natives_support.h):
# the kernel harness, the CLDC natives, the stand-ins of the services the
# runtime calls by name.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ui_natives_support.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/ui_natives_bridge.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
list(APPEND ELDRIC_UI_API_TEST_LIBS eldric_api phone_start r740_standins)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
