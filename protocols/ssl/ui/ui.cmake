# The SSL user-interaction application (object 0x95 of the UI task): the SSL
# server's certificate and PIN questions asked through the text viewer, the
# options list, the query and the notes, and answered to the server. The
# messages it speaks are the SSL server's (ssl_srv/ssl_srv_ui_msgs.h).
set(SSL_UI_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(ssl_ui STATIC ${SSL_UI_DIR}/ssl_ui.cpp ${SSL_UI_DIR}/ssl_ui_texts.cpp)
target_include_directories(ssl_ui PUBLIC ${SSL_UI_DIR} ${SSL_UI_DIR}/../ssl_srv ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(ssl_ui PUBLIC ssl_cert ui_services ui_core corelibs framework phone_os simlib)
# The UI task's start table creates it.
target_link_libraries(phone_start PUBLIC ssl_ui)

# The application on a running UI task with the panel server and the real
# text viewer, options list and query (the common dialogs' harness); a test
# object in the SSL server's place sends the questions and records the
# answers; certificates made at test time with openssl and parsed by the
# certificate library; the fuzz target's seeds replayed.
find_package(PNG REQUIRED)
r740_test(NAME ssl_ui_tests
  SOURCES ${SSL_UI_DIR}/tests/ssl_ui_test.cpp ${SSL_UI_DIR}/tests/ssl_ui_texts_test.cpp
    ${SSL_UI_DIR}/tests/ssl_ui_test_certs.cpp ${SSL_UI_DIR}/fuzz/ssl_ui_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests/golden.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_sms_query_driver phone_start group_starter ppmgen_lib PNG::PNG r740_standins)
if(TARGET ssl_ui_tests)
  target_include_directories(ssl_ui_tests PRIVATE ${SSL_UI_DIR}/tests ${SSL_UI_DIR}/fuzz
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/grafor/gdi/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
  add_dependencies(ssl_ui_tests language_pack)
  target_compile_definitions(ssl_ui_tests PRIVATE R740_SSLUI_SEED_DIR="${SSL_UI_DIR}/fuzz/seeds"
    R740_GOLDEN_DIR="${SSL_UI_DIR}/tests/golden")
endif()

# Question bytes of any kind through the reader and the texts the
# application takes its questions with (the seeds in fuzz/seeds; their
# replay is a case of ssl_ui_tests). The libFuzzer target needs clang and
# -DR740_FUZZ=ON (the preset "fuzz"); it writes into its corpus, so give it
# a folder of its own:
#   cmake --preset fuzz && cmake --build --preset fuzz --target ssl_ui_ntf_fuzz
#   mkdir -p sslui-corpus && cp protocols/ssl/ui/fuzz/seeds/* sslui-corpus/
#   build/fuzz/protocols/ssl/ssl_ui_ntf_fuzz sslui-corpus -max_len=512 -max_total_time=600
r740_fuzz_target(NAME ssl_ui_ntf_fuzz
  SOURCES ${SSL_UI_DIR}/fuzz/ssl_ui_fuzz_main.cpp ${SSL_UI_DIR}/fuzz/ssl_ui_fuzz_entry.cpp
    ${SSL_UI_DIR}/ssl_ui_texts.cpp ${PROJECT_SOURCE_DIR}/coresw/libraries/text.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/ucs2.cpp ${PROJECT_SOURCE_DIR}/coresw/libraries/time_lib.cpp
    ${SSL_UI_DIR}/fuzz/ssl_ui_fuzz_clock.cpp
  INCLUDES ${SSL_UI_DIR} ${SSL_UI_DIR}/fuzz ${SSL_UI_DIR}/../ssl_srv ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/coresw/servers/time ${PROJECT_SOURCE_DIR}/coresw_simulation/kavo
    $<TARGET_PROPERTY:ui_core,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:ui_services,INTERFACE_INCLUDE_DIRECTORIES>
  LIBS ssl_cert ui_langpack simlib phone_os COVERAGE ssl_cert)
