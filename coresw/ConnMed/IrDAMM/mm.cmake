# The IrDA media module: its dispatch, slot and link-layer messages on a
# running kernel, with the module's output captured.
r740_test(NAME irda_mm_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_kmf/tests/irda_mm_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/irda_kernel_start.cpp
  LIBS irda_stack r740_standins)
if(TARGET irda_mm_tests)
  target_include_directories(irda_mm_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()

# The module with the real link layer (the phone's ZN_TASK and IRDA_ZN_TASK rows).
r740_test(NAME irda_mm_link_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/IrDA_kmf/tests/irda_mm_link_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  LIBS phone_start r740_standins)
if(TARGET irda_mm_link_tests)
  target_include_directories(irda_mm_link_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
