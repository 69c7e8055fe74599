// A named field of a DRM part's header block: found without regard to
// case, its value a span inside the block, nothing read past its length.
#include <gtest/gtest.h>

#include <string>

#include "drm_header_field.h"

namespace drm_header_field_test {
namespace {

// The span borrows the string's bytes, so the string must outlive it. A temporary, as in
// Span("B"), lasts until the end of the full expression, which covers the call it is passed to.
DrmHeaderSpan Span(const std::string& s) {
    return DrmHeaderSpan{reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::uint32_t>(s.size())};
}

// On a miss, value isn't compared; the loop checks for a null, zero-length span instead.
struct Case {
    std::string block;
    std::string name;
    int found;
    std::string value;
};

TEST(DrmHeaderField, LooksUpTheFirstFieldOfTheName) {
    // A folded value keeps its inner line breaks and indentation, because the result points into
    // the block and can't be a joined copy. A field that is empty or only blanks counts as not
    // found.
    const Case cases[] = {
        {"Content-Type: image/gif\r\nContent-Disposition: attachment; filename=\"a.gif\"\r\n", "Content-Disposition", 1,
         "attachment; filename=\"a.gif\""},
        {"content-disposition:inline\r\n", "Content-Disposition", 1, "inline"},
        {"A:  padded \t\r\n", "a", 1, "padded"},
        {"A : spaced name\r\n", "A", 1, "spaced name"},
        {"A: 1\nB: 2\n", "B", 1, "2"},
        {"A: 1\r\nB: at the end", "B", 1, "at the end"},
        {"A: one\r\n two\r\n\tthree\r\nB: 2\r\n", "A", 1, "one\r\n two\r\n\tthree"},
        {"A: 1\r\nA: 2\r\n", "A", 1, "1"},
        {"X: 1\r\n A: folded, not a field\r\n", "A", 0, ""},
        {"Content-Typ: x\r\n", "Content-Type", 0, ""},
        {"Content-Types: x\r\n", "Content-Type", 0, ""},
        {"A 1\r\n", "A", 0, ""},
        {"A:\r\n", "A", 0, ""},
        {"A:   \r\n", "A", 0, ""},
        {"", "A", 0, ""},
        {"A: 1\r\n", "", 0, ""},
        {"B: x: y\r\n", "B", 1, "x: y"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that a miss has to clear the span; a lookup that left it untouched
        // would fail the null and zero checks below.
        DrmHeaderSpan value{reinterpret_cast<const std::uint8_t*>("junk"), 4};
        const int found = drm_header_field_get(Span(c.block), Span(c.name), &value);
        EXPECT_EQ(found, c.found) << c.block << " / " << c.name;
        if (found) {
            // Both bounds are asserted before the string is built, since that reads through the
            // pointer. The end may equal the block's end, as with "B: at the end".
            ASSERT_GE(value.data, Span(c.block).data);
            ASSERT_LE(value.data + value.length, Span(c.block).data + c.block.size());
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.data), value.length), c.value);
        } else {
            EXPECT_EQ(value.data, nullptr);
            EXPECT_EQ(value.length, 0u);
        }
    }
}

TEST(DrmHeaderField, ReadsOnlyInsideTheBlock) {
    // The block ends before the second field and inside the first value.
    const std::string bytes = "A: 12345\r\nB: 2\r\n";
    DrmHeaderSpan value{};
    // "A: 12345" and its line break fill exactly 10 bytes, so B starts just past the block.
    EXPECT_EQ(drm_header_field_get(DrmHeaderSpan{Span(bytes).data, 10}, Span("B"), &value), 0);
    // Six bytes leave "A: 123", cutting the value short.
    ASSERT_EQ(drm_header_field_get(DrmHeaderSpan{Span(bytes).data, 6}, Span("A"), &value), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.data), value.length), "123");
    // The name is compared in its whole length only.
    const std::string name = "Axxxx";
    EXPECT_EQ(drm_header_field_get(Span(bytes), DrmHeaderSpan{Span(name).data, 1}, &value), 1);
    EXPECT_EQ(drm_header_field_get(DrmHeaderSpan{nullptr, 10}, Span("A"), &value), 0);
    EXPECT_EQ(drm_header_field_get(Span(bytes), DrmHeaderSpan{nullptr, 1}, &value), 0);
    EXPECT_EQ(drm_header_field_get(Span(bytes), Span("A"), nullptr), 0);
}

}  // namespace
}  // namespace drm_header_field_test
