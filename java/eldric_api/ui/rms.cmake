# What the record store natives add to the library and its tests (list(APPEND ...) only).
# The stores' container lives in the file services; the host mirror follows the
# run folder and the launched location of the simulation runtime; the run on
# the Java task reaches it through the phone OS's external interface.
list(APPEND ELDRIC_UI_API_LIBS fileserv jam_runtime simlib phone_os r740_host)
# The container fuzz target's step replays its fixed inputs in the tests.
list(APPEND ELDRIC_UI_API_TEST_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz/rms_container_fuzz.cpp)
list(APPEND ELDRIC_UI_API_TEST_INCLUDES ${CMAKE_CURRENT_LIST_DIR}/fuzz)
