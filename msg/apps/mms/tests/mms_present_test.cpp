// The presentation of messages built with the MMS message functions: the
// kinds of parts, the lines they count, the pages and their texts, DRM
// message parts taken apart, and the player and file save blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine_heap.h"
#include "engine_test_support.h"
#include "mms_header_fields.h"
#include "mms_message.h"
#include "mms_media_types.h"
#include "mms_message_interface.h"
#include "mms_part.h"
#include "mms_pdu.h"
#include "mms_present.h"
#include "os_mem_ready.h"
#include "ram_source.h"
#include "text.h"

namespace mms_present_test {
namespace {

// Builds messages and single parts, runs them through build, prepare and the block fillers, and
// compares the counts, page kinds, texts and sources that come out. The Presentation fixture
// shares one message, one presentation and one page: parts are added first, Build counts them and
// prepares page 1, and Step moves on from there. A filled block holds a content source that has to
// be taken once, because TearDown expects no live descriptors. Tests that use a message or part of
// their own free the page before they delete it. Str copies a text to a comparable string and
// reads a null pointer as an empty one.
std::u16string Str(const ucs2_char* t) {
    std::u16string s;
    for (; t && *t; ++t) s += static_cast<char16_t>(*t);
    return s;
}

// Only the pointer type changes and nothing is copied, so the characters must outlive their use.
// The string literals passed here last for the whole program.
const ucs2_char* W(const char16_t* t) { return reinterpret_cast<const ucs2_char*>(t); }

std::u16string TextOf(std::uint16_t id) { return Str(text_get(TEXT_ID(id), text_current_language)); }

// A part of the content type (main type none: without one) over a copy
// of the body, named when a name is given.
MmsPart* NewPart(const char* main, const char* sub, const std::string& body, const char* charset = nullptr,
                 const char16_t* name = nullptr) {
    // The caller deletes only the part; the content type object is handed over to it and is not
    // deleted separately in these tests.
    auto* part = new MmsPart;
    if (main) {
        auto* type = new MmsContentTypeField;
        EXPECT_TRUE(type->SetType(main));
        EXPECT_TRUE(type->SetSubtype(sub, true));
        if (charset) EXPECT_TRUE(type->Params().Set("charset", charset, true, true));
        EXPECT_TRUE(part->SetContentType(type));
    }
    if (name) EXPECT_TRUE(mms_part_name_set(part, W(name)));
    // The copy mode is needed because body is often a temporary of the calling expression and is
    // gone when that expression ends.
    EXPECT_TRUE(part->SetBody(reinterpret_cast<const std::uint8_t*>(body.data()),
                              static_cast<std::uint32_t>(body.size()), MMS_BODY_COPY));
    return part;
}

// A DRM message of one plain part.
std::string DrmMessage(const std::string& type, const std::string& body, const std::string& extra_headers = "",
                       const std::string& encoding = "binary") {
    // The boundary is fixed to b1, so a body must not contain a line starting with --b1. The extra
    // headers go in as they are and must bring their own line ends, as in "Content-Disposition:
    // inline\r\n"; otherwise they would run into the encoding header.
    return "--b1\r\nContent-Type: " + type + "\r\n" + extra_headers + "Content-Transfer-Encoding: " + encoding +
           "\r\n\r\n" + body + "\r\n--b1--\r\n";
}

// The bytes and request records of a source a block was given; the source
// is deleted.
struct Taken {
    // Stays false when no source could be created; category is filled in even then, since it comes
    // from the id.
    bool made = false;
    std::string bytes;
    std::string mime;
    std::string headers;
    bool has_headers = false;
    std::uint32_t convert = 0;
    std::uint32_t category = 0;
};

// The request records are copied into the result before the source is deleted, because they are
// reached through pointers obtained from it. Some tests call this and drop the result just to have
// the source made and deleted, so that the descriptor count in TearDown comes out as zero.
Taken Take(const CM_SourceId& id) {
    Taken t;
    t.category = id.category;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return t;
    t.made = true;
    // Longer content arrives in several reads that are appended in order; a read of 0 bytes ends
    // the loop.
    char buffer[512];
    while (std::uint32_t n = CM_Source_Read(s, buffer, sizeof buffer)) t.bytes.append(buffer, n);
    if (auto* m = reinterpret_cast<const char*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_MIME))) t.mime = m;
    // has_headers tells a source that has a header record with null data from one that has no such
    // record; headers is empty in both cases.
    if (auto* h = reinterpret_cast<const MmsHeaderBlockRecord*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_HEADERS))) {
        t.has_headers = true;
        if (h->data) t.headers.assign(reinterpret_cast<const char*>(h->data), h->length);
    }
    if (auto* c = reinterpret_cast<const std::uint32_t*>(CM_Source_GetRequest(s, MMS_SOURCE_KEY_CONVERT)))
        t.convert = *c;
    ooc_send0(s, OOC_DELETE);
    return t;
}

// Holds the state that the tests share. m is the message under test, and p and page describe what
// is shown of it, so they have to be given up before m is.
class Presentation : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        os_mem_ready_once();
        EngineHeapCase::SetUp();
        m = mms_msg_new();
        ASSERT_NE(m, nullptr);
        page.kind = MMS_PART_NONE;
    }
    // The page can refer to a part of the message, so it is freed before the message. Descriptors
    // are counted after both are gone and before the engine heap case is torn down. Several tests
    // have already freed p and page by then, so mms_pres_free has to accept a second call on the
    // same pair.
    void TearDown() override {
        mms_pres_free(&p, &page);
        mms_msg_delete(m);
        EXPECT_EQ(RAM_Source_live_descriptors(), 0u) << "a RAM source descriptor was never released";
        EngineHeapCase::TearDown();
    }
    // New parts go to the end, so the order of the Add calls is the order of the pages. A failed
    // ASSERT leaves only this helper, and the test itself runs on.
    void Add(MmsPart* part) { ASSERT_NE(mms_msg_part_add(m, part, -1), 0u); }
    MmsPart* Root() { return mms_msg_root_part(m); }
    // The four texts are set before prepare, which copies their pointers into body_text on header
    // pages. Texts 0 to 2 are the candidates for header pages, chosen by folder kind, and text 3
    // becomes the player's title. The folder kind is kept because Step has to pass the same one
    // again.
    void Build(std::uint32_t folder_kind) {
        mms_pres_build(&p, Root(), folder_kind, true);
        p.header_texts[0] = W(u"first");
        p.header_texts[1] = W(u"second");
        p.header_texts[2] = W(u"third");
        p.header_texts[3] = W(u"title");
        folder = folder_kind;
        mms_pres_prepare(&p, Root(), folder, MMS_PREPARE_PLAIN, 1, 0, &page);
    }
    // A direction of 1 goes to the next page and 255, which is -1 in a byte, to the previous one.
    // Both wrap around at the ends.
    void Step(int direction) { mms_pres_prepare(&p, Root(), folder, MMS_PREPARE_STEP, direction, 0, &page); }
    std::u16string Body() { return Str(p.body_text); }

    MmsMessage* m = nullptr;
    MmsPresentation p{};
    MmsPage page{};
    std::uint32_t folder = 2;
};

// ---- Classification ----

struct KindCase {
    // A null main type makes a part without a content type, and a null name one without a name.
    const char* main;
    const char* sub;
    const char* charset;
    const char16_t* name;
    std::string body;
    std::uint32_t kind;
};

TEST_F(Presentation, PartsAreClassifiedByTypeSubtypeAndName) {
    // For application/octet-stream the name decides, and by other rules than
    // mms_media_type_by_name: "tune.mid.txt" and "voice.amr" count as sound here although that
    // lookup gives 0 for both, and "PHOTO.JPG" is not matched although that lookup ignores case.
    // The name "a.jpg" does not help a model/vrml part or one without a content type.
    const KindCase cases[] = {
        {"text", "plain", "utf-8", nullptr, "hello", MMS_PART_TEXT},
        {"TEXT", "plain", nullptr, nullptr, "hello", MMS_PART_TEXT},
        {"text", "plain", nullptr, nullptr, "", MMS_PART_TEXT},
        {"text", "plain", "UTF-7", nullptr, "hello", MMS_PART_OTHER},  // does not convert
        {"application", "smil", nullptr, nullptr, "<smil/>", MMS_PART_SMIL},
        {"audio", "amr", nullptr, nullptr, "#!AMR", MMS_PART_SOUND},
        {"video", "3gpp", nullptr, nullptr, "x", MMS_PART_VIDEO},
        {"image", "png", nullptr, nullptr, "x", MMS_PART_IMAGE},
        {"model", "vrml", nullptr, u"a.jpg", "x", MMS_PART_OTHER},
        {nullptr, nullptr, nullptr, u"a.jpg", "x", MMS_PART_OTHER},
        {"application", "vnd.velto.ringing-tone", nullptr, nullptr, "x", MMS_PART_SOUND},
        {"application", "vnd.oma.drm.message", nullptr, u"a.jpg", "x", MMS_PART_DRM},
        {"application", "octet-stream", nullptr, u"tune.mid.txt", "x", MMS_PART_SOUND},
        {"application", "octet-stream", nullptr, u"voice.amr", "x", MMS_PART_SOUND},
        {"application", "octet-stream", nullptr, u"clip.mpeg", "x", MMS_PART_VIDEO},
        {"application", "octet-stream", nullptr, u"clip.3gp", "x", MMS_PART_VIDEO},
        {"application", "octet-stream", nullptr, u"photo.jfif", "x", MMS_PART_IMAGE},
        {"application", "octet-stream", nullptr, u"logo.ota", "x", MMS_PART_IMAGE},
        {"application", "octet-stream", nullptr, u"PHOTO.JPG", "x", MMS_PART_OTHER},  // compared exactly
        {"application", "octet-stream", nullptr, nullptr, "x", MMS_PART_OTHER},
        {"application", "octet-stream", nullptr, u"notes.txt", "x", MMS_PART_OTHER},
    };
    for (const KindCase& c : cases) {
        MmsPart* part = NewPart(c.main, c.sub, c.body, c.charset, c.name);
        EXPECT_EQ(mms_part_classify(part), c.kind)
            << (c.main ? c.main : "-") << "/" << (c.sub ? c.sub : "-") << " " << Str(W(c.name ? c.name : u"")).size();
        delete part;
    }
}

TEST(DrmContentKinds, AreTakenFromTheContentTypeString) {
    // Here only the type string counts. text/plain is OTHER, unlike a plain text part of the
    // message itself, and "application/jpg" is an image although "jpg" is no known subtype in the
    // media type lookup.
    const std::pair<const char*, std::uint32_t> cases[] = {
        {"audio/amr", MMS_PART_SOUND},
        {"video/mp4", MMS_PART_VIDEO},
        {"image/gif", MMS_PART_IMAGE},
        {"text/plain", MMS_PART_OTHER},
        {"application/x-midi", MMS_PART_SOUND},
        {"application/vnd.velto.ringing-tone", MMS_PART_SOUND},
        {"application/x-ms-asf", MMS_PART_VIDEO},
        {"application/jpg", MMS_PART_IMAGE},
        {"application/vnd.wap.wbmp", MMS_PART_IMAGE},
        {"application/x-ota-bitmap", MMS_PART_IMAGE},
        {"application/octet-stream", MMS_PART_OTHER},
        {"", MMS_PART_OTHER},
        {nullptr, MMS_PART_OTHER},
    };
    for (const auto& [type, kind] : cases) EXPECT_EQ(mms_drm_content_classify(type), kind) << (type ? type : "none");
}

// ---- Lines ----

TEST_F(Presentation, TextLinesCountEightyOrAHundredAndSixtyCharactersALine) {
    struct Case {
        std::size_t chars;
        std::uint16_t text_size;
        std::uint32_t lines;
    };
    // The count is characters / width + 1 in whole numbers, with a width of 160 for size 2 and of
    // 80 for sizes 0 and 1. An exactly full line therefore adds another: 80 characters at size 0
    // give 80 / 80 + 1 = 2, and 320 at size 2 give 320 / 160 + 1 = 3. An empty text still takes
    // one line.
    const Case cases[] = {{0, 0, 1}, {79, 0, 1}, {80, 0, 2}, {159, 0, 2}, {160, 0, 3},
                          {159, 2, 1}, {160, 2, 2}, {320, 2, 3}, {80, 1, 2}};
    for (const Case& c : cases) {
        MmsPart* part = NewPart("text", "plain", std::string(c.chars, 'a'), "utf-8");
        EXPECT_EQ(mms_pres_part_lines(part, c.text_size), c.lines) << c.chars << " characters, size " << c.text_size;
        delete part;
    }
    // Characters, not bytes: 80 two-byte characters are 160 bytes.
    std::string e;
    // With 79 characters in 158 bytes the two ways of counting differ: 79 / 80 + 1 is 1, while 158
    // / 80 + 1 would be 2.
    for (int i = 0; i < 79; ++i) e += "\xC3\xA9";
    MmsPart* part = NewPart("text", "plain", e, "utf-8");
    EXPECT_EQ(mms_pres_part_lines(part, 0), 1u);
    delete part;
}

TEST_F(Presentation, TotalsCountHeaderLinesAndEveryKindButSmil) {
    Add(NewPart("text", "plain", std::string(80, 'a'), "utf-8"));  // 2
    Add(NewPart("application", "smil", "<smil/>"));               // 0
    Add(NewPart("image", "png", "x"));                            // 1
    Add(NewPart("text", "plain", "x", "UTF-7"));                  // 1: does not convert
    Build(2);
    EXPECT_EQ(p.part_count, 4);
    EXPECT_EQ(p.header_lines, 2);
    // The two header lines come first, then the parts in order: 80 / 80 + 1 = 2 for the text, 0
    // for SMIL, 1 for the image and 1 for the text that does not convert. SMIL still counts as a
    // part, so part_count is 4.
    EXPECT_EQ(p.total_lines, 2 + 2 + 0 + 1 + 1);
    EXPECT_EQ(p.single_body, 0);
    EXPECT_EQ(p.has_message, 1);
    EXPECT_EQ(p.current_page, 1);
    EXPECT_EQ(p.current_line, 1);
    EXPECT_EQ(p.show_header_texts, 1);
    EXPECT_EQ(p.left_softkey, TEXT_ID(MMS_TXT_OPTIONS));
    EXPECT_EQ(p.right_softkey, TEXT_ID(MMS_TXT_BACK));
    mms_pres_free(&p, &page);
    // Kinds 3 and 5 have one header line instead of two, and the parts still add 2 + 0 + 1 + 1 =
    // 4. With false as the last argument the left softkey stays null, where Build, which passes
    // true, gets the options text.
    for (std::uint32_t kind : {3u, 5u}) {
        mms_pres_build(&p, Root(), kind, false);
        EXPECT_EQ(p.header_lines, 1) << kind;
        EXPECT_EQ(p.total_lines, 1 + 4) << kind;
        EXPECT_EQ(p.left_softkey, nullptr);
    }
    mms_pres_build(&p, Root(), 1, true);
    EXPECT_EQ(p.right_softkey, TEXT_ID(MMS_TXT_BACK_NEW));
}

TEST_F(Presentation, SingleBodiesAndMessagesWithoutBody) {
    // A root part with a body of its own and no child parts is presented as the only part: 100 /
    // 80 + 1 = 2 lines on top of the 2 header lines.
    MmsPart* text = NewPart("text", "plain", std::string(100, 'a'), "utf-8");
    mms_pres_build(&p, text, 2, true);
    EXPECT_EQ(p.single_body, 1);
    EXPECT_EQ(p.part_count, 1);
    EXPECT_EQ(p.total_lines, 2 + 2);
    mms_pres_prepare(&p, text, 2, MMS_PREPARE_PLAIN, 1, 0, &page);
    EXPECT_EQ(page.kind, MMS_PART_TEXT);
    EXPECT_EQ(Body(), std::u16string(100, u'a'));
    mms_pres_free(&p, &page);
    delete text;

    // A single body without bytes keeps single_body at 1 but counts as no part, so only the two
    // header lines remain.
    MmsPart* empty = NewPart("image", "png", "");
    mms_pres_build(&p, empty, 2, true);
    EXPECT_EQ(p.single_body, 1);
    EXPECT_EQ(p.part_count, 0);
    EXPECT_EQ(p.total_lines, 2);
    delete empty;

    MmsPart* image = NewPart("image", "png", "x");
    mms_pres_build(&p, image, 2, true);
    EXPECT_EQ(p.total_lines, 3);
    delete image;

    // A single SMIL body is a page of its own.
    MmsPart* smil = NewPart("application", "smil", "<smil/>");
    mms_pres_build(&p, smil, 2, true);
    EXPECT_EQ(p.total_lines, 3);
    delete smil;

    // Without a root part there is still one page to show, the one with the no-content text. That
    // gives part_count 1 and 2 + 1 = 3 lines, while has_message tells the case apart from a real
    // part.
    mms_pres_build(&p, nullptr, 2, true);
    EXPECT_EQ(p.has_message, 0);
    EXPECT_EQ(p.part_count, 1);
    EXPECT_EQ(p.total_lines, 3);
    mms_pres_prepare(&p, nullptr, 2, MMS_PREPARE_PLAIN, 1, 0, &page);
    // The pointers are compared, not the characters: body_text is the shared text itself and no
    // copy of it.
    EXPECT_EQ(p.body_text, TEXT_ID(MMS_TXT_NO_CONTENT));
}

// ---- Texts ----

TEST_F(Presentation, TextsOfFiveThousandCharactersOrMoreAreCutWithDots) {
    struct Case {
        std::size_t chars;
        std::u16string shown;
    };
    const std::u16string dots = u"...";
    // The limit is tested with "or more": at exactly 5000 characters nothing is dropped, yet the
    // dots are added, giving 5003 characters in all. An empty text is shown as two spaces, not as
    // an empty string.
    const Case cases[] = {
        {4999, std::u16string(4999, u'x')},
        {5000, std::u16string(5000, u'x') + dots},
        {5001, std::u16string(5000, u'x') + dots},
        {0, u"  "},
    };
    for (const Case& c : cases) {
        MmsMessage* one = mms_msg_new();
        ASSERT_NE(mms_msg_part_add(one, NewPart("text", "plain", std::string(c.chars, 'x'), "us-ascii"), -1), 0u);
        mms_pres_build(&p, one, 2, true);
        mms_pres_prepare(&p, one, 2, MMS_PREPARE_PLAIN, 1, 0, &page);
        EXPECT_EQ(page.kind, MMS_PART_TEXT) << c.chars;
        EXPECT_EQ(Body(), c.shown) << c.chars;
        // The page goes before the message it was prepared from. The same p and page then serve
        // the next case.
        mms_pres_free(&p, &page);
        mms_msg_delete(one);
    }
}

TEST_F(Presentation, TextsAreConvertedFromTheirCharset) {
    struct Case {
        const char* charset;
        std::string body;
        std::u16string text;
    };
    // The UTF-16BE body is built with an explicit length of 4, because a string made from the
    // literal alone would end at its first zero byte.
    const Case cases[] = {
        {"utf-8", "caf\xC3\xA9", u"caf\u00e9"},
        {"iso-8859-1", "caf\xE9", u"caf\u00e9"},
        {"UTF-16BE", std::string("\0c\0a", 4), u"ca"},
        {nullptr, "caf\xE9", u"caf\u00e9"},  // the converter's default: Latin-1
    };
    for (const Case& c : cases) {
        MmsPart* part = NewPart("text", "plain", c.body, c.charset);
        // The converted text is a buffer on the engine heap that belongs to the caller, so it is
        // given back with engine_free and is independent of the part.
        ucs2_char* text = mms_part_text(part);
        EXPECT_EQ(Str(text), c.text) << (c.charset ? c.charset : "none");
        engine_free(text);
        delete part;
    }
}

// The converter reads at most 16 bits' worth of bytes: a body of 64 KiB
// or more is converted from its first 65535 bytes, not from its length's
// low 16 bits (none at all for exactly 64 KiB).
TEST_F(Presentation, BodiesOfSixtyFourKilobytesAndMoreStillShowAsText) {
    // The three sizes are 65535, 65536 and 70000 bytes, and they must all count 65535 / 80 + 1 =
    // 820 text lines plus 2 header lines. The low 16 bits of 70000 are 4464, which would give just
    // 56 text lines and a text too short for the dots.
    for (std::size_t size : {std::size_t{0xFFFF}, std::size_t{0x10000}, std::size_t{0x10000 + 4464}}) {
        MmsMessage* one = mms_msg_new();
        ASSERT_NE(mms_msg_part_add(one, NewPart("text", "plain", std::string(size, 'y'), "us-ascii"), -1), 0u);
        mms_pres_build(&p, one, 2, true);
        EXPECT_EQ(p.total_lines, 2 + 0xFFFF / 80 + 1) << size;
        mms_pres_prepare(&p, one, 2, MMS_PREPARE_PLAIN, 1, 0, &page);
        EXPECT_EQ(page.kind, MMS_PART_TEXT) << size;
        EXPECT_EQ(Body(), std::u16string(5000, u'y') + u"...") << size;
        mms_pres_free(&p, &page);
        mms_msg_delete(one);
    }
}

TEST_F(Presentation, PartsThatCannotBeShownGiveTheirNameAndText893) {
    Add(NewPart("application", "pdf", "x", nullptr, u"doc.pdf"));
    Add(NewPart("application", "pdf", "x"));
    Add(NewPart("text", "plain", "x", "UTF-7", u"t.txt"));
    Build(2);
    EXPECT_EQ(page.kind, MMS_PART_OTHER);
    // With a name the text is composed for this page as name, newline and message. Without one, as
    // on the next page, info_text is the shared message text itself, which is why that check
    // compares pointers.
    EXPECT_EQ(Str(p.info_text), u"doc.pdf\n" + TextOf(MMS_TXT_CANNOT_SHOW));
    Step(1);
    EXPECT_EQ(page.kind, MMS_PART_OTHER);
    EXPECT_EQ(p.info_text, TEXT_ID(MMS_TXT_CANNOT_SHOW));
    Step(1);
    EXPECT_EQ(page.kind, MMS_PART_OTHER);
    EXPECT_EQ(Str(p.info_text), u"t.txt\n" + TextOf(MMS_TXT_CANNOT_SHOW));
}

TEST_F(Presentation, AfterAPlayerFailureThePageTellsWhy) {
    Add(NewPart("image", "png", "x", nullptr, u"pic.png"));
    Add(NewPart("image", "png", "x"));
    Build(2);
    // The text goes to different places: for a named part it is composed into body_text and
    // info_text stays null, while for an unnamed one info_text points to the shared text and
    // body_text is empty.
    struct Case {
        std::uint16_t page;
        std::uint8_t code;
        std::u16string body;
        const ucs2_char* info;
    };
    const Case cases[] = {
        {1, MMS_PLAYER_UNSUPPORTED, u"pic.png\n" + TextOf(MMS_TXT_CANNOT_SHOW), nullptr},
        {1, 3, u"pic.png\n" + TextOf(MMS_TXT_PLAY_FAILED), nullptr},
        {2, MMS_PLAYER_UNSUPPORTED, u"", TEXT_ID(MMS_TXT_CANNOT_SHOW)},
        {2, 0, u"", TEXT_ID(MMS_TXT_PLAY_FAILED)},
    };
    for (const Case& c : cases) {
        p.current_page = c.page;
        // The cleared show_header_texts is what marks the failure, not the code: code 0 also gives
        // the play-failed text. Prepare sets the field back to 1, so it has to be cleared again
        // for the next case. The page becomes OTHER although the part is an image.
        p.show_header_texts = 0;
        mms_pres_prepare(&p, Root(), 2, MMS_PREPARE_PLAIN, 1, c.code, &page);
        EXPECT_EQ(Body(), c.body) << c.page << " " << int(c.code);
        EXPECT_EQ(p.info_text, c.info) << c.page << " " << int(c.code);
        EXPECT_EQ(p.show_header_texts, 1);
        EXPECT_EQ(page.kind, MMS_PART_OTHER);
    }
}

// A message as the phone receives it: encoded to its PDU and decoded
// again, its parts borrowing their bodies from the PDU.
TEST_F(Presentation, AReceivedMessageIsPresentedPartByPart) {
    Add(NewPart("application", "smil", "<smil/>"));
    Add(NewPart("text", "plain", "caf\xC3\xA9", "utf-8"));
    Add(NewPart("image", "png", "\x89PNG", nullptr, u"pic.png"));
    Add(NewPart("application", "octet-stream", "MThd", nullptr, u"tune.mid.txt"));
    Add(NewPart("application", "vnd.oma.drm.message", DrmMessage("video/3gpp", "ftyp")));
    ASSERT_TRUE(mms_msg_to_set(m, W(u"+358401234567/TYPE=PLMN")));
    std::uint8_t* pdu = nullptr;
    std::uint32_t length = 0;
    ASSERT_EQ(int(m->TakeEncoded(pdu, length)), int(MMS_OK));
    mms_msg_delete(m);
    // If the decode below fails, its ASSERT ends the test and TearDown runs; a stale pointer would
    // then be deleted a second time. On success m is the decoded message, which TearDown deletes.
    m = nullptr;
    // The PDU is not freed here after decoding, because the bodies of the decoded parts point into
    // it and have to stay readable while pages and blocks are made from them.
    ASSERT_EQ(int(mms_pdu_decode(pdu, length, m)), int(MMS_OK));
    ASSERT_NE(m, nullptr);
    ASSERT_FALSE(m->IsExpanded());

    Build(2);
    EXPECT_EQ(p.part_count, 5);
    EXPECT_EQ(p.total_lines, 2 + 0 + 1 + 1 + 1 + 1);
    // The last part is a DRM message but its page is VIDEO, since the page takes the kind of the
    // content inside. The fourth is sound because of its name.
    const std::uint32_t kinds[] = {MMS_PART_SMIL, MMS_PART_TEXT, MMS_PART_IMAGE, MMS_PART_SOUND, MMS_PART_VIDEO};
    EXPECT_EQ(page.kind, kinds[0]);
    for (std::size_t i = 1; i < std::size(kinds); ++i) {
        Step(1);
        EXPECT_EQ(page.kind, kinds[i]) << i;
    }
    // Three steps back lead from page 5 to page 2, the text. The single step that follows reaches
    // the image on page 3, whose bytes the player block must carry.
    Step(255);
    Step(255);
    Step(255);
    EXPECT_EQ(page.kind, MMS_PART_TEXT);
    EXPECT_EQ(Body(), u"caf\u00e9");
    Step(1);
    static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
    MmsPlayerBlock b{};
    mms_player_block_fill(&b, &p, &page, kOptions, 2, false);
    EXPECT_EQ(Take(b.content).bytes, "\x89PNG");
}

// ---- Pages ----

TEST_F(Presentation, PagingGoesThroughPartsAndHeadersAndSkipsSmil) {
    Add(NewPart("text", "plain", "one", "utf-8"));
    Add(NewPart("application", "smil", "<smil/>"));
    Add(NewPart("image", "png", "x"));
    Build(2);
    ASSERT_EQ(p.total_lines, 2 + 1 + 0 + 1);
    struct Expect {
        std::uint16_t page;
        std::uint32_t kind;
        std::u16string body;
        std::uint8_t at_header;
    };
    // Forward from page 1: SMIL lowers the line it was given, so the next
    // page carries on from the same line.
    const Expect forward[] = {
        {2, MMS_PART_SMIL, u"", 0},   {3, MMS_PART_IMAGE, u"", 0}, {4, MMS_PART_TEXT, u"first", 1},
        {5, MMS_PART_TEXT, u"third", 0}, {1, MMS_PART_TEXT, u"one", 0},
    };
    EXPECT_EQ(Body(), u"one");
    const std::uint16_t lines[] = {1, 2, 3, 4, 1};
    for (std::size_t i = 0; i < std::size(forward); ++i) {
        Step(1);
        EXPECT_EQ(p.current_page, forward[i].page) << i;
        EXPECT_EQ(page.kind, forward[i].kind) << i;
        EXPECT_EQ(Body(), forward[i].body) << i;
        EXPECT_EQ(p.at_header, forward[i].at_header) << i;
        EXPECT_EQ(p.current_line, lines[i]) << i;
        EXPECT_EQ(p.line_in_part, 1);
    }
    // Backward from page 1 the last page comes with the last line.
    Step(255);
    EXPECT_EQ(p.current_page, 5);
    EXPECT_EQ(p.current_line, p.total_lines);
    EXPECT_EQ(Body(), u"third");
    EXPECT_EQ(p.line_in_part, 0);
    Step(255);
    Step(255);
    Step(255);
    EXPECT_EQ(p.current_page, 2);
    EXPECT_EQ(page.kind, MMS_PART_SMIL);
}

TEST_F(Presentation, HeaderPagesDependOnTheFolderKind) {
    Add(NewPart("text", "plain", "one", "utf-8"));
    struct Case {
        std::uint32_t folder;
        std::vector<std::u16string> headers;
    };
    // Kinds 1 and 2 show the first and third header text, kinds 4, 8, 9 and 10 the second and
    // third, and kinds 3 and 5 the third alone. One more step after the listed headers must wrap
    // to the only part, which proves that there are no further header pages.
    const Case cases[] = {
        {2, {u"first", u"third"}},  {1, {u"first", u"third"}},  {4, {u"second", u"third"}},
        {8, {u"second", u"third"}}, {9, {u"second", u"third"}}, {10, {u"second", u"third"}},
        {3, {u"third"}},            {5, {u"third"}},
    };
    for (const Case& c : cases) {
        Build(c.folder);
        for (const std::u16string& h : c.headers) {
            Step(1);
            EXPECT_EQ(Body(), h) << c.folder;
            EXPECT_EQ(page.header, 1);
        }
        Step(1);
        EXPECT_EQ(Body(), u"one") << c.folder;
        mms_pres_free(&p, &page);
    }
}

TEST_F(Presentation, ARecountKeepsThePageOnTheSamePartOrInRange) {
    Add(NewPart("text", "plain", "one", "utf-8"));
    Add(NewPart("text", "plain", "two", "utf-8"));
    Build(2);
    Step(1);
    Step(1);  // page 3: the first header page
    ASSERT_EQ(p.current_page, 3);
    ASSERT_EQ(Body(), u"first");
    const std::uint16_t line = p.current_line;
    Add(NewPart("text", "plain", "three", "utf-8"));
    // The page was 3, the first one after two parts. With three parts that header page is number
    // 4, so the recount moves both page and line on by one and the text shown stays the same.
    mms_pres_prepare(&p, Root(), folder, MMS_PREPARE_RECOUNT, 1, 0, &page);
    EXPECT_EQ(p.part_count, 3);
    EXPECT_EQ(p.total_lines, 5);
    EXPECT_EQ(p.current_page, 4);
    EXPECT_EQ(p.current_line, line + 1);
    EXPECT_EQ(Body(), u"first");

    // Fewer parts: a page beyond the new last one becomes the last.
    Step(1);  // page 5: header text 3
    ASSERT_EQ(Body(), u"third");
    // The higher index goes first, so that the removal cannot shift the part meant by the second
    // call.
    m->RemovePart(2);
    m->RemovePart(1);
    mms_pres_prepare(&p, Root(), folder, MMS_PREPARE_RECOUNT, 1, 0, &page);
    EXPECT_EQ(p.part_count, 1);
    // One part and two header pages leave three pages, so page 5 is brought back to 3, and the
    // line to the last of 1 + 2 = 3.
    EXPECT_EQ(p.current_page, 3);
    EXPECT_EQ(p.current_line, p.total_lines);
    EXPECT_EQ(Body(), u"third");
}

// ---- DRM message parts ----

TEST_F(Presentation, DrmPlainContentIsClassifiedAgain) {
    // The length is given because the bytes begin with zeros, where a string made from the literal
    // alone would end. The same bytes must come out of the DRM message later, so zeros in a body
    // have to survive the way through it.
    const std::string wbmp("\x00\x00\x08\x08\xFF", 5);
    Add(NewPart("application", "vnd.oma.drm.message",
                DrmMessage("image/vnd.wap.wbmp", wbmp, "Content-Disposition: attachment; filename=\"logo.wbmp\"\r\n")));
    Add(NewPart("application", "vnd.oma.drm.message", DrmMessage("audio/midi", "TVRoZA==", "", "base64")));
    Add(NewPart("application", "vnd.oma.drm.message", DrmMessage("text/plain", "hello")));
    Add(NewPart("application", "vnd.oma.drm.message", "not a DRM message"));
    Build(2);
    EXPECT_EQ(page.kind, MMS_PART_IMAGE);
    ASSERT_EQ(page.drm.present, 1);
    EXPECT_STREQ(page.drm.content_type, "image/vnd.wap.wbmp");
    // The length is that of the body alone: the line end before the closing boundary belongs to
    // the boundary and is not part of the content.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.drm.data), page.drm.length), wbmp);
    ASSERT_NE(page.drm.headers.data, nullptr);
    ucs2_char* name = mms_drm_file_name(&page.drm);
    EXPECT_EQ(Str(name), u"logo.wbmp");
    engine_free(name);

    // The player gets a parked source over a copy, converted from WBMP,
    // with the content's type and header block.
    static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
    MmsPlayerBlock player{};
    mms_player_block_fill(&player, &p, &page, kOptions, 4, false);
    EXPECT_EQ(player.content.category, CM_SOURCE_PARKED);
    Taken t = Take(player.content);
    ASSERT_TRUE(t.made);
    EXPECT_EQ(t.bytes, wbmp);
    EXPECT_EQ(t.mime, "image/vnd.wap.wbmp");
    EXPECT_NE(t.headers.find("filename=\"logo.wbmp\""), std::string::npos);
    EXPECT_EQ(t.convert, MMS_CONVERT_WBMP);

    MmsFileSaveBlock save{};
    // The file save block gets a source of its own, separate from the player's, so both have to be
    // taken. Clearing the block afterwards releases its name.
    mms_file_save_block_fill(&save, &page);
    EXPECT_EQ(Str(save.name), u"logo.wbmp");
    EXPECT_EQ(save.media_type, MMS_MEDIA_WBMP);
    Taken saved = Take(save.content);
    EXPECT_EQ(saved.bytes, wbmp);
    mms_file_save_block_clear(&save);

    Step(1);
    EXPECT_EQ(page.kind, MMS_PART_SOUND);
    // The content is held decoded: the part carried it in base64, and the page has the four plain
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(page.drm.data), page.drm.length), "MThd");
    Step(1);
    EXPECT_EQ(page.kind, MMS_PART_OTHER);  // plain text is not shown from DRM content
    EXPECT_EQ(p.info_text, TEXT_ID(MMS_TXT_CANNOT_SHOW));
    Step(1);
    EXPECT_EQ(page.kind, MMS_PART_OTHER);
    // The body cannot be taken apart as a DRM message, so no content is present and the page falls
    // back to the cannot-show text. The part has no name that could go before it.
    EXPECT_EQ(page.drm.present, 0);
    EXPECT_EQ(p.info_text, TEXT_ID(MMS_TXT_CANNOT_SHOW));
}

TEST_F(Presentation, DrmFileNamesComeFromContentDisposition) {
    struct Case {
        std::string headers;
        std::u16string name;
    };
    // Quotes are removed, the parameter name is matched in any case, and an unquoted value ends at
    // the semicolon. Without a filename parameter the value of the header itself is the name,
    // hence "inline". A filename in another header does not count, and since Str reads null as
    // empty, the last two rows accept a null or an empty result.
    const Case cases[] = {
        {"Content-Disposition: attachment; filename=\"a b.jpg\"\r\n", u"a b.jpg"},
        {"Content-Disposition: attachment; FILENAME=pic.gif; size=3\r\n", u"pic.gif"},
        {"content-disposition:inline\r\n", u"inline"},
        {"X-Other: filename=x.png\r\n", u""},
        {"", u""},
    };
    for (const Case& c : cases) {
        MmsPart* part = NewPart("application", "vnd.oma.drm.message", DrmMessage("image/gif", "GIF89a", c.headers));
        MmsDrmContent content{};
        ASSERT_TRUE(mms_drm_content_take(part, &content)) << c.headers;
        ucs2_char* name = mms_drm_file_name(&content);
        EXPECT_EQ(Str(name), c.name) << c.headers;
        engine_free(name);
        // The content taken from the part is released separately from the part, as is the name
        // made from it.
        mms_drm_content_free(&content);
        delete part;
    }
}

// ---- The argument blocks ----

TEST_F(Presentation, ANewPlayerGetsEveryField) {
    Add(NewPart("image", "png", "PNG!", nullptr, u"p.png"));
    Add(NewPart("audio", "midi", "MThd"));
    Add(NewPart("video", "mp4", "ftyp"));
    Build(2);
    static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
    struct Case {
        std::uint8_t sound, timed;
        std::string bytes;
    };
    // The rows follow the parts in page order. Only audio sets the sound byte, while audio and
    // video both get 2 in timed_media and the image gets 0.
    const Case cases[] = {{0, 0, "PNG!"}, {1, 2, "MThd"}, {0, 2, "ftyp"}};
    for (const Case& c : cases) {
        MmsPlayerBlock b;
        // The block starts with a nonzero pattern, so a checked field that the fill left alone
        // would show up as 0xA5 bytes, the reserved ones included.
        std::memset(&b, 0xA5, sizeof b);
        mms_player_block_fill(&b, &p, &page, kOptions, 5, false);
        EXPECT_EQ(b.content.category, RAM_SOURCE_CATEGORY);
        EXPECT_EQ(Take(b.content).bytes, c.bytes);
        EXPECT_EQ(b.reserved1, 0u);
        EXPECT_EQ(Str(b.title), u"title");
        EXPECT_EQ(b.reserved2[0] | b.reserved2[1], 0u);
        EXPECT_EQ(b.right_softkey, TEXT_ID(MMS_TXT_BACK));
        EXPECT_EQ(b.option_texts, kOptions);
        EXPECT_EQ(b.sound, c.sound);
        EXPECT_EQ(b.reserved3, 0);
        EXPECT_EQ(b.mode, 1);
        // 255 stands for no initial option, as no option is pending in p here.
        EXPECT_EQ(b.initial_option, 255);
        EXPECT_EQ(b.timed_media, c.timed);
        EXPECT_EQ(b.list_kind, 1);
        EXPECT_EQ(b.option_count, 5);
        EXPECT_EQ(b.current_line, p.current_line);
        EXPECT_EQ(b.total_lines, p.total_lines);
        Step(1);
    }
}

TEST_F(Presentation, TheInitialOptionAndARunningPlayer) {
    Add(NewPart("image", "png", "PNG!"));
    Add(NewPart("audio", "midi", "MThd"));
    Build(2);
    static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
    struct Case {
        std::uint8_t option_index, reopen, initial;
    };
    // Without reopen the index is used as it is, and 0 becomes 255. With reopen it is lowered by
    // one first: 4 gives 3, and 1 gives 0 and therefore 255. Index 0 ends as 255 in both cases.
    const Case cases[] = {{0, 0, 255}, {4, 0, 4}, {4, 1, 3}, {1, 1, 255}, {0, 1, 255}};
    for (const Case& c : cases) {
        p.option_index = c.option_index;
        p.reopen_options = c.reopen;
        p.restart_player_list = 1;
        MmsPlayerBlock b{};
        mms_player_block_fill(&b, &p, &page, kOptions, 5, false);
        Take(b.content);
        EXPECT_EQ(b.initial_option, c.initial) << int(c.option_index) << " " << int(c.reopen);
        // The pending option is used up by one fill. The three fields are reset so that the next
        // block does not open the list or choose the entry again.
        EXPECT_EQ(p.option_index, 0);
        EXPECT_EQ(p.reopen_options, 0);
        EXPECT_EQ(p.restart_player_list, 0);
    }

    // A running player with an option pending: content, title, initial
    // option and sound byte only.
    MmsPlayerBlock b{};
    mms_player_block_fill(&b, &p, &page, kOptions, 5, false);
    Take(b.content);
    Step(1);
    // The value 9 marks two fields that a fill for a running player with a pending option must
    // leave alone. timed_media shows the same: it keeps the 0 of the image although the page is
    // now a sound, which gets 2 in a full fill.
    b.mode = 9;
    b.option_count = 9;
    p.option_index = 6;
    mms_player_block_fill(&b, &p, &page, nullptr, 2, true);
    EXPECT_EQ(Take(b.content).bytes, "MThd");
    EXPECT_EQ(b.initial_option, 6);
    EXPECT_EQ(b.sound, 1);
    EXPECT_EQ(b.mode, 9);
    EXPECT_EQ(b.option_count, 9);
    EXPECT_EQ(b.timed_media, 0);
    // Without one every field but the option texts.
    Step(1);
    // Two parts and two header pages make four pages, so three steps from page 2 pass both header
    // pages and wrap to page 1. The option was used up by the fill before, so none is pending now.
    Step(1);
    Step(1);  // the image again
    ASSERT_EQ(page.kind, MMS_PART_IMAGE);
    mms_player_block_fill(&b, &p, &page, nullptr, 2, true);
    EXPECT_EQ(Take(b.content).bytes, "PNG!");
    EXPECT_EQ(b.sound, 0);
    EXPECT_EQ(b.mode, 1);
    EXPECT_EQ(b.option_count, 2);
    // The texts are still those of the first fill, although null was passed: a fill for a running
    // player does not touch this pointer.
    EXPECT_EQ(b.option_texts, kOptions);
}

TEST_F(Presentation, WbmpAndOtaImagesGetAConvertingSource) {
    struct Case {
        const char* sub;
        const char16_t* name;
        std::uint32_t convert;
    };
    // The subtype comes first and the name only helps when the subtype says nothing:
    // "x-ota-bitmap" stays OTA in spite of the name "a.wbmp", while "unknown" is decided by the
    // extension. An image that needs no conversion gets a plain RAM source without a convert
    // record.
    const Case cases[] = {
        {"vnd.wap.wbmp", nullptr, MMS_CONVERT_WBMP}, {"x-ota-bitmap", u"a.wbmp", MMS_CONVERT_OTA},
        {"unknown", u"logo.wbmp", MMS_CONVERT_WBMP}, {"unknown", u"logo.ota", MMS_CONVERT_OTA},
        {"png", nullptr, 0},
    };
    static const ucs2_char* const kOptions[MMS_PLAYER_OPTION_SLOTS] = {};
    for (const Case& c : cases) {
        MmsMessage* one = mms_msg_new();
        ASSERT_NE(mms_msg_part_add(one, NewPart("image", c.sub, "data", nullptr, c.name), -1), 0u);
        mms_pres_build(&p, one, 2, true);
        mms_pres_prepare(&p, one, 2, MMS_PREPARE_PLAIN, 1, 0, &page);
        MmsPlayerBlock b{};
        mms_player_block_fill(&b, &p, &page, kOptions, 1, false);
        EXPECT_EQ(b.content.category, c.convert ? CM_SOURCE_PARKED : RAM_SOURCE_CATEGORY) << c.sub;
        const Taken t = Take(b.content);
        // The source holds the bytes unchanged. The conversion is only requested through its
        // record, so reading it here still gives "data".
        EXPECT_EQ(t.bytes, "data") << c.sub;
        EXPECT_EQ(t.convert, c.convert) << c.sub;
        mms_pres_free(&p, &page);
        mms_msg_delete(one);
    }
}

TEST_F(Presentation, TheFileSaveBlockNamesAnEntryAndItsMediaType) {
    struct Case {
        const char* main;
        const char* sub;
        const char16_t* name;
        std::u16string saved_name;
        std::uint32_t media_type;
        std::uint8_t no_name;
    };
    // Only what follows the last slash or backslash is kept, so "C:\\photos\\me.png" is saved as
    // "me.png", and "dir/" leaves nothing and counts as having no name. "song.mid" is the case to
    // watch: the name is left out because it already served to find the type, yet the no-name flag
    // stays 0.
    const Case cases[] = {
        {"image", "png", u"photo.png", u"photo.png", 0x20006, 0},
        {"image", "PJPEG", nullptr, u"", 0x20001, 1},
        {"application", "octet-stream", u"song.mid", u"", 0x40002, 0},  // the type came from the name
        {"application", "octet-stream", u"data.bin", u"data.bin", 0, 0},
        {"image", "png", u"../../etc/passwd", u"passwd", 0x20006, 0},
        {"image", "png", u"C:\\photos\\me.png", u"me.png", 0x20006, 0},
        {"image", "png", u"dir/", u"", 0x20006, 1},
    };
    for (const Case& c : cases) {
        MmsPart* part = NewPart(c.main, c.sub, "bytes", nullptr, c.name);
        // The page is made by hand, without build and prepare. The fill needs its kind and part,
        // and the zeroed rest says that no DRM content is present, so the bytes come from the
        // part's body.
        MmsPage one{};
        one.kind = mms_part_classify(part);
        one.part = part;
        MmsFileSaveBlock b;
        std::memset(&b, 0xA5, sizeof b);
        mms_file_save_block_fill(&b, &one);
        EXPECT_EQ(Str(b.name), c.saved_name) << c.sub;
        EXPECT_EQ(b.media_type, c.media_type) << c.sub;
        EXPECT_EQ(b.kind, MMS_FILE_SAVE_KIND);
        EXPECT_EQ(b.reserved1 | b.reserved2, 0u);
        EXPECT_EQ(b.flags[0], 6);
        EXPECT_EQ(b.flags[1], 0);
        EXPECT_EQ(b.flags[2], c.no_name) << c.sub;
        EXPECT_EQ(b.flags[3], 0);
        // The source is taken before the block is cleared, and the part is deleted last, after
        // everything that was made from it.
        EXPECT_EQ(Take(b.content).bytes, "bytes");
        mms_file_save_block_clear(&b);
        delete part;
    }
}

}  // namespace
}  // namespace mms_present_test
