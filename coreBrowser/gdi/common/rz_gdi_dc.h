// The browser's device context: the abstract class through which every box,
// form skin and the view draw and measure, with its 37 operations in a fixed
// slot order, the abstract font, the value types they pass, and the
// operations built on the slots alone: the extent of part of a text, text
// fitting by word, by character and at line feeds, and rectangle
// intersection and union.
//
// Drawing coordinates are document coordinates; an implementation maps them
// to its display with its origin and display area. Colours are 0x00RRGGBB.
#pragma once

#include "rz_object.h"
#include "rz_text.h"

struct RZ_GDI_Point_t {
    RZ_Int16 x;
    RZ_Int16 y;
};

// Width and height are signed: a computed rectangle may come out empty or
// negative, which every operation treats as empty.
struct RZ_GDI_Rectangle_t {
    RZ_Int16 x;
    RZ_Int16 y;
    RZ_Int16 width;
    RZ_Int16 height;
};

struct RZ_GDI_Extent_t {
    RZ_Int16 width;
    RZ_Int16 height;
};

using RZ_GDI_Color_t = RZ_Uint32;

// The image drawing record of slot 0. With 1 bit per pixel: rows of whole
// bytes, most significant bit first, a set bit white; with 8: one RGB 3-3-2
// byte a pixel (red in the top three bits, blue in the bottom two). A
// device context uses width, height, bits per pixel and the pixels; the
// depth (built-in pictures), palette and transparency are the image's.
struct RZ_GDI_Image_t {
    RZ_Uint16 width;
    RZ_Uint16 height;
    RZ_Uint32 depth;
    const RZ_Uint8* data;
    RZ_Uint32 bitsPerPixel;
    RZ_Uint32 paletteSize;  // bytes
    const RZ_Uint8* palette;
    RZ_Uint32 transparent;
    RZ_Uint32 transparentIndex;
};

struct RZ_GDI_DeviceContext_t {
    RZ_Object_Core_t core;
};
struct RZ_GDI_Font_t {
    RZ_Object_Core_t core;
};

// Text-fitting modes of slot 35 and FitText.
enum : RZ_Uint8 {
    RZ_GDI_FIT_WORD = 0,
    RZ_GDI_FIT_CHARACTER = 1,
    RZ_GDI_FIT_WORD2 = 2,
    RZ_GDI_FIT_LINE_FEED = 3,
};
// Font styles and variants of slot 36.
enum : RZ_Uint8 { RZ_GDI_FONT_NORMAL = 1, RZ_GDI_FONT_ITALIC = 2, RZ_GDI_FONT_OBLIQUE = 3 };
enum : RZ_Uint8 { RZ_GDI_VARIANT_NORMAL = 1, RZ_GDI_VARIANT_SMALL_CAPS = 2 };
// Paint modes the boxes use; other values pass through to the graphics
// library.
constexpr RZ_Uint32 RZ_GDI_PAINT_DEFAULT = 1;
constexpr RZ_Uint32 RZ_GDI_PAINT_INK = 4;

using RZ_GDI_DC = RZ_GDI_DeviceContext_t;

struct RZ_GDI_DeviceContext_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Status_t (*drawBitmap)(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point, RZ_Word ignored,
                              const RZ_GDI_Image_t* image);                                           // 0
    RZ_Status_t (*drawPixel)(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point);                            // 1
    RZ_Status_t (*drawPolyline)(RZ_GDI_DC* dc, RZ_Uint16 count, const RZ_GDI_Point_t* points,
                                RZ_Uint8 closed);                                                     // 2
    RZ_Status_t (*drawRectangle)(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle);                // 3
    RZ_Status_t (*drawText)(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point, RZ_Text_Abstract_t* text, RZ_Word ignored,
                            RZ_Uint8 underline, RZ_Uint8 rightToLeft);                                // 4
    RZ_Status_t (*fillRectangle)(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle);                // 5
    RZ_Status_t (*setColorPalette)(RZ_GDI_DC* dc, const void* palette);                              // 6
    RZ_GDI_Color_t (*getBackgroundColor)(RZ_GDI_DC* dc);                                             // 7
    RZ_GDI_Rectangle_t (*getClipRect)(RZ_GDI_DC* dc);                                                // 8
    const RZ_GDI_Rectangle_t* (*getDisplayBounds)(RZ_GDI_DC* dc);                                    // 9
    RZ_Uint8 (*getColorDepth)(RZ_GDI_DC* dc);                                                        // 10
    RZ_Uint32 (*getUserValue)(RZ_GDI_DC* dc);                                                        // 11
    RZ_Status_t (*isRightToLeft)(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Bool* rightToLeft);     // 12
    RZ_GDI_Font_t* (*getFont)(RZ_GDI_DC* dc);                                                        // 13
    RZ_Status_t (*getFontInfo)(RZ_GDI_DC* dc, RZ_Uint8* info);                                       // 14 height, ascent
    RZ_GDI_Color_t (*getForegroundColor)(RZ_GDI_DC* dc);                                             // 15
    RZ_Uint32 (*getLinePattern)(RZ_GDI_DC* dc);                                                      // 16
    RZ_Uint16 (*getLineWidth)(RZ_GDI_DC* dc);                                                        // 17
    const RZ_GDI_Point_t* (*getOrigin)(RZ_GDI_DC* dc);                                               // 18
    RZ_Uint32 (*getPaintMode)(RZ_GDI_DC* dc);                                                        // 19
    RZ_Uint32 (*getTextAttribute)(RZ_GDI_DC* dc);                                                    // 20
    RZ_Status_t (*getTextExtent)(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Word ignored, RZ_Uint8 rightToLeft,
                                 RZ_GDI_Extent_t* extent);                                            // 21
    RZ_Status_t (*update)(RZ_GDI_DC* dc);                                                            // 22
    RZ_Status_t (*clear)(RZ_GDI_DC* dc);                                                             // 23
    RZ_Status_t (*setBackgroundColor)(RZ_GDI_DC* dc, RZ_GDI_Color_t colour);                         // 24
    RZ_Status_t (*setClipRect)(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle);                  // 25
    RZ_Status_t (*setUserValue)(RZ_GDI_DC* dc, RZ_Uint32 value);                                     // 26
    RZ_Status_t (*setFont)(RZ_GDI_DC* dc, RZ_GDI_Font_t* font);                                      // 27
    RZ_Status_t (*setForegroundColor)(RZ_GDI_DC* dc, RZ_GDI_Color_t colour);                         // 28
    RZ_Status_t (*setLinePattern)(RZ_GDI_DC* dc, RZ_Uint32 pattern);                                 // 29
    RZ_Status_t (*setLineWidth)(RZ_GDI_DC* dc, RZ_Uint16 width);                                     // 30
    RZ_Status_t (*setOrigin)(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin);                           // 31
    RZ_Status_t (*setPaintMode)(RZ_GDI_DC* dc, RZ_Uint32 mode);                                      // 32
    RZ_Status_t (*setTextAttribute)(RZ_GDI_DC* dc, RZ_Uint32 attribute);                             // 33
    RZ_Status_t (*setDisplayBounds)(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* bounds);                // 34
    RZ_Status_t (*splitText)(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 maxWidth, RZ_Word ignored1,
                             RZ_Word ignored2, RZ_Text_Length_t* count, RZ_Uint8 mode);               // 35
    RZ_GDI_Font_t* (*createFont)(RZ_GDI_DC* dc, RZ_Text_Abstract_t* family, RZ_Uint8 style, RZ_Uint8 size,
                                 RZ_Uint16 weight, RZ_Uint8 variant);                                 // 36
};

struct RZ_GDI_Font_Class_t {
    RZ_Object_DynamicClass_t dynamic;
};

extern const RZ_GDI_DeviceContext_Class_t RZ_GDI_DeviceContext_Class;
extern const RZ_GDI_Font_Class_t RZ_GDI_Font_Class;

// ---- Slot calls ----

inline const RZ_GDI_DeviceContext_Class_t* RZ_GDI_DeviceContext_ClassOf(RZ_GDI_DC* dc) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(dc, &RZ_GDI_DeviceContext_Class));
    return RZ_ClassOf<RZ_GDI_DeviceContext_Class_t>(dc);
}
inline RZ_Status_t RZ_GDI_DeviceContext_DrawBitmap(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point, RZ_Word ignored,
                                                   const RZ_GDI_Image_t* image) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->drawBitmap(dc, point, ignored, image);
}
inline RZ_Status_t RZ_GDI_DeviceContext_DrawPixel(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->drawPixel(dc, point);
}
inline RZ_Status_t RZ_GDI_DeviceContext_DrawPolyline(RZ_GDI_DC* dc, RZ_Uint16 count, const RZ_GDI_Point_t* points,
                                                     RZ_Uint8 closed) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->drawPolyline(dc, count, points, closed);
}
inline RZ_Status_t RZ_GDI_DeviceContext_DrawRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->drawRectangle(dc, rectangle);
}
inline RZ_Status_t RZ_GDI_DeviceContext_DrawText(RZ_GDI_DC* dc, const RZ_GDI_Point_t* point,
                                                 RZ_Text_Abstract_t* text, RZ_Word ignored, RZ_Uint8 underline,
                                                 RZ_Uint8 rightToLeft) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->drawText(dc, point, text, ignored, underline, rightToLeft);
}
inline RZ_Status_t RZ_GDI_DeviceContext_FillRectangle(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->fillRectangle(dc, rectangle);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetColorPalette(RZ_GDI_DC* dc, const void* palette) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setColorPalette(dc, palette);
}
inline RZ_GDI_Color_t RZ_GDI_DeviceContext_GetBackgroundColor(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getBackgroundColor(dc);
}
inline RZ_GDI_Rectangle_t RZ_GDI_DeviceContext_GetClipRect(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getClipRect(dc);
}
inline const RZ_GDI_Rectangle_t* RZ_GDI_DeviceContext_GetDisplayBounds(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getDisplayBounds(dc);
}
inline RZ_Uint8 RZ_GDI_DeviceContext_GetColorDepth(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getColorDepth(dc);
}
inline RZ_Uint32 RZ_GDI_DeviceContext_GetUserValue(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getUserValue(dc);
}
inline RZ_Status_t RZ_GDI_DeviceContext_IsRightToLeft(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Bool* flag) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->isRightToLeft(dc, text, flag);
}
inline RZ_GDI_Font_t* RZ_GDI_DeviceContext_GetFont(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getFont(dc);
}
inline RZ_Status_t RZ_GDI_DeviceContext_GetFontInfo(RZ_GDI_DC* dc, RZ_Uint8* info) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getFontInfo(dc, info);
}
inline RZ_GDI_Color_t RZ_GDI_DeviceContext_GetForegroundColor(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getForegroundColor(dc);
}
inline RZ_Uint32 RZ_GDI_DeviceContext_GetLinePattern(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getLinePattern(dc);
}
inline RZ_Uint16 RZ_GDI_DeviceContext_GetLineWidth(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getLineWidth(dc);
}
inline const RZ_GDI_Point_t* RZ_GDI_DeviceContext_GetOrigin(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getOrigin(dc);
}
inline RZ_Uint32 RZ_GDI_DeviceContext_GetPaintMode(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getPaintMode(dc);
}
inline RZ_Uint32 RZ_GDI_DeviceContext_GetTextAttribute(RZ_GDI_DC* dc) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getTextAttribute(dc);
}
inline RZ_Status_t RZ_GDI_DeviceContext_GetTextExtent(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Word ignored,
                                                      RZ_Uint8 rightToLeft, RZ_GDI_Extent_t* extent) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->getTextExtent(dc, text, ignored, rightToLeft, extent);
}
inline RZ_Status_t RZ_GDI_DeviceContext_Update(RZ_GDI_DC* dc) { return RZ_GDI_DeviceContext_ClassOf(dc)->update(dc); }
inline RZ_Status_t RZ_GDI_DeviceContext_Clear(RZ_GDI_DC* dc) { return RZ_GDI_DeviceContext_ClassOf(dc)->clear(dc); }
inline RZ_Status_t RZ_GDI_DeviceContext_SetBackgroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t colour) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setBackgroundColor(dc, colour);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetClipRect(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rectangle) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setClipRect(dc, rectangle);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetUserValue(RZ_GDI_DC* dc, RZ_Uint32 value) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setUserValue(dc, value);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetFont(RZ_GDI_DC* dc, RZ_GDI_Font_t* font) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setFont(dc, font);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetForegroundColor(RZ_GDI_DC* dc, RZ_GDI_Color_t colour) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setForegroundColor(dc, colour);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetLinePattern(RZ_GDI_DC* dc, RZ_Uint32 pattern) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setLinePattern(dc, pattern);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetLineWidth(RZ_GDI_DC* dc, RZ_Uint16 width) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setLineWidth(dc, width);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetOrigin(RZ_GDI_DC* dc, const RZ_GDI_Point_t* origin) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setOrigin(dc, origin);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetPaintMode(RZ_GDI_DC* dc, RZ_Uint32 mode) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setPaintMode(dc, mode);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetTextAttribute(RZ_GDI_DC* dc, RZ_Uint32 attribute) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setTextAttribute(dc, attribute);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SetDisplayBounds(RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* bounds) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->setDisplayBounds(dc, bounds);
}
inline RZ_Status_t RZ_GDI_DeviceContext_SplitText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 maxWidth,
                                                  RZ_Word ignored1, RZ_Word ignored2, RZ_Text_Length_t* count,
                                                  RZ_Uint8 mode) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->splitText(dc, text, maxWidth, ignored1, ignored2, count, mode);
}
inline RZ_GDI_Font_t* RZ_GDI_DeviceContext_CreateFont(RZ_GDI_DC* dc, RZ_Text_Abstract_t* family, RZ_Uint8 style,
                                                      RZ_Uint8 size, RZ_Uint16 weight, RZ_Uint8 variant) {
    return RZ_GDI_DeviceContext_ClassOf(dc)->createFont(dc, family, style, size, weight, variant);
}

// ---- Built on the slots ----

// The extent of `count` characters from `first`: 0 when the text is
// shorter, 1 (a zero extent) for a count of 0, 10 out of memory, 11 any
// other failure.
RZ_Status_t RZ_GDI_DeviceContext_GetSubstringExtent(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Text_Length_t first,
                                                    RZ_Text_Length_t count, RZ_Word ignored1, RZ_Word ignored2,
                                                    RZ_GDI_Extent_t* extent);
// How many characters from the start fit the width, by mode: line feeds
// (3), characters (1) or words (any other).
RZ_Status_t RZ_GDI_DeviceContext_FitText(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width, RZ_Word ignored1,
                                         RZ_Word ignored2, RZ_Text_Length_t* count, RZ_Uint8 mode);
// Any negative width is no limit. 0 with status 1 when not even the first
// character fits.
RZ_Status_t RZ_GDI_DeviceContext_FitAtCharacter(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                                RZ_Text_Length_t* count);
// Up to and including the first line feed; 184 when that part is wider than
// a width that is not negative.
RZ_Status_t RZ_GDI_DeviceContext_FitAtLineFeed(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                               RZ_Text_Length_t* count);
// Up to and including the last break character (white space, hyphen-minus,
// soft hyphen; not the text's last character) whose preceding text fits; a
// negative width takes the first word; 184 when no break fits.
RZ_Status_t RZ_GDI_DeviceContext_FitAtWord(RZ_GDI_DC* dc, RZ_Text_Abstract_t* text, RZ_Int16 width,
                                           RZ_Text_Length_t* count);

// True when the rectangles overlap (edges inclusive), the overlap in `out`
// (zeroed when there is none); `out` may be null.
RZ_Bool RZ_GDI_Rectangle_Intersect(const RZ_GDI_Rectangle_t* a, const RZ_GDI_Rectangle_t* b, RZ_GDI_Rectangle_t* out);
// The smallest rectangle holding both.
void RZ_GDI_Rectangle_Union(const RZ_GDI_Rectangle_t* a, const RZ_GDI_Rectangle_t* b, RZ_GDI_Rectangle_t* out);
