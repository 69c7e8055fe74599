# What the font natives add to the library and its tests (list(APPEND ...) only).
list(APPEND ELDRIC_UI_API_LIBS grafor_fonts grafor_text_layout jam_runtime corelibs)
