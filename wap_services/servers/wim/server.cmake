# The WIM server: the request framework with the server's state
# (wim_request), and the server object with its message set and request
# handlers over the access layer (wim_server; the handlers of the PIN, WIM
# and certificate requests join it from access.cmake).
add_library(wim_request STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_request.cpp)
target_include_directories(wim_request PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/pemba
  ${CMAKE_CURRENT_SOURCE_DIR}/wimi)
target_link_libraries(wim_request PUBLIC wim_pemba framework phone_os simlib)

add_library(wim_server STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp)
target_include_directories(wim_server PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wim_server PUBLIC wim_access wim_request framework phone_os)

# The framework's tables and the server's classification and TLS handlers:
# the server's own sources outside any task, with a test access layer in
# place of wim_access behind them.
r740_test(NAME wim_server_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_fake_access.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_server_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp
  LIBS wim_request wim_tls_ops r740_standins)
if(TARGET wim_server_tests)
  target_include_directories(wim_server_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Fuzzing the intake and the handlers of the requests without pointers
# (wim_server_fuzz_entry.cpp, replayed by wim_server_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wim_server_fuzz
#   build/fuzz/wap_services/servers/wim/wim_server_fuzz wim-server-corpus -max_total_time=600 -max_len=1024
r740_fuzz_target(NAME wim_server_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_server_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_server_fuzz_entry.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_fake_access.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wim_server.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wim_handlers_tls.cpp
  LIBS wim_request wim_tls_ops r740_standins
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  COVERAGE wim_request)
if(TARGET wim_server_fuzz)
  target_compile_options(wim_server_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The server in APPL_PROT_TASK started through its groups, a client of the
# UI task sending a handshake's requests; the peers are the TLS operations'
# oracle script (openssl, Debian's python3). The harness brings up the
# short-message road below the WDP server as the WDP server's tests have it
# (msg/sms_server/tests/sms_road_support.h).
r740_test(NAME wim_server_task_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_server_task_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests/cryptolib_test_support.cpp
    ${PROJECT_SOURCE_DIR}/protocols/http/httploader/tests/appl_prot_harness.cpp
    ${PROJECT_SOURCE_DIR}/protocols/http/httploader/core/tests/fake_http_cm.cpp
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests/sms_road_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_card_phone.cpp
    ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests/sim_apdu_capture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS phone_start group_starter wap_conn_script msg_sms_server msg_sms_memory cs_net cs_rm cs_sms sim_sw r740_standins)
if(TARGET wim_server_task_tests)
  # The harness's phone has the WDP server's short-message road (the SMS
  # server, the network simulation and the SIM card).
  target_include_directories(wim_server_task_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/wimi/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/protocols/http/httploader/tests
    ${PROJECT_SOURCE_DIR}/protocols/http/httploader/core/tests
    ${PROJECT_SOURCE_DIR}/msg/sms_server/tests ${PROJECT_SOURCE_DIR}/coresw/sim_sw/tests
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sim)
  add_dependencies(wim_server_task_tests language_pack)
  target_compile_definitions(wim_server_task_tests PRIVATE
    WIM_TLS_TEST_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tests/make_tls_oracles.py")
endif()
