# What the sound natives add to the library and its tests (list(APPEND ...) only).
# The natives pack their requests with the tone server's client routines and
# decode ringing tones with its codec, both found by name (their header
# beside the tone server's stand-in).
list(APPEND ELDRIC_UI_API_LIBS phone_os framework)
include_directories(${PROJECT_SOURCE_DIR}/standins)
