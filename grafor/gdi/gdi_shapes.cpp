// Dashed lines and rectangles, rounded rectangles, ovals, arcs and polygons.
#include "gdi.h"
#include "gdi_internal.h"

void gdi_dashed_line(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, std::int16_t, std::int16_t, std::int16_t,
                     std::int16_t) {}
void gdi_dashed_rect(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, std::int16_t, std::int16_t, std::int16_t,
                     std::int16_t) {}
void gdi_rounded_rect(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, std::int16_t, std::int16_t, std::int16_t,
                      std::int16_t, std::int16_t, std::int16_t) {}
void gdi_fill_rounded_rect(GDI_DISPLAY*, const GDI_CONTEXT*, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                           std::int16_t, std::int16_t) {}
void gdi_oval(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, std::int16_t, std::int16_t, std::int16_t,
              std::int16_t) {}
void gdi_ovalfill(GDI_DISPLAY*, const GDI_CONTEXT*, std::int16_t, std::int16_t, std::int16_t, std::int16_t) {}
void gdi_arc(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, std::int16_t, std::int16_t, std::int16_t,
             std::int16_t, std::int16_t, std::int16_t) {}
void gdi_arcfill(GDI_DISPLAY*, const GDI_CONTEXT*, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                 std::int16_t, std::int16_t) {}
void gdi_poly(GDI_DISPLAY*, const GDI_CONTEXT*, const GDI_DASH*, const std::int16_t*, const std::int16_t*,
              std::int32_t, bool) {}
void gdi_polyfill(GDI_DISPLAY*, const GDI_CONTEXT*, const std::int16_t*, const std::int16_t*, std::int32_t) {}
