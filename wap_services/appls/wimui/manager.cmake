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
  ${CMAKE_CURRENT_SOURCE_DIR}/wim_manager_certs.cpp)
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
