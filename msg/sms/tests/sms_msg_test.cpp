// The message record: life cycle and copies, the parts of a concatenated
// text, segment counts, coding and limits, the UI language tests, status
// report classes, the table helpers and the picture cut.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_test_util.h"
#include "text.h"

namespace sms_msg_test {

namespace {

using smst::S;
using smst::T;

// Checks SmsMessage records and the helpers for their text, coding, status, tables and pictures,
// mostly by running rows of input and expected results. Block copies a text with its closing zero
// into an os_block_alloc buffer, the kind a record's pointers hold, and Record wraps one message
// that sms_msg_free releases at the end of its scope. The current language is a global that
// decides the coding of new messages, so tests that depend on it set it through Language, which
// restores it on leaving the scope. The expected lengths rest on 160 septets or 70 UCS-2
// characters for a single message, and 153 or 67 for each of up to three parts.
ucs2_char* Block(const std::u16string& s) {
    auto* p = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>(2 * s.size() + 2)));
    std::memcpy(p, s.c_str(), 2 * s.size() + 2);
    return p;
}

// Sets the language for a test and puts the one before back.
struct Language {
    // Initialised before the constructor's body runs, so it holds the code from before the change.
    std::uint8_t before = text_current_language;
    explicit Language(std::uint8_t code) { text_current_language = code; }
    ~Language() { text_current_language = before; }
};

// Holds a plain pointer that its destructor frees, so a message must belong to one Record only.
struct Record {
    SmsMessage* msg = sms_msg_new();
    Record(const std::u16string& text, std::uint8_t dcs) {
        msg->text = Block(text);
        // Replaces the coding that sms_msg_new took from the language, so the rows do not depend
        // on the current one.
        msg->dcs = dcs;
    }
    ~Record() { sms_msg_free(msg); }
    // Gives one entry for each slot of part_text, with 0 for a slot that has no text.
    std::vector<std::size_t> PartLengths() const {
        std::vector<std::size_t> n;
        for (const ucs2_char* p : msg->part_text) n.push_back(S(p).size());
        return n;
    }
};

// The letters repeat from a to z, so a shorter Text is the beginning of a longer one. The limit
// test needs this: 500 characters cut to 160 must equal Text(160). Each letter takes one septet.
std::u16string Text(std::size_t n) {
    std::u16string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'a' + i % 26));
    return s;
}

TEST(SmsMsgLifeCycle, ANewRecordIsAnUnsentSubmitInTheLanguagesCoding) {
    {
        Language english(35);
        SmsMessage* m = sms_msg_new();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, SMS_KIND_SUBMIT);
        EXPECT_EQ(m->first_octet, SMS_FO_SUBMIT);
        EXPECT_EQ(m->status, SMS_STATUS_NOT_SENT);
        EXPECT_EQ(m->dcs, SMS_DCS_GSM7);
        EXPECT_EQ(m->text, nullptr);
        EXPECT_EQ(m->part_count, 0);
        m->status = SMS_STATUS_SENT;
        m->kind = SMS_KIND_DELIVER;
        m->pid = 50;
        // Initialising a used record sets kind and status back but leaves pid, which keeps its 50.
        sms_msg_init(m);
        EXPECT_EQ(m->status, SMS_STATUS_NOT_SENT);
        EXPECT_EQ(m->kind, SMS_KIND_SUBMIT);
        EXPECT_EQ(m->pid, 50);
        sms_msg_free(m);
    }
    // The inner block has ended, so the first language is already restored when this one is set.
    Language chinese(15);
    SmsMessage* m = sms_msg_new();
    EXPECT_EQ(m->dcs, SMS_DCS_UCS2);
    sms_msg_free(m);
    sms_msg_free(nullptr);
    EXPECT_EQ(sms_msg_copy(nullptr), nullptr);
}

TEST(SmsMsgLifeCycle, ACopySharesNoBuffer) {
    SmsMessage* m = sms_msg_new();
    m->text = Block(u"Hello");
    m->udh_length = 6;
    m->udh = static_cast<std::uint8_t*>(os_block_alloc(6));
    const std::uint8_t udh[6] = {5, 0, 3, 7, 2, 1};
    std::memcpy(m->udh, udh, 6);
    m->picture_length = 3;
    m->picture = static_cast<std::uint8_t*>(os_block_alloc(3));
    std::memset(m->picture, 0xA5, 3);
    m->part_count = 2;
    // Slot 1 stays null while slot 2 is filled and the count is 2, so a copy that stopped at the
    // count or at the first gap would lose "lo".
    m->part_text[0] = Block(u"Hel");
    m->part_text[2] = Block(u"lo");
    m->address[0] = '1';
    SmsMessage* c = sms_msg_copy(m);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c->text, m->text);
    EXPECT_NE(c->udh, m->udh);
    EXPECT_NE(c->picture, m->picture);
    EXPECT_NE(c->part_text[0], m->part_text[0]);
    EXPECT_EQ(c->part_text[1], nullptr);
    EXPECT_NE(c->part_text[2], m->part_text[2]);
    EXPECT_EQ(c->address[0], '1');
    // Freeing the source first makes the checks below read buffers that belong to the copy alone.
    sms_msg_free(m);  // the copy lives on
    EXPECT_EQ(S(c->text), u"Hello");
    EXPECT_EQ(std::memcmp(c->udh, udh, 6), 0);
    EXPECT_EQ(c->picture[2], 0xA5);
    EXPECT_EQ(S(c->part_text[0]), u"Hel");
    EXPECT_EQ(S(c->part_text[2]), u"lo");
    sms_msg_free(c);
}

TEST(SmsMsgParts, SplitAtTheSingleMessageAndThreePartLimits) {
    struct Row {
        std::size_t length;
        std::uint8_t dcs;
        // False when the text needs more than three parts. The three parts are filled all the
        // same: 460 septets exceed 3 * 153 = 459 and still give 153, 153 and 153.
        bool fits;
        // A text that fits a single message has 0 parts, not 1.
        std::uint8_t parts;
        std::vector<std::size_t> lengths;
    };
    const Row rows[] = {
        {0, 0, true, 0, {0, 0, 0}},
        {160, 0, true, 0, {0, 0, 0}},
        {161, 0, true, 2, {153, 8, 0}},
        {306, 0, true, 2, {153, 153, 0}},
        {459, 0, true, 3, {153, 153, 153}},
        {460, 0, false, 3, {153, 153, 153}},
        {70, 8, true, 0, {0, 0, 0}},
        {71, 8, true, 2, {67, 4, 0}},
        {201, 8, true, 3, {67, 67, 67}},
        {202, 8, false, 3, {67, 67, 67}},
        {71, 0x18, true, 2, {67, 4, 0}},  // a UCS-2 coding with a class
    };
    for (const Row& r : rows) {
        Record rec(Text(r.length), r.dcs);
        EXPECT_EQ(sms_msg_parts_split(rec.msg), r.fits) << r.length;
        EXPECT_EQ(rec.msg->part_count, r.parts) << r.length;
        EXPECT_EQ(rec.PartLengths(), r.lengths) << r.length;
        EXPECT_EQ(S(rec.msg->text).size(), r.length);  // the text is kept whole
    }
    Record rec(Text(200), 0);
    ASSERT_TRUE(sms_msg_parts_split(rec.msg));
    // 200 characters split into 153 and 47, and joining them shows that none is lost or doubled at
    // the boundary.
    EXPECT_EQ(S(rec.msg->part_text[0]) + S(rec.msg->part_text[1]), Text(200));
}

TEST(SmsMsgParts, JoinWithAndWithoutPlaceholders) {
    const std::u16string placeholder = S(text_get(TEXT_ID(SMS_TEXT_PART_MISSING), text_current_language));
    // With an empty placeholder the rows with and without it would expect the same text and prove
    // nothing.
    ASSERT_FALSE(placeholder.empty());
    struct Row {
        // The group selects which three parts the slots stand for: in group 1 they are parts 4 to
        // 6. With a count of 5, slot 1 is the missing part 5 and gets the placeholder, while slot
        // 2 would be part 6 and is passed over.
        std::uint8_t count, group;
        std::vector<const char16_t*> parts;
        bool with;
        std::u16string text;
    };
    const std::u16string p = placeholder;
    const Row rows[] = {
        {3, 0, {u"one ", nullptr, u"three"}, true, u"one " + p + u"three"},
        {3, 0, {u"one ", nullptr, u"three"}, false, u"one three"},
        {3, 0, {nullptr, nullptr, u"three"}, true, p + u"three"},     // a run of missing parts: one placeholder
        {2, 0, {u"one", nullptr, nullptr}, true, u"one" + p},         // part 3 is not within the count
        {5, 1, {u"four", nullptr, nullptr}, true, u"four" + p},       // parts 4 to 6 of five
        {3, 0, {nullptr, nullptr, nullptr}, false, u""},
        {0, 0, {u"x", nullptr, nullptr}, true, u""},                  // not concatenated: nothing
    };
    for (const Row& r : rows) {
        // The old text must be gone after the join, even when there is nothing to put in its
        // place.
        Record rec(u"old", 0);
        rec.msg->part_count = r.count;
        rec.msg->part_group = r.group;
        for (int i = 0; i < 3; ++i) rec.msg->part_text[i] = r.parts[i] ? Block(r.parts[i]) : nullptr;
        sms_msg_parts_join(rec.msg, r.with);
        EXPECT_EQ(S(rec.msg->text), r.text);
        // S gives an empty string for a null text too, so the pointer needs its own check.
        if (r.text.empty()) EXPECT_EQ(rec.msg->text, nullptr);
    }
}

TEST(SmsMsgParts, LimitCutsTheTextAndSplitsAgain) {
    struct Row {
        std::size_t length;
        std::uint8_t dcs, count, n;
        std::size_t text;
        std::uint8_t parts;
        std::vector<std::size_t> lengths;
    };
    // Only a count above the limit leads to a cut. A limit of 2 leaves 2 * 153 = 306 septets or 2
    // * 67 = 134 UCS-2 characters, while 1 and 0 both leave a single message of 160 or 70.
    const Row rows[] = {
        {500, 0, 4, 1, 160, 0, {0, 0, 0}},    // four parts limited to one: a single message
        {500, 0, 4, 0, 160, 0, {0, 0, 0}},
        {500, 0, 4, 2, 306, 2, {153, 153, 0}},
        {300, 8, 4, 1, 70, 0, {0, 0, 0}},
        {300, 8, 4, 2, 134, 2, {67, 67, 0}},
        {100, 0, 4, 2, 100, 0, {0, 0, 0}},    // short enough: split again to no parts
        {500, 0, 2, 2, 500, 2, {0, 0, 0}},    // not below the count: unchanged
        {500, 0, 0, 0, 500, 0, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        Record rec(Text(r.length), r.dcs);
        // The count is set by hand without any part texts, so the rows left unchanged show part
        // lengths of 0.
        rec.msg->part_count = r.count;
        sms_msg_parts_limit(rec.msg, r.n);
        EXPECT_EQ(S(rec.msg->text), Text(r.text)) << r.length << " " << int(r.n);
        EXPECT_EQ(rec.msg->part_count, r.parts) << r.length << " " << int(r.n);
        EXPECT_EQ(rec.PartLengths(), r.lengths) << r.length << " " << int(r.n);
    }
}

TEST(SmsMsgSize, SegmentCounts) {
    struct Row {
        std::u16string text;
        std::uint16_t picture;
        std::uint8_t count;
    };
    // Text alone is counted in octets: up to 140 make one segment, and beyond that each carries
    // 134. So 307 septets are 269 octets and (269 + 133) / 134 gives 3. With a picture a segment
    // holds 128 octets, and 8 are added for the picture and 3 more when there is text as well.
    const Row rows[] = {
        {Text(160), 0, 1},                    // 140 octets
        {Text(161), 0, 2},                    // 141: (141 + 133) / 134
        {Text(306), 0, 2},                    // 268 octets
        {Text(307), 0, 3},
        {u"", 256, 3},                        // (256 + 8 + 127) / 128
        {u"", 120, 1},
        {u"", 121, 2},
        {u"ab", 115, 1},                      // 2 + 115 + 8 + 3 = 128
        {u"abc", 115, 2},
        {std::u16string(70, u'\u0416'), 0, 1},  // 140 octets of UCS-2
        {std::u16string(71, u'\u0416'), 0, 2},
        {u"", 0, 1},
    };
    for (const Row& r : rows) {
        // The coding is 0 in every row, yet 71 Cyrillic letters count as 142 octets, so the count
        // follows the characters and not the record's dcs.
        Record rec(r.text, 0);
        // Block allocates a buffer even for an empty text. Releasing it and clearing the pointer
        // makes a message that has no text at all.
        if (r.text.empty()) {
            os_block_dealloc(rec.msg->text);
            rec.msg->text = nullptr;
        }
        if (r.picture) {
            rec.msg->picture_length = r.picture;
            rec.msg->picture = static_cast<std::uint8_t*>(os_block_alloc(r.picture));
        }
        EXPECT_EQ(sms_msg_segment_count(rec.msg), r.count) << r.text.size() << " " << r.picture;
    }
    EXPECT_EQ(sms_msg_segment_count(nullptr), 0);
}

TEST(SmsMsgCoding, Ucs2NeedAndLatin1) {
    struct Row {
        std::u16string text;
        // The result is the dcs value itself, 0 or 8, not a plain yes or no.
        std::uint8_t ucs2;
        bool latin1;
    };
    // The two questions are independent: the capital omega has a septet but is not Latin-1, and
    // the registered sign is Latin-1 but has no septet.
    const Row rows[] = {
        {u"Hello {world}", 0, true},
        {u"\u00C0 la carte", 0, true},    // A grave is sent as A
        {u"\u00E7a", 0, true},
        {u"\u03A9mega", 0, false},         // Greek capitals are in the alphabet
        {u"\u041F\u0440\u0438", 8, false},  // Cyrillic
        {u"\u00AE", 8, true},              // registered sign: Latin-1 but no septet
        {u"\u20AC", 0, false},
        {u"", 0, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(sms_text_needs_ucs2(T(r.text)), r.ucs2) << std::string(r.text.begin(), r.text.end());
        EXPECT_EQ(sms_text_is_latin1(T(r.text)), r.latin1);
    }
    EXPECT_EQ(sms_text_needs_ucs2(nullptr), 0);
}

TEST(SmsMsgCoding, TextLimitsByCodingAndConcatenation) {
    struct Row {
        std::uint8_t language;
        std::u16string text;
        bool concatenated;
        std::uint16_t limit;
        std::uint8_t dcs;
    };
    const Row rows[] = {
        {35, u"abc", false, 160, 0}, {35, u"abc", true, 459, 0},
        {35, u"\u0416", false, 70, 8}, {35, u"\u0416", true, 201, 8},
        {15, u"abc", false, 70, 8},  // a language that writes UCS-2
    };
    for (const Row& r : rows) {
        Language language(r.language);
        std::uint16_t limit = 0;
        // Starts at a value that no row expects, so a coding that is never written fails the test.
        std::uint8_t dcs = 0xFF;
        sms_text_limits_get(&limit, &dcs, T(r.text), r.concatenated);
        EXPECT_EQ(limit, r.limit);
        EXPECT_EQ(dcs, r.dcs);
    }
}

TEST(SmsMsgLanguage, CodesOfTheThreeTests) {
    // The pack holds a language database (LDB) for 35 and the Chinese
    // databases of 22 and 23, so those two need UCS-2 as well.
    for (unsigned code = 0; code < 60; ++code) {
        // Made anew in each pass, so the language is restored before the next code is set.
        Language language(static_cast<std::uint8_t>(code));
        const bool listed = code == 15 || code == 16 || code == 19 || code == 22 || code == 23 || code == 25 ||
                            code == 33 || code == 34 || code == 39 || code == 40 || code == 41 || code == 43;
        EXPECT_EQ(sms_language_needs_ucs2(), listed) << code;
        EXPECT_EQ(sms_language_is_unicode(), listed || code == 22 || code == 23) << code;
        // These five codes are all among the twelve listed above. Code 15, for example, needs
        // UCS-2 and counts as Unicode but is not special.
        EXPECT_EQ(sms_language_special(), code == 22 || code == 23 || code == 33 || code == 39 || code == 43) << code;
    }
}

TEST(SmsMsgStatus, ReportClassesAtTheirLimits) {
    // The counter is wider than the status octet; an eight-bit one would wrap to 0 after 255 and
    // never end the loop.
    for (unsigned s = 0; s < 256; ++s) {
        // The three classes do not overlap, and they leave gaps: 3 to 15, 38 to 47, 74 to 95, 102
        // to 111 and everything from 128 belong to none of them.
        const bool delivered = s <= 2 || (s >= 16 && s <= 31);
        const bool pending = (s >= 32 && s <= 37) || (s >= 48 && s <= 63);
        const bool failed = (s >= 64 && s <= 73) || (s >= 96 && s <= 101) || (s >= 112 && s <= 127);
        EXPECT_EQ(sms_status_delivered(static_cast<std::uint8_t>(s)), delivered) << s;
        EXPECT_EQ(sms_status_pending(static_cast<std::uint8_t>(s)), pending) << s;
        EXPECT_EQ(sms_status_failed(static_cast<std::uint8_t>(s)), failed) << s;
    }
}

TEST(SmsArray, MoveToFrontAndRemove) {
    std::uint16_t t[5] = {1, 2, 3, 4, 5};
    // The entry at index 3 goes to the front and the three before it move up by one; the fifth is
    // not touched.
    sms_array_move_to_front(t, 3, sizeof t[0]);
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 5), (std::vector<std::uint16_t>{4, 1, 2, 3, 5}));
    sms_array_move_to_front(t, 0, sizeof t[0]);
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 5), (std::vector<std::uint16_t>{4, 1, 2, 3, 5}));
    // The entries behind index 1 move down and the freed last place is filled with zero.
    sms_array_remove(t, 1, 5, sizeof t[0]);
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 5), (std::vector<std::uint16_t>{4, 2, 3, 5, 0}));
    sms_array_remove(t, 4, 5, sizeof t[0]);
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 5), (std::vector<std::uint16_t>{4, 2, 3, 5, 0}));
    EXPECT_EQ(sms_optional_deleg_get(0, t), nullptr);
}

// A picture of `w` x `h` whose pixel (x, y) is set when x + y is even.
std::vector<std::uint8_t> Checker(unsigned w, unsigned h) {
    // Rows follow each other without padding, so pixel (x, y) is bit y * w + x, counted from the
    // top bit of the first byte. With w = 30, pixel (1, 1) is bit 31, which is mask 0x01 of byte
    // 3.
    std::vector<std::uint8_t> bits((w * h + 7) / 8, 0);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            if ((x + y) % 2 == 0) bits[(y * w + x) / 8] |= static_cast<std::uint8_t>(0x80 >> ((y * w + x) % 8));
    return bits;
}
// The width must be that of the picture the bits belong to, since it sets where each row begins.
bool Pixel(const std::uint8_t* bits, unsigned w, unsigned x, unsigned y) {
    return bits[(y * w + x) / 8] & (0x80 >> ((y * w + x) % 8));
}

TEST(PictureFit, CentralPartOfAtMost72By28) {
    struct Row {
        unsigned w, h, new_w, new_h, left, top;
    };
    // The cut is centred with the halves rounded down: (100 - 72) / 2 = 14 and (40 - 28) / 2 = 6,
    // while 73 and 29 give 0. The new width is a multiple of 8, so a width of 1 becomes 8.
    const Row rows[] = {
        {100, 40, 72, 28, 14, 6},
        {72, 28, 72, 28, 0, 0},
        {30, 40, 32, 28, 0, 6},  // width rounded up to 32: two blank columns
        {73, 29, 72, 28, 0, 0},
        {1, 1, 8, 1, 0, 0},
    };
    for (const Row& r : rows) {
        const std::vector<std::uint8_t> bits = Checker(r.w, r.h);
        std::uint16_t w = 0, h = 0;
        std::uint8_t* out_bits = nullptr;
        std::uint8_t* out = picture_fit(static_cast<std::uint16_t>(r.w), static_cast<std::uint16_t>(r.h), bits.data(),
                                        &w, &h, &out_bits);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out, out_bits);
        EXPECT_EQ(w, r.new_w);
        EXPECT_EQ(h, r.new_h);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                // Columns beyond the source's right edge must be blank. Testing the width first
                // also keeps Pixel from taking a bit of the next row for them.
                const bool expected = x + r.left < r.w && Pixel(bits.data(), r.w, x + r.left, y + r.top);
                ASSERT_EQ(Pixel(out, w, x, y), expected) << r.w << "x" << r.h << " at " << x << "," << y;
            }
        // The cut picture is a block of its own that the caller has to release.
        os_block_dealloc(out);
    }
    std::uint16_t w, h;
    // A width of 0 gives no picture, so w and h are not looked at afterwards.
    EXPECT_EQ(picture_fit(0, 5, Checker(1, 1).data(), &w, &h, nullptr), nullptr);
}

}  // namespace

}  // namespace sms_msg_test
