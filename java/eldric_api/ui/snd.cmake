# What the sound natives add to the library and its tests (list(APPEND ...) only).
# The natives pack their requests with the tone server's client routines
# (found by name, their header beside the tone server's stand-in), walk note
# sequences with the tone server's messages and decode ringing tones with the
# codec.
list(APPEND ELDRIC_UI_API_LIBS phone_os framework srvtone_kmf ringtone_codec)
include_directories(${PROJECT_SOURCE_DIR}/standins)
