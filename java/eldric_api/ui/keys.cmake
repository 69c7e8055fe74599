# What the keys natives add to the library and its tests (list(APPEND ...) only).
list(APPEND ELDRIC_UI_API_LIBS jam_runtime java_display)
# The display test runs a suite under the application manager in a kernel
# task of its own.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
list(APPEND ELDRIC_UI_API_TEST_LIBS phone_start r740_standins)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
  ${PROJECT_SOURCE_DIR}/java/eldric_kvm/jam/tests)
