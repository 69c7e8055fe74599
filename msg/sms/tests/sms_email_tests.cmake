# The e-mail texts, the dialogs' blocks, the item and details lists, the
# message settings and the picture message content: plain calls on the
# phone's memory with the permanent memory on a test folder and the English
# texts of the language pack generator; the save application's stand-in
# takes the save requests. The fuzz target's entry is replayed too.
r740_test(NAME msg_sms_email_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sms_email_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sms_ui_params_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sms_msg_sett_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sms_picture_content_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sms_email_fuzz_replay_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_email_fuzz_entry.cpp
    ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp
  LIBS msg_sms r740_standins ppmgen_lib)
if(TARGET msg_sms_email_tests)
  target_include_directories(msg_sms_email_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/../fuzz
    ${PROJECT_SOURCE_DIR}/standins ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()

# The e-mail text splitter and the picture message reader on arbitrary
# input (fuzz/sms_email_fuzz_entry.cpp, replayed by msg_sms_email_tests):
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target msg_sms_email_fuzz
#   mkdir -p sms-email-corpus
#   build/fuzz/msg/sms/msg_sms_email_fuzz sms-email-corpus -max_total_time=600 -max_len=2200
r740_fuzz_target(NAME msg_sms_email_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_email_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../fuzz/sms_email_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_LIST_DIR}/../fuzz
  LIBS msg_sms r740_standins
  COVERAGE msg_sms)
if(TARGET msg_sms_email_fuzz)
  target_compile_options(msg_sms_email_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
