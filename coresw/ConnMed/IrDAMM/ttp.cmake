# TinyTP and the IrDA manager: their tests on a running kernel (the kernel's
# start comes with phone_start, the stack's users with the stand-ins).
r740_test(NAME irda_ttp_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/tinytp_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_mgr_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_ttp_tests)
  target_include_directories(irda_ttp_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/standins ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
