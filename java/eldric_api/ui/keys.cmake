# What the keys natives add to the library and its tests (list(APPEND ...) only).
