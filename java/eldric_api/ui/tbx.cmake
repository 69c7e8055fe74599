# What the TextBox editor's natives add to the library and its tests (list(APPEND ...) only).
# The natives run the phone's text editor and number fetch dialogs (ui_core)
# and post their steps through the application manager.
list(APPEND ELDRIC_UI_API_LIBS ui_core jam_runtime)
