# What the device control natives add to the library (list(APPEND ...) only).
# They send their requests as KMF messages of the framework.
list(APPEND ELDRIC_UI_API_LIBS framework)
