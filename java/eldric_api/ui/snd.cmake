# What the sound natives add to the library and its tests (list(APPEND ...) only).
# The natives pack their requests and walk note sequences with the tone
# server's messages and decode ringing tones with the ringing-tone codec.
list(APPEND ELDRIC_UI_API_LIBS phone_os framework srvtone_kmf ringtone_codec)
include_directories(${PROJECT_SOURCE_DIR}/standins)
