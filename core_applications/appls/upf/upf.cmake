# The user profiles application (object 0x8F of the UI task).
target_sources(core_appls PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/upf_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_activate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_codec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_personal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_name_editor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/upf_tones.cpp)
target_include_directories(core_appls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The loudest volume's confirmation query.
target_link_libraries(core_appls PUBLIC msg_apps_confq)
# The tone server's list decoding.
target_link_libraries(core_appls PUBLIC srvtone_kmf)
# The phonebook's request protocol (the caller-group names' read).
target_link_libraries(core_appls PUBLIC pnd_records)

# The application with its sends, panel events and timer recorded.
r740_test(NAME upf_app_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/upf_app_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/upf_codec_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)

# The application on a running UI task (the dialogs' harness) with the
# real panel server, menu server and notes: scripted profile, time and
# tone servers, the profiles menu walked by keys, the timed-profile record
# in permanent memory.
r740_test(NAME upf_menu_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/upf_menu_test.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS core_appls phone_start group_starter ppmgen_lib r740_standins)
if(TARGET upf_menu_tests)
  target_include_directories(upf_menu_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/standins)
  add_dependencies(upf_menu_tests language_pack)
endif()

# The decoders of the stored timed-profile record, of the profile server's
# name answers and of the phonebook's caller-group name answers, and the
# message-in, under arbitrary bytes; seeds
# replayed as a test, the libFuzzer target with -DR740_FUZZ=ON.
r740_test(NAME upf_fuzz_seed_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/upf_fuzz_seed_test.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/upf_fuzz.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS core_appls r740_standins)
if(TARGET upf_fuzz_seed_tests)
  target_include_directories(upf_fuzz_seed_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
endif()
if(R740_FUZZ)
  add_executable(upf_fuzz ${CMAKE_CURRENT_LIST_DIR}/fuzz/upf_fuzz_main.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/upf_fuzz.cpp)
  target_include_directories(upf_fuzz PRIVATE ${CMAKE_CURRENT_LIST_DIR}/fuzz)
  target_compile_options(upf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(upf_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(upf_fuzz PRIVATE core_appls r740_standins)
endif()

# The caller-group names' read against the phonebook server's own request
# handlers (the phonebook's server fixture).
r740_test(NAME upf_phonebook_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/upf_phonebook_test.cpp
    ${PROJECT_SOURCE_DIR}/coresw/pnd/tests/pb_server_fixture.cpp
    ${PROJECT_SOURCE_DIR}/coresw/pnd/tests/pb_server_double.cpp
    ${PROJECT_SOURCE_DIR}/coresw/pnd/tests/pb_request_memory.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS core_appls pnd_server pnd_order phone_start r740_standins)
if(TARGET upf_phonebook_tests)
  target_include_directories(upf_phonebook_tests PRIVATE ${PROJECT_SOURCE_DIR}/coresw/pnd/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests)
endif()
