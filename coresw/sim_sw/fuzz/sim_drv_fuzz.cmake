# The card's bytes into the SIM character driver and the link layer's
# answer building under libFuzzer (configure with clang and -DR740_FUZZ=ON):
#   cmake --build build-fuzz --target sim_drv_fuzz
#   build-fuzz/coresw/sim_sw/sim_drv_fuzz sim-drv-corpus -max_total_time=600 -max_len=1024
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "R740_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
endif()
add_executable(sim_drv_fuzz ${CMAKE_CURRENT_LIST_DIR}/sim_drv_fuzz_main.cpp ${CMAKE_CURRENT_LIST_DIR}/sim_drv_fuzz.cpp)
target_compile_options(sim_drv_fuzz PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
target_link_options(sim_drv_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
target_link_libraries(sim_drv_fuzz PRIVATE sim_sw phone_start r740_standins)
