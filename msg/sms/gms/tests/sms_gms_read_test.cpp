// The picture message receiver's readers on their own: data indications of
// the WDP server in both data formats read into the picture record, the
// message made of it, the write request and the memory status answer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_gms.h"
#include "sms_gms_data.h"
#include "sms_mem_msg.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "kmf_msg.h"

namespace sms_gms_read_test {
namespace {

using namespace sms_gms_data;

std::u16string S(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out.push_back(static_cast<char16_t>(*s));
    return out;
}

std::size_t Live() { return os_live_blocks_for_test().size(); }

struct Read {
    std::uint8_t result;
    PictureMessage p;
};

Read ReadOf(const Bytes& ind) {
    Read r{};
    r.result = smsgms_datagram_read(ind.data(), static_cast<std::uint32_t>(ind.size()), &r.p);
    return r;
}

Bytes PictureBody() { return Body({Text8Item("Hey"), BitmapItem(72, 28, Bits(72, 28))}); }

// What each datagram is, in both formats; the datagram's block is gone
// after every read, and the record holds nothing but a picture's bitmap.
TEST(SmsGmsRead, WhatADatagramIs) {
    const Bytes picture = PictureBody();
    Bytes odd = Hex(picture);
    odd.pop_back();
    Bytes not_hex = Hex(picture);
    not_hex[4] = 'G';
    Bytes lower = Hex(picture);
    for (auto& c : lower) c = static_cast<std::uint8_t>(std::tolower(c));
    Bytes version_one = picture;
    version_one[0] = '1';
    struct Case {
        const char* what;
        Datagram d;
        std::uint8_t result;
        bool bitmap;
    } const cases[] = {
        {"8-bit text and a 72 x 28 bitmap", {picture}, SMSGMS_PICTURE, true},
        {"the same as hexadecimal text", {Hex(picture), SMSGMS_FORMAT_HEX}, SMSGMS_PICTURE, true},
        {"lower-case hexadecimal digits", {lower, SMSGMS_FORMAT_HEX}, SMSGMS_PICTURE, true},
        {"hexadecimal text of an odd length", {odd, SMSGMS_FORMAT_HEX}, SMSGMS_NOT_PICTURE, false},
        {"a character that is no hexadecimal digit", {not_hex, SMSGMS_FORMAT_HEX}, SMSGMS_NOT_PICTURE, false},
        {"a body of version '1'", {version_one}, SMSGMS_NOT_PICTURE, false},
        {"a body of plain text", {Bytes{'H', 'e', 'l', 'l', 'o'}}, SMSGMS_NOT_PICTURE, false},
        {"no data", {Bytes{}}, SMSGMS_NOT_PICTURE, false},
        {"a UCS-2 text only", {Body({Ucs2Item(u"\u0416ok")})}, SMSGMS_PICTURE, false},
        {"a tone beside the bitmap", {Body({Item(3, Bytes{1, 2, 3}), BitmapItem(8, 8, Bits(8, 8))})},
         SMSGMS_UNSUPPORTED, false},
        {"the whole body within its block", {picture, 0, -1, picture.size()}, SMSGMS_PICTURE, true},
        {"a length one past its block", {picture, 0, static_cast<int>(picture.size() + 1), picture.size()},
         SMSGMS_PICTURE, true},
        {"a length past a block cut inside the bitmap", {picture, 0, -1, picture.size() - 1}, SMSGMS_NOT_PICTURE,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = Live();
        const Bytes ind = Indication(c.d);
        Read r = ReadOf(ind);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.p.content.bitmap != nullptr, c.bitmap);
        if (c.bitmap) {
            EXPECT_EQ(r.p.content.width, 72);
            EXPECT_EQ(r.p.content.height, 28);
            const Bytes bits = Bits(72, 28);
            ASSERT_EQ(r.p.content.bitmap_size, bits.size());
            EXPECT_EQ(std::memcmp(r.p.content.bitmap, bits.data(), bits.size()), 0);
        }
        smsgms_picture_clear(&r.p);
        EXPECT_EQ(Live(), before) << "the datagram's block or a copy left behind";
    }
}

// The fields of the indication: the sender, the service centre's 12 bytes
// and the time stamp option wherever it stands among the options; an
// option cut short or a time stamp shorter than 7 bytes gives none, and
// a datagram without its origin none of them.
TEST(SmsGmsRead, TheIndicationsFields) {
    const Bytes ts = kTimeStamp;
    Bytes first = {0x50, 7};
    first.insert(first.end(), ts.begin(), ts.end());
    Bytes second = {0x10, 2, 0xAA, 0xBB};
    second.insert(second.end(), first.begin(), first.end());
    Bytes longer = {0x50, 8};
    longer.insert(longer.end(), ts.begin(), ts.end());
    longer.push_back(0x99);
    Bytes shorter = {0x50, 6};
    shorter.insert(shorter.end(), ts.begin(), ts.begin() + 6);
    Bytes cut = {0x50, 9};
    cut.insert(cut.end(), ts.begin(), ts.end());
    struct Case {
        const char* what;
        bool origin;
        Bytes options;
        bool time_stamp;
    } const cases[] = {
        {"the time stamp alone", true, first, true},
        {"after another option", true, second, true},
        {"a longer option, its first 7 bytes", true, longer, true},
        {"6 bytes", true, shorter, false},
        {"an option past the list", true, cut, false},
        {"no options", true, {}, false},
        {"no origin", false, first, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Datagram d{PictureBody()};
        d.origin = c.origin;
        d.options = c.options;
        d.default_options = false;
        Read r = ReadOf(Indication(d));
        ASSERT_EQ(r.result, SMSGMS_PICTURE);
        EXPECT_EQ(r.p.has_time_stamp, c.time_stamp ? 1 : 0);
        if (c.time_stamp) EXPECT_EQ(Bytes(r.p.time_stamp, r.p.time_stamp + 7), ts);
        if (c.origin) {
            EXPECT_EQ(Bytes(r.p.originator, r.p.originator + r.p.originator_length), kOriginator);
            EXPECT_EQ(Bytes(r.p.centre, r.p.centre + 12), kCentre);
        } else {
            EXPECT_EQ(r.p.originator_length, 0);
        }
        smsgms_picture_clear(&r.p);
    }
}

// Indications that cannot be read are dropped with the block they name:
// cut inside their last option (one byte more is read), cut anywhere
// before, or naming memory that is no block.
TEST(SmsGmsRead, UnreadableIndicationsAreDropped) {
    const std::size_t before = Live();
    // The fixed part, the origin's fixed part, the sender and the time stamp
    // option: the indication's last byte read.
    const std::size_t end = 10 + 8 + 6 + 12 + 1 + 1 + kOriginator.size() + 1 + 9;
    for (std::size_t n : {end, end - 1, std::size_t{40}, std::size_t{16}, std::size_t{15}, std::size_t{2}}) {
        SCOPED_TRACE(n);
        const Bytes ind = Indication({PictureBody()});
        Read r = ReadOf(Bytes(ind.begin(), ind.begin() + static_cast<std::ptrdiff_t>(n)));
        EXPECT_EQ(r.result, n == end ? SMSGMS_PICTURE : SMSGMS_DROPPED);
        smsgms_picture_clear(&r.p);
        // One cut inside its data reference cannot name its block: freed here.
        if (n < 16) {
            void* block = nullptr;
            std::memcpy(&block, ind.data() + 8, sizeof block);
            os_block_dealloc(block);
        }
        EXPECT_EQ(Live(), before) << "the block named stays behind";
    }
    Bytes stray = Indication({PictureBody()});
    static std::uint8_t not_a_block[32];
    void* p = not_a_block;
    void* named = nullptr;
    std::memcpy(&named, stray.data() + 8, sizeof named);
    std::memcpy(stray.data() + 8, &p, sizeof p);
    EXPECT_EQ(ReadOf(stray).result, SMSGMS_DROPPED);
    os_block_dealloc(named);
    EXPECT_EQ(Live(), before);
}

// Texts stop at their fields: 224 bytes of 8-bit text and 196 of UCS-2,
// one byte more is cut.
TEST(SmsGmsRead, TextsStopAtTheirFields) {
    struct Case {
        const char* what;
        Bytes item;
        std::uint16_t kept;
    } const cases[] = {
        {"224 bytes of 8-bit text", Text8Item(std::string(224, 'a')), 224},
        {"225 bytes of 8-bit text", Text8Item(std::string(225, 'a')), 224},
        {"196 bytes of UCS-2", Ucs2Item(std::u16string(98, u'b')), 196},
        {"198 bytes of UCS-2", Ucs2Item(std::u16string(99, u'b')), 196},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read r = ReadOf(Indication({Body({c.item})}));
        ASSERT_EQ(r.result, SMSGMS_PICTURE);
        EXPECT_EQ(r.p.content.text_length, c.kept);
        SmsMessage* m = smsgms_message_build(&r.p, r.result);
        ASSERT_NE(m, nullptr);
        const bool ucs2 = r.p.content.text_coding == 8;
        EXPECT_EQ(S(m->text), ucs2 ? std::u16string(c.kept / 2, u'b') : std::u16string(c.kept, u'a'));
        sms_msg_free(m);
        smsgms_picture_clear(&r.p);
    }
}

// The message of a picture message: a received, unread message from the
// sender with the centre, the time, the text widened and the bitmap moved
// over; its write request to the phone memory's inbox carries the picture.
TEST(SmsGmsRead, TheMessageOfAPicture) {
    const std::size_t before = Live();
    Read r = ReadOf(Indication({PictureBody()}));
    ASSERT_EQ(r.result, SMSGMS_PICTURE);
    SmsMessage* m = smsgms_message_build(&r.p, r.result);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.p.content.bitmap, nullptr) << "the bitmap moves to the message";
    EXPECT_EQ(m->kind, SMS_KIND_DELIVER);
    EXPECT_EQ(m->status, SMS_STATUS_UNREAD);
    EXPECT_EQ(S(m->text), u"Hey");
    EXPECT_EQ(S(m->address), kOriginatorText);
    EXPECT_EQ(S(m->smsc_address), kCentreText);
    EXPECT_EQ(m->year, 2009);
    EXPECT_EQ(m->month, 3);
    EXPECT_EQ(m->day, 12);
    EXPECT_EQ(m->hour, 8);
    EXPECT_EQ(m->minute, 1);
    EXPECT_EQ(m->second, 1);
    ASSERT_NE(m->picture, nullptr);
    EXPECT_EQ(m->picture_width, 72);
    EXPECT_EQ(m->picture_height, 28);
    const Bytes bits = Bits(72, 28);
    ASSERT_EQ(m->picture_length, bits.size());
    EXPECT_EQ(Bytes(m->picture, m->picture + m->picture_length), bits);

    std::uint8_t* q = smsgms_store_request(m);
    ASSERT_NE(q, nullptr);
    const std::uint32_t n = kmf_payload_available(q);
    ASSERT_GT(n, sizeof(SmsMemWriteReq));
    EXPECT_EQ(Bytes(q, q + 8), (Bytes{0, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 0, 0, SMS_STATUS_UNREAD, 1}));
    EXPECT_EQ(q[8], SMS_SB_PICTURE_WRAPPER);
    SmsMessage* back = sms_msg_parse_subblocks(q + 8, n - 8, 1);
    EXPECT_EQ(S(back->text), u"Hey");
    EXPECT_EQ(S(back->address), kOriginatorText);
    ASSERT_EQ(back->picture_length, bits.size());
    EXPECT_EQ(Bytes(back->picture, back->picture + back->picture_length), bits);
    sms_msg_free(back);
    CM_KMFMes_Free(q);
    sms_msg_free(m);
    EXPECT_EQ(Live(), before);
}

// The phone memory's count in a memory status answer: the entry of memory
// 2 wherever it stands; none gives 0; an answer cut inside an entry does
// not count it; one without its status byte is not read.
TEST(SmsGmsRead, ThePhoneMemorysCount) {
    auto Entry = [](std::uint8_t memory, std::uint16_t used) {
        return Bytes{0x02, 12, memory, 0, 0, 150, static_cast<std::uint8_t>(used >> 8), static_cast<std::uint8_t>(used),
                     0, 0, 0, 0};
    };
    auto Answer = [](std::vector<Bytes> entries) {
        Bytes a = {0, SMS_MEM_STATUS_RESP, 0, static_cast<std::uint8_t>(entries.size())};
        for (const Bytes& e : entries) a.insert(a.end(), e.begin(), e.end());
        return a;
    };
    const Bytes both = Answer({Entry(1, 7), Entry(2, 149)});
    struct Case {
        const char* what;
        Bytes answer;
        bool read;
        std::uint16_t count;
    } const cases[] = {
        {"phone second", both, true, 149},
        {"phone first", Answer({Entry(2, 150), Entry(1, 3)}), true, 150},
        {"no phone entry", Answer({Entry(1, 9)}), true, 0},
        {"cut inside the phone entry", Bytes(both.begin(), both.end() - 1), true, 0},
        {"status only", Bytes{0, SMS_MEM_STATUS_RESP, 0}, true, 0},
        {"no status", Bytes{0, SMS_MEM_STATUS_RESP}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint16_t count = 0xFFFF;
        EXPECT_EQ(smsgms_phone_count(c.answer.data(), static_cast<std::uint32_t>(c.answer.size()), &count), c.read);
        EXPECT_EQ(count, c.count);
    }
}

}  // namespace
}  // namespace sms_gms_read_test
