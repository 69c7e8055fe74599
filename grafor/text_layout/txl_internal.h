// Shared pieces of the text layout engine: block allocation in both modes,
// source shorthands, and the base text's operations that derived classes
// reuse in their tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "os_mem.h"
#include "txl.h"

namespace txl_detail {

constexpr txl_char kLineFeed = 0x000A;
constexpr txl_char kCarriageReturn = 0x000D;
constexpr txl_char kSpace = 0x0020;

// A block of at least `minimum` bytes; a negative size asks for its
// magnitude without waiting. The block is zeroed.
inline void* Alloc(std::int32_t size, std::size_t minimum) {
    const bool no_wait = size < 0;
    std::size_t n = static_cast<std::size_t>(no_wait ? -static_cast<std::int64_t>(size) : size);
    n = std::max(n, minimum);
    void* p = no_wait ? os_block_alloc_no_wait(static_cast<std::uint32_t>(n))
                      : os_block_alloc(static_cast<std::uint32_t>(n));
    if (p) std::memset(p, 0, n);
    return p;
}
inline void* AllocMode(std::size_t bytes, bool no_wait) {
    return Alloc(no_wait ? -static_cast<std::int32_t>(bytes) : static_cast<std::int32_t>(bytes), bytes);
}

inline std::uint16_t SrcPosition(txl_source* s) {
    std::uint16_t v = 0;
    s->ops->position(s, TXL_SRC_POS_READ, &v);
    return v;
}
inline void SrcSeek(txl_source* s, std::uint16_t p) {
    const std::uint16_t limit = static_cast<std::uint16_t>(s->length + 1);
    std::uint16_t v = std::min(p, limit);
    s->ops->position(s, TXL_SRC_POS_SET, &v);
}
inline std::uint16_t SrcMark(txl_source* s) {
    std::uint16_t v = TXL_NO_POSITION;
    return s->ops->mark(s, TXL_SRC_MARK_READ, &v) >= 128 ? TXL_NO_POSITION : v;
}
inline txl_char SrcCurrent(const txl_source* s) { return s->ops->current(s); }
// The source's own step: look ahead one and commit; 0 at the end.
inline txl_char SrcForward(txl_source* s) {
    const txl_char c = s->ops->next(s);
    if (c == 0xFFFF) return 0;
    s->ops->commit(s);
    return c;
}

inline int Advance(const GDI_GLYPH& g) { return std::max(0, gdi_glyph_advance(g)); }
inline std::uint8_t Byte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }
inline bool IsBreak(txl_char c) { return c == kSpace || c == kLineFeed; }

// Moves the text to a position and answers the first character to read:
// where the current character is 0 (position 0 of the base text) the
// reader steps once.
txl_char Begin(txl_text* t, std::uint16_t position);

// The base text's operations.
txl_text* BaseCreate(const gdi_font_record* font, std::uint8_t spacing, void* source, std::int32_t size);
void BaseDestroy(txl_text* t);
void BaseReset(txl_text* t, std::uint8_t mode, std::uint8_t spacing, const gdi_font_record* font);
void BaseRewind(txl_text* t);
std::uint32_t BaseMeasureSpan(txl_text* t, std::uint16_t limit, std::uint16_t width_limit, txl_span* span,
                              GDI_GLYPH* glyph);
std::uint32_t BaseBreakLine(txl_text* t, void* record, std::uint32_t* word, std::uint16_t width);
void BaseSeek(txl_text* t, std::uint16_t position);
std::uint16_t BasePosition(txl_text* t);
std::uint16_t BaseMark(txl_text* t);
std::uint16_t BaseLength(txl_text* t);
txl_char BasePrevChar(txl_text* t, txl_char current);
txl_char BaseNextChar(txl_text* t, txl_char current);
txl_char BaseCurrentChar(txl_text* t);
void BaseSetChangedFrom(txl_text* t, std::uint16_t position);
std::uint16_t BaseChangedFrom(txl_text* t);
void BaseDrawRun(txl_text* t, std::uint8_t flags, GDI_DISPLAY* disp, const GDI_CONTEXT* ctx, txl_run* run);
std::uint32_t BaseMeasureChar(txl_text* t, const gdi_font_record* font, txl_char ch, std::uint16_t* width,
                              GDI_GLYPH* glyph);
std::uint32_t BaseControl(txl_text* t, std::uint16_t op, std::uint32_t arg, void* ptr);
std::uint16_t BaseBreakLineEx(txl_text* t, void* record, std::uint16_t start, std::uint16_t width,
                              std::uint32_t reserved);
// Line metrics of a line of the height and ascent given: height, ascent
// and spacing bytes (the spacing added to the first two when asked), and
// the two y values moved by the placement (line_metrics of the
// controllers).
std::uint32_t PlaceMetrics(std::int32_t height, std::int32_t ascent, std::int32_t spacing, bool with_spacing,
                           std::uint8_t placement, std::int16_t* y1, std::int16_t* y2);

// Space width, ascent and line height from the font's space glyph.
void MeasureFont(txl_text* t);

// The default handler's cluster step, which the other handlers' step back
// continues with.
std::uint8_t DefaultStep(txl_source* s, std::uint8_t code);
// Steps one cluster with the handler of the character's class.
std::uint8_t StepWithHandlerOf(txl_char ch, txl_source* s, std::uint8_t code);

}  // namespace txl_detail
