# What the HTTP connection natives add to the library and its tests (list(APPEND ...) only).
# The natives drive the Java loader delegate (a stand-in, called by name; its
# header lives with the stand-ins) and count requests and responses in the
# simulation runtime's status counters; the blocks they pass are the HTTP
# loader's.
list(APPEND ELDRIC_UI_API_LIBS simlib httploader jam_runtime)
include_directories(${PROJECT_SOURCE_DIR}/standins)
list(APPEND ELDRIC_UI_API_TEST_LIBS r740_standins)
