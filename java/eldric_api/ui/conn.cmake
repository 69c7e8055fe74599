# What the HTTP connection natives add to the library and its tests (list(APPEND ...) only).
# The natives drive the Java content loader (java_apps), which wakes their
# waiting thread through the hooks they register, and count requests and
# responses in the simulation runtime's status counters; the blocks they
# pass are the HTTP loader's.
list(APPEND ELDRIC_UI_API_LIBS simlib httploader jam_runtime java_apps)
list(APPEND ELDRIC_UI_API_TEST_LIBS r740_standins)
