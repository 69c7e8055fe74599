# The user profiles application (object 0x8F of the UI task).
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/upf_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_activate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_codec.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# The application with its sends, panel events and timer recorded.
r740_test(NAME upf_app_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/upf_app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/upf_codec_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)
