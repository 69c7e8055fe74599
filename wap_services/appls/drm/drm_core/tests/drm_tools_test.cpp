// The header line and token tools: values (folded, quoted, unclosed),
// tokens, caseless names, fields and parameters in a header block, lists
// and buffers.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "drm_tools.h"
#include "os_mem.h"

namespace {

// A cursor over a copy that lives to the end of the program.
DrmCursor C(const std::string& s) {
    // A deque never moves its elements when it grows at the end, so earlier cursors stay valid. A
    // vector would move the strings, and with them the bytes of short ones.
    static std::deque<std::string> kept;
    const std::string& k = kept.emplace_back(s);
    return {reinterpret_cast<const std::uint8_t*>(k.data()), static_cast<std::uint32_t>(k.size())};
}
// A null pointer reads as the empty string, which is how the tools represent an empty buffer.
std::string Text(const DrmBuffer& b) { return b.bytes ? std::string(reinterpret_cast<const char*>(b.bytes), b.length) : ""; }
std::string Text(const DrmCursor& c) { return std::string(reinterpret_cast<const char*>(c.bytes), c.length); }

TEST(DrmTools, Values) {
    const struct {
        const char* what;
        std::string text;
        int result;
        std::string value;
        // The byte that ended the value, or 0 at the end of the input. It is reported but not
        // consumed, so `rest` begins with it.
        std::uint8_t separator;
        std::string rest;  // where the cursor stops
    } cases[] = {
        {"plain to CR", "  text/plain\r\nX", 0, "text/plain", '\r', "\r\nX"},
        {"ends at ;", "image/jpeg; q=1", 0, "image/jpeg", ';', "; q=1"},
        {"folded by a tab", "first\r\n\tsecond\r\n", 0, "first\tsecond", '\r', "\r\n"},
        {"fold: the last of the run begins the next line", "a\r\n \t  b\r\nX", 0, "a b", '\r', "\r\nX"},
        {"quoted ends at the CR", "\"first\"\r\n\tsecond\r\n", 0, "first", '\r', "\r\n\tsecond\r\n"},
        {"quoted keeps ;", "\"a;b\";c", 0, "a;b", ';', ";c"},
        {"quoted, to the end", "\"a b\"", 0, "a b", 0, ""},
        {"quote never closed", "\"abc\r\n", 1, "", 0, ""},
        {"bytes after the closing quote", "\"abc\"x\r\n", 1, "", 0, ""},
        {"nothing to read", " \t\n", 1, "", 0, ""},
        {"empty before CR", "\r\n", 0, "", '\r', "\r\n"},
        {"LF alone ends it", "ab\ncd", 0, "ab", '\n', "\ncd"},
        {"no end", "abc", 0, "abc", 0, ""},
    };
    for (const auto& c : cases) {
        DrmCursor at = C(c.text);
        DrmBuffer value{nullptr, 0};
        // No row expects 0xEE, so the comparison below fails if a successful call leaves the
        // separator unset.
        std::uint8_t separator = 0xEE;
        ASSERT_EQ(DrmParser_GetValue(&at, &value, &separator), c.result) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(Text(value), c.value) << c.what;
            EXPECT_EQ(separator, c.separator) << c.what;
            EXPECT_EQ(Text(at), c.rest) << c.what;
            // An empty value is a null pointer, not a block of length 0.
            if (c.value.empty()) EXPECT_EQ(value.bytes, nullptr) << c.what;
        } else {
            EXPECT_EQ(Text(at), c.text) << c.what << ": the cursor stays";
        }
        // The value is the caller's to release, so it is cleared before the next row.
        DrmBuffer_Clear(&value);
    }
}

// A token is a cursor into the input, not a copy, so nothing is cleared here. Leading space, CR LF
// included, is skipped, and the byte that ends the token stays on the cursor.
TEST(DrmTools, TokensSpaceAndNames) {
    DrmCursor at = C(" \r\n text/plain");
    DrmCursor token;
    std::uint8_t separator = 0;
    ASSERT_EQ(DrmParser_GetToken(&at, &token, &separator), 0);
    EXPECT_EQ(Text(token), "text");
    EXPECT_EQ(separator, '/');
    EXPECT_EQ(Text(at), "/plain");
    at = C("plain");
    ASSERT_EQ(DrmParser_GetToken(&at, &token, &separator), 0);
    EXPECT_EQ(Text(token), "plain");
    EXPECT_EQ(separator, 0);
    // 255 bytes are a token, 256 are not.
    const std::string t255(255, 'a'), t256(256, 'a');
    // The ':' gives both tokens a proper end, so only the length can make the second one fail.
    at = C(t255 + ":");
    EXPECT_EQ(DrmParser_GetToken(&at, &token, &separator), 0);
    EXPECT_EQ(token.length, 255u);
    at = C(t256 + ":");
    EXPECT_EQ(DrmParser_GetToken(&at, &token, &separator), 1);

    at = C(" \t\n");
    EXPECT_EQ(DrmParser_SkipSpace(&at, 1), 1);
    EXPECT_EQ(at.length, 3u) << "unchanged when nothing is left";
    // The second argument says whether CR and LF count as space: with 0 the skip stops in front of
    // the CR, with 1 it goes on to the "x".
    at = C(" \rx");
    EXPECT_EQ(DrmParser_SkipSpace(&at, 0), 0);
    EXPECT_EQ(Text(at), "\rx");
    EXPECT_EQ(DrmParser_SkipSpace(&at, 1), 0);
    EXPECT_EQ(Text(at), "x");

    const auto* a = reinterpret_cast<const std::uint8_t*>("content-type");
    const auto* b = reinterpret_cast<const std::uint8_t*>("CONTENT-TYPE");
    EXPECT_EQ(DrmParser_CaselessCompare(a, b, 12), 0);
    EXPECT_NE(DrmParser_CaselessCompare(a, reinterpret_cast<const std::uint8_t*>("CONTENT-TYPX"), 12), 0);
    // The length of 4 would take in "x" and "y", which differ, but the 0 at the third place ends
    // the comparison first.
    EXPECT_EQ(DrmParser_CaselessCompare(reinterpret_cast<const std::uint8_t*>("ab\0x"),
                                        reinterpret_cast<const std::uint8_t*>("AB\0y"), 4),
              0)
        << "stops after the 0 of the first";
    EXPECT_EQ(DrmParser_ToUpper('z'), 'Z');
    // '{' follows 'z' directly in ASCII, so it catches a range check that reaches one too far.
    EXPECT_EQ(DrmParser_ToUpper('{'), '{');
    EXPECT_EQ(DrmParser_IsTspecial('/'), 1);
    EXPECT_EQ(DrmParser_IsTspecial('-'), 0);
    EXPECT_EQ(DrmParser_IsCtl(127), 1);
    EXPECT_EQ(DrmParser_IsCtl(' '), 0);

    at = C("\r\nnext");
    EXPECT_EQ(DrmParser_ExpectString(&at, "\r\n"), 0);
    EXPECT_EQ(Text(at), "next");
    // "nexus" agrees with "next" for three bytes; the cursor must not keep a partial match.
    EXPECT_EQ(DrmParser_ExpectString(&at, "nexus"), 1);
    EXPECT_EQ(Text(at), "next");
}

TEST(DrmTools, HeaderBlocks) {
    const std::string block =
        "Content-Type: application/vnd.oma.drm.message; boundary=abc\r\n"
        "Content-Disposition: attachment;\r\n filename=x\r\n"
        "X-Bad \r\n";
    DrmBuffer value{nullptr, 0}, line{nullptr, 0};
    // FindField answers 1 for found, whereas DrmParser_GetValue answers 0 for success. The value
    // stops at the ';', while `line` takes in the whole field.
    ASSERT_EQ(DrmHeaders_FindField(C(block), "content-disposition", &line, &value), 1);
    EXPECT_EQ(Text(value), "attachment");
    EXPECT_EQ(Text(line), "Content-Disposition: attachment;\r\n filename=x\r\n") << "continuation included";
    DrmBuffer_Clear(&value);
    DrmBuffer_Clear(&line);
    EXPECT_EQ(DrmHeaders_FindField(C(block), "Content-Length", nullptr, &value), 0);
    EXPECT_EQ(DrmHeaders_FindField(C(block), "Content", nullptr, &value), 0) << "same length only";

    ASSERT_EQ(DrmHeaders_FindField(C(block), "CONTENT-TYPE", &line, &value), 1);
    EXPECT_EQ(Text(value), "application/vnd.oma.drm.message");
    DrmBuffer parameter{nullptr, 0};
    // Parameters are looked up in the field's line, not in the value, which was cut at the ';'
    // before them. C() copies the text, so the cursor doesn't depend on `line`.
    ASSERT_EQ(DrmHeaders_FindParameter(C(Text(line)), "Boundary", &parameter), 1);
    EXPECT_EQ(Text(parameter), "abc");
    DrmBuffer_Clear(&parameter);
    EXPECT_EQ(DrmHeaders_FindParameter(C(Text(line)), "charset", &parameter), 0);
    EXPECT_EQ(DrmHeaders_FindParameter(C("Content-Type: text/plain; charset=\"utf-8\"\r\n"), "charset", &parameter), 0)
        << "a quoted parameter value is not read";
    EXPECT_EQ(DrmHeaders_FindParameter(C("Content-Type: text/plain\r\n"), "charset", &parameter), 0);
    DrmBuffer_Clear(&value);
    DrmBuffer_Clear(&line);
    DrmBuffer_Clear(&parameter);

    // Lines: a CR without LF is an ordinary byte; no CR LF, no line.
    DrmCursor at = C("a\rb\r\nc");
    ASSERT_EQ(DrmHeaders_NextLine(&at, &line), 1);
    EXPECT_EQ(Text(line), "a\rb\r\n");
    EXPECT_EQ(Text(at), "c");
    DrmBuffer_Clear(&line);
    EXPECT_EQ(DrmHeaders_NextLine(&at, &line), 0);

    DrmCursor l = C("content-type : x\r\n");
    EXPECT_EQ(DrmHeaders_MatchName(&l, reinterpret_cast<const std::uint8_t*>("Content-Type"), 12), 0)
        << "the name must end at the ':'";
    l = C("Content-ID:<a>\r\n");
    // MatchName moves the cursor on, and GetValue then reads from there, so the two have to be
    // called in this order.
    ASSERT_EQ(DrmHeaders_MatchName(&l, reinterpret_cast<const std::uint8_t*>("content-id"), 10), 1);
    ASSERT_EQ(DrmHeaders_GetValue(&l, &value), 1);
    EXPECT_EQ(Text(value), "<a>");
    DrmBuffer_Clear(&value);
}

TEST(DrmTools, ListsAndBuffers) {
    // Taken before the first allocation, so the comparison at the end counts every block made in
    // between.
    const unsigned before = os_block_count_read(1);
    DrmList list{nullptr, nullptr};
    void* taken = nullptr;
    EXPECT_EQ(DrmList_TakeFirst(&list, &taken), 0);
    // The list holds the pointer itself; after TakeFirst the element is the caller's again and is
    // freed below.
    DrmList_Append(&list, DrmBuffer_New(reinterpret_cast<const std::uint8_t*>("one"), 3));
    ASSERT_EQ(DrmList_TakeFirst(&list, &taken), 1);
    EXPECT_EQ(list.first, nullptr);
    EXPECT_EQ(list.last, nullptr) << "a one-element list is emptied completely";
    auto* b = static_cast<DrmBuffer*>(taken);
    EXPECT_EQ(Text(*b), "one");
    DrmBuffer copy{nullptr, 0};
    ASSERT_EQ(DrmBuffer_Copy(b, &copy), 0);
    EXPECT_EQ(Text(copy), "one");
    EXPECT_NE(copy.bytes, b->bytes);
    DrmBuffer_Clear(&copy);
    DrmBuffer_Free(&b);
    EXPECT_EQ(b, nullptr);
    // A null source gives an empty buffer whatever length is passed: the 5 becomes 0.
    DrmBuffer* empty = DrmBuffer_New(nullptr, 5);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->bytes, nullptr);
    EXPECT_EQ(empty->length, 0u);
    DrmBuffer_Copy(empty, &copy);
    EXPECT_EQ(copy.bytes, nullptr);
    DrmBuffer_Free(&empty);

    DrmList a{nullptr, nullptr}, c{nullptr, nullptr};
    for (const char* s : {"1", "2"}) DrmList_Append(&a, DrmBuffer_New(reinterpret_cast<const std::uint8_t*>(s), 1));
    for (const char* s : {"3", "4"}) DrmList_Append(&c, DrmBuffer_New(reinterpret_cast<const std::uint8_t*>(s), 1));
    // The nodes move over to `a` and `c` is left empty, so only `a` is freed. Its `last` has to
    // become the tail of `c`, or a later append would go in the wrong place.
    DrmList_Concat(&a, &c);
    EXPECT_EQ(c.first, nullptr);
    std::string order;
    for (DrmListNode* n = a.first; n; n = n->next) order += Text(*static_cast<DrmBuffer*>(n->element));
    EXPECT_EQ(order, "1234");
    EXPECT_EQ(Text(*static_cast<DrmBuffer*>(a.last->element)), "4");
    // The 1 also frees the elements, without which the block count below would not return to its
    // first value.
    DrmList_Free(&a, 1);
    EXPECT_EQ(a.first, nullptr);
    EXPECT_EQ(os_block_count_read(1), before) << "every block is back";
}

}  // namespace
