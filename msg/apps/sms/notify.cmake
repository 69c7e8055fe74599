# The new-message notification (smssnApplication): the message indicator,
# the soft notifications of new messages and of a full memory, the alert
# panel and tone; on the application skeleton, the UI services' indicator
# and soft notification descriptors and the tone server's messages.
# Its readers of the SMS memory server's replies on their own, for the fuzz
# target.
add_library(msg_apps_smssn_read STATIC smssn_read.cpp)
target_include_directories(msg_apps_smssn_read PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

add_library(msg_apps_smssn STATIC smssn.cpp smssn_panels.cpp)
target_include_directories(msg_apps_smssn PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_include_directories(msg_apps_smssn PRIVATE ${PROJECT_SOURCE_DIR}/standins)
target_link_libraries(msg_apps_smssn PUBLIC msg_apps_smssn_read msg_apps_gen_app ui_services ui_core framework
  corelibs phone_os)

# The notifier on a running UI task (the common dialogs' harness: the panel
# server with the real indicator and soft notification services) beside the
# real SMS memory server on a fresh permanent memory, the real tone server
# (its request view keeps the tones); the readers on their own, with the replay of
# the fuzz entry.
r740_test(NAME msg_apps_smssn_tests
  SOURCES tests/smssn_test.cpp tests/smssn_read_test.cpp fuzz/smssn_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS msg_apps_smssn msg_sms_memory phone_start group_starter ppmgen_lib r740_standins)
if(TARGET msg_apps_smssn_tests)
  target_include_directories(msg_apps_smssn_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(msg_apps_smssn_tests language_pack)
endif()

# The readers over arbitrary memory status, count and read replies under
# libFuzzer (the entry is replayed by msg_apps_smssn_tests):
#   cmake --preset fuzz && cmake --build --preset fuzz --target smssn_fuzz
#   mkdir -p corpus && build/fuzz/msg/apps/sms/smssn_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME smssn_fuzz
  SOURCES fuzz/smssn_fuzz.cpp fuzz/smssn_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS msg_apps_smssn_read COVERAGE msg_apps_smssn_read)
if(TARGET smssn_fuzz)
  target_compile_options(smssn_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The alert tone's play and stop requests: the tone server's messages.
target_link_libraries(msg_apps_smssn PRIVATE srvtone_kmf)
