// Widgets of the tests: a drawable widget whose content is a cross in its
// foreground colour (and which can report a height of its choosing), one
// that draws a text with gdi_text, and an object that keeps the records
// reaching it through event 0x7006.
#pragma once

#include <cstdint>
#include <vector>

#include "panel.h"
#include "wgt_core.h"

struct TestWidget {
    DrawableWidget base;
    std::uint8_t reported_height;  // 0: the inner rectangle's
    std::uint8_t reported_width;   // 0: the inner rectangle's
    int draws;                     // content calls
    WIDGET_RECT last_inner;
    WIDGET_RECT last_clip;
    std::vector<OocWord>* told;    // visibility events (0x7056) as a1 << 8 | a2
};

// Attributes it declares besides DrawableWidget's: none; classes of both
// kinds are built from a panel's child entries.
extern const WidgetClass TestWidget_Class;
extern const WidgetClass TextTestWidget_Class;
// A TestWidget class that blinks in both phases (class flag bit 3).
extern const WidgetClass BlinkBothWidget_Class;

// The text the text widget draws.
extern const char16_t kTestWidgetText[];

// Makes a widget of a class from an entry, without a panel.
void* test_widget_new(const WidgetClass& cls, std::uint16_t id, std::uint16_t zone, const AttrWord* attributes,
                      std::uint16_t layout_id = 0);

struct ReportSink {
    const OocClass* cls;
    std::vector<UI_EVENT_REC>* seen;
};
extern const OocClass ReportSink_Class;
