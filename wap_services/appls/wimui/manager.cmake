# The WIM manager of the UI task (object 0x6B): WIM settings, PINs,
# certificate settings and lists, and the storing of downloaded
# certificates. Its callers reach it through wimui_manager_if, which needs
# none of the manager's libraries.
add_library(wimui_manager_if STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager_if.cpp)
target_include_directories(wimui_manager_if PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimui_manager_if PUBLIC framework)

# The verification code of hashed certificates.
add_library(wimui_code STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager_code.cpp)
target_include_directories(wimui_code PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

# The manager itself (the start table's object 0x6B).
add_library(wimui_manager STATIC ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager_certs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager_pins.cpp)
target_include_directories(wimui_manager PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(wimui_manager PUBLIC wimui_manager_if wimui_code wimui_unblk wimui_common wap_settings
  msg_apps_confq wap_content_disp wim_cert_store wim_pemba ui_services ui_core pmm framework)
# The UI task's start table creates it.
target_link_libraries(phone_start PUBLIC wimui_manager)

r740_test(NAME wimui_code_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_manager_code_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_code_fuzz_entry.cpp
  LIBS wimui_code)
if(TARGET wimui_code_tests)
  target_include_directories(wimui_code_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The manager on a running UI task (the common dialogs' harness) with the
# real dialogs, beside the real WIM server with the phone's certificate
# store on a fresh permanent memory and the real card reader server;
# certificates made at test time (the store's own script).
r740_test(NAME wimui_manager_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/wim_manager_test.cpp
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests/confq_test_keys.cpp
    ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests/cont_disp_test_support.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests/dialog_harness.cpp
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests/service_recorder.cpp
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
    ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS wimui_manager wim_server cardread_server msg_sms_query_driver phone_start group_starter ppmgen_lib
    r740_standins)
if(TARGET wimui_manager_tests)
  target_include_directories(wimui_manager_tests PRIVATE ${PROJECT_SOURCE_DIR}/ui_platform/dialogs/tests
    ${PROJECT_SOURCE_DIR}/ui_platform/servers/panel/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/pmm/tests
    ${PROJECT_SOURCE_DIR}/msg/apps/common/tests ${PROJECT_SOURCE_DIR}/msg/sms/query/tests
    ${PROJECT_SOURCE_DIR}/wap_services/servers/wim/tests ${PROJECT_SOURCE_DIR}/wap_services/servers/content_disp/tests)
  target_compile_definitions(wimui_manager_tests PRIVATE
    WIM_STORE_CERT_SCRIPT="${PROJECT_SOURCE_DIR}/wap_services/servers/wim/tests/make_store_certs.py")
  add_dependencies(wimui_manager_tests language_pack)
endif()

# Fuzzing the verification-code check (replayed by wimui_code_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target wim_code_fuzz
#   build/fuzz/wap_services/appls/wimui/wim_code_fuzz corpus -max_total_time=600
r740_fuzz_target(NAME wim_code_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_code_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/wim_code_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS wimui_code COVERAGE wimui_code)
if(TARGET wim_code_fuzz)
  target_compile_options(wim_code_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
