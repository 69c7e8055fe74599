// The versit text layer: the buffer's three ways of appending and its
// unread limit, line and property ends (plain, folded, quoted-printable,
// base64) with data that stops anywhere, the property-line reader's group,
// name, parameters and value, the CHARSET and ENCODING codes, a whole
// object walked as the parser walks it in chunks of every size, and the
// text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "os_mem_ready.h"
#include "versit_buf.h"
#include "versit_test_text.h"

namespace versit_buf_test {

namespace {

using versit_test::NewText;
using versit_test::Text;

using Bytes = std::vector<std::uint8_t>;

// The pointer looks into the string's own storage, so the string must outlive each use of it. That
// matters for versit_line_parse, which keeps the pointer in the record instead of copying the
// text.
const std::uint8_t* U8(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
// Index of the last byte, since the scanning functions take an inclusive last index and not a
// length. The text must not be empty: a size of 0 would wrap to 65535.
std::uint16_t Last(const std::string& s) { return static_cast<std::uint16_t>(s.size() - 1); }

// Gives each test one buffer and one line record, both zeroed, so that the clean-up also works for
// a test that never fills them. Tests that loop over cases release both themselves at the end of a
// round, because a new init or parse starts from a blank record and would lose the blocks the old
// one held.
class VersitText : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
    // Runs even when a failed ASSERT leaves the test body early, so blocks held at that point are
    // still released. After a test that already freed the buffer this is a second free, which
    // InitAndFree checks to be harmless.
    void TearDown() override {
        versit_buf_free(&buf_);
        versit_line_clear(&line_);
    }
    // Counts from the start of the block, so bytes already consumed are included. It shows where
    // the bytes lie, while Unread shows what a reader still has to see.
    std::string Held() const { return std::string(reinterpret_cast<const char*>(buf_.data), buf_.length); }
    std::string Unread() const {
        return std::string(reinterpret_cast<const char*>(buf_.data) + buf_.read, buf_.length - buf_.read);
    }
    // The size is passed in 32 bits, so a count beyond the unread limit reaches the check in
    // versit_buf_append unshortened.
    int Append(const std::string& s) { return versit_buf_append(&buf_, U8(s), static_cast<std::uint32_t>(s.size())); }

    VersitBuffer buf_{nullptr, 0, 0, 0};
    VersitLine line_{};
};

// ---- Buffer ----

TEST_F(VersitText, InitAndFree) {
    EXPECT_EQ(versit_buf_init(nullptr, 10), 1);
    EXPECT_EQ(versit_buf_init(&buf_, 0), 1);
    EXPECT_EQ(buf_.data, nullptr);
    ASSERT_EQ(versit_buf_init(&buf_, VERSIT_BUF_STORE), 0);
    EXPECT_NE(buf_.data, nullptr);
    EXPECT_EQ(buf_.capacity, VERSIT_BUF_STORE);
    EXPECT_EQ(buf_.length, 0);
    EXPECT_EQ(buf_.read, 0);
    // Length and read index are made non-zero before the free, so the zeros checked afterwards
    // come from versit_buf_free and are not left over from the init.
    ASSERT_EQ(Append("abc"), 0);
    buf_.read = 1;
    versit_buf_free(&buf_);
    EXPECT_EQ(buf_.data, nullptr);
    EXPECT_EQ(buf_.capacity + buf_.length + buf_.read, 0);
    versit_buf_free(&buf_);  // twice is harmless
    versit_buf_free(nullptr);
}

// A count of zero is judged by the pointer: null with 0 bytes succeeds with nothing to do, a real
// pointer with 0 bytes returns 1. Callers that may have an empty text must therefore skip the
// append or accept the 1.
TEST_F(VersitText, AppendArgumentsThatAppendNothing) {
    ASSERT_EQ(versit_buf_init(&buf_, 10), 0);
    ASSERT_EQ(Append("ab"), 0);
    const std::uint8_t byte = 'x';
    EXPECT_EQ(versit_buf_append(nullptr, &byte, 1), 1);
    EXPECT_EQ(versit_buf_append(&buf_, nullptr, 1), 1);
    EXPECT_EQ(versit_buf_append(&buf_, nullptr, 0), 0);
    EXPECT_EQ(versit_buf_append(&buf_, &byte, 0), 1);
    EXPECT_EQ(versit_buf_append_bytes(&buf_, &byte, 0), 1);
    EXPECT_EQ(Held(), "ab");
    // A record whose counters are out of order is left alone.
    VersitBuffer broken{buf_.data, 5, 10, 3};
    // The read index lies beyond the length of 3, so length minus read gives no usable unread
    // count. The record borrows the block of buf_ and is not freed here, otherwise TearDown would
    // free that block again.
    EXPECT_EQ(versit_buf_append(&broken, &byte, 1), 1);
    EXPECT_EQ(broken.length, 3);
}

// The three ways: behind the held bytes while length + n stays below the
// capacity; moved to the start when the consumed bytes make the room; a new
// block of exactly the unread and new bytes otherwise.
TEST_F(VersitText, AppendFillsMovesOrGrows) {
    struct Case {
        const char* what;
        std::string first;
        std::uint16_t read;
        std::string second;
        // True for the first two ways of appending, false when a new block was needed.
        bool same_block;
        std::uint16_t capacity;
        std::string held;
    };
    // With capacity 10: 4 + 5 = 9 stays behind the held bytes, but 4 + 6 = 10 is not below the
    // capacity and nothing is consumed, so a new block of 10 is made. With 8 held and 5 consumed,
    // 3 unread + 4 new = 7 fits after moving. With 2 consumed, 6 + 6 = 12 does not fit and the
    // block grows to 12.
    const Case cases[] = {
        {"behind, one below the capacity", "abcd", 0, "efghi", true, 10, "abcdefghi"},
        {"reaching the capacity grows", "abcd", 0, "efghij", false, 10, "abcdefghij"},
        {"unread moved to the start", "abcdefgh", 5, "1234", true, 10, "fgh1234"},
        {"all consumed: new bytes at the start", "abcdefgh", 8, "123456789", true, 10, "123456789"},
        {"unread and new exceed: grown to fit", "abcdefgh", 2, "123456", false, 12, "cdefgh123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(versit_buf_init(&buf_, 10), 0);
        ASSERT_EQ(Append(c.first), 0);
        // Stands in for a reader that has consumed this many bytes; the buffer itself only looks
        // at the index.
        buf_.read = c.read;
        const std::uint8_t* block = buf_.data;
        ASSERT_EQ(Append(c.second), 0);
        // The pointer is what tells growing from staying: in the second case the capacity is 10
        // before and after, although the block is a new one.
        EXPECT_EQ(buf_.data == block, c.same_block);
        EXPECT_EQ(buf_.capacity, c.capacity);
        EXPECT_EQ(Held(), c.held);
        // Holds for all three ways: moving and growing drop the consumed bytes and restart at 0,
        // and the two cases that begin with nothing consumed simply keep their 0. Indexes taken
        // before an append may therefore no longer fit the buffer.
        EXPECT_EQ(buf_.read, 0);
        versit_buf_free(&buf_);
    }
}

// A full buffer (grown to exactly its bytes) whose bytes have all been
// consumed takes the next chunk at the start of the same block.
TEST_F(VersitText, FullBufferAllConsumedIsReusedFromItsStart) {
    ASSERT_EQ(versit_buf_init(&buf_, 4), 0);
    // 10 bytes do not fit a capacity of 4, so the block is replaced by one of exactly 10 and
    // length equals capacity. No byte can then go behind the held ones, which leaves moving or
    // growing for the next append.
    ASSERT_EQ(Append("0123456789"), 0);
    ASSERT_EQ(buf_.capacity, 10);
    ASSERT_EQ(buf_.length, 10);
    const std::uint8_t* block = buf_.data;
    buf_.read = 10;
    ASSERT_EQ(Append("abc"), 0);
    EXPECT_EQ(buf_.data, block);
    EXPECT_EQ(buf_.capacity, 10);
    EXPECT_EQ(buf_.read, 0);
    EXPECT_EQ(Held(), "abc");
}

// 24999 unread bytes may be held, 25000 not; the failed append leaves the
// buffer as it was. Consumed bytes do not count.
TEST_F(VersitText, UnreadLimitAtTheLimit) {
    struct Case {
        std::uint32_t held;
        std::uint16_t consumed;
        std::uint32_t added;
        int result;
    };
    // Around the limit: 24000 + 999 = 24999 passes and 24000 + 1000 = 25000 fails, yet the same
    // 1000 pass once a single byte is consumed, as 23999 + 1000 = 24999. In the last case
    // everything held is consumed and the full 24999 may come in.
    const Case cases[] = {
        {0, 0, 24999, 0},    {0, 0, 25000, 1},    {24000, 0, 999, 0},
        {24000, 0, 1000, 1}, {24000, 1, 1000, 0}, {24998, 24998, 24999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.consumed << " consumed, " << c.added << " added");
        ASSERT_EQ(versit_buf_init(&buf_, VERSIT_BUF_STORE), 0);
        // Skipped for zero bytes, because an append of 0 bytes from a real pointer returns 1 and
        // would stop the test.
        if (c.held > 0) ASSERT_EQ(Append(std::string(c.held, 'a')), 0);
        buf_.read = c.consumed;
        // Copies the record but not the block, so it serves for comparing only and must not be
        // freed.
        const VersitBuffer before = buf_;
        EXPECT_EQ(Append(std::string(c.added, 'b')), c.result);
        if (c.result == 0) {
            EXPECT_EQ(buf_.length - buf_.read, c.held - c.consumed + c.added);
            EXPECT_EQ(Unread(), std::string(c.held - c.consumed, 'a') + std::string(c.added, 'b'));
        } else {
            EXPECT_EQ(buf_.data, before.data);
            EXPECT_EQ(buf_.capacity, before.capacity);
            EXPECT_EQ(buf_.length, before.length);
            EXPECT_EQ(buf_.read, before.read);
        }
        versit_buf_free(&buf_);
    }
    // A count so large that the unread bytes plus it would wrap 32 bits.
    ASSERT_EQ(versit_buf_init(&buf_, 10), 0);
    ASSERT_EQ(Append("ab"), 0);
    const std::uint8_t byte = 'x';
    // 2 + 0xFFFFFFFF wraps to 1 and, in the next call, 2 + 0xFFFFFFFE wraps to 0, both far below
    // the limit if only the sum were tested. The refusal has to come before copying, since the
    // source is one byte long.
    EXPECT_EQ(versit_buf_append(&buf_, &byte, 0xFFFFFFFFu), 1);
    EXPECT_EQ(versit_buf_append(&buf_, &byte, 0xFFFFFFFFu - 1), 1);
    EXPECT_EQ(Held(), "ab");
}

TEST_F(VersitText, AppendHelpers) {
    ASSERT_EQ(versit_buf_init(&buf_, VERSIT_BUF_SMALL), 0);
    // The last argument chooses whether a CR LF follows the text: 1 adds it, 0 leaves the line
    // open for more.
    EXPECT_EQ(versit_buf_append_str(&buf_, "BEGIN:VCARD", 1), 0);
    EXPECT_EQ(versit_buf_append_str(&buf_, "N:", 0), 0);
    EXPECT_EQ(versit_buf_append_str(&buf_, "", 0), 1);  // an empty text appends nothing
    EXPECT_EQ(versit_buf_append_str(&buf_, "", 1), 0);  // the CR LF's result
    EXPECT_EQ(versit_buf_append_char(&buf_, 'x'), 0);
    // Numbers are written in decimal without padding or separator, so 0, 7, 42 and 255 come out
    // run together as 0742255.
    for (std::uint8_t v : {0, 7, 42, 255}) EXPECT_EQ(versit_buf_append_number(&buf_, v), 0);
    EXPECT_EQ(versit_buf_append_crlf(&buf_), 0);
    EXPECT_EQ(Held(), "BEGIN:VCARD\r\nN:\r\nx0742255\r\n");
}

// ---- Scanning ----

TEST_F(VersitText, FindCharAndLineEnd) {
    const std::string t = "ab:c\r\nd";
    EXPECT_EQ(versit_find_char(U8(t), 0, Last(t), ':'), 2);
    EXPECT_EQ(versit_find_char(U8(t), 3, Last(t), ':'), VERSIT_NONE);
    EXPECT_EQ(versit_find_char(U8(t), 6, 6, 'd'), 6);  // last is inclusive
    EXPECT_EQ(versit_find_char(U8(t), 4, 3, 'c'), VERSIT_NONE);
    EXPECT_EQ(versit_find_char(nullptr, 0, 3, 'a'), VERSIT_NONE);

    struct Case {
        std::string text;
        std::uint16_t first;
        std::uint16_t end;
    };
    // A CR is looked for before an LF: in "A\nB\r\n" the LF at 1 is passed over and the line ends
    // at 4. A lone LF ends a line only when no CR comes after it.
    const Case cases[] = {
        {"AB\r\nC", 0, 3},   // CR LF: its LF
        {"AB\r", 0, VERSIT_NONE},  // a CR at the end: its LF may come
        {"AB\rC", 0, 2},     // a lone CR
        {"AB\nC", 0, 2},     // a lone LF
        {"AB", 0, VERSIT_NONE},
        {"A\nB\r\n", 0, 4},  // a lone LF is cut at a later CR
        {"A\r\nB\r\n", 3, 5},
        {"AB", 2, VERSIT_NONE},  // first past last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const std::uint16_t last = c.text.size() > 1 ? Last(c.text) : 1;
        EXPECT_EQ(versit_line_end(U8(c.text), c.first, last), c.end);
    }
    EXPECT_EQ(versit_line_end(nullptr, 0, 3), VERSIT_NONE);
}

// A CR LF pair split over two chunks is found once the LF is in.
TEST_F(VersitText, CrLfSplitOverTwoAppends) {
    ASSERT_EQ(versit_buf_init(&buf_, 16), 0);
    ASSERT_EQ(Append("TEL:1\r"), 0);
    // The CR is the last byte in, so it cannot be told yet whether an LF follows. Ending the line
    // at 5 would leave the LF to open the next line as an empty one; with both bytes in, the end
    // is 6.
    EXPECT_EQ(versit_line_end(buf_.data, 0, buf_.length - 1), VERSIT_NONE);
    ASSERT_EQ(Append("\nN"), 0);
    EXPECT_EQ(versit_line_end(buf_.data, 0, buf_.length - 1), 6);
}

// The mode decides how much must be seen after a line break. Plain text needs two more bytes, to
// rule out a continuation that starts with a space. Quoted-printable needs none unless the line
// ends in "=". Base64 runs on until a line with a colon shows that the next property has begun.
TEST_F(VersitText, PropertyEnd) {
    struct Case {
        const char* what;
        std::string text;
        std::uint32_t mode;
        std::uint16_t end;
    };
    const Case cases[] = {
        {"folded over two lines: the second LF", "NOTE:a\r\n b\r\nX:", VERSIT_ENC_NONE, 11},
        {"data stops after the first CR LF", "NOTE:a\r\n", VERSIT_ENC_NONE, VERSIT_NONE},
        {"one byte after the line", "NOTE:a\r\nX", VERSIT_ENC_NONE, VERSIT_NONE},
        {"the next line is another", "NOTE:a\r\nX:", VERSIT_ENC_NONE, 7},
        {"a TAB does not continue", "NOTE:a\r\n\tb\r\nX", VERSIT_ENC_NONE, 7},
        {"continuation not complete", "NOTE:a\r\n bcd", VERSIT_ENC_NONE, VERSIT_NONE},
        {"folded with lone LFs", "N:a\n b\nX:", VERSIT_ENC_NONE, 6},
        {"first equals last", "N", VERSIT_ENC_NONE, VERSIT_NONE},
        {"quoted-printable soft break", "N:a=\r\nb\r\nX", VERSIT_ENC_QP, 8},
        {"quoted-printable two soft breaks", "N:a=\r\n=\r\nc\r\nX", VERSIT_ENC_QP, 11},
        {"quoted-printable without soft break", "N:a\r\nb", VERSIT_ENC_QP, 4},
        {"quoted-printable last line", "N:a\r\n", VERSIT_ENC_QP, 4},
        {"soft break, next line not in", "N:a=\r\n", VERSIT_ENC_QP, VERSIT_NONE},
        {"soft break, next line cut", "N:a=\r\nbc", VERSIT_ENC_QP, VERSIT_NONE},
        {"an empty line after a soft break", "N:a=\r\n\r\nX", VERSIT_ENC_QP, 7},
        {"base64 block up to the next property", "P:QUJD\r\nREVG\r\nX:1\r\n", VERSIT_ENC_BASE64, 13},
        {"base64 single line", "P:QUJD\r\nX:1", VERSIT_ENC_BASE64, 7},
        {"base64 block not ended yet", "P:QUJD\r\nREVG\r\n", VERSIT_ENC_BASE64, VERSIT_NONE},
        {"base64 next line still without LF", "P:QUJD\r\nX:", VERSIT_ENC_BASE64, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(versit_property_end(U8(c.text), 0, Last(c.text), c.mode), c.end);
    }
    // The soft break's "=" is looked for on the line itself, never before
    // first.
    const std::string soft = "=\nX:";
    // The "=" at 0 belongs to whatever came before first, so the LF at 1 is a real end. Taking it
    // for a soft break would join the following property to this one.
    EXPECT_EQ(versit_property_end(U8(soft), 1, 3, VERSIT_ENC_QP), 1);
    EXPECT_EQ(versit_property_end(nullptr, 0, 5, VERSIT_ENC_NONE), VERSIT_NONE);
    EXPECT_EQ(versit_property_end(U8(std::string("ab")), 1, 0, VERSIT_ENC_QP), VERSIT_NONE);
}

// ---- Property line ----

struct LineCase {
    const char* what;
    std::string text;
    // Index of the colon that ends the name and parameters, or VERSIT_NONE when the line has none.
    std::uint16_t colon;
    // Index of the first semicolon before the colon; without parameters it equals the colon. In
    // "ADR:;;Street;Town" it is 3, because the semicolons of the value do not count.
    std::uint16_t params;
    // Index of the last byte of the closing line break, so the next property starts one further
    // on.
    std::uint16_t end;
    const char* name;   // null: versit_line_name fails
    const char* value;  // null: versit_line_value fails
    std::uint32_t encoding;
    std::uint32_t charset;
};

// A parse succeeds even when the line lacks a colon, a name or its end; what is missing shows up
// later, when versit_line_name or versit_line_value returns 1. The "incomplete" case still gives
// its name, but no value, because the end is not known.
TEST_F(VersitText, LineParseNameAndValue) {
    const LineCase cases[] = {
        {"plain", "TEL:123\r\nX:", 3, 3, 8, "TEL", "123", 0, 0},
        {"group without parameters", "A.N:x\r\nX:", 3, 3, 6, "N", "x", 0, 0},
        {"group with parameters", "item1.EMAIL;TYPE=INTERNET:a@b\r\nX:", 25, 11, 30, "EMAIL", "a@b", 0, 0},
        {"a line without colon", "NOCOLON\r\nX:", VERSIT_NONE, VERSIT_NONE, 8, nullptr, nullptr, 0, 0},
        {"parameters without colon", "N;X\r\nY:", VERSIT_NONE, 1, 4, "N", nullptr, 0, 0},
        {"folded value keeps its break", "NOTE:a\r\n b\r\nX:", 4, 4, 11, "NOTE", "a\r\n b", 0, 0},
        {"lone CR ends it", "N:x\rY:", 1, 1, 3, "N", "x", 0, 0},
        {"lone LF ends it", "N:x\nY:", 1, 1, 3, "N", "x", 0, 0},
        {"empty value", "N:\r\nX:", 1, 1, 3, "N", "", 0, 0},
        {"no name", ":x\r\nX:", 0, 0, 3, nullptr, "x", 0, 0},
        {"incomplete", "N:x\r\n", 1, 1, VERSIT_NONE, "N", nullptr, 0, 0},
        {"semicolons in the value", "ADR:;;Street;Town\r\nX:", 3, 3, 18, "ADR", ";;Street;Town", 0, 0},
        // The parameters folded onto a second line: the quoted-printable end
        // is the first line's, before the colon, and the value is refused.
        {"parameters folded past the encoding", "N;QUOTED-PRINTABLE;\r\n X=1:a\r\nX:", 25, 1, 20, "N", nullptr, 4, 0},
        {"charset and 8bit", "N;CHARSET=ISO-8859-5;8BIT:ab\r\nX:", 25, 1, 29, "N", "ab", 2, 5},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(versit_line_parse(U8(c.text), 0, Last(c.text), &line_), 0);
        EXPECT_EQ(line_.start, 0);
        EXPECT_EQ(line_.colon, c.colon);
        EXPECT_EQ(line_.params, c.params);
        EXPECT_EQ(line_.end, c.end);
        // The record points into the caller's text. The indexes hold only as long as those bytes
        // stay where they are.
        EXPECT_EQ(line_.buffer, U8(c.text));
        EXPECT_EQ(versit_line_name(&line_), c.name ? 0 : 1);
        if (c.name) {
            EXPECT_STREQ(line_.name, c.name);
        } else {
            EXPECT_EQ(line_.name, nullptr);
        }
        EXPECT_EQ(versit_line_value(&line_), c.value ? 0 : 1);
        if (c.value) {
            ASSERT_NE(line_.value, nullptr);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(line_.value), line_.value_length), c.value);
            // One zero byte is kept behind the value and not counted in value_length, so a value
            // without NULs can also be read as a C string.
            EXPECT_EQ(line_.value[line_.value_length], 0);
        } else {
            EXPECT_EQ(line_.value, nullptr);
        }
        EXPECT_EQ(line_.encoding, c.encoding);
        // No charset call is made in this test, so the code found here was set while parsing or
        // taking the value.
        EXPECT_EQ(line_.charset, c.charset);
        versit_line_clear(&line_);
        EXPECT_EQ(line_.name, nullptr);
        EXPECT_EQ(line_.value, nullptr);
    }
}

// A property found in the middle of the text: the indexes stay absolute.
TEST_F(VersitText, LineParseFromAnOffset) {
    const std::string t = "BEGIN:VCARD\r\nwork.TEL;CELL:+12\r\nEND:VCARD\r\n";
    // The first 13 bytes are the BEGIN line with a colon of its own at 5. Searching from the
    // offset must skip it and find the colon at 26.
    ASSERT_EQ(versit_line_parse(U8(t), 13, Last(t), &line_), 0);
    EXPECT_EQ(line_.start, 13);
    EXPECT_EQ(line_.params, 21);
    EXPECT_EQ(line_.colon, 26);
    EXPECT_EQ(line_.end, 31);
    ASSERT_EQ(versit_line_name(&line_), 0);
    EXPECT_STREQ(line_.name, "TEL");
    // The dot between the group "work" and the name. The name runs from behind it up to params,
    // here 18 to 20.
    EXPECT_EQ(line_.dot, 17);
    ASSERT_EQ(versit_line_value(&line_), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(line_.value), "+12");
    // A value holding a NUL keeps its length. (A parse initialises the
    // record without freeing: the record is cleared first.)
    versit_line_clear(&line_);
    // The length is given explicitly, as a string built from the plain literal would stop at the
    // NUL.
    const std::string nul("N:a\0b\r\nX:", 9);
    ASSERT_EQ(versit_line_parse(U8(nul), 0, Last(nul), &line_), 0);
    ASSERT_EQ(versit_line_value(&line_), 0);
    EXPECT_EQ(line_.value_length, 3);
}

TEST_F(VersitText, LineRecordChecks) {
    EXPECT_EQ(versit_line_parse(nullptr, 0, 3, &line_), 1);
    const std::string t = "N:x\r\nX:";
    EXPECT_EQ(versit_line_parse(U8(t), 0, Last(t), nullptr), 1);
    EXPECT_EQ(versit_line_parse(U8(t), 4, 3, &line_), 1);
    // A freshly initialised record has no indexes yet, and the four readers below must refuse it
    // instead of using VERSIT_NONE as a position.
    versit_line_init(&line_);
    EXPECT_EQ(line_.start, VERSIT_NONE);
    EXPECT_EQ(line_.end, VERSIT_NONE);
    EXPECT_EQ(versit_line_name(&line_), 1);
    EXPECT_EQ(versit_line_value(&line_), 1);
    EXPECT_EQ(versit_param_charset(&line_), 1);
    EXPECT_EQ(versit_param_encoding(&line_), 1);
    // Hand-made records that break the reader's rules.
    struct Case {
        const char* what;
        std::uint16_t start, params, colon, end;
        int name, value, param;
    };
    const std::string u = "AB;C:xy\r\n";
    // Each reader checks just the indexes it uses. In "AB;C:xy\r\n" the semicolon is at 2, the
    // colon at 4 and the LF at 8. The name depends on start and params, the value on colon and
    // end, and the two parameter readers on params not lying past the colon. A wrong end of 6,
    // which is the "y", thus fails the value alone.
    const Case cases[] = {
        {"as parsed", 0, 2, 4, 8, 0, 0, 0},
        {"params at start", 2, 2, 4, 8, 1, 0, 0},
        {"params not at ; or :", 0, 1, 4, 8, 1, 0, 0},
        {"params after colon", 0, 5, 4, 8, 1, 0, 1},
        {"colon not at :", 0, 2, 3, 8, 0, 1, 0},
        {"end before colon + 1", 0, 2, 4, 4, 0, 1, 0},
        {"end not at a break", 0, 2, 4, 6, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        versit_line_init(&line_);
        // Borrowed from the local string: versit_line_clear below releases name and value but has
        // to leave this pointer's memory alone.
        line_.buffer = U8(u);
        line_.start = c.start;
        line_.params = c.params;
        line_.colon = c.colon;
        line_.end = c.end;
        EXPECT_EQ(versit_line_name(&line_), c.name);
        EXPECT_EQ(versit_line_value(&line_), c.value);
        EXPECT_EQ(versit_param_charset(&line_), c.param);
        EXPECT_EQ(versit_param_encoding(&line_), c.param);
        versit_line_clear(&line_);
    }
}

TEST_F(VersitText, CharsetAndEncodingParameters) {
    struct Case {
        std::string params;
        std::uint32_t charset;
        std::uint32_t encoding;
    };
    // After "ENCODING=" the whole value must match, ignoring letter case and blanks around it, and
    // an unmatched one gives 5; an unmatched bare word gives 0 and the walk goes on. A CHARSET
    // value outside the known names gives 4, as does an empty one, while no CHARSET at all gives
    // 0. With two CHARSET parameters the first one counts.
    const Case cases[] = {
        {";CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE", 5, 4},
        {";QUOTED-PRINTABLE", 0, 4},
        {";ENCODING=QUOTED-PRINTABLE-X", 0, 5},
        {";ENCODING=QUOTED", 0, 5},
        {";ENCODING=b", 0, 5},
        {";ENCODING= base64 ", 0, 3},
        {";encoding=7BIT", 0, 1},
        {";BASE64", 0, 3},
        {"; 8bit\t", 0, 2},
        {";QUOTED-PRINTABLEX", 0, 0},  // a longer bare word is no encoding
        {";WORK;VOICE;QUOTED-PRINTABLE;8BIT", 0, 4},  // the first match ends the walk
        {";ENCODING=8bit;QUOTED-PRINTABLE", 0, 2},
        {";CHARSET=windows-1252", 4, 0},
        {";CHARSET=KOI8-R", 4, 0},
        {";CHARSET=ASCII", 3, 0},
        {";CHARSET=ISO-2022-JP", 1, 0},
        {";charset=shift_jis", 2, 0},
        {";CHARSET=ISO-8859-1", 4, 0},
        {";CHARSET=ISO-8859-15", 4, 0},
        {";CHARSET=ISO-8859-8", 6, 0},
        {";CHARSET=UTF-7", 7, 0},
        {";CHARSET= utf-8", 8, 0},
        {";CHARSET=", 4, 0},
        {"; CHARSETX=UTF-8", 8, 0},  // the name only has to begin with CHARSET
        {";X-CHARSET=UTF-8", 0, 0},
        {";CHARSET", 0, 0},  // no "=": skipped
        {";TYPE=HOME;CHARSET=UTF-8;CHARSET=ISO-8859-5", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const std::string t = "N" + c.params + ":x\r\nX:";
        ASSERT_EQ(versit_line_parse(U8(t), 0, Last(t), &line_), 0);
        // The parse has already read the encoding, which it needs to find the property's end. The
        // explicit call further down must arrive at the same code.
        EXPECT_EQ(line_.encoding, c.encoding);
        ASSERT_EQ(versit_param_charset(&line_), 0);
        EXPECT_EQ(line_.charset, c.charset);
        ASSERT_EQ(versit_param_encoding(&line_), 0);
        EXPECT_EQ(line_.encoding, c.encoding);
        versit_line_clear(&line_);
    }
}

// The value is transfer-decoded in place (quoted-printable, base64) and
// ISO-2022-JP turned into Shift_JIS; its length counts NULs that the
// decoding gives.
TEST_F(VersitText, DecodedValues) {
    struct Case {
        const char* what;
        std::string text;
        std::string value;
        std::uint32_t encoding;
        std::uint32_t charset;
    };
    // In the first case =41 and =42 give A and B, and the "=" before the CR LF vanishes with the
    // break, so C joins on. AEEA decodes to the bytes 00 41 00, hence the expected texts with
    // explicit lengths. The ISO-8859-5 bytes D0 B0 stay as they are: the charset is only recorded,
    // and ISO-2022-JP is the one converted here.
    const Case cases[] = {
        {"quoted-printable with a soft break", "N;ENCODING=QUOTED-PRINTABLE:=41=42=\r\nC\r\nX:", "ABC", 4, 0},
        {"quoted-printable bare word, a NUL", "N;QUOTED-PRINTABLE:a=00b\r\nX:", std::string("a\0b", 3), 4, 0},
        {"Cyrillic in quoted-printable", "N;CHARSET=ISO-8859-5;ENCODING=QUOTED-PRINTABLE:=D0=B0\r\nX:", "\xD0\xB0", 4, 5},
        {"base64", "N;ENCODING=BASE64:QUJD\r\nX:", "ABC", 3, 0},
        {"base64 over lines", "PHOTO;BASE64:QUJD\r\nREVG\r\n\r\nX:1\r\n", "ABCDEF", 3, 0},
        {"base64 with NULs", "N;BASE64:AEEA\r\nX:", std::string("\0A\0", 3), 3, 0},
        {"another ENCODING value stays as it is", "N;ENCODING=b:QUJD\r\nX:", "QUJD", 5, 0},
        {"8bit stays as it is", "N;ENCODING=8BIT:=41\r\nX:", "=41", 2, 0},
        {"ISO-2022-JP to Shift_JIS", "N;CHARSET=ISO-2022-JP:\x1B$B$3\x1B(B\r\nX:", "\x82\xB1", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(versit_line_parse(U8(c.text), 0, Last(c.text), &line_), 0);
        ASSERT_EQ(versit_line_value(&line_), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(line_.value), line_.value_length), c.value);
        EXPECT_EQ(line_.value[line_.value_length], 0);
        EXPECT_EQ(line_.encoding, c.encoding);
        EXPECT_EQ(line_.charset, c.charset);
        versit_line_clear(&line_);
    }
}

// The end of a quoted-printable or base64 property follows its soft breaks
// or its block once the ENCODING parameter is read.
TEST_F(VersitText, EncodedPropertyEnds) {
    struct Case {
        std::string text;
        std::uint16_t end;
    };
    // In the first text the colon is at 30 and the soft break's LF at 34; without the encoding the
    // property would end there, but it runs on to 37. In the base64 text the empty line belongs to
    // the block, so the end is 36 and the next parse starts right at the X.
    const Case cases[] = {
        {"NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nb\r\nX:", 37},
        {"NOTE;QUOTED-PRINTABLE:a=\r\nb=\r\nc\r\nX:", 32},
        {"PHOTO;ENCODING=BASE64:QUJD\r\n REVG\r\n\r\nX:1\r\n", 36},
        {"NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\n", VERSIT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        ASSERT_EQ(versit_line_parse(U8(c.text), 0, Last(c.text), &line_), 0);
        EXPECT_EQ(line_.end, c.end);
        versit_line_clear(&line_);
    }
}

// An object appended in chunks of every size and walked as the parser walks
// it (a line at the read position; when it is not complete, the next chunk)
// gives the same properties every time.
TEST_F(VersitText, ObjectWalkedInChunksOfEverySize) {
    const std::string object =
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-1:Doe;John\r\n"
        "NOTE:first\r\n second\r\nTEL;CELL:+358\r\nNOCOLON\r\nitem2.EMAIL;INTERNET:j@d\r\n"
        "END:VCARD\r\n";
    // Group prefixes and parameters do not show in the names, and the folded value keeps its
    // break. END:VCARD is missing on purpose, since its line is never reported complete.
    const std::vector<std::string> expected = {
        "BEGIN=VCARD",        "VERSION=2.1", "N=Doe;John", "NOTE=first\r\n second", "TEL=+358", "(no colon)",
        "EMAIL=j@d",
    };
    // Chunk size 1 cuts the object at each position once, including between CR and LF and before a
    // continuation line; the largest size delivers it in one piece.
    for (std::size_t chunk = 1; chunk <= object.size(); ++chunk) {
        SCOPED_TRACE(chunk);
        ASSERT_EQ(versit_buf_init(&buf_, VERSIT_BUF_SMALL), 0);
        std::vector<std::string> found;
        for (std::size_t at = 0; at < object.size(); at += chunk) {
            ASSERT_EQ(Append(object.substr(at, chunk)), 0);
            while (buf_.read < buf_.length) {
                // Parsed afresh from the current data and read index each time, because the append
                // before it may have moved the unread bytes to the start or into another block.
                ASSERT_EQ(versit_line_parse(buf_.data, buf_.read, buf_.length - 1, &line_), 0);
                // The read index is left alone, so the same line is tried again from its first
                // byte when the next chunk is in.
                if (line_.end == VERSIT_NONE) break;
                if (line_.colon == VERSIT_NONE) {
                    found.push_back("(no colon)");
                } else {
                    ASSERT_EQ(versit_line_name(&line_), 0);
                    ASSERT_EQ(versit_line_value(&line_), 0);
                    found.push_back(std::string(line_.name) + "=" + reinterpret_cast<const char*>(line_.value));
                }
                // Has to come before the clear, as it still needs the end index of the record.
                buf_.read = static_cast<std::uint16_t>(line_.end + 1);
                versit_line_clear(&line_);
            }
            // Reached after an incomplete line too, where the inner clear was skipped. The next
            // parse would otherwise overwrite the record without freeing.
            versit_line_clear(&line_);
        }
        EXPECT_EQ(found, expected);
        // The last line waits for a byte after it.
        EXPECT_EQ(Unread(), "END:VCARD\r\n");
        versit_buf_free(&buf_);
    }
}

// ---- Text helpers ----

TEST_F(VersitText, ControlAndDialCharacters) {
    for (int b = 0; b < 256; ++b) {
        // TAB is the one code below 32 that does not count as a control character, so CR and LF
        // do. DEL (127) counts, and the bytes from 128 up do not.
        const int ctrl = (b < 32 && b != 9) || b == 127;
        EXPECT_EQ(versit_is_ctrl(static_cast<std::uint8_t>(b)), ctrl) << b;
    }
    const std::u16string dial = u"#*+0123456789pw";
    // Going past 255 catches a test on the low byte only: 0x130 ends in 0x30, the code of "0", but
    // is no dial character.
    for (char16_t c = 0; c < 0x200; ++c)
        EXPECT_EQ(versit_is_dial_char(c), dial.find(c) != std::u16string::npos ? 1 : 0) << int(c);
    EXPECT_EQ(versit_is_dial_char(u'P'), 0);
    EXPECT_EQ(versit_is_dial_char(0xFF10), 0);  // a full-width digit
}

TEST_F(VersitText, CaseInsensitiveCompare) {
    EXPECT_EQ(versit_strnicmp("charset", "CHARSET=", 7), 0);
    // The result only tells equal (0) from different (1). It gives no order, so it cannot be used
    // for sorting.
    EXPECT_EQ(versit_strnicmp("charsex", "CHARSET", 7), 1);
    EXPECT_EQ(versit_strnicmp("ab\0x", "AB\0y", 4), 0);  // stops after the NUL of a
    EXPECT_EQ(versit_strnicmp("ab", "abc", 3), 1);
    EXPECT_EQ(versit_strnicmp("x", "y", 0), 0);
    // These two codes, 0x5B and 0x7B, differ by 0x20 just as an upper and a lower case letter do.
    // Folding by that bit alone would call them equal; 0xC4 and 0xE4 below are the same kind of
    // pair.
    EXPECT_EQ(versit_strnicmp("[", "{", 1), 1);  // ASCII letters only
    EXPECT_EQ(versit_strnicmp(nullptr, "a", 1), 1);
    EXPECT_EQ(versit_strnicmp("a", nullptr, 1), 1);
    EXPECT_EQ(versit_stricmp("VCard", "vcARD"), 0);
    EXPECT_EQ(versit_stricmp("VCARD", "VCARDS"), 1);
    EXPECT_EQ(versit_stricmp("VCARDS", "VCARD"), 1);
    EXPECT_EQ(versit_stricmp("", ""), 0);
    EXPECT_EQ(versit_stricmp("\xC4", "\xE4"), 1);
    // Null never compares equal, not even to another null.
    EXPECT_EQ(versit_stricmp(nullptr, nullptr), 1);
}

TEST_F(VersitText, Ucs2Copy) {
    ucs2_char out[8];
    std::fill(std::begin(out), std::end(out), 0x7777);
    // The count is the number of units filled, with zeros after a shorter text, and one more zero
    // follows as terminator. The destination thus needs n + 1 units: for 5 the units 0 to 5 are
    // written and unit 6 keeps its 0x7777.
    EXPECT_EQ(versit_ucs2_copy(out, reinterpret_cast<const ucs2_char*>(u"ab"), 5), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out), 6), std::u16string(u"ab\0\0\0\0", 6));
    EXPECT_EQ(out[6], 0x7777);
    EXPECT_EQ(versit_ucs2_copy(out, reinterpret_cast<const ucs2_char*>(u"abcdefgh"), 3), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"abc");
    // A null source acts like an empty text and still fills the units with zeros, whereas a null
    // destination returns 0.
    EXPECT_EQ(versit_ucs2_copy(out, nullptr, 2), 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(versit_ucs2_copy(nullptr, reinterpret_cast<const ucs2_char*>(u"a"), 2), 0);
}

TEST_F(VersitText, EscapeAndUnescapeRoundTrip) {
    struct Case {
        std::u16string text;
        std::u16string escaped;
    };
    // Only semicolon and backslash get a backslash in front; the comma stays bare. The three
    // characters of the fourth text become six, and reading them back in pairs gives the three
    // again.
    const Case cases[] = {
        {u"plain, text", u"plain, text"},
        {u"a;b", u"a\\;b"},
        {u"c:\\dir", u"c:\\\\dir"},
        {u";\\;", u"\\;\\\\\\;"},
        {u"\\n", u"\\\\n"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.escaped.begin(), c.escaped.end())));
        ucs2_char* text = NewText(c.text);
        // From here on the returned pointer is the one to use and to free. The old one is only
        // compared by address, as the text may have gone to another block.
        ucs2_char* escaped = versit_escape(text);
        EXPECT_EQ(escaped == text, c.text == c.escaped);  // unchanged text: the same block
        EXPECT_EQ(Text(escaped), c.escaped);
        versit_unescape(escaped);
        EXPECT_EQ(Text(escaped), c.text);
        os_block_dealloc(escaped);
    }
    EXPECT_EQ(versit_escape(nullptr), nullptr);
    // Other backslashes stay.
    ucs2_char* other = NewText(u"a\\nb\\,c\\");
    // Only a backslash before a semicolon or another backslash is removed. The final one has
    // nothing behind it but the terminator and must be kept without reading on.
    versit_unescape(other);
    EXPECT_EQ(Text(other), u"a\\nb\\,c\\");
    os_block_dealloc(other);
    versit_unescape(nullptr);
}

TEST_F(VersitText, NameIndex) {
    struct Case {
        const char* name;
        // With 0 the number must follow a directory separator, so "7.vcs" gives no index; with 1 a
        // bare file name is accepted as well.
        int whole;
        std::uint16_t index;
    };
    // The part between the last separator and the suffix must be digits only, at least one, and
    // the suffix exactly .vcf or .vcs. The largest index is 65534. Cut to 16 bits, 65548 would
    // become 65548 - 65536 = 12 and name a different record.
    const Case cases[] = {
        {"telecom/pb/12.vcf", 0, 12},
        {"telecom\\cal\\3.vcs", 0, 3},
        {"telecom/pb/0.vcf", 0, 0},
        {"pb.vcf", 0, VERSIT_NONE},
        {"pb.vcf", 1, VERSIT_NONE},
        {"7.vcs", 1, 7},
        {"7.vcs", 0, VERSIT_NONE},
        {"telecom/pb/.vcf", 1, VERSIT_NONE},
        {"telecom/pb/x12.vcf", 1, VERSIT_NONE},
        {"12.vcard", 1, VERSIT_NONE},
        {".vcf", 1, VERSIT_NONE},
        {"1.vc", 1, VERSIT_NONE},
        {"telecom/pb/65534.vcf", 0, 65534},
        // Numbers that do not fit below "none" name no record (rather than
        // wrapping onto 12).
        {"telecom/pb/65548.vcf", 0, VERSIT_NONE},
        {"65535.vcf", 1, VERSIT_NONE},
        {"telecom/pb/99999999999999999999.vcf", 0, VERSIT_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(versit_name_index(c.name, c.whole), c.index) << c.name << " " << c.whole;
    EXPECT_EQ(versit_name_index(nullptr, 1), VERSIT_NONE);
}

TEST_F(VersitText, ValueUnfold) {
    struct Case {
        std::string value;
        std::string unfolded;  // up to the terminator
        std::uint16_t length;  // the returned length
    };
    // An escaped line break becomes one space, and a real break right after it is swallowed, so
    // "a\\n\r\nb" gives "a b". A break followed by a space or TAB is a fold and vanishes together
    // with that blank. A bare LF without a blank stays, a bare CR is dropped.
    const Case cases[] = {
        {"a\\nb", "a b", 3},
        {"a\\Nb", "a b", 3},
        {"a\\n\r\nb", "a b", 3},
        {"a\\n\nb", "a b", 3},
        {"a\r\n b", "ab", 2},
        {"a\r\n\tb", "ab", 2},
        {"a\n b", "ab", 2},
        {"a\\\nb", "a b", 3},
        {"a\\\r\nb", "a b", 3},
        {"a\\x\nb", "a b", 3},
        {"a\\;b", "a\\;b", 4},
        {"a\nb", "a\nb", 3},
        {"a\rb", "ab", 2},
        {"ab\\n", "ab", 3},  // a space at the end becomes the terminator
        {"ab ", "ab", 3},
        {"\\", "\\", 1},
        {"\\n", "", 1},
        {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.value));
        std::vector<std::uint8_t> v(c.value.begin(), c.value.end());
        // Room for the terminator, which is written behind the result; when nothing is removed
        // that is the position right after the last value byte.
        v.push_back(0);
        const std::uint16_t n = versit_value_unfold(v.data(), static_cast<std::uint16_t>(c.value.size()));
        // The returned length can exceed the C string by one: for "ab\\n" the space made at the
        // end is overwritten by the terminator but still counted, giving "ab" with length 3.
        EXPECT_EQ(n, c.length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.data())), c.unfolded);
    }
    // Only the first n bytes are unfolded; the terminator follows them.
    std::string v = "a\\nb\\nc";
    // The first 4 bytes shrink to the 3 of "a b", and the terminator lands at index 3. The bytes
    // from index 4 on are outside the count.
    EXPECT_EQ(versit_value_unfold(reinterpret_cast<std::uint8_t*>(v.data()), 4), 3);
    EXPECT_STREQ(v.c_str(), "a b");
    EXPECT_EQ(versit_value_unfold(nullptr, 3), 0);
}

TEST_F(VersitText, NibbleDigitText) {
    std::uint8_t buffer[16] = {0x12, 0x93, 0xFF, 0x45, 0x0A};
    std::uint8_t output[16];
    std::fill(std::begin(output), std::end(output), 'x');
    EXPECT_EQ(nibble_digit_text(5, buffer, output), 1);
    // Each input byte yields one character, its high nibble added to the code of "0": 0x12 gives
    // 1, 0x93 gives 9, and 0xFF gives 0x30 + 15 = 0x3F, the question mark. The low nibbles are
    // lost, and the input array is overwritten with the same text.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(output), 5), std::string("19?40"));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), std::string("19?40"));
    EXPECT_EQ(output[5], 'x');
    // The terminator goes to the fixed index 15 and not behind the fifth character, so the output
    // must hold 16 bytes and the text has to be read by its count.
    EXPECT_EQ(output[15], 0);
    std::uint8_t other[4] = {0x12, 0x34, 0xFE, 0x56};
    std::fill(std::begin(output), std::end(output), 'x');
    // A refused call returns 0 and touches neither array: the first input byte is still 0x12 and
    // the last output byte still the filler.
    EXPECT_EQ(nibble_digit_text(4, other, output), 0);
    EXPECT_EQ(other[0], 0x12);
    EXPECT_EQ(output[15], 'x');
    EXPECT_EQ(nibble_digit_text(4, nullptr, output), 0);
}

}  // namespace

}  // namespace versit_buf_test
