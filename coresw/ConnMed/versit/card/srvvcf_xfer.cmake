# The vCard store's transfers of single business cards, driven through the
# versit server's router in the started phone OS (tests/versit_harness.h).
r740_test(NAME srvvcf_xfer_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/srvvcf_xfer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/vcard_test_support.cpp
  LIBS versit_store_test_support versit_harness r740_standins)
if(TARGET srvvcf_xfer_tests)
  target_include_directories(srvvcf_xfer_tests PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tests)
endif()
