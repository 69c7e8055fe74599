# The provisioning parser and entries: the markup library's tiny DOM, the
# settings store and records, and the crypto layer's HMAC.
add_library(wap_prov_deps INTERFACE)
target_include_directories(wap_prov_deps INTERFACE ${PROJECT_SOURCE_DIR}/wap_services/servers/wapset)
target_link_libraries(wap_prov_deps INTERFACE browser_cxml browser_base wim_crypto)
if(TARGET wapset)
  target_link_libraries(wap_prov_deps INTERFACE wapset)
endif()
list(APPEND WAP_SETTINGS_EXTRA_LIBS wap_prov_deps)

# The tests compile their documents with libwbxml2's xml2wbxml and their
# MACs with Python's hmac at run time.
# The parser's fuzz function replays its seeds as a case.
list(APPEND WAP_SETTINGS_TEST_EXTRA_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/prov_test_support.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/prov_parse_fuzz.cpp
  ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests/browser_test_support.cpp)
list(APPEND WAP_SETTINGS_TEST_EXTRA_INCLUDES ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/ujx/tests
  ${PROJECT_SOURCE_DIR}/wap_services/servers/wapset/tests
  ${PROJECT_SOURCE_DIR}/coreBrowser/wae/utils/common/fuzz)
