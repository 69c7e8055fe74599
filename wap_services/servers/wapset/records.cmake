# The settings records: the WIM server's record wrappers come from the
# stand-ins by name; the tests start the manager on a fresh data folder.
list(APPEND WAPSET_TEST_LIBS r740_standins)
list(APPEND WAPSET_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
