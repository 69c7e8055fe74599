// A recording display: the glyphs, lines and colour replacements that the
// engine draws are logged beside the real drawing (the test program links
// the drawing primitives wrapped, see the build file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace txl_test {

struct DrawCall {
    char kind;            // 'c' a glyph, 'l' a line, 'r' a colour replacement
    std::uint16_t ch;     // the glyph's character
    int x, y;             // glyph: pen and baseline; line and rectangle: first corner
    int x2, y2;           // line: second end; rectangle: right and bottom edge (exclusive)
};

class Recorder {
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    std::vector<DrawCall> calls;
    // The characters of the glyph calls, in drawing order.
    std::u16string Glyphs() const;
    std::vector<DrawCall> Of(char kind) const;
    void Clear() { calls.clear(); }
};

}  // namespace txl_test
