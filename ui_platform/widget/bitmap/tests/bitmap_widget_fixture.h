// What the bitmap widget tests share: widgets of one class made from an
// image file (and more attributes), drawn into a rectangle, their reports
// collected by a sink parent; every widget made is deleted after the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "conv_files.h"
#include "gif_corpus.h"
#include "test_widgets.h"
#include "wgt_selectbitmap.h"

template <class Widget, const WidgetClass& Class, std::uint16_t Id>
class BitmapWidgetTest : public ::testing::Test {
protected:
    using Bytes = std::vector<std::uint8_t>;

    void TearDown() override {
        for (void* w : made_) ooc_send0(w, OOC_DELETE);
    }
    Widget* Make(const Bytes& file, std::vector<AttrWord> extra = {}) {
        auto& list = lists_.emplace_back();
        list = {0, attr_long(ATTR_BMP_SOURCE), reinterpret_cast<AttrWord>(file.data()),
                attr_short(ATTR_BMP_SIZE, static_cast<std::uint16_t>(file.size()))};
        list.insert(list.end(), extra.begin(), extra.end());
        list[0] = static_cast<AttrWord>(list.size());
        auto* w = static_cast<Widget*>(test_widget_new(Class, Id, 0, list.data()));
        w->base.core.parent = &sink_;
        made_.push_back(w);
        return w;
    }
    WIDGET_RECT Draw(Widget* w, WIDGET_RECT r) {
        return *reinterpret_cast<const WIDGET_RECT*>(ooc_send(w, WGT_DRAW, ooc_ptr(&r), ooc_ptr(&r), 0));
    }
    // The codes of the reports since the last call.
    std::vector<std::uint16_t> Codes() {
        std::vector<std::uint16_t> out;
        for (const UI_EVENT_REC& r : seen_) out.push_back(r.code);
        seen_.clear();
        return out;
    }
    std::vector<std::vector<AttrWord>> lists_;
    std::vector<void*> made_;
    std::vector<UI_EVENT_REC> seen_;
    ReportSink sink_{&ReportSink_Class, &seen_};
};

namespace bitmap_test {

// A still of blocks whose code stream stays within the decoder's 2048
// dictionary entries.
inline std::vector<std::uint8_t> Still(int w, int h, int seed) {
    gif_corpus::Frame f = gif_corpus::frame(0, 0, w, h, 16, seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((x / 16 + y / 8 + seed) % 16);
    return gif_corpus::encode(gif_corpus::recipe(true, w, h, 16, seed, {f}));
}

// A WBMP of pbmtowbmp: 8-pixel checks and a black row every 50.
inline std::vector<std::uint8_t> Wbmp(int w, int h) {
    std::vector<bool> black(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) black[static_cast<std::size_t>(y) * w + x] = ((x / 8) + (y / 8)) % 2 == 0 || y % 50 == 0;
    return conv_files::wbmp_by_netpbm(w, h, black);
}

}  // namespace bitmap_test
