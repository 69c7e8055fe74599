# The phonebook side of the vCard codec: the contact to and from the
# phonebook server's entry fields, the phonebook requests and replies, the
# short replies and indications of resource 0x5D.
target_sources(vcard_codec PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/vcard_pb.cpp)
target_link_libraries(vcard_codec PUBLIC contacts_vcard pnd_records framework)

# The unit tests; the program also replays the fuzz target's entry (fuzz/).
r740_test(NAME vcard_pb_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_pb_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_pb_fuzz_replay_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_pb_fuzz_entry.cpp
  LIBS vcard_codec phone_start r740_standins)
if(TARGET vcard_pb_tests)
  target_include_directories(vcard_pb_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
  target_compile_definitions(vcard_pb_tests PRIVATE VCARD_PB_SEEDS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/pb_seeds")
endif()

# Every phonebook reply reader under arbitrary payloads in real KMF messages
# (the fuzz preset):
#   cmake --build --preset fuzz --target vcard_pb_fuzz
#   mkdir -p vcard-pb-corpus
#   build/fuzz/coresw/ConnMed/versit/card/vcard_pb_fuzz vcard-pb-corpus \
#     coresw/ConnMed/versit/card/fuzz/pb_seeds -max_total_time=60 -max_len=600
r740_fuzz_target(NAME vcard_pb_fuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_pb_fuzz.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/vcard_pb_fuzz_entry.cpp
  INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz
  LIBS vcard_codec phone_start r740_standins COVERAGE vcard_codec corelibs)
if(TARGET vcard_pb_fuzz)
  target_compile_options(vcard_pb_fuzz PRIVATE -fno-sanitize-recover=undefined)
endif()

# The requests answered by the phonebook server on the real memories, with
# the phonebook's own fixture (its server in a task of its own, a client of
# the script's task as the store's object).
set(VCARD_PB_PND ${PROJECT_SOURCE_DIR}/coresw/pnd)
r740_test(NAME vcard_pb_server_tests SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/vcard_pb_server_test.cpp
  ${VCARD_PB_PND}/tests/pb_server_fixture.cpp
  ${VCARD_PB_PND}/tests/pb_server_integ_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests/fw_test_support.cpp
  ${PROJECT_SOURCE_DIR}/coresw/os/tests/kernel_harness.cpp
  LIBS vcard_codec pnd_server pnd_lmem pnd_sim_fake pmm ppmgen_collate phone_start r740_standins)
if(TARGET vcard_pb_server_tests)
  target_include_directories(vcard_pb_server_tests PRIVATE ${VCARD_PB_PND}/tests
    ${PROJECT_SOURCE_DIR}/coresw/cl/cm/tests ${PROJECT_SOURCE_DIR}/coresw/os/tests
    ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
endif()
