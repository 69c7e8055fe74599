# gsm_homezone: homezoneApplication (object 0xC1 of the UI task), the home
# zone display: the SIM's zones, its cell records and a memory cache of
# cells, the cell broadcast of message 221 with the cell's coordinates,
# the zone check, and the indicator and soft indications it shows. On
# PanelApp (ui_core), the indicator and soft indication services
# (ui_services) and the GSM helper library (7-bit text, the GSM alphabet).
add_library(gsm_homezone STATIC ${CMAKE_CURRENT_SOURCE_DIR}/homezone_app.cpp)
target_include_directories(gsm_homezone PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gsm_homezone PUBLIC ui_services ui_core gsm_lib corelibs framework phone_os simlib)
# The UI task starts it (object 0xC1).
target_link_libraries(phone_start PUBLIC gsm_homezone)

# On a running UI task (the dialog harness): the SMS server on CS_MAIN_TASK
# with the network simulation's SMS_TASK for the cell broadcast routing and
# its pages (cell broadcast test files), test objects in the places of the
# SIM server, the network server and the call server; the framework timer
# expired through the framework, never waited out. With the replay of the
# fuzz seeds.
r740_test(NAME gsm_homezone_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/homezone_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/homezone_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/homezone_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sms/tests/sms_network_watch.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared/object_recorder.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS gsm_homezone phone_start group_starter ppmgen_lib r740_standins)
if(TARGET gsm_homezone_tests)
  target_include_directories(gsm_homezone_tests PRIVATE ${PROJECT_SOURCE_DIR}/standins
    ${PROJECT_SOURCE_DIR}/wap_services/appls/tests_shared ${PROJECT_SOURCE_DIR}/cs_simulation/gsm/sms/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests
    ${PROJECT_SOURCE_DIR}/coresw/os/tests ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  add_dependencies(gsm_homezone_tests language_pack)
endif()

# Fuzzing the cell broadcast page and the SIM's zone parameters into the
# zone check (fuzz/homezone_fuzz_entry.cpp, replayed by gsm_homezone_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target gsm_homezone_fuzz
#   mkdir -p homezone-corpus
#   build/fuzz/ujx_ui/ujx_ui_gsm/appls/gsm_homezone_fuzz homezone-corpus -max_total_time=600 -max_len=400
r740_fuzz_target(NAME gsm_homezone_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/homezone_fuzz.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/homezone_fuzz_entry.cpp
  LIBS gsm_homezone r740_standins COVERAGE gsm_homezone)
if(TARGET gsm_homezone_fuzz)
  target_compile_options(gsm_homezone_fuzz PRIVATE -fno-sanitize-recover=undefined)
  target_include_directories(gsm_homezone_fuzz PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()
