// Test support: phone memory and the pack's fonts, sources made from
// strings, the characters a view shows line by line.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font.h"
#include "os_mem.h"
#include "pack_file.h"
#include "txl.h"

namespace txl_test {

using U16 = std::u16string;

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        os_block_init(os_block_set_table);
        os_heap_init();
        pack_test::PackFile::UseRunDirectoryPack();
        ASSERT_GT(font_load_all(), 0);
        ASSERT_EQ(font_find_by_name("velto_12", "light", &font_), FONT_FOUND);
    }
    const gdi_font_record* font_ = nullptr;
};

inline txl_source* Source(const U16& text, std::int32_t capacity = 64) {
    txl_source* s = txl_source_new(capacity);
    for (char16_t c : text) s->ops->insert_advance(s, c);
    return s;
}

inline U16 Text(const txl_source* s) { return U16(reinterpret_cast<const char16_t*>(s->chars + 1), s->length); }

// The characters of the visible lines, in text order, one string a line.
inline std::vector<U16> Lines(txl_view* v) {
    std::vector<U16> out;
    txl_line_ctrl* c = v->ctrl;
    txl_text* t = v->text;
    const std::uint16_t saved = t->ops->position(t);
    for (std::int16_t i = 0; i < c->visible; ++i) {
        txl_line_info info{};
        const std::uint16_t st = c->ops->get_line(c, i, &info);
        if (!(st & TXL_LINE_INSIDE)) break;
        U16 line;
        t->ops->seek(t, info.start);
        txl_char ch = t->ops->current_char(t);
        if (ch == 0) ch = t->ops->next_char(t, ch);
        for (std::uint16_t k = 0; k < info.count && ch; ++k) {
            line.push_back(static_cast<char16_t>(ch));
            if (k + 1 < info.count) ch = t->ops->next_char(t, ch);
        }
        out.push_back(line);
    }
    t->ops->seek(t, saved);
    return out;
}

}  // namespace txl_test
