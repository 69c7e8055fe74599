# The dispatcher server: the browser heap (content taken over from the
# browser), the byte and UCS-2 helpers (corelibs), the trace (simlib). The
# in-memory content sources come from the stand-ins by name. Its tests run it
# on a running CORE_LO task with clients in a task of the test, and outside a
# task for the message tables; the replay of the fuzz seeds joins them.
list(APPEND WAP_CONTDISP_LIBS browser_base simlib)
list(APPEND WAP_CONTDISP_TEST_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/cont_disp_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp)
list(APPEND WAP_CONTDISP_TEST_LIBS phone_start group_starter r740_standins)
list(APPEND WAP_CONTDISP_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests
  ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
include_directories(${PROJECT_SOURCE_DIR}/standins)
if(BUILD_TESTING)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/cont_disp_message_test.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS R740_CONTDISP_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds")
endif()
if(R740_FUZZ)
  # After the library is made (the fuzz target instruments it).
  cmake_language(DEFER CALL include ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
endif()
