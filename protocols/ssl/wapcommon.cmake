# The WAP common library: lists, references, events, event queues, timers and
# the nested trace, below the protocol task's WSP code and the SSL server.
set(WAPCOMMON_DIR ${CMAKE_CURRENT_SOURCE_DIR}/wapcommon)
add_library(wap_common STATIC ${WAPCOMMON_DIR}/wap_list.cpp ${WAPCOMMON_DIR}/wap_ref.cpp
  ${WAPCOMMON_DIR}/wap_event.cpp ${WAPCOMMON_DIR}/wap_timer.cpp ${WAPCOMMON_DIR}/wap_trace.cpp)
target_include_directories(wap_common PUBLIC ${WAPCOMMON_DIR})
target_link_libraries(wap_common PUBLIC framework phone_os simlib)

r740_test(NAME wap_common_tests SOURCES ${WAPCOMMON_DIR}/tests/wap_common_test.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp LIBS wap_common phone_start r740_standins)
