# The inbox store and its document readers: permanent memory (pmm) and the
# environment-settings record (wapset), the byte reader of the WML user agent
# (browser_wml), the dates (corelibs). Their tests run on a fresh data folder
# each; the SI and SL documents are made at test time by xml2wbxml.
list(APPEND WAP_INBOX_SRV_LIBS pmm wapset browser_wml corelibs phone_os simlib)
list(APPEND WAP_INBOX_SRV_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
# The settings records reach the engine's and the WIM's stores by name: the
# tests link the phone with its stand-ins.
list(APPEND WAP_INBOX_SRV_TEST_LIBS phone_start r740_standins)
# The fuzz targets' inputs, and the replay of their seeds as test cases.
list(APPEND WAP_INBOX_SRV_TEST_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/inbox_fuzz.cpp)
list(APPEND WAP_INBOX_SRV_TEST_INCLUDES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
if(BUILD_TESTING)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/tests/inbox_parse_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/inbox_store_test.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    R740_INBOX_SEED_DIR="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds")
endif()
if(R740_FUZZ)
  # After the library is made (the fuzz targets instrument it).
  cmake_language(DEFER CALL include ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/CMakeLists.txt)
endif()
