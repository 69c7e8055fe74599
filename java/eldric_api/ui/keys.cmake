# What the keys natives add to the library and its tests (list(APPEND ...) only).
list(APPEND ELDRIC_UI_API_LIBS jam_runtime java_display)
