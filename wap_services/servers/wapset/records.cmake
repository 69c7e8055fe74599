# The settings records, written through the WIM service layer's record
# wrappers (wim_pemba); stand-ins read the records in turn. The engine
# application's option cache, menu and stored strings are its companions'
# (wap_companions, which read and write the option record directly). The
# tests start the manager on a fresh data folder.
target_link_libraries(r740_standins PUBLIC wapset)
list(APPEND WAPSET_LIBS wap_companions wim_pemba)
list(APPEND WAPSET_TEST_LIBS r740_standins)
list(APPEND WAPSET_TEST_INCLUDES ${PROJECT_SOURCE_DIR}/coresw/pmm/tests)
include_directories(${PROJECT_SOURCE_DIR}/standins)
