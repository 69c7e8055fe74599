// A full redraw of the text widgets of a panel (every widget painted: a
// title label cut with its marker, a phone number, a button, a text of two
// lines, three list labels and two soft keys, through their static and
// number views and OutDev's text runs), beside gdi_text drawing the same
// strings at the same places into the same display in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "SimConfig.h"
#include "font.h"
#include "gdi.h"
#include "os_mem.h"
#include "outdev.h"
#include "test_widgets.h"
#include "wgt_label.h"
#include "wgt_phonenum.h"
#include "wgt_text.h"

namespace {

const char16_t kTitle[] = u"Messages and calls of today";
const char16_t kNumber[] = u"2125551234";
const char16_t kButton[] = u"Call";
const char16_t kBody[] = u"Text widget wraps its words";
const char16_t kItems[3][8] = {u"Inbox", u"Outbox", u"Drafts"};
const char16_t kSoft[2][8] = {u"Options", u"Back"};

AttrWord Ptr(const char16_t* s) { return reinterpret_cast<AttrWord>(s); }

struct Item {
    void* widget;
    WIDGET_RECT rect;
    const char16_t* text;
    const char* font;
};

struct Panel {
    std::vector<std::vector<AttrWord>> lists;
    std::vector<Item> items;
    OutDev* device = nullptr;
    Panel() {
        os_block_init(os_block_set_table);
        os_heap_init();
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        font_load_all();
        device = static_cast<OutDev*>(ooc_new(&OutDev_Class, nullptr, 0, 0));
        OutDev_set(device);
        lists.reserve(8);
        const auto list = [&](std::vector<AttrWord> words) {
            words[0] = static_cast<AttrWord>(words.size());
            return lists.emplace_back(std::move(words)).data();
        };
        const PANEL_CREATION creation{nullptr, nullptr, 0, 0, 0};
        items.push_back({test_widget_new(LabelWidget_Class, 1, 15,
                                         list({0, attr_long(ATTR_TEXT), Ptr(kTitle), attr_short(ATTR_TEXT_TRUNCATION, 1)})),
                         {0, 0, 128, 14}, kTitle, "light"});
        items.push_back({test_widget_new(PhoneNumberWidget_Class, 2, 30, list({0, attr_long(ATTR_TEXT), Ptr(kNumber)})),
                         {0, 15, 128, 14}, kNumber, "light"});
        items.push_back({test_widget_new(ButtonWidget_Class, 3, 40, list({0, attr_long(ATTR_TEXT), Ptr(kButton)})),
                         {2, 31, 60, 16}, kButton, "light"});
        const PANEL_CHILD_ENTRY text = textwidget_entry(4, 41, reinterpret_cast<const std::uint16_t*>(kBody), 1);
        items.push_back({ooc_new(&TextWidget_Class.base, nullptr, ooc_ptr(&text), ooc_ptr(&creation)), {66, 31, 60, 30},
                         kBody, "light"});
        for (int i = 0; i < 3; ++i)
            items.push_back({test_widget_new(LabelWidget_Class, static_cast<std::uint16_t>(5 + i), 0,
                                             list({0, attr_long(ATTR_TEXT), Ptr(kItems[i])})),
                             {0, static_cast<std::uint8_t>(63 + 15 * i), 64, 15}, kItems[i], "light"});
        for (int i = 0; i < 2; ++i) {
            const PANEL_CHILD_ENTRY soft = softbutton_entry(static_cast<std::uint16_t>(8 + i), i ? 25 : 21,
                                                            reinterpret_cast<const std::uint16_t*>(kSoft[i]),
                                                            static_cast<std::uint16_t>(0xE003 + i));
            items.push_back({ooc_new(&SoftButtonWidget_Class.base, nullptr, ooc_ptr(&soft), ooc_ptr(&creation)),
                             {static_cast<std::uint8_t>(i ? 66 : 0), 110, 62, 18}, kSoft[i], "norm"});
        }
    }
    // The widgets and the device go with the panel at the program's end.
    ~Panel() {
        for (const Item& item : items) ooc_send0(item.widget, OOC_DELETE);
        ooc_send0(device, OOC_DELETE);
    }
};

Panel& ThePanel() {
    static Panel panel;
    return panel;
}

void BM_TextWidgetsFullRedraw(benchmark::State& state) {
    Panel& p = ThePanel();
    for (auto _ : state) {
        for (const Item& item : p.items) {
            const OocHandler draw = widget_class_of(item.widget)->draw;
            benchmark::DoNotOptimize(DrawableWidget_Paint(item.widget, &item.rect, nullptr, draw));
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = full redraws of the panel's text widgets");
}
BENCHMARK(BM_TextWidgetsFullRedraw);

// The baseline: the same strings drawn whole with gdi_text at the tops of
// the same rectangles.
void BM_GdiTextSameStrings(benchmark::State& state) {
    Panel& p = ThePanel();
    const gdi_font_record* light = nullptr;
    const gdi_font_record* norm = nullptr;
    font_find_by_name("velto_12", "light", &light);
    font_find_by_name("velto_16", "norm", &norm);
    GDI_CONTEXT ctx = gdi_default_context;
    ctx.mode = GDI_ATTRIB_TRANSPARENT_BG;
    std::vector<std::vector<std::uint16_t>> texts;
    for (const Item& item : p.items)
        texts.emplace_back(item.text, item.text + std::char_traits<char16_t>::length(item.text));
    for (auto _ : state) {
        for (std::size_t i = 0; i < p.items.size(); ++i) {
            const Item& item = p.items[i];
            const gdi_font_record* font = std::string(item.font) == "norm" ? norm : light;
            const GDI_TEXT_STR run{font, texts[i].data(), item.rect.x, static_cast<std::int16_t>(item.rect.y + 12), 0,
                                   static_cast<std::uint16_t>(texts[i].size()), GDI_TEXT_FLOW_LEFT_TO_RIGHT, 0};
            gdi_text(&gdi_lcd_disp, &ctx, &run);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items = the same strings drawn once each");
}
BENCHMARK(BM_GdiTextSameStrings);

}  // namespace

BENCHMARK_MAIN();
