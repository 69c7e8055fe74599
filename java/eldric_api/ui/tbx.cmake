# What the TextBox editor's natives add to the library and its tests (list(APPEND ...) only).
