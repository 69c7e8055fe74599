# The vCard store's IrMC operations driven through the real versit server
# in the started phone OS of the versit harness; the phonebook's replies are
# built with its message parameter library; generated vCards are read back
# by python3-vobject.
find_program(SRVVCF_DEBIAN_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
r740_test(NAME srvvcf_tests SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tests/srvvcf_test.cpp
  LIBS versit_store_test_support versit_harness r740_standins)
if(TARGET srvvcf_tests)
  target_compile_definitions(srvvcf_tests PRIVATE R740_DEBIAN_PYTHON="${SRVVCF_DEBIAN_PYTHON3}")
endif()
