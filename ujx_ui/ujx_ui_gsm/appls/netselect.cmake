# gsm_netselect: netselectApplication (object 0xC3), the network selection
# behind menu items 67, 681 and 682 over the network server, and
# cipher_appApplication (object 0xBD), the ciphering indicator over the
# SIM's setting and the network server's ciphering indications. On PanelApp
# and the options list (ui_core), the menu server's requests (ui_menu), the
# notes, indicators and soft notifications (ui_services).
add_library(gsm_netselect STATIC ${CMAKE_CURRENT_SOURCE_DIR}/netselect_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/cipher_app.cpp)
target_include_directories(gsm_netselect PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_netselect PUBLIC ui_menu ui_services ui_core corelibs framework phone_os)
# The network server's message names (net_server.h); nothing of it is called.
target_include_directories(gsm_netselect PRIVATE $<TARGET_PROPERTY:cs_net,INTERFACE_INCLUDE_DIRECTORIES>)
# The UI task starts them (objects 0xBD and 0xC3).
target_link_libraries(phone_start PUBLIC gsm_netselect)

# On a running UI task (the dialog harness): recorders in the places of the
# menu server, the SIM server, the call server, the tone and light servers,
# and of the network server for the tables of answers; the real network
# server (on the UI task, its radio-resource requests answered by the RM
# side's own report builders over the network peer's networks) for the
# manual and automatic selections; framework timers stepped from the test.
r740_test(NAME gsm_netselect_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/netselect_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/cipher_app_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/netselect_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/netselect_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_netselect cs_net network_peer phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_netselect_tests)
  target_include_directories(gsm_netselect_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/ph_sim/NetworkPeer ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(gsm_netselect_tests language_pack)
endif()

# Fuzzing the network server's search answer (0x04) as the network
# selection reads it, and its registration status (fuzz/netselect_fuzz_entry.cpp,
# replayed by gsm_netselect_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_netselect_fuzz
#   mkdir -p netselect-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_netselect_fuzz netselect-corpus -max_total_time=600 -max_len=4096
r740_fuzz_target(NAME gsm_netselect_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/netselect_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/netselect_fuzz_entry.cpp
  LIBS gsm_netselect r740_standins COVERAGE gsm_netselect)
if(TARGET gsm_netselect_fuzz)
  target_compile_options(gsm_netselect_fuzz PRIVATE -fno-sanitize-recover=undefined)
  target_include_directories(gsm_netselect_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
