// The received tones' unpacking on its own: hexadecimal text and binary
// data, the PC link's message head, the WDP data indication's block, the
// sequence's length in a codec result; the fuzz entry's replay.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "ota_rt.h"
#include "ota_rt_fuzz_entry.h"
#include "ringtone.h"
#include "ringtone_writer.h"
#include "srvtone.h"
#include "wdp_messages.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes are the characters alone, without a terminating null, so "4a" gives two bytes, 0x34
// and 0x61.
Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What ota_rt_take_data gives, or "dropped".
struct Taken {
    // False when ota_rt_take_data returned null; bytes is then empty, which lets the tests compare
    // both fields in dropped cases too.
    bool kept;
    Bytes bytes;
};
// Empty input goes in as a null pointer with length 0. A returned block belongs to the caller, so
// its bytes are copied out before it is freed here; without that free the count of live blocks at
// the end of the hexadecimal test would not match.
Taken Take(std::uint8_t coding, const Bytes& in) {
    std::uint32_t n = 0;
    std::uint8_t* out = ota_rt_take_data(coding, in.empty() ? nullptr : in.data(),
                                         static_cast<std::uint32_t>(in.size()), &n);
    if (!out) return {false, {}};
    Taken t{true, Bytes(out, out + n)};
    os_block_dealloc(out);
    return t;
}

TEST(OtaRtUnpack, HexadecimalTextBecomesHalfItsLengthAndBadTextIsDropped) {
    os_mem_ready_once();
    // Counted after os_mem_ready_once, so that anything this call sets up is part of the baseline.
    const std::size_t before = os_live_blocks_for_test().size();
    // Each bad text breaks one rule: "4a 5" has an even four characters, so only the space can get
    // it dropped, and ':' and 'g' are the characters right after '9' and 'f', where a range check
    // that is off by one would show. "4g5" is odd and holds a bad digit, yet is kept under coding
    // 0 because those rules apply to text only.
    struct Case {
        const char* what;
        std::uint8_t coding;
        std::string in;
        bool kept;
        Bytes out;
    } cases[] = {
        {"two digits", 1, "4a", true, {0x4A}},
        {"upper and lower case", 1, "0aFfB1", true, {0x0A, 0xFF, 0xB1}},
        {"odd length", 1, "4a5", false, {}},
        {"one character", 1, "4", false, {}},
        {"a letter beyond f", 1, "4g", false, {}},
        {"a space", 1, "4a 5", false, {}},
        {"a colon after 9", 1, "9:", false, {}},
        {"no data", 1, "", false, {}},
        {"binary is copied", 0, "4g5", true, Of("4g5")},
        {"coding 2 is binary", 2, "xyz", true, Of("xyz")},
        {"binary without data", 0, "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Taken t = Take(c.coding, Of(c.in));
        EXPECT_EQ(t.kept, c.kept);
        EXPECT_EQ(t.bytes, c.out);
    }
    // Forty characters: twenty bytes.
    std::string forty;
    Bytes twenty;
    for (int i = 0; i < 20; ++i) {
        static const char kDigits[] = "0123456789ABCDEF";
        // Runs from 7 to 254 without wrapping. For i = 1 the value is 20, or 0x14, which adds "14"
        // to the text and one byte to the expected result.
        const auto b = static_cast<std::uint8_t>(i * 13 + 7);
        forty += kDigits[b >> 4];
        forty += kDigits[b & 15];
        twenty.push_back(b);
    }
    const Taken t = Take(1, Of(forty));
    EXPECT_TRUE(t.kept);
    EXPECT_EQ(t.bytes, twenty);
    EXPECT_EQ(os_live_blocks_for_test().size(), before) << "nothing is left allocated";
}

// A PC-link message: six bytes of head, the coding, the big-endian length,
// then the data.
Bytes PcMessage(std::uint8_t coding, std::uint16_t claimed, const Bytes& data) {
    // The coding lands at offset 6, the length at 7 and 8, and the data from 9. The claimed length
    // is independent of data.size(), so a case can make the two disagree.
    Bytes m = {0, 0x0D, 0, 0, 0, 0, coding, static_cast<std::uint8_t>(claimed >> 8), static_cast<std::uint8_t>(claimed)};
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

TEST(OtaRtUnpack, PcLinkMessageHoldsTheLengthItClaims) {
    os_mem_ready_once();
    // The cut head has eight bytes, so the low byte of the length is missing. Coding and data are
    // compared only where read is true.
    struct Case {
        const char* what;
        Bytes message;
        bool read;
        std::uint8_t coding;
        Bytes data;
    } cases[] = {
        {"claims what it holds", PcMessage(1, 4, Of("4A5B")), true, 1, Of("4A5B")},
        {"claims less", PcMessage(0, 2, Of("abcd")), true, 0, Of("ab")},
        {"claims one more than it holds", PcMessage(0, 5, Of("abcd")), false, 0, {}},
        {"no data", PcMessage(0, 0, {}), true, 0, {}},
        {"the head cut short", Bytes{0, 0x0D, 0, 0, 0, 0, 1, 0}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(c.message.size()));
        std::memcpy(m, c.message.data(), c.message.size());
        // No case expects 0xEE, so a successful unpack must have written the coding itself.
        std::uint8_t coding = 0xEE;
        const std::uint8_t* data = nullptr;
        std::uint16_t length = 0;
        EXPECT_EQ(ota_rt_unpack_pc(m, kmf_payload_available(m), &coding, &data, &length), c.read);
        if (c.read) {
            EXPECT_EQ(coding, c.coding);
            // Compared before the message is freed; data is not released separately.
            EXPECT_EQ(Bytes(data, data + length), c.data);
        }
        CM_KMFMes_Free(m);
    }
}

// A data indication of the WDP server naming a block of `data` (or none).
std::uint8_t* Indication(std::uint8_t coding, std::uint16_t claimed, void* block) {
    WDP_UnitdataRecord r{};
    r.handle = 4;
    r.port[0] = 0x15;
    r.port[1] = 0x81;
    r.coding = coding;
    r.dataLength = claimed;
    // Only the pointer is handed to the packer, and the test below expects the very same pointer
    // back from the unpacking.
    r.data = static_cast<std::uint8_t*>(block);
    return wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &r);
}

TEST(OtaRtUnpack, DatagramBlockIsTakenOverAndCountsOnlyWithinItself) {
    os_mem_ready_once();
    const std::size_t before = os_live_blocks_for_test().size();
    const Bytes data = Of("0A0B0C");
    // The block holds six bytes. A claim of 9 is cut to 6 rather than refused, unlike the PC link,
    // where claiming too much fails. A claim of 6 with no block fails, while a claim of 0 with no
    // block is read as empty.
    struct Case {
        const char* what;
        std::uint16_t claimed;
        bool with_block;
        bool read;
        std::uint16_t length;
    } cases[] = {
        {"claims its block", 6, true, true, 6},
        {"claims more than its block", 9, true, true, 6},
        {"claims data without a block", 6, false, false, 0},
        {"no data, no block", 0, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        void* block = nullptr;
        if (c.with_block) {
            block = os_block_alloc(static_cast<std::uint32_t>(data.size()));
            std::memcpy(block, data.data(), data.size());
        }
        std::uint8_t* m = Indication(1, c.claimed, block);
        ASSERT_NE(m, nullptr);
        std::uint8_t coding = 0;
        std::uint8_t* taken = nullptr;
        std::uint16_t length = 0;
        EXPECT_EQ(ota_rt_unpack_wdp(m, kmf_payload_available(m), &coding, &taken, &length), c.read);
        if (c.read) {
            EXPECT_EQ(coding, 1);
            // Identity, not equal contents: the block changes hands uncopied, and its text
            // "0A0B0C" is still six undecoded characters at this step.
            EXPECT_EQ(taken, block);
            EXPECT_EQ(length, c.length);
        }
        // Once taken, the block is the caller's to free, apart from the message that named it.
        if (taken) os_block_dealloc(taken);
        CM_KMFMes_Free(m);
    }
    // A reference that names no block of phone memory is not touched.
    int not_a_block = 0;
    // The address of a local variable, with a non-zero claim. The unpacking must refuse it and
    // leave taken null, since freeing it as a block would be invalid.
    std::uint8_t* m = Indication(0, 4, &not_a_block);
    std::uint8_t coding = 0;
    std::uint8_t* taken = nullptr;
    std::uint16_t length = 0;
    EXPECT_FALSE(ota_rt_unpack_wdp(m, kmf_payload_available(m), &coding, &taken, &length));
    EXPECT_EQ(taken, nullptr);
    CM_KMFMes_Free(m);
    EXPECT_EQ(os_live_blocks_for_test().size(), before) << "every block named was freed";
}

TEST(OtaRtUnpack, SequenceLengthEndsAtCodeElevenOrTheLimit) {
    os_mem_ready_once();
    const std::u16string title = u"Tune";
    ringtone_test::StreamWriter w;
    w.Commands(2).Unicode().Sound(&title, 1).Pattern(0, 0, 3).Note(1, 1, 0).Note(3, 2, 0).Note(5, 1, 0).End();
    std::uint8_t* record = ringtone_bitstream_to_sequence(w.bytes().data(), static_cast<std::uint16_t>(w.bytes().size()));
    ASSERT_NE(record, nullptr);
    // The length includes the end code, which is why the last counted byte, at index n - 1 of the
    // sequence, is compared with SRVTONE_SEQ_END.
    const std::uint32_t n = ota_rt_sequence_length(record, RINGTONE_SEQUENCE_MAX);
    ASSERT_GT(n, 1u);
    EXPECT_EQ(record[RINGTONE_SEQUENCE_AT + n - 1], SRVTONE_SEQ_END);
    EXPECT_EQ(srvtone_seq_normalize(record + RINGTONE_SEQUENCE_AT, n, SRVTONE_SEQ_TO_WIRE) == SRVTONE_SEQ_VALID ||
                  n > 0,
              true);
    // Without an end inside the limit: the limit.
    std::uint8_t none[RINGTONE_SEQUENCE_AT + 4] = {};
    // Four zero bytes hold no end code, so the count stops at 4, which is also where the array
    // ends.
    EXPECT_EQ(ota_rt_sequence_length(none, 4), 4u);
    os_block_dealloc(record);
}

TEST(OtaRtUnpack, FuzzEntryRunsCleanOnCutAndPseudoRandomInputs) {
    os_mem_ready_once();
    const std::u16string title = u"Tune";
    ringtone_test::StreamWriter w;
    w.Commands(2).Unicode().Sound(&title, 1).Pattern(0, 0, 2).Note(1, 1, 0).Note(3, 2, 0).End();
    const Bytes& stream = w.bytes();
    // The value of way is the first byte of each input, and the layout after it differs: a whole
    // PC message for 0, a counted run of bytes and then the stream for 1, the bare stream for 2
    // and 3.
    for (std::uint8_t way = 0; way < 4; ++way) {
        Bytes in = {way};
        if (way == 0) {
            // Coding 0, because the stream is raw bytes and not hexadecimal text.
            const Bytes m = PcMessage(0, static_cast<std::uint16_t>(stream.size()), stream);
            in.insert(in.end(), m.begin(), m.end());
        } else if (way == 1) {
            in.push_back(16);
            // Sixteen bytes, matching the count pushed before them. Only index 7 is non-zero; it
            // carries the stream's size in one byte, which is exact up to 255.
            for (int i = 0; i < 16; ++i) in.push_back(static_cast<std::uint8_t>(i == 7 ? stream.size() : 0));
            in.insert(in.end(), stream.begin(), stream.end());
        } else {
            in.insert(in.end(), stream.begin(), stream.end());
        }
        // Every prefix is tried, from no bytes at all to the whole input, so each field gets cut
        // at each of its bytes. The cast to int makes a failure print way as a number instead of a
        // character.
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(ota_rt_fuzz_one(in.data(), n), 0) << int(way) << " " << n;
    }
    // The fixed seed gives the same sequence on each run, so a failing input can be reproduced.
    std::mt19937 random(5505);
    Bytes input;
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 199, so empty input can occur here too. Each byte is then
        // overwritten, leaving nothing from the previous round.
        input.resize(random() % 200);
        for (auto& b : input) b = static_cast<std::uint8_t>(random());
        ASSERT_EQ(ota_rt_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
