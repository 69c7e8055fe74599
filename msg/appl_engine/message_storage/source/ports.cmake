# The storage engine's ports are part of msg_message_storage (the folder's
# glob); their tests and fuzz target.
# Their tests run in the engine's test program.
if(TARGET msg_appl_engine_tests)
  file(GLOB STORAGE_PORTS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/ports_*.cpp)
  target_sources(msg_appl_engine_tests PRIVATE ${STORAGE_PORTS_TESTS})
  target_link_libraries(msg_appl_engine_tests PRIVATE msg_message_storage)
endif()
if(TARGET msg_appl_engine_tests)
  target_sources(msg_appl_engine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz/storage_ports_fuzz_entry.cpp)
  target_include_directories(msg_appl_engine_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_LIST_DIR}/tests)
endif()

# The storage router's ports over arbitrary KMF messages, some carrying
# engine objects in flight (the entry is replayed by msg_appl_engine_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target storage_ports_fuzz
#   mkdir -p corpus && build/fuzz/msg/appl_engine/message_storage/source/storage_ports_fuzz corpus -max_len=2000 -max_total_time=600
r740_fuzz_target(NAME storage_ports_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/storage_ports_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/storage_ports_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz ${CMAKE_CURRENT_LIST_DIR}/tests ${PROJECT_SOURCE_DIR}/msg/appl_engine/fuzz ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/zn/fuzz
  LIBS msg_message_storage phone_start r740_standins GTest::gtest COVERAGE msg_message_storage msg_appl_engine)
if(TARGET storage_ports_fuzz)
  target_compile_options(storage_ports_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
