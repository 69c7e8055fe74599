// PixmapDrawer: the drawable base of the widgets that show one image inside
// their rectangle. It places the image by alignment or offset, clips it to
// the widget and draws a UI pixmap resource or a plain pixmap; at
// construction it loads the current colour scheme's pixmap palettes when
// the scheme changed since the last load.
#pragma once

#include <cstdint>

#include "gdi.h"
#include "wgt_core.h"

struct PixmapDrawer {
    DrawableWidget base;
    std::uint8_t h_align;       // 0xC031: 1 left, 2 right, 3 centre, others by offset
    std::uint8_t v_align;       // 0xC032: 1 top, 2 bottom, 3 centre, others by offset
    std::uint16_t x_offset;     // 0xC034
    std::uint16_t y_offset;     // 0xC035
    std::uint8_t anchor_attr;   // 0xC037: drawing attribute with anchor
    std::uint16_t anchor_x;     // 0xC038: 0x7FFF half the image width
    std::uint16_t anchor_y;     // 0xC039
    std::uint8_t plain_attr;    // 0xC03A: drawing attribute without anchor
    std::uint8_t option_c00b;
    std::uint8_t option_c03d;
    std::uint8_t option_c03c;
    std::uint8_t keep_mode;     // 0xC03E: 0 draws with the copy mode
    std::uint8_t source_kind;   // set by the subclass: 1 UI pixmap resource, 2 plain pixmap
};

// Replaces the widget's placement attributes for one draw.
struct PIXMAP_OVERRIDE {
    std::uint16_t x_offset;
    std::uint16_t y_offset;
    std::uint8_t h_align;
    std::uint8_t v_align;
    std::uint8_t unused;
    std::uint8_t plain_attr;
    std::uint8_t anchor_attr;
};

// The third argument of the draw events: a UI pixmap resource's header
// (source kind 1) or a GDI_PIXMAP (kind 2), its mask or null, an override
// or null.
struct PIXMAP_DRAW_RECORD {
    const void* image;
    const void* mask;
    const PIXMAP_OVERRIDE* override_rec;
};

constexpr std::uint8_t PIXMAP_SOURCE_RESOURCE = 1;
constexpr std::uint8_t PIXMAP_SOURCE_PLAIN = 2;

// Events: place and draw (as 0x7257), place only.
constexpr std::uint16_t PIXMAP_DRAW = 0x7330;
constexpr std::uint16_t PIXMAP_PLACE = 0x7331;

// Attributes.
constexpr std::uint16_t ATTR_PIX_H_ALIGN = 0xC031;
constexpr std::uint16_t ATTR_PIX_V_ALIGN = 0xC032;
constexpr std::uint16_t ATTR_PIX_X = 0xC034;
constexpr std::uint16_t ATTR_PIX_Y = 0xC035;
constexpr std::uint16_t ATTR_PIX_ANCHOR_ATTR = 0xC037;
constexpr std::uint16_t ATTR_PIX_ANCHOR_X = 0xC038;
constexpr std::uint16_t ATTR_PIX_ANCHOR_Y = 0xC039;
constexpr std::uint16_t ATTR_PIX_PLAIN_ATTR = 0xC03A;
constexpr std::uint16_t ATTR_PIX_KEEP_MODE = 0xC03E;

extern const WidgetClass PixmapDrawer_Class;

// The place-and-draw handler of PixmapDrawer (subclasses that override
// 0x7257 call it for their image).
OocWord PixmapDrawer_Draw(void* widget, std::uint16_t id, OocWord inner, OocWord clip, OocWord record);
