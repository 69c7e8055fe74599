# The start-up presentation (object 0x8D): tone, lights, the security wait
# and the start-up picture and texts.
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup_panels.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(core_appls PUBLIC gsm_sec_msg srvtone_kmf)

# The sequence as an object with its requests, timer and panel commands
# recorded.
r740_test(NAME startup_app_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/startup_app_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)
