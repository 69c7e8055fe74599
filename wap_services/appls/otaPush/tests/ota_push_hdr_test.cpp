// The push messages of resource 0x29 and the push header reader: the
// layouts and the hand-over of the blocks by pack and unpack; the content
// type at the start of a header block and the lookup of header fields, as
// tables over WSP-encoded blocks; the replay of the reader's fuzz seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_harness.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ota_push_hdr.h"
#include "ota_push_hdr_fuzz.h"
#include "wsp_server.h"

namespace ota_push_hdr_test {

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

// Copies n bytes without asking how long the message is, so the payload length must be known
// first; Messages checks kmf_payload_available before comparing contents.
Bytes Payload(const std::uint8_t* m, std::size_t n) { return Bytes(m, m + n); }

// With terminated false the block ends on the last letter, which is how the tables build text that
// runs into the end of the block.
Bytes Text(const char* s, bool terminated) {
    Bytes b(s, s + std::strlen(s));
    if (terminated) b.push_back(0);
    return b;
}

// ---- Messages ----

void Messages() {
    // Taken before any message exists and compared after the lambda. An ASSERT in the lambda
    // leaves only the lambda, so the comparison at the end still runs.
    const unsigned blocks = LiveBlocks();
    InUi([] {
        // Registration: the port in host byte order, 2948 as 0x84 0x0B.
        std::uint8_t* req = WSPInitPushReceiveReq::PACK(WSP_INIT_PUSH_RECEIVE_REQ, 2948);
        ASSERT_NE(req, nullptr);
        EXPECT_EQ(kmf_payload_available(req), 4u);
        // 2948 is 0x0B84, so the low byte 0x84 comes first, after a zero byte and the message key
        // 0x40.
        EXPECT_EQ(Payload(req, 4), (Bytes{0, 0x40, 0x84, 0x0B}));
        std::uint16_t port = 0;
        // UNPACK returns the position behind the last byte it read; req + 4 shows that the whole
        // payload was consumed.
        EXPECT_EQ(WSPInitPushReceiveReq::UNPACK(req, &port), req + 4);
        EXPECT_EQ(port, 2948);
        CM_KMFMes_Free(req);

        std::uint8_t* resp = WSPInitPushReceiveResp::PACK(WSP_INIT_PUSH_RECEIVE_RESP, 7);
        ASSERT_NE(resp, nullptr);
        EXPECT_EQ(kmf_payload_available(resp), 3u);
        // The status is a single byte behind the key, so this message is one byte shorter than the
        // registration request.
        EXPECT_EQ(Payload(resp, 3), (Bytes{0, 0x41, 7}));
        std::uint8_t status = 0;
        EXPECT_EQ(WSPInitPushReceiveResp::UNPACK(resp, &status), resp + 3);
        EXPECT_EQ(status, 7);
        CM_KMFMes_Free(resp);

        // The indication takes the header block and body over from the
        // record: freeing the record's content afterwards frees neither.
        auto* header = static_cast<std::uint8_t*>(os_block_alloc(3));
        // Both blocks must come from os_block_alloc, because their ownership moves from the record
        // to the message and on to the unpacked record, whose content is freed as phone memory.
        auto* body = static_cast<std::uint8_t*>(os_block_alloc(5));
        header[0] = 0xAE, header[1] = 0xB4, header[2] = 0x84;
        std::memcpy(body, "hello", 5);
        WSPPushIndRecord r{3, header, 5, body};
        std::uint8_t* ind = WSPPushInd::PACK(WSP_PUSH_IND, &r);
        ASSERT_NE(ind, nullptr);
        // PACK clears the record's pointers, which leaves one owner for each block. If they stayed
        // set, the FreeContent below would free blocks that the message still refers to.
        EXPECT_EQ(r.pHTTPHeader, nullptr);
        EXPECT_EQ(r.pBody, nullptr);
        WSPPushInd_FreeContent(&r);
        EXPECT_EQ(ind[0], 0);
        EXPECT_EQ(ind[1], WSP_PUSH_IND);
        std::uint16_t length16 = 0;
        // The length is copied out with memcpy and compared in host byte order, which avoids
        // reading a 16-bit value through a byte pointer.
        std::memcpy(&length16, ind + 2, 2);
        EXPECT_EQ(length16, 3);
        WSPPushIndRecord out{};
        // The message has the fixed size of the structure whatever the block lengths are, since it
        // carries the pointers and not the bytes of the header and body.
        EXPECT_EQ(WSPPushInd::UNPACK(ind, &out), ind + sizeof(WSPPushInd));
        EXPECT_EQ(out.headerLength, 3);
        // The same addresses come back, so the blocks were handed over and not copied.
        EXPECT_EQ(out.pHTTPHeader, header);
        EXPECT_EQ(out.bodyLength, 5u);
        EXPECT_EQ(out.pBody, body);
        EXPECT_EQ(Payload(out.pHTTPHeader, 3), (Bytes{0xAE, 0xB4, 0x84}));
        // The message goes first and the blocks after it: once unpacked they belong to out, and
        // freeing the message must not take them along.
        CM_KMFMes_Free(ind);
        WSPPushInd_FreeContent(&out);
        EXPECT_EQ(out.pHTTPHeader, nullptr);

        // A null header pointer unpacks as null.
        WSPPushIndRecord empty{0, nullptr, 0, nullptr};
        std::uint8_t* none = WSPPushInd::PACK(WSP_PUSH_IND, &empty);
        // The record starts with values that are not zero, so the checks below pass only if UNPACK
        // really writes the pointer and the length.
        WSPPushIndRecord got{1, reinterpret_cast<std::uint8_t*>(1), 1, nullptr};
        WSPPushInd::UNPACK(none, &got);
        EXPECT_EQ(got.pHTTPHeader, nullptr);
        EXPECT_EQ(got.headerLength, 0);
        CM_KMFMes_Free(none);

        // A message too short to be an indication unpacks to an empty record.
        std::uint8_t* shortOne = CM_KMFMes_Alloc(4);
        // The filler is not zero, so a pointer taken from these four bytes would show up as
        // non-null in the checks.
        std::memset(shortOne, 0xEE, 4);
        WSPPushIndRecord cut{1, reinterpret_cast<std::uint8_t*>(1), 1, nullptr};
        WSPPushInd::UNPACK(shortOne, &cut);
        EXPECT_EQ(cut.pHTTPHeader, nullptr);
        EXPECT_EQ(cut.pBody, nullptr);
        CM_KMFMes_Free(shortOne);
    });
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(PushMessages, LayoutsAndTheHandOverOfTheBlocks) { dialog_test::Run(Messages); }

// ---- Content type ----

struct ContentType {
    // When this is false, both results below stay empty. When it is true, the filled one tells
    // whether the type came as text or as an integer.
    bool decoded;
    std::string media;
    Bytes binary;
};

ContentType Decode(const Bytes& block) {
    ContentType t{};
    // An exact-size copy: a read past the block shows under the sanitizer.
    std::vector<std::uint8_t> copy(block);
    // The outputs start as non-null junk. A reader that fails without clearing them would be
    // caught by the checks below, and not pass by luck.
    char* media = reinterpret_cast<char*>(1);
    std::uint8_t* binary = reinterpret_cast<std::uint8_t*>(1);
    std::uint8_t length = 9;
    // An empty block is passed as a null pointer with length 0, which the reader must answer with
    // false.
    t.decoded = OtaPushHdr_GetContentType(copy.empty() ? nullptr : copy.data(),
                                          static_cast<std::uint32_t>(copy.size()), &media, &binary, &length);
    if (media) t.media = media;
    if (binary) t.binary.assign(binary, binary + length);
    if (!t.decoded) {
        EXPECT_EQ(media, nullptr);
        EXPECT_EQ(binary, nullptr);
        EXPECT_EQ(length, 0);
    }
    // The reader hands its results over in blocks of their own, so the caller frees them. Their
    // contents were copied into t before this point.
    os_block_dealloc(media);
    os_block_dealloc(binary);
    return t;
}

void ContentTypes() {
    const unsigned blocks = LiveBlocks();
    Bytes plain = Text("text/plain", true);
    // 0x1F announces a length as uintvar, and 0x0B is 11: the ten letters of text/plain and the
    // terminator.
    Bytes quotedText = {0x1F, 0x0B};
    for (char c : std::string("text/plain")) quotedText.push_back(static_cast<std::uint8_t>(c));
    quotedText.push_back(0);
    Bytes utf8 = {'a', 0xC3, 0xA9, 0};       // "aé"
    Bytes badLead = {'a', 0xF0, 0x9F, 0x98, 0x80, 0};  // four-byte character
    Bytes badTail = {'a', 0xC3, 0x41, 0};
    // 0xE2 opens a three-byte character, but only one continuation byte follows before the block
    // ends.
    Bytes cutChar = {'a', 0xE2, 0x82};
    // A short integer loses its high bit: 0xAE gives 0x2E. A long integer gives its bytes without
    // the count: 0x02 0x01 0x14 gives 0x01 0x14. For the uintvar limits, 0x88 followed by 0x80
    // 0x80 0x80 0x00 is 8 shifted left by 28, or 0x80000000, the first value a signed 32-bit
    // number cannot hold.
    const struct {
        const char* what;
        Bytes block;
        ContentType want;
    } cases[] = {
        {"a short integer", {0xAE, 0xB4, 0x84}, {true, "", {0x2E}}},
        {"length quote, uintvar 2, short integer 3", {0x1F, 0x02, 0x83, 0x41}, {true, "", {0x03}}},
        {"a value length and a short integer", {0x01, 0xB3}, {true, "", {0x33}}},
        {"a value length and a long integer", {0x03, 0x02, 0x01, 0x14}, {true, "", {0x01, 0x14}}},
        {"a long integer one byte short", {0x03, 0x02, 0x01}, {false, "", {}}},
        {"a long integer of length 0", {0x01, 0x00}, {false, "", {}}},
        {"a length quote where the type should be", {0x02, 0x1F, 0x01}, {false, "", {}}},
        {"text with its terminator", plain, {true, "text/plain", {}}},
        {"text without its terminator", Text("text/plain", false), {false, "", {}}},
        {"text after a length quote", quotedText, {true, "text/plain", {}}},
        {"UTF-8 text", utf8, {true, "a\xC3\xA9", {}}},
        {"a four-byte UTF-8 lead", badLead, {false, "", {}}},
        {"a broken continuation byte", badTail, {false, "", {}}},
        {"a character cut by the end", cutChar, {false, "", {}}},
        {"an empty text", {0x00}, {false, "", {}}},
        {"a uintvar of five bytes", {0x1F, 0x80, 0x80, 0x80, 0x80, 0x02, 0x84}, {true, "", {0x04}}},
        {"a uintvar of six bytes", {0x1F, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0x84}, {false, "", {}}},
        {"a uintvar above the signed range", {0x1F, 0x88, 0x80, 0x80, 0x80, 0x00, 0x84}, {false, "", {}}},
        {"a length quote alone", {0x1F}, {false, "", {}}},
        {"a value length alone", {0x05}, {false, "", {}}},
        {"an empty block", {}, {false, "", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row runs as its own call in the UI task, and its checks are not fatal, so one
        // failing row does not hide the rest.
        InUi([&] {
            const ContentType got = Decode(c.block);
            EXPECT_EQ(got.decoded, c.want.decoded);
            EXPECT_EQ(got.media, c.want.media);
            EXPECT_EQ(got.binary, c.want.binary);
        });
    }
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(PushHeaderReader, ContentTypeAtTheStartOfTheBlock) { dialog_test::Run(ContentTypes); }

// ---- Fields ----

struct Lookup {
    // Field codes carry the high bit. With the content-type flag set, 0x91 and 0 both lead to the
    // content type at offset 0.
    std::uint8_t code;
    // 0 searches from the start of the block, 1 goes on behind the field the handle stands on.
    std::uint8_t continueFlag;
    // The expected answer: 0 for no usable field, 1 for an encoded value, 2 for text.
    std::uint8_t kind;
    long integer;  // -1: not asked
    // An answer of 0 can still move the handle: a field whose code matches but whose value has the
    // wrong form becomes the current one, as in the rows that expect kind 0 at offset 1.
    long at;       // offset of the current field after the lookup, -1: not checked
};

void Fields() {
    const unsigned blocks = LiveBlocks();
    const Bytes pushFlag = {0xAE, 0xB4, 0x84};
    // Content type with a value length, then X-Wap-Application-Id (0xAF)
    // as a long integer, Push-Flag, a text-named field and Content-Location.
    Bytes mixed = {0x03, 0x02, 0x01, 0x14, 0xAF, 0x02, 0x01, 0x02, 0xB4, 0x82, 'X', '-', 'a', 0, 'v', 0};
    // The offsets expected below count from here: 0xAF stands at 4, 0xB4 at 8, the text-named
    // field at 10, 0x8E at 16 and 0x81 at 22, whose value 0x8A reads as 10.
    mixed.insert(mixed.end(), {0x8E, 'h', 't', 't', 'p', 0, 0x81, 0x8A});
    // The two 0x8E fields stand at 1 and 4, and Push-Flag at 7.
    const Bytes textTwice = {0xAE, 0x8E, 'a', 0, 0x8E, 'b', 0, 0xB4, 0x81};
    // The lookups of a row share one handle, so their order matters. In the mixed row, 0x91 sets
    // the handle back to offset 0, the next continued search for 0xB4 therefore finds offset 8,
    // and the one after it finds nothing more.
    const struct {
        const char* what;
        Bytes block;
        std::uint8_t contentTypeFirst;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"Push-Flag 4 after a binary content type", pushFlag, 1,
         {{0xB4, 0, 1, 4, 1}, {0x91, 0, 1, 0x2E, 0}, {0, 0, 1, 0x2E, 0}}},
        {"only a content type: no Push-Flag", {0xAE}, 1, {{0xB4, 0, 0, -1, -1}, {0x91, 0, 1, 0x2E, 0}}},
        {"text content type, no fields", Text("text/plain", true), 1, {{0xB4, 0, 0, -1, -1}, {0, 0, 2, -1, 0}}},
        {"fields after a content type of general form", mixed, 1,
         {{0xB4, 0, 1, 2, 8},
          {0xAF, 0, 1, 0x0102, 4},
          {0x8E, 0, 2, -1, 16},
          {0x81, 0, 1, 10, 22},
          {0x91, 0, 1, 0x0114, 0},
          {0xB4, 1, 1, 2, 8},
          {0xB4, 1, 0, -1, -1}}},
        {"a code outside the tables", mixed, 1, {{0x84, 0, 0, -1, -1}, {0xFF, 0, 0, -1, -1}}},
        {"code 0 without the content-type flag: the first field", {0xB4, 0x84, 0x8E, 'x', 0}, 0,
         {{0, 0, 1, -1, 0}, {0x8E, 0, 2, -1, 2}, {0xB4, 0, 1, 4, 0}}},
        {"continuing finds the next field of the code", textTwice, 1,
         {{0x8E, 0, 2, -1, 1}, {0x8E, 1, 2, -1, 4}, {0x8E, 1, 0, -1, -1}}},
        {"continuing from the block start skips the content type", textTwice, 1, {{0xB4, 1, 1, 1, 7}}},
        {"encoded-only code with a text value", {0xAE, 0xB4, 'x', 0}, 1, {{0xB4, 0, 0, -1, 1}}},
        {"text-only code with an encoded value", {0xAE, 0x8E, 0x81}, 1, {{0x8E, 0, 0, -1, 1}}},
        {"a value length that runs past the end", {0xAE, 0x81, 0x05, 0x01}, 1, {{0x81, 0, 1, -1, 1}}},
        {"a field cut before its value", {0xAE, 0xB4}, 1, {{0xB4, 0, 0, -1, -1}}},
        {"a text name without terminator", {0xAE, 'X', '-', 'a', 0xB4, 0x84}, 1, {{0xB4, 0, 0, -1, -1}}},
        {"a shift delimiter ends the walk", {0xAE, 0x7F, 0x01, 0xB4, 0x84}, 1, {{0xB4, 0, 0, -1, -1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InUi([&] {
            std::vector<std::uint8_t> copy(c.block);
            // The handle points into copy and does not own it, so copy has to live until the
            // handle is freed. The 0 selects reading.
            OtaPushHdrHandle* h = OtaPushHdr_HandleCreate(copy.data(), static_cast<std::uint32_t>(copy.size()), 0,
                                                          c.contentTypeFirst);
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(h->state, 7);
            EXPECT_EQ(h->readMode, 1);
            EXPECT_EQ(h->end, copy.data() + copy.size());
            for (const Lookup& l : c.lookups) {
                SCOPED_TRACE(testing::Message() << "code 0x" << std::hex << int(l.code) << " continue "
                                                << int(l.continueFlag));
                EXPECT_EQ(OtaPushHdr_FindField(h, l.code, l.continueFlag), l.kind);
                if (l.at >= 0) EXPECT_EQ(h->current - copy.data(), l.at);
                // The integer is read from the field the handle stands on, so this must follow the
                // FindField of the same entry.
                if (l.integer >= 0) EXPECT_EQ(OtaPushHdr_GetIntegerValue(h), static_cast<std::uint32_t>(l.integer));
            }
            OtaPushHdr_HandleFree(h);
        });
    }

    InUi([] {
        // A handle in write mode has no data: every lookup answers 0.
        OtaPushHdrHandle* w = OtaPushHdr_HandleCreate(nullptr, 40, 1, 1);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->writeMode, 1);
        // In write mode the second argument is kept as a size hint, which is why a null pointer
        // with a length is accepted here and refused in read mode.
        EXPECT_EQ(w->sizeHint, 40u);
        EXPECT_EQ(OtaPushHdr_FindField(w, 0xB4, 0), 0);
        EXPECT_EQ(OtaPushHdr_FindField(w, 0x91, 0), 0);
        OtaPushHdr_HandleFree(w);
        // No data but a length is a caller error: reported, no handle.
        const unsigned long reported = host::assert_report_count();
        EXPECT_EQ(OtaPushHdr_HandleCreate(nullptr, 3, 0, 1), nullptr);
        // The count is compared with its value just before the call, so earlier reports do not
        // matter. The report returns to the caller, and the test goes on.
        EXPECT_EQ(host::assert_report_count(), reported + 1);
    });
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(PushHeaderReader, FieldLookupAndIntegerValues) { dialog_test::Run(Fields); }

// The helpers on raw positions at the end of the block: one byte inside
// and at the end.
TEST(PushHeaderReader, HelpersStopAtTheEnd) {
    const std::uint8_t b[] = {0x1F, 0x83, 0x01, 0x02, 0x03, 0x04};
    std::uint32_t v = 0;
    // The uintvar 0x83 0x01 is 3 * 128 + 1 = 0x181. A result equal to the end is accepted here:
    // the length field itself must fit, not the 385 bytes it announces.
    EXPECT_EQ(OtaPushHdr_ValueLength(b, b + 3, &v), b + 3);
    EXPECT_EQ(v, 0x181u);
    // The end now falls between the two uintvar bytes, and the set high bit of 0x83 still asks for
    // another.
    EXPECT_EQ(OtaPushHdr_ValueLength(b, b + 2, &v), nullptr);
    const std::uint8_t l[] = {0x02, 0x12, 0x34};
    // The first byte is the count, and the value follows with its high byte first.
    EXPECT_EQ(OtaPushHdr_Integer(l, l + 3, &v), l + 3);
    EXPECT_EQ(v, 0x1234u);
    EXPECT_EQ(OtaPushHdr_Integer(l, l + 2, &v), nullptr);
    const std::uint8_t s[] = {0x83, 0x84};
    EXPECT_EQ(OtaPushHdr_SkipValue(s, s + 2), s + 1);
    EXPECT_EQ(OtaPushHdr_SkipValue(s, s + 1), nullptr);  // reaching the end is no next value
    const std::uint8_t t[] = {'a', 'b', 0, 0x81};
    // Text is skipped together with its terminator, so the next value starts at offset 3.
    EXPECT_EQ(OtaPushHdr_SkipValue(t, t + 4), t + 3);
    EXPECT_EQ(OtaPushHdr_SkipValue(t, t + 2), nullptr);
    EXPECT_EQ(OtaPushHdr_ValuePosition(t, t + 4), t + 3);
    // The name is complete, but its value would start exactly at the end, so there is no position
    // to return.
    EXPECT_EQ(OtaPushHdr_ValuePosition(t, t + 3), nullptr);
    EXPECT_EQ(OtaPushHdr_CompareNoCase("x-Wap-Id", "X-WAP-ID", 8), 0);
    // The strings first differ at index 7, c against D, which a length of 7 leaves out. With 8 it
    // is compared without regard to case, and c sorts before d.
    EXPECT_EQ(OtaPushHdr_CompareNoCase("X-Wap-Ic", "X-WAP-ID", 7), 0);
    EXPECT_LT(OtaPushHdr_CompareNoCase("X-Wap-Ic", "X-WAP-ID", 8), 0);
}

// ---- Fuzz seeds ----

void Seeds() {
    std::vector<std::filesystem::path> seeds;
    for (const auto& e : std::filesystem::directory_iterator(R740_PUSH_HDR_SEED_DIR)) seeds.push_back(e.path());
    // The directory is listed in no fixed order; sorting makes each run replay the seeds in the
    // same sequence.
    std::sort(seeds.begin(), seeds.end());
    // Without a minimum, an empty directory would replay nothing and leave the leak check with
    // nothing to test.
    ASSERT_GE(seeds.size(), 6u);
    const unsigned blocks = LiveBlocks();
    unsigned found = 0;
    for (const auto& path : seeds) {
        SCOPED_TRACE(path.filename().string());
        std::ifstream in(path, std::ios::binary);
        // The braces make this an object; with parentheses it could be parsed as a function
        // declaration. The binary mode above keeps the bytes unchanged.
        const Bytes b{std::istreambuf_iterator<char>(in), {}};
        InUi([&] { found += ota_push_hdr_fuzz_one(b.data(), b.size()); });
    }
    // The sum of the replay results must not be zero, so a reader that turned down every seed
    // would fail here even though it leaks nothing.
    EXPECT_GT(found, 0u);
    EXPECT_EQ(LiveBlocks(), blocks);
}

TEST(PushHeaderReader, FuzzSeedsReplay) { dialog_test::Run(Seeds); }

}  // namespace

}  // namespace ota_push_hdr_test
