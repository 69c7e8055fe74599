# What the record store natives add to the library and its tests (list(APPEND ...) only).
