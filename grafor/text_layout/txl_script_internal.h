// Pieces the script handlers share: building a glyph run node.
#pragma once

#include <cstdint>

#include "txl.h"
#include "txl_internal.h"

namespace txl_detail {

std::uint8_t BidiOf(txl_char ch);
// The same type by a search over every range (what BidiOf answers).
std::uint8_t BidiOfBySearch(txl_char ch);

// The default handler's operations that the Thai and Arabic handlers share.
txl_char DefaultReadChar(txl_source* s);
std::uint8_t DefaultControl(txl_source* s, std::uint8_t code);
std::uint8_t DefaultClusterCopy(txl_source* s, txl_char* out, std::uint16_t* room);
std::uint8_t DefaultCharAtCursor(txl_source* s, txl_char* out);
std::uint8_t DefaultMulti(txl_source* s, std::uint8_t code, std::uint16_t* count);
// Deletes the character at the reading position and steps back one cluster
// with the handler of the character then current; the delete's answer.
std::uint8_t DeleteAndStepBack(txl_source* s);

// Collects the glyphs of one run and makes its node.
class RunBuilder {
public:
    RunBuilder(txl_text* t, txl_source* s, txl_run_request* req, std::uint8_t klass)
        : t_(t), s_(s), req_(req), klass_(klass) {}
    bool Begin() {
        start_ = SrcPosition(s_);
        buffer_.no_wait = t_->mode == TXL_MODE_NO_WAIT;
        buffer_.with_attrs = klass_ == 1;
        return txl_run_classes[klass_].buffer(&buffer_, TXL_GLYPHS_BEGIN) != 0;
    }
    // Width of a character against the room left; the width remembered at
    // the cursor follows it in the choosing mode.
    std::int32_t Measure(txl_char c, GDI_GLYPH* g) {
        if (c == 0) {
            *g = GDI_GLYPH{};
            return 0;
        }
        std::uint16_t room = static_cast<std::uint16_t>(std::clamp<std::int32_t>(req_->width - width, 0, 0xFFFF));
        t_->ops->measure_char(t_, nullptr, c, &room, g);
        if (t_->mode == TXL_MODE_CHOOSING && t_->cursor == SrcPosition(s_)) t_->cursor_width = room;
        return room;
    }
    // Makes room for one glyph and appends it (a 0 glyph is not drawn).
    bool Append(std::uint16_t glyph, std::uint16_t attr, std::int32_t w, const GDI_GLYPH& g) {
        if (!Grow()) return false;
        if (glyph != 0) {
            buffer_.glyphs[buffer_.count] = glyph;
            if (buffer_.attrs) buffer_.attrs[buffer_.count] = attr;
            ++buffer_.count;
        }
        width += w;
        Raise(g.height, g.ascent);
        return true;
    }
    // The glyph appended last carries the marks that follow.
    void MarkPreviousBase() {
        if (buffer_.attrs && buffer_.count > 0) buffer_.attrs[buffer_.count - 1] |= TXL_GLYPH_BASE;
    }
    bool Grow() { return txl_run_classes[klass_].buffer(&buffer_, TXL_GLYPHS_GROW) != 0; }
    void Raise(std::int32_t h, std::int32_t a) {
        height = std::max(height, h);
        ascent = std::max(ascent, a);
    }
    txl_run_node* Fail() {
        txl_run_classes[klass_].buffer(&buffer_, TXL_GLYPHS_END);
        return nullptr;
    }
    txl_run_node* Finish(txl_run_node* reuse, std::uint8_t direction) {
        if (!Grow()) return Fail();
        buffer_.glyphs[buffer_.count] = 0;
        if (buffer_.attrs) buffer_.attrs[buffer_.count] = 0;
        const std::int32_t n = buffer_.count;
        txl_run_node* node = txl_run_classes[klass_].create(buffer_.no_wait ? -n : n, &buffer_, reuse);
        txl_run_classes[klass_].buffer(&buffer_, TXL_GLYPHS_END);
        if (!node) return nullptr;
        node->start = start_;
        node->length = static_cast<std::uint16_t>(SrcPosition(s_) - start_);
        node->width = static_cast<std::uint16_t>(std::clamp(width, 0, 0xFFFF));
        node->height = Byte(height);
        node->ascent = Byte(ascent);
        node->descent = Byte(height - ascent);
        node->spacing = t_->spacing;
        node->direction = direction ? direction : 1;
        node->font = t_->font;
        return node;
    }
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t ascent = 0;

private:
    txl_text* t_;
    txl_source* s_;
    txl_run_request* req_;
    std::uint8_t klass_;
    std::uint16_t start_ = 0;
    txl_glyph_buffer buffer_{};
};

// The node direction of a bidirectional type.
inline std::uint8_t NodeDirection(std::uint8_t bidi) {
    if (bidi == TXL_BIDI_R || bidi == TXL_BIDI_AL) return 4;
    if (bidi == TXL_BIDI_EN || bidi == TXL_BIDI_AN) return bidi;
    return 1;
}

// Whether a run of script class `klass` and bidirectional type `bidi` ends
// before `next`; sets the reason in the request when it does.
inline bool RunEndsBefore(txl_run_request* req, txl_char next, std::uint8_t klass, std::uint8_t bidi) {
    if (next == 0) {
        req->flags |= TXL_RUN_END_OF_TEXT;
        return true;
    }
    if (txl_char_class(next) != klass) {
        req->flags |= TXL_RUN_SCRIPT_CHANGE;
        return true;
    }
    if (BidiOf(next) != bidi) {
        req->flags |= TXL_RUN_DIRECTION_CHANGE;
        return true;
    }
    return false;
}

}  // namespace txl_detail
