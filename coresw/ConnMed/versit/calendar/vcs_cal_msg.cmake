# The vCalendar messages of resource 0x5D (status, note with and without
# transport block, data) and the field-use table of the note types. On the
# framework's messages, the kernel's memory blocks, the base libraries'
# UCS-2 type and the monitor's trace points.
add_library(vcs_cal_msg STATIC ${CMAKE_CURRENT_SOURCE_DIR}/vcs_cal_msg.cpp ${CMAKE_CURRENT_SOURCE_DIR}/vcs_cal_note.cpp)
target_include_directories(vcs_cal_msg PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vcs_cal_msg PUBLIC corelibs framework phone_os mon_trace)

# The unit tests; the program also replays the fuzz target's entry (fuzz/).
# The framework's messages link with the phone's start and the stand-ins,
# whose services the framework names.
r740_test(NAME vcs_cal_msg_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcs_cal_msg_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcs_cal_msg_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcs_cal_msg_fuzz_entry.cpp
  LIBS vcs_cal_msg phone_start r740_standins)
if(TARGET vcs_cal_msg_tests)
  target_include_directories(vcs_cal_msg_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
endif()

# Every unpack of the vCalendar messages under arbitrary payloads in real
# KMF messages (the fuzz preset):
#   cmake --build --preset fuzz --target vcs_cal_msg_fuzz
#   mkdir -p vcs-cal-corpus
#   build/fuzz/coresw/ConnMed/versit/calendar/vcs_cal_msg_fuzz vcs-cal-corpus -max_total_time=60 -max_len=2000
r740_fuzz_target(NAME vcs_cal_msg_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcs_cal_msg_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcs_cal_msg_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS vcs_cal_msg phone_start r740_standins COVERAGE vcs_cal_msg)
if(TARGET vcs_cal_msg_fuzz)
  target_compile_options(vcs_cal_msg_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()
