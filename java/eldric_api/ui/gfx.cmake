# What the gfx natives add to the library and its tests (list(APPEND ...) only).
# The Graphics natives draw with the graphics library and the text layout,
# reach pixmaps, fonts and colours through the other groups' accessors and
# post repaints to the application manager.
list(APPEND ELDRIC_UI_API_LIBS grafor_gdi grafor_text_layout grafor_fonts java_display jam_runtime)
