# The link media control requests of the call applications and servers:
# plain builders and senders over the link layer (framework).
add_library(gsm_mctrl STATIC ${CMAKE_CURRENT_SOURCE_DIR}/zn_mctrl.cpp)
target_include_directories(gsm_mctrl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_mctrl PUBLIC framework phone_os)

# The requests answered by the link layer's media control on a booted
# kernel.
r740_test(NAME gsm_mctrl_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/zn_mctrl_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_mctrl phone_start group_starter r740_standins)
if(TARGET gsm_mctrl_tests)
  target_include_directories(gsm_mctrl_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/cl/zn/tests)
endif()
