// Glyph run nodes: classes 0 and 2 hold plain glyph arrays, class 1 an
// attribute word per glyph (a base glyph on which marks stack, and marks
// drawn on it without advance). The glyph buffer grows while a run is built.
#include <algorithm>
#include <iterator>

#include "txl.h"
#include "txl_internal.h"

namespace {

using namespace txl_detail;

// The arrays' memory blocks, unless they are the buffer's own (or none:
// a plain run has no attribute words).
void Release(txl_glyph_buffer* b) {
    if (b->glyphs && b->glyphs != b->local_glyphs) os_block_dealloc(b->glyphs);
    if (b->attrs && b->attrs != b->local_attrs) os_block_dealloc(b->attrs);
}

std::uint8_t Buffer(txl_glyph_buffer* b, std::uint8_t op) {
    switch (op) {
    case TXL_GLYPHS_BEGIN:
        b->glyphs = nullptr;
        b->attrs = nullptr;
        b->count = 0;
        b->room = 0;
        return 1;
    case TXL_GLYPHS_GROW: {
        if (b->count + 1u < b->room) return 1;
        if (b->room == 0) {
            // The first glyphs go to the buffer's own arrays.
            b->glyphs = b->local_glyphs;
            b->attrs = b->with_attrs ? b->local_attrs : nullptr;
            b->room = static_cast<std::uint16_t>(std::size(b->local_glyphs));
            return 1;
        }
        const std::uint32_t room = b->room * 2u;
        if (room > 0xFFFF) return 0;
        auto* glyphs = static_cast<std::uint16_t*>(AllocMode(room * sizeof(std::uint16_t), b->no_wait));
        std::uint16_t* attrs = nullptr;
        if (b->with_attrs) attrs = static_cast<std::uint16_t*>(AllocMode(room * sizeof(std::uint16_t), b->no_wait));
        if (!glyphs || (b->with_attrs && !attrs)) {
            os_block_dealloc(glyphs);
            os_block_dealloc(attrs);
            return 0;
        }
        if (b->glyphs) std::memcpy(glyphs, b->glyphs, b->count * sizeof(std::uint16_t));
        if (b->attrs && attrs) std::memcpy(attrs, b->attrs, b->count * sizeof(std::uint16_t));
        Release(b);
        b->glyphs = glyphs;
        b->attrs = attrs;
        b->room = static_cast<std::uint16_t>(room);
        return 1;
    }
    case TXL_GLYPHS_END:
        Release(b);
        b->glyphs = b->attrs = nullptr;
        b->count = b->room = 0;
        return 1;
    default:
        return 0;
    }
}

txl_run_node* CreateClass(std::uint8_t klass, std::int32_t glyphs, const txl_glyph_buffer* buffer,
                          txl_run_node* reuse) {
    if (reuse) txl_run_classes[reuse->klass % 3].destroy(reuse);
    const bool no_wait = glyphs < 0;
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::int32_t>(no_wait ? -glyphs : glyphs, 0xFFFE));
    const std::uint32_t arrays = klass == 1 ? 2 : 1;
    const std::size_t bytes = sizeof(txl_run_node) + arrays * (n + 1) * sizeof(std::uint16_t);
    auto* node = static_cast<txl_run_node*>(AllocMode(bytes, no_wait));
    if (!node) return nullptr;
    node->klass = klass;
    node->glyph_count = static_cast<std::uint16_t>(n);
    node->glyphs = reinterpret_cast<std::uint16_t*>(node + 1);
    node->attrs = klass == 1 ? node->glyphs + n + 1 : nullptr;
    if (buffer && buffer->glyphs) {
        const std::uint32_t copy = std::min<std::uint32_t>(n, buffer->count);
        std::memcpy(node->glyphs, buffer->glyphs, copy * sizeof(std::uint16_t));
        if (node->attrs && buffer->attrs) std::memcpy(node->attrs, buffer->attrs, copy * sizeof(std::uint16_t));
    }
    return node;
}

txl_run_node* Create0(std::int32_t n, const txl_glyph_buffer* b, txl_run_node* r) { return CreateClass(0, n, b, r); }
txl_run_node* Create1(std::int32_t n, const txl_glyph_buffer* b, txl_run_node* r) { return CreateClass(1, n, b, r); }
txl_run_node* Create2(std::int32_t n, const txl_glyph_buffer* b, txl_run_node* r) { return CreateClass(2, n, b, r); }

void Destroy(txl_run_node* node) { os_block_dealloc(node); }

// An underlined run gets a line under its glyphs, the decoration gap
// below the baseline.
void Underline(const txl_run_node* node, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, std::int16_t x0, std::int16_t x1,
               std::int16_t baseline) {
    if (!(node->style & TXL_STYLE_UNDERLINE) || x1 <= x0) return;
    const std::int16_t y = static_cast<std::int16_t>(baseline + 1 + node->decoration_gap);
    gdi_line(disp, ctx, x0, y, static_cast<std::int16_t>(x1 - 1), y);
}

void DrawPlain(txl_run_node* node, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_pen* pen) {
    if (!node || !pen) return;
    std::int16_t x = pen->x;
    for (std::uint16_t i = 0; i < node->glyph_count; ++i) x = gdi_char(disp, ctx, node->font, node->glyphs[i], x, pen->y);
    Underline(node, disp, ctx, pen->x, x, pen->y);
    pen->x = x;
}

// Stacked glyphs are drawn where the pen stands after their base glyph and
// do not move it; their own bearings place them over the base.
void DrawStacked(txl_run_node* node, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_pen* pen) {
    if (!node || !pen) return;
    std::int16_t x = pen->x;
    for (std::uint16_t i = 0; i < node->glyph_count; ++i) {
        const std::int16_t after = gdi_char(disp, ctx, node->font, node->glyphs[i], x, pen->y);
        if (!(node->attrs && (node->attrs[i] & TXL_GLYPH_STACKED))) x = after;
    }
    Underline(node, disp, ctx, pen->x, x, pen->y);
    pen->x = x;
}

// Reverses the glyphs for display right to left; a base glyph keeps the
// glyphs stacked on it after it.
void Reverse(txl_run_node* node) {
    if (!node || node->glyph_count < 2) return;
    const std::uint16_t n = node->glyph_count;
    std::reverse(node->glyphs, node->glyphs + n);
    if (!node->attrs) return;
    std::reverse(node->attrs, node->attrs + n);
    // Each base now follows its stacked glyphs: turn every such group back.
    for (std::uint16_t i = 0; i < n;) {
        std::uint16_t j = i;
        while (j < n && (node->attrs[j] & TXL_GLYPH_STACKED)) ++j;
        if (j < n && j > i) {
            std::reverse(node->glyphs + i, node->glyphs + j + 1);
            std::reverse(node->attrs + i, node->attrs + j + 1);
        }
        i = j + 1;
    }
}

}  // namespace

const txl_run_class txl_run_classes[3] = {
    {Create0, Destroy, DrawPlain, Buffer, Reverse},
    {Create1, Destroy, DrawStacked, Buffer, Reverse},
    {Create2, Destroy, DrawPlain, Buffer, Reverse},
};
