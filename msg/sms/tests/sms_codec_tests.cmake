# The sub-block and TPDU codecs' cases, the replay of their fuzz entries
# (fuzz/), and, when libosmocore-dev is installed, the user data and time
# stamps against libosmocore.
set(MSG_SMS_CODEC_TEST_SOURCES
  tests/sms_subblock_test.cpp
  tests/sms_tpdu_test.cpp
  tests/sms_codec_fuzz_replay_test.cpp
  fuzz/sms_codec_fuzz_entry.cpp
  ${PROJECT_SOURCE_DIR}/coresw/libraries/tests/phone_memory_env.cpp)
set(MSG_SMS_CODEC_TEST_LIBS msg_sms r740_standins)
if(TARGET PkgConfig::OSMOGSM)
  list(APPEND MSG_SMS_CODEC_TEST_SOURCES tests/sms_codec_osmocore_test.cpp)
  list(APPEND MSG_SMS_CODEC_TEST_LIBS PkgConfig::OSMOGSM)
else()
  message(STATUS "libosmogsm not found: the SMS codec's comparison tests left out")
endif()
r740_test(NAME msg_sms_codec_tests SOURCES ${MSG_SMS_CODEC_TEST_SOURCES} LIBS ${MSG_SMS_CODEC_TEST_LIBS})
if(TARGET msg_sms_codec_tests)
  target_include_directories(msg_sms_codec_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# The codecs' readers under arbitrary chains (fuzz/sms_codec_fuzz_entry.cpp);
# the starting corpus is written by the replay test:
#   cmake --preset fuzz
#   cmake --build --preset fuzz --target sms_subblock_fuzz sms_tpdu_fuzz
#   mkdir -p sms-codec-corpus
#   R740_WRITE_FUZZ_SEEDS=sms-codec-corpus build/asan/msg/sms/msg_sms_codec_tests --gtest_filter='SmsCodecFuzz*'
#   build/fuzz/msg/sms/sms_subblock_fuzz sms-codec-corpus -max_total_time=600 -max_len=1024
#   build/fuzz/msg/sms/sms_tpdu_fuzz sms-codec-corpus -max_total_time=600 -max_len=1024
foreach(target subblock tpdu)
  r740_fuzz_target(NAME sms_${target}_fuzz
    SOURCES fuzz/sms_${target}_fuzz.cpp fuzz/sms_codec_fuzz_entry.cpp
    LIBS msg_sms r740_standins COVERAGE msg_sms)
  if(TARGET sms_${target}_fuzz)
    target_compile_options(sms_${target}_fuzz PRIVATE -fno-sanitize-recover=undefined)
  endif()
endforeach()
