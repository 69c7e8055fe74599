# The settings records. The WIM server's record wrappers and the engine
# application's option cache, menu and stored strings come from the
# stand-ins by name; stand-ins read the records in turn. The tests start
# the manager on a fresh data folder.
target_link_libraries(r740_standins PUBLIC wapset)
list(APPEND WAPSET_TEST_LIBS r740_standins)
list(APPEND WAPSET_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
include_directories(${PROJECT_SOURCE_DIR}/standins)
