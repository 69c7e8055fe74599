// The phone's device context: draws the browser view into the phone's
// 128 by 128 display through the graphics library (pixels, lines,
// rectangles, pixmaps) and the text layout engine (text, its extent, its
// direction and where it breaks), keeping the view's drawing state and
// mapping document coordinates to the display: a document point (x, y) is
// drawn at (x + display x - origin x, y + display y - origin y). The
// phone's font picks one of its bitmap fonts by size class, weight and
// style.
#pragma once

#include "font.h"
#include "gdi.h"
#include "rz_gdi_dc.h"
#include "txl.h"

struct RZ_GDI_UJXDeviceContext_t {
    RZ_GDI_DeviceContext_t super;
    RZ_Uint32 userValue;
    RZ_GDI_Font_t* font;  // not owned
    RZ_Uint32 linePattern;
    RZ_Uint16 lineWidth;
    RZ_Uint32 paintMode;
    RZ_Uint32 textAttribute;
    RZ_GDI_Color_t foreground;
    RZ_GDI_Color_t background;
    RZ_GDI_Point_t origin;
    RZ_GDI_Rectangle_t displayArea;
    RZ_GDI_Rectangle_t clip;  // display coordinates
};

struct RZ_GDI_UJXFont_t {
    RZ_GDI_Font_t super;
    RZ_Int32 lookupStatus;
    const gdi_font_record* record;
    RZ_Uint32 variant;  // 2 small capitals
};

extern const RZ_GDI_DeviceContext_Class_t RZ_GDI_UJXDeviceContext_Class;
extern const RZ_GDI_Font_Class_t RZ_GDI_UJXFont_Class;

// The view's display area at construction: below the status rows.
constexpr RZ_GDI_Rectangle_t RZ_GDI_UJX_DISPLAY_AREA = {0, 9, 124, 108};

RZ_GDI_UJXDeviceContext_t* RZ_GDI_UJXDeviceContext_New();
RZ_Status_t RZ_GDI_UJXDeviceContext_Construct(RZ_Object_t* object, va_list* args);
RZ_GDI_Font_t* RZ_GDI_UJXFont_New(RZ_GDI_DC* dc, RZ_Text_Abstract_t* family, RZ_Uint8 style, RZ_Uint8 size,
                                  RZ_Uint16 weight, RZ_Uint8 variant);
RZ_Status_t RZ_GDI_UJXFont_Construct(RZ_Object_t* object, va_list* args);

// ---- Text through the text layout engine ----

// Option flags of a request.
enum : RZ_Uint16 {
    RZ_GDI_UJXTEXT_FORCE_LTR = 0x01,    // keeps 0x1000 from setting the default direction
    RZ_GDI_UJXTEXT_RTL = 0x02,
    RZ_GDI_UJXTEXT_DIRECTION = 0x10,    // the direction is 0x02's
    RZ_GDI_UJXTEXT_WORDS = 0x100,       // no cutting between characters
    RZ_GDI_UJXTEXT_TRUNCATE = 0x200,    // with a truncation text
    RZ_GDI_UJXTEXT_UNDERLINE = 0x800,
    RZ_GDI_UJXTEXT_DEFAULT_RTL = 0x1000,
};
// Result flags.
enum : RZ_Uint8 {
    RZ_GDI_UJXTEXT_NOTHING_FITS = 0x02,
    RZ_GDI_UJXTEXT_MISSING = 0x04,
    RZ_GDI_UJXTEXT_NO_MEMORY = 0x08,
    RZ_GDI_UJXTEXT_ALL_FITS = 0x10,
    RZ_GDI_UJXTEXT_LINE_BREAK = 0x40,
    RZ_GDI_UJXTEXT_IS_RTL = 0x80,
};

struct RZ_GDI_UJXText_MeasureRequest_t {
    const RZ_Ucs2* characters;  // terminated
    const RZ_Ucs2* truncation;  // null: none
    const gdi_font_record* font;
    RZ_Int16 widthLimit;        // -1: none
    RZ_Uint8 lineLimit;
    RZ_Uint16 options;
};
struct RZ_GDI_UJXText_MeasureResult_t {
    RZ_Uint16 count;
    RZ_Uint16 width;
    RZ_Uint16 height;
    RZ_Uint8 reserved;
    RZ_Uint8 flags;
};
struct RZ_GDI_UJXText_DrawRequest_t {
    const RZ_Ucs2* characters;
    RZ_Word reserved;
    const gdi_font_record* font;
    GDI_DISPLAY* display;
    const GDI_CONTEXT* context;
    RZ_Int16 x;  // display coordinates of the text's top left
    RZ_Int16 y;
    RZ_Uint16 count;
    RZ_Uint16 options;
};

// The result flags (also stored in the result). A text measured before in
// the same thread, with the same font, limit and options, is answered from
// the thread's memory of recent measures.
RZ_Uint8 RZ_GDI_UJXText_Measure(const RZ_GDI_UJXText_MeasureRequest_t* request,
                                RZ_GDI_UJXText_MeasureResult_t* result);
// Forgets the calling thread's remembered measures.
void RZ_GDI_UJXText_ForgetMeasures();
// The same measure always made by the text layout engine.
RZ_Uint8 RZ_GDI_UJXText_MeasureAfresh(const RZ_GDI_UJXText_MeasureRequest_t* request,
                                      RZ_GDI_UJXText_MeasureResult_t* result);
// 0 when drawn, else 0x04 or 0x08 as the measure.
RZ_Uint8 RZ_GDI_UJXText_Draw(const RZ_GDI_UJXText_DrawRequest_t* request);
// The engine's text model of a terminated text; null when out of memory.
txl_source* RZ_GDI_UJXText_NewModel(const RZ_Ucs2* characters);
// A one-bit image as the graphics library's vertical one-bit pixmap (bands
// of 8 rows, bit 0 the top row, a set bit where the image is black), on
// the browser heap; 10 when out of memory.
RZ_Status_t RZ_GDI_UJXBitmap_ToVertical(const RZ_GDI_Image_t* image, RZ_Uint8** pixels);
