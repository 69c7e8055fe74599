// The text viewer's panels: a title, a page indicator, the text shown page
// by page, and the soft keys. The text widget splits its text into pages of
// the lines that fit its zone, tells the dialog the page count and the end
// of the text, and moves between pages by the dialog's commands.
#pragma once

#include <cstdint>

#include "outdev.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "wgt_text.h"

// Child widget ids.
enum : std::uint16_t {
    TV_CHILD_TITLE = 1,
    TV_CHILD_PAGE = 2,
    TV_CHILD_TEXT = 3,
    TV_CHILD_LEFT = 4,
    TV_CHILD_RIGHT = 5,
};

// Events of the text widget: take a text descriptor; go to the next,
// previous, first or last page.
constexpr std::uint16_t TV_TEXT_SET = 0x731A;
constexpr std::uint16_t TV_TEXT_NEXT = 0x731B;
constexpr std::uint16_t TV_TEXT_PREVIOUS = 0x731C;
constexpr std::uint16_t TV_TEXT_FIRST = 0x731D;
constexpr std::uint16_t TV_TEXT_LAST = 0x731E;
// Events of the page indicator: the total, the current page.
constexpr std::uint16_t TV_PAGE_TOTAL = 0x731F;
constexpr std::uint16_t TV_PAGE_CURRENT = 0x7320;

constexpr unsigned TV_MAX_PAGES = 64;

struct TextViewerTextWidget {
    TextWidget base;
    std::uint16_t starts[TV_MAX_PAGES];  // first character of each page
    std::uint16_t pages;
    std::uint16_t page;                  // 1-based
    const ucs2_char* source;             // the caller's text (or text id)
    ucs2_char* page_text;                // the shown page's characters (a block)
};
struct TextViewerPageWidget {
    LabelWidget base;
    std::uint16_t total;
    std::uint16_t current;
    ucs2_char text[12];
};

extern const WidgetClass text_viewer_text_class;
extern const WidgetClass text_viewer_page_class;

// The text styles a request chooses: the default, 1 and 2.
extern const TEXTWIDGET_FONT text_viewer_style_default;
extern const TEXTWIDGET_FONT text_viewer_style_1;
extern const TEXTWIDGET_FONT text_viewer_style_2;

// Splits a text into the pages a text run shows in `area`: each page starts
// where the lines of the one before it end, so a page drawn from its first
// character shows just its own characters. The OutDev state of each run is
// its reset state with `line_gap`. Returns the page count (at least 1) and
// writes the first character of each page; past TV_MAX_PAGES the last page
// takes the rest.
unsigned text_viewer_paginate(const ucs2_char* text, OutDev* device, WIDGET_RECT area, OUTDEV_TEXT_STYLE style,
                              std::uint8_t line_gap, std::uint16_t starts[TV_MAX_PAGES]);
