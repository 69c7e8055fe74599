// The DRM message reader: the table of message shapes (boundary given or
// taken from the first "--" line, parameters, encodings, the statuses that
// end a parse), a body line that begins with "--" without the boundary kept
// as content, fragments; messages built by Python's email package with a
// real JPEG in a binary part and a base64 part give the same parts fed
// whole, cut at every byte and in seeded random fragments; base64 against
// Python's base64.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "drm_fuzz.h"
#include "drm_message_parser.h"
#include "drm_test_messages.h"
#include "os_mem.h"

namespace {

// The pointer is a view into `s` and lasts only as long as that string does, so a temporary is
// good for the one call it is passed to.
const std::uint8_t* B(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }
std::uint32_t L(const std::string& s) { return static_cast<std::uint32_t>(s.size()); }

// Holds copies of what a parse gave, so a test can look at it after the parser and its records are
// freed. A part cut by a fragment border gives several records, so `completes` and `continued` can
// be longer than `parts`.
struct Fed {
    int result = 0;          // the last feed's answer
    std::uint8_t status = 0;
    std::vector<DrmMsgWholePart> parts;
    std::vector<std::uint32_t> completes;  // per record
    std::vector<std::uint8_t> continued;   // per record
};

// The message in the given fragments, the boundary given when not empty.
Fed Feed(const std::vector<std::string>& fragments, const std::string& boundary = "") {
    // An empty `boundary` goes in as a null pointer with length 0, which makes the parser take the
    // boundary from the first "--" line.
    Fed f;
    DrmMsgParser* parser = nullptr;
    // EXPECT rather than ASSERT, since a fatal gtest assertion can only stand in a function that
    // returns void.
    EXPECT_EQ(DrmMsgParser_Create(&parser, boundary.empty() ? nullptr : B(boundary), L(boundary)), 0);
    DrmList records{nullptr, nullptr};
    // Feeding goes on after a failure, but a parse that has ended answers 1 to later fragments and
    // adds no records, so the last answer still shows the failure.
    for (const std::string& s : fragments) f.result = DrmMsgParser_Feed(parser, B(s), L(s), &records);
    // The status lives in the parser and has to be read before the parser is freed. The records
    // are in the caller's list and are read after it.
    f.status = parser->status;
    DrmMsgParser_Free(parser);
    // The flags belong to single records, so they are gathered here, before the fragments are
    // joined and the list is released.
    for (DrmListNode* n = records.first; n; n = n->next) {
        f.completes.push_back(static_cast<DrmMsgPart*>(n->element)->complete);
        f.continued.push_back(static_cast<DrmMsgPart*>(n->element)->continued);
    }
    f.parts = DrmMsgParser_JoinParts(&records);
    DrmMsgParser_FreeParts(&records);
    return f;
}

// Four base64 characters give at most three bytes, so a buffer as long as the text is enough; it
// is then cut to the count the decoder reports. "aGk=" gets four bytes of room and keeps two,
// "hi".
std::string Decoded(const std::string& text) {
    std::string out(text.size(), '\0');
    std::uint32_t n = 0;
    EXPECT_EQ(DrmBase64_Decode(B(text), L(text), reinterpret_cast<std::uint8_t*>(out.data()), &n), 0);
    out.resize(n);
    return out;
}

// Feeds each message as one fragment and compares the answer, the status and the parts. A row with
// an empty `bodies` expects no part at all, while {""} expects a part that was begun and has no
// content, as when its headers ended the parse.
TEST(DrmMessage, Shapes) {
    // Ends with the blank line, so what a row appends is body. The CR LF in front of a delimiter
    // belongs to the delimiter: "GIF89a\r\n--b1--" gives the body "GIF89a".
    const std::string part = "Content-Type: image/gif\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    const struct {
        const char* what;
        std::string message;
        std::string boundary;  // given at creation
        int result;
        // 1 is the value of a parse that met no error, even when the closing delimiter never came.
        // In these rows 2 is a foreign "--" line before the first part, 3 a closing delimiter
        // before any part, 4 a refused or unreadable header value and 6 an empty Content-Type.
        std::uint8_t status;
        // An empty body needs no CR LF of its own, as the blank line after the headers already
        // ends in one. With "\r\n\r\n--b--" after the headers, the first CR LF is content and the
        // second goes with the delimiter.
        std::vector<std::string> bodies;
        std::string type;  // of the first part
        // 0 when the part names no encoding, 1 for 7bit, 8bit and binary, whose bytes are kept as
        // they are, and 2 for base64. The body of a base64 part stays encoded: "aGk=" comes back
        // as "aGk=".
        std::uint8_t encoding;
        // Describes the last part, whereas `type` and `encoding` describe the first. It is false
        // when the input stops before a delimiter has closed the part.
        bool complete;
    } cases[] = {
        {"boundary given, one part", "--b1\r\n" + part + "GIF89a\r\n--b1--\r\n", "b1", 0, 1, {"GIF89a"}, "image/gif", 1, true},
        {"boundary from the first line", "preamble\r\n--zz\r\n" + part + "x\r\n--zz--\r\n", "", 0, 1, {"x"}, "image/gif", 1, true},
        {"parameters dropped", "--b\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nhi\r\n--b--\r\n", "", 0, 1, {"hi"}, "text/plain", 0, true},
        {"upper-case names and values", "--b\r\nCONTENT-TYPE: text/plain\r\nCONTENT-TRANSFER-ENCODING: BASE64\r\n\r\naGk=\r\n--b--\r\n", "", 0, 1, {"aGk="}, "text/plain", 2, true},
        {"7bit and 8bit", "--b\r\nContent-Transfer-Encoding: 7bit\r\n\r\na\r\n--b\r\nContent-Transfer-Encoding: 8bit\r\n\r\nb\r\n--b--\r\n", "", 0, 1, {"a", "b"}, "", 1, true},
        {"two parts", "--b\r\n" + part + "one\r\n--b\r\n" + part + "two\r\n--b--\r\n", "b", 0, 1, {"one", "two"}, "image/gif", 1, true},
        {"empty body", "--b\r\n" + part + "--b--\r\n", "", 0, 1, {""}, "image/gif", 1, true},
        {"body of one CR LF", "--b\r\n" + part + "\r\n\r\n--b--\r\n", "", 0, 1, {"\r\n"}, "image/gif", 1, true},
        {"closing delimiter without CR LF", "--b\r\n" + part + "end\r\n--b--", "", 0, 1, {"end"}, "image/gif", 1, true},
        {"after the closing delimiter nothing counts", "--b\r\n" + part + "e\r\n--b--\r\n--b\r\njunk", "", 0, 1, {"e"}, "image/gif", 1, true},
        {"no closing delimiter", "--b\r\n" + part + "half", "", 0, 1, {"half"}, "image/gif", 1, false},
        // A body line that begins with "--" but is not the boundary is content.
        {"\"--\" lines in the body", "--b1\r\n" + part + "a\r\n--x\r\n--\r\n--b2\r\n--b\r\n--b1--\r\n", "b1", 0, 1,
         {"a\r\n--x\r\n--\r\n--b2\r\n--b"}, "image/gif", 1, true},
        {"a \"--\" line before the first part", "--x\r\n--b1\r\n" + part + "a\r\n--b1--\r\n", "b1", 1, 2, {}, "", 0, false},
        {"closing delimiter first", "--b1--\r\n", "", 1, 3, {}, "", 0, false},
        {"quoted-printable", "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=20\r\n--b--\r\n", "", 1, 4, {""}, "", 0, false},
        {"empty encoding", "--b\r\nContent-Transfer-Encoding:\r\n\r\na\r\n--b--\r\n", "", 1, 4, {""}, "", 0, false},
        {"nested multipart", "--b\r\nContent-Type: Multipart/Mixed; boundary=c\r\n\r\n--c--\r\n--b--\r\n", "", 1, 4, {""}, "", 0, false},
        {"empty Content-ID", "--b\r\nContent-ID: \r\n\r\na\r\n--b--\r\n", "", 1, 4, {""}, "", 0, false},
        {"empty Content-Type", "--b\r\nContent-Type:\r\n\r\na\r\n--b--\r\n", "", 1, 6, {""}, "", 0, false},
        {"unclosed quote in a value", "--b\r\nContent-Type: \"text\r\n\r\na\r\n--b--\r\n", "", 1, 4, {""}, "", 0, false},
        {"no boundary at all", "Content-Type: image/png\r\n\r\nxx", "", 0, 1, {}, "", 0, false},
    };
    for (const auto& c : cases) {
        const Fed f = Feed({c.message}, c.boundary);
        EXPECT_EQ(f.result, c.result) << c.what;
        EXPECT_EQ(f.status, c.status) << c.what;
        // Fatal, because the lines below index `parts` by the expected count.
        ASSERT_EQ(f.parts.size(), c.bodies.size()) << c.what;
        for (std::size_t i = 0; i < c.bodies.size(); ++i) EXPECT_EQ(f.parts[i].body, c.bodies[i]) << c.what << " " << i;
        // Without parts there is no first or last element to look at.
        if (c.bodies.empty()) continue;
        EXPECT_EQ(f.parts[0].contentType, c.type) << c.what;
        EXPECT_EQ(f.parts[0].transferEncoding, c.encoding) << c.what;
        EXPECT_EQ(f.parts.back().complete, c.complete) << c.what;
    }
}

// The header block is kept byte for byte, with unknown fields and even a line without a colon, but
// without the blank line that ends it. The fields the parser understands are also given
// separately.
TEST(DrmMessage, HeaderBlockAndContentIdAreKept) {
    const std::string headers = "Content-Type: image/jpeg\r\nX-Other: a;b\r\nContent-ID: <p1>\r\nnocolon\r\n";
    const Fed f = Feed({"--b\r\n" + headers + "\r\nJ\r\n--b--\r\n"});
    ASSERT_EQ(f.parts.size(), 1u);
    EXPECT_EQ(f.parts[0].headerBlock, headers);
    EXPECT_EQ(f.parts[0].contentId, "<p1>");
    EXPECT_EQ(f.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(f.parts[0].transferEncoding, DRM_ENCODING_NONE);
    // The header block grows in 400-byte steps: a part header of 1000 bytes.
    const std::string big = "X-Big: " + std::string(990, 'v') + "\r\n";
    const Fed g = Feed({"--b\r\n" + big + "Content-Type: a/b\r\n\r\nQ\r\n--b--\r\n"});
    ASSERT_EQ(g.parts.size(), 1u);
    EXPECT_EQ(g.parts[0].headerBlock, big + "Content-Type: a/b\r\n");
    EXPECT_EQ(g.parts[0].body, "Q");
}

// However a message is cut, the joined parts must equal those of the message fed whole. The hard
// places are a delimiter split between two feeds and a "--x" line that looks like one until more
// bytes arrive.
TEST(DrmMessage, Fragments) {
    const std::string whole = "--b1\r\nContent-Type: image/gif\r\n\r\nGIF\r\n--x\r\nmore\r\n--b1\r\nContent-Type: a/b\r\n\r\n"
                              "two\r\n--b1--\r\n";
    const Fed once = Feed({whole});
    ASSERT_EQ(once.parts.size(), 2u);
    EXPECT_EQ(once.parts[0].body, "GIF\r\n--x\r\nmore");
    // Cut in the middle of the second delimiter line.
    const std::size_t cut = whole.find("--b1\r\nContent-Type: a/b") + 3;
    const Fed two = Feed({whole.substr(0, cut), whole.substr(cut)});
    // The first fragment ends inside a possible delimiter, so the first part can't be closed yet
    // and its record is marked incomplete.
    EXPECT_EQ(two.completes.front(), 0u);
    EXPECT_EQ(two.completes.back(), 1u);
    EXPECT_TRUE(drm_fuzz::SameParts(once.parts, two.parts));
    // Cut everywhere, byte by byte, and into single bytes.
    for (std::size_t at = 1; at < whole.size(); ++at) {
        const Fed f = Feed({whole.substr(0, at), whole.substr(at)});
        EXPECT_EQ(f.result, 0) << at;
        EXPECT_TRUE(drm_fuzz::SameParts(once.parts, f.parts)) << "cut at " << at;
    }
    std::vector<std::string> bytes;
    for (char c : whole) bytes.emplace_back(1, c);
    const Fed single = Feed(bytes);
    EXPECT_TRUE(drm_fuzz::SameParts(once.parts, single.parts));
    // The first record opens a part, while the last one carries on a part begun in an earlier
    // feed.
    EXPECT_EQ(single.continued.front(), 0);
    EXPECT_EQ(single.continued.back(), 1);

    // An empty fragment answers 1 at once and adds nothing; so does a feed
    // after a status that ended the parse.
    DrmMsgParser* parser = nullptr;
    ASSERT_EQ(DrmMsgParser_Create(&parser, nullptr, 0), 0);
    DrmList records{nullptr, nullptr};
    EXPECT_EQ(DrmMsgParser_Feed(parser, B(whole), 0, &records), 1);
    EXPECT_EQ(records.first, nullptr);
    // A closing delimiter before any part ends the parse, so even the well-formed message fed next
    // must be turned away.
    const std::string closing = "--b--\r\n";
    EXPECT_EQ(DrmMsgParser_Feed(parser, B(closing), L(closing), &records), 1);
    EXPECT_EQ(DrmMsgParser_Feed(parser, B(whole), L(whole), &records), 1);
    EXPECT_EQ(records.first, nullptr);
    DrmMsgParser_Free(parser);
}

// Runs the parser on messages written by an independent implementation, with binary content that
// itself holds CR LF and "--" lines. The parts of the message fed whole are the reference for the
// fragments that follow.
TEST(DrmMessage, EmailPackageMessagesWholeAndInFragments) {
    const std::string jpeg = drm_test::MakeJpeg(7, 48, 32);
    // These checks are on the test material: without a "--x" line inside the picture, the cuts
    // below would no longer try a false delimiter in binary data.
    ASSERT_GT(jpeg.size(), 500u);
    ASSERT_EQ(jpeg.compare(0, 2, "\xFF\xD8"), 0);
    ASSERT_NE(jpeg.find("\r\n--x\r\n"), std::string::npos) << "the JPEG holds a \"--x\" line";
    const std::string data = drm_test::Noise(11, 700);
    const drm_test::PyMessage m = drm_test::BuildWithEmail(jpeg, data);
    ASSERT_TRUE(m.ok);
    const Fed whole = Feed({m.body});
    EXPECT_EQ(whole.result, 0);
    ASSERT_EQ(whole.parts.size(), 2u);
    EXPECT_EQ(whole.parts[0].contentType, "image/jpeg");
    EXPECT_EQ(whole.parts[0].contentId, "<picture@drm.test>");
    EXPECT_EQ(whole.parts[0].transferEncoding, DRM_ENCODING_PLAIN);
    // Compared with == inside EXPECT_TRUE, so that a failure doesn't print the binary bytes.
    EXPECT_TRUE(whole.parts[0].body == jpeg) << "the JPEG's bytes as they were";
    EXPECT_EQ(whole.parts[1].contentType, "application/octet-stream");
    EXPECT_EQ(whole.parts[1].transferEncoding, DRM_ENCODING_BASE64);
    // The parser hands over the base64 text with its line breaks; decoding is a separate step,
    // which skips them.
    EXPECT_TRUE(Decoded(whole.parts[1].body) == data);
    EXPECT_TRUE(whole.parts[1].complete);
    // With the boundary of the message's Content-Type the same.
    EXPECT_TRUE(drm_fuzz::SameParts(whole.parts, Feed({m.body}, m.boundary).parts));
    // Cut at every byte.
    for (std::size_t at = 1; at < m.body.size(); ++at) {
        const Fed f = Feed({m.body.substr(0, at), m.body.substr(at)});
        // Fatal, so the first bad cut ends the test instead of being followed by a report for each
        // later one.
        ASSERT_TRUE(drm_fuzz::SameParts(whole.parts, f.parts)) << "cut at " << at;
    }
    // Seeded random fragments of 1 to 64 bytes.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        // The standard fixes the output of mt19937 for a given seed, so the seed in a failure
        // message is enough to get the same fragments again.
        std::mt19937 random(seed);
        std::vector<std::string> fragments;
        for (std::size_t at = 0; at < m.body.size();) {
            // 1 + random() % 64 is never 0, so the loop always advances and no empty fragment is
            // fed. The minimum shortens the last fragment to what is left.
            const std::size_t n = std::min<std::size_t>(1 + random() % 64, m.body.size() - at);
            fragments.push_back(m.body.substr(at, n));
            at += n;
        }
        const Fed f = Feed(fragments);
        EXPECT_EQ(f.result, 0) << seed;
        ASSERT_TRUE(drm_fuzz::SameParts(whole.parts, f.parts)) << "seed " << seed;
    }
}

// After the boundary a delimiter line holds at most 1000 bytes before its
// CR LF; a longer one is body content, whole or in fragments.
TEST(DrmMessage, DelimiterLineLimit) {
    // One value on each side of the limit: with 1000 spaces the line separates two parts, with
    // 1001 it is content of the first.
    for (const std::size_t padding : {std::size_t{1000}, std::size_t{1001}}) {
        const std::string line = "--b" + std::string(padding, ' ') + "\r\n";
        const std::string m = "--b\r\nContent-Type: a/b\r\n\r\none\r\n" + line + "Content-Type: c/d\r\n\r\ntwo\r\n--b--\r\n";
        const Fed whole = Feed({m}, "b");
        EXPECT_EQ(whole.result, 0) << padding;
        if (padding == 1000) {
            ASSERT_EQ(whole.parts.size(), 2u);
            EXPECT_EQ(whole.parts[0].body, "one");
            EXPECT_EQ(whole.parts[1].contentType, "c/d");
        } else {
            ASSERT_EQ(whole.parts.size(), 1u);
            // Once the long line is not a delimiter, everything up to the closing one is body,
            // including what would have been the second part's headers and blank line.
            EXPECT_EQ(whole.parts[0].body, "one\r\n" + line + "Content-Type: c/d\r\n\r\ntwo");
        }
        std::vector<std::string> pieces;
        // The padded line of 3 + 1000 + 2 = 1005 bytes is spread over more than 140 pieces, so the
        // parser has to carry an undecided line, and its length, from feed to feed.
        for (std::size_t at = 0; at < m.size(); at += 7) pieces.push_back(m.substr(at, 7));
        EXPECT_TRUE(drm_fuzz::SameParts(whole.parts, Feed(pieces, "b").parts)) << padding;
    }
    // Before the first part, a "--" line of the boundary that runs too long ends the parse.
    const Fed f = Feed({"--b" + std::string(1001, ' ') + "\r\nContent-Type: a/b\r\n\r\nx\r\n--b--\r\n"}, "b");
    EXPECT_EQ(f.status, DRM_MSG_BAD_DELIMITER);
}

// The rights part comes first in this message, yet the part handed back is the media part after
// it. A message is refused when its part isn't closed, when it has no part or when the part has no
// Content-Type.
TEST(DrmMessage, PlainPart) {
    DrmMsgWholePart p;
    const std::string rights = "--b\r\nContent-Type: application/vnd.oma.drm.rights+xml\r\n\r\n<o-ex:rights/>\r\n"
                               "--b\r\nContent-Type: audio/midi\r\nContent-Transfer-Encoding: binary\r\n\r\nMThd\r\n--b--\r\n";
    ASSERT_TRUE(DrmMsgParser_PlainPart(B(rights), L(rights), &p));
    EXPECT_EQ(p.contentType, "audio/midi");
    EXPECT_EQ(p.body, "MThd");
    for (const std::string& bad : {std::string("--b\r\nContent-Type: a/b\r\n\r\nhalf"), std::string("--b--\r\n"),
                                   std::string("--b\r\n\r\nno type\r\n--b--\r\n")})
        EXPECT_FALSE(DrmMsgParser_PlainPart(B(bad), L(bad), &p)) << bad;
}

TEST(DrmBase64, Edges) {
    const struct {
        std::string text;
        int result;
        // Checked for failing rows too: "TVRo-A==" fails at the '-', but the three bytes of the
        // complete group "TVRo" have been written by then. In "TQ==", T is 19 and Q is 16, so the
        // byte is 19 * 4 + 16 / 16 = 77, "M".
        std::string bytes;
    } cases[] = {
        {"TVRoZA==", 0, "MThd"},      // eight characters, two '=': four bytes
        {"TVRo\r\nZA==", 0, "MThd"},  // a line break is skipped
        {"TV\tRoZGE=", 0, "MThda"},
        {"TVRoZGFk", 0, "MThdad"},
        {"TQ==", 0, "M"},
        {"TQ=", 1, ""},               // fewer than four bytes
        {"TQ=====", 1, ""},           // more than three '='
        {"TQ===", 0, "M"},            // three
        {"TV Ro", 1, ""},             // a space is outside the alphabet
        {"TVRo-A==", 1, "MTh"},
    };
    for (const auto& c : cases) {
        std::string buffer = c.text;
        // 99 is more than any row yields, so a decoder that left the count unset on failure would
        // show up in the comparison below.
        std::uint32_t written = 99;
        EXPECT_EQ(DrmBase64_Decode(B(c.text), L(c.text), reinterpret_cast<std::uint8_t*>(buffer.data()), &written),
                  c.result)
            << c.text;
        EXPECT_EQ(buffer.substr(0, written), c.bytes) << c.text;
    }
}

// Each output line holds the data and one encoding of it, both in hex, so line breaks in the
// base64 text can't upset the reading. An empty field is printed as "-", as >> would skip it and
// pair the wrong fields. Lengths 0 to 39 cover each kind of padding; 57 bytes fill one line of 76
// characters and 58 start a second.
TEST(DrmBase64, AgainstPythonsBase64) {
    bool ok = false;
    const std::string out = drm_test::RunPython(
        "import base64, random\n"
        "r = random.Random(5)\n"
        "for n in list(range(0, 40)) + [57, 58, 76, 1000, 4099]:\n"
        "    data = bytes(r.randrange(256) for _ in range(n))\n"
        "    for text in (base64.b64encode(data), base64.encodebytes(data), base64.encodebytes(data).replace(b'\\n', b'\\r\\n')):\n"
        "        print(data.hex() or '-', text.hex() or '-')\n",
        &ok);
    ASSERT_TRUE(ok);
    std::istringstream lines(out);
    std::string dataHex, textHex;
    auto bytes = [](const std::string& hex) {
        std::string s;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        return s;
    };
    unsigned checked = 0;
    while (lines >> dataHex >> textHex) {
        const std::string data = dataHex == "-" ? "" : bytes(dataHex);
        if (textHex == "-") continue;  // the empty text
        const std::string text = bytes(textHex);
        std::string buffer = text;
        std::uint32_t written = 0;
        ASSERT_EQ(DrmBase64_Decode(B(text), L(text), reinterpret_cast<std::uint8_t*>(buffer.data()), &written), 0)
            << textHex;
        ASSERT_TRUE(buffer.substr(0, written) == data) << textHex;
        ++checked;
    }
    // Guards against a loop that read little or nothing: 45 lengths in three forms are 135 lines,
    // and the three for length 0 are skipped, which leaves 132.
    EXPECT_GT(checked, 100u);
}

}  // namespace
