// The tone server's messages byte by byte: every request packed from its
// record, every answer unpacked from its bytes and refused one byte short,
// the play request's sub-block and its checks, the list with its free-space
// block and record sizes, the get and read-part answers with their sequences.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "srvtone.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test builds messages through CM_KMFMes_Alloc, so the setup runs ahead of every test body.
// It is called again for each test in the same process, so os_mem_ready_once must accept repeated
// calls.
class SrvToneKmf : public ::testing::Test {
protected:
    void SetUp() override { os_mem_ready_once(); }
};

// The payload's bytes (its length field's count), and the message freed.
Bytes Take(std::uint8_t* m) {
    // A null message becomes an empty vector. Every expected layout has at least two bytes, so a
    // pack that gives no message shows up as a mismatch instead of a crash.
    if (!m) return {};
    // The bytes are copied before the message is freed, so callers may compare them at leisure.
    // Take owns the message it is given, and the caller must not free it again.
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// Builds a message whose payload is exactly these bytes. The caller owns it and must pass it to
// CM_KMFMes_Free.
std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    // The cut-short loops start with zero bytes, and an empty vector may have a null data pointer,
    // which memcpy must not be given.
    if (!b.empty()) std::memcpy(m, b.data(), b.size());
    return m;
}

// A sequence with a frequency table of two values (host order) and a note.
Bytes HostSequence() {
    // Code 18 at index 1 opens the table, the two values fill indexes 2 to 5, and the zero pair at
    // 6 and 7 follows them.
    Bytes s = {0, 18, 0, 0, 0, 0, 0, 0, 64, 20, 11};
    const std::uint16_t a = 440, b = 0x1234;
    // memcpy stores the values in the machine's own byte order: on a little-endian host 440
    // (0x01B8) becomes B8 01. On a big-endian host the result equals kWireSequence and the swap
    // checks lose their force.
    std::memcpy(&s[2], &a, 2);
    std::memcpy(&s[4], &b, 2);
    return s;
}
// The same eleven bytes as HostSequence, but with the table values high byte first: 440 is 01 B8
// and 0x1234 is 12 34. The two must be changed together, because the tests treat one as the
// conversion of the other.
const Bytes kWireSequence = {0, 18, 0x01, 0xB8, 0x12, 0x34, 0, 0, 64, 20, 11};

// The pack function hands over a fresh message, which the loop gives to Take for copying and
// freeing. It runs only when the loop reaches the case.
struct PackCase {
    const char* name;
    std::function<std::uint8_t*()> pack;
    Bytes expected;
};

// The field values are mostly distinct, so a swapped or misplaced field changes the bytes. Numbers
// of 16 and 32 bits are expected high byte first, and reserved bytes as zero.
TEST_F(SrvToneKmf, EveryRequestPacksToItsLayout) {
    // These are static because the case lambdas capture nothing and can name only objects with
    // static storage.
    static const std::uint16_t kName[] = {'A', 0x0394};
    static const Bytes kData = {0xDE, 0xAD, 0xBE};
    static const Bytes kSequence = HostSequence();
    const std::vector<PackCase> cases = {
        {"TonePlayReq",
         [] {
             // The 16-byte header without sub-blocks: 0x1234 goes to bytes 2 and 3, 0x0411 to
             // bytes 6 and 7, the signed -3 becomes 0xFD, and the last byte is the sub-block
             // count.
             const TonePlayReq r{7, 0x1234, 24, 3, 0x0411, 8, 2, -3, 0x45, 0, nullptr};
             return srvtone_kmf_tone_play_req_pack(&r);
         },
         {7, 0x01, 0x12, 0x34, 24, 3, 0x04, 0x11, 8, 2, 0xFD, 0x45, 0, 0, 0, 0}},
        {"TonePlayReq with a sequence",
         [] {
             // The block holds the sequence in host order while the expected bytes hold the wire
             // form, so this case also checks the conversion done by the pack.
             static const ToneSubBlock block{TONE_SB_TONE_SEQUENCE, static_cast<std::uint16_t>(kSequence.size()),
                                             kSequence.data()};
             const TonePlayReq r{1, 0x7FFD, 0, 0xFF, 0, 0xFF, 0, 0, 0, 1, &block};
             return srvtone_kmf_tone_play_req_pack(&r);
         },
         [] {
             // After the 16 header bytes come the id 2, a zero, the sub-block length 17 and the
             // data length 11, each length in two bytes. The 17 is the 11 data bytes plus the 6
             // bytes of this sub-block header.
             Bytes b = {1, 0x01, 0x7F, 0xFD, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0, 17, 0, 11};
             b.insert(b.end(), kWireSequence.begin(), kWireSequence.end());
             return b;
         }()},
        {"ToneStopReq", [] { return srvtone_kmf_tone_stop_req_pack(9, 0x0102, 5); }, {9, 0x04, 1, 2, 5, 0, 0, 0}},
        {"ToneListReq",
         [] {
             const ToneListReq r{3, 404, 7, 0xC2};
             return srvtone_kmf_tone_list_req_pack(&r);
         },
         {3, 0x07, 0x01, 0x94, 7, 0xC2, 0, 0}},
        {"ToneSaveReq",
         [] {
             // The name length counts 16-bit units, so 2 stands for four bytes, 0x0394 being sent
             // as 03 94. The data length follows the name with no padding, and the three data
             // bytes are no sequence and go out as they are.
             const ToneSaveReq r{4, 0x7FFF, 9, 2, kName, static_cast<std::uint16_t>(kData.size()), kData.data(), 0};
             return srvtone_kmf_tone_save_req_pack(&r);
         },
         {4, 0x0E, 0x7F, 0xFF, 9, 2, 0, 'A', 0x03, 0x94, 0, 3, 0xDE, 0xAD, 0xBE}},
        {"ToneSaveReq with a sequence",
         [] {
             // A null name with length 0 is allowed: the data length then sits directly after the
             // zero name length, at bytes 6 and 7.
             const ToneSaveReq r{4, 404, 9, 0, nullptr, static_cast<std::uint16_t>(kSequence.size()), kSequence.data(),
                                 0};
             return srvtone_kmf_tone_save_req_pack(&r);
         },
         [] {
             Bytes b = {4, 0x0E, 0x01, 0x94, 9, 0, 0, 11};
             b.insert(b.end(), kWireSequence.begin(), kWireSequence.end());
             return b;
         }()},
        {"ToneDeleteReq", [] { return srvtone_kmf_tone_delete_req_pack(5, 0x7FFE); }, {5, 0x10, 0x7F, 0xFE}},
        {"ToneGetReq", [] { return srvtone_kmf_tone_get_req_pack(6, 405); }, {6, 0x12, 0x01, 0x95}},
        {"TunePlayReq",
         [] {
             // The 32-bit value 0x01020304 shows its byte order as 1, 2, 3, 4, and -128, the
             // lowest signed byte, must arrive as 0x80.
             const TunePlayReq r{2, 7, 0x01020304, 6, 1, 12, 0xFF, 0x1122, 10, 3, -128};
             return srvtone_kmf_tune_play_req_pack(&r);
         },
         {2, 0x1A, 0, 7, 1, 2, 3, 4, 6, 1, 12, 0xFF, 0x11, 0x22, 10, 3, 0x80, 0, 0, 0}},
        {"TuneStopReq", [] { return srvtone_kmf_tune_stop_req_pack(8, 0x8001, 0); }, {8, 0x1E, 0x80, 1, 0, 0, 0, 0}},
        {"ToneVolumeReq",
         [] {
             const ToneVolumeReq r{1, 0, 4, 10};
             return srvtone_kmf_tone_volume_req_pack(&r);
         },
         {1, 0x22, 0, 0, 4, 10, 0, 0}},
        {"ToneSavePartReq",
         [] {
             // Unlike ToneSaveReq, both lengths stand ahead of the name here: the name length at
             // byte 6, the part length at bytes 10 and 11, then the name units and the data.
             const ToneSavePartReq r{2, 406, 9, SRVTONE_PART_FIRST, 2, 0x0100, 3, kName, kData.data()};
             return srvtone_kmf_tone_save_part_req_pack(&r);
         },
         {2, 0x25, 0x01, 0x96, 9, 1, 2, 0, 0x01, 0x00, 0, 3, 0, 'A', 0x03, 0x94, 0xDE, 0xAD, 0xBE}},
        {"ToneReadPartReq",
         [] {
             const ToneReadPartReq r{3, 407, 0x0203, 0x0400};
             return srvtone_kmf_tone_read_part_req_pack(&r);
         },
         {3, 0x27, 0x01, 0x97, 2, 3, 4, 0}},
        {"ToneOverrideReq",
         [] {
             const ToneOverrideReq r{4, 0xFF, 1};
             return srvtone_kmf_tone_override_req_pack(&r);
         },
         {4, 0x2A, 0xFF, 1}},
        {"TunePauseReq",
         [] {
             const TunePauseReq r{5, 0x8003, 2};
             return srvtone_kmf_tune_pause_req_pack(&r);
         },
         {5, 0x36, 0x80, 3, 2}},
        {"TuneResumeReq", [] { return srvtone_kmf_tune_resume_req_pack(6, 200); }, {6, 0x38, 200}},
        {"ToneStatusReq", [] { return srvtone_kmf_tone_status_req_pack(7); }, {7, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A non-fatal check lets the remaining requests run after a mismatch, and the trace above
        // names the request that failed.
        EXPECT_EQ(Take(c.pack()), c.expected);
    }
}

TEST_F(SrvToneKmf, PlayRequestTakesOneSequenceSubBlockOnly) {
    const Bytes sequence = HostSequence();
    const ToneSubBlock good{TONE_SB_TONE_SEQUENCE, static_cast<std::uint16_t>(sequence.size()), sequence.data()};
    const ToneSubBlock other{3, static_cast<std::uint16_t>(sequence.size()), sequence.data()};
    // Fifteen bytes, the header up to but not including the sub-block count, so that each step can
    // set its own count as byte 15.
    const Bytes header_only = {1, 0x01, 0x7F, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    // Two sub-blocks: reported, none packed, the count sent as given (the
    // server answers it with status 6).
    unsigned long before = host::assert_report_count();
    // Only one block lies behind the count of 2, so the pack has to reject the request by its
    // count and must not read a second element.
    TonePlayReq r{1, 0x7FFD, 0, 0, 0, 0, 0, 0, 0, 2, &good};
    Bytes two = Take(srvtone_kmf_tone_play_req_pack(&r));
    // The report counter is compared with its value just before the call, so reports from earlier
    // steps or tests do not matter.
    EXPECT_EQ(host::assert_report_count(), before + 1);
    Bytes expected = header_only;
    expected.push_back(2);
    EXPECT_EQ(two, expected);

    // A sub-block of another id: reported, left out.
    before = host::assert_report_count();
    r.sub_block_count = 1;
    r.SubBlock = &other;
    Bytes refused = Take(srvtone_kmf_tone_play_req_pack(&r));
    EXPECT_EQ(host::assert_report_count(), before + 1);
    // Here the count is rewritten to 0, whereas the two-block request kept its 2. In both cases
    // the message is the bare 16 bytes.
    expected.back() = 0;
    EXPECT_EQ(refused, expected);

    // One sequence with tone type 0 packs without a report (the server
    // answers it with status 13).
    before = host::assert_report_count();
    r.SubBlock = &good;
    Bytes one = Take(srvtone_kmf_tone_play_req_pack(&r));
    EXPECT_EQ(host::assert_report_count(), before);
    // 22 is the 16-byte header plus the 6-byte sub-block header, which makes 33 bytes with the
    // sequence.
    ASSERT_EQ(one.size(), 22 + sequence.size());
    EXPECT_EQ(one[4], 0);
    EXPECT_EQ(one[15], 1);
    EXPECT_EQ(Bytes(one.begin() + 22, one.end()), kWireSequence);
}

TEST_F(SrvToneKmf, DataThatIsNoSequencePassesThePackUnchanged) {
    // The table holds 01 B8, which a swap would turn into B8 01, so an unwanted conversion would
    // be seen.
    const Bytes unended = {0, 18, 0x01, 0xB8, 0, 0, 64, 20};  // last byte not 11
    // This one does end in 11 and contains an 18, so it shows that the last byte alone does not
    // make data a sequence: the walk from the first byte has to succeed too.
    const Bytes midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 18, 1, 2, 11};
    for (const Bytes* data : {&unended, &midi}) {
        const ToneSubBlock block{TONE_SB_TONE_SEQUENCE, static_cast<std::uint16_t>(data->size()), data->data()};
        const TonePlayReq r{1, 0x7FFC, 3, 0, 0, 0, 0, 0, 0, 1, &block};
        const Bytes packed = Take(srvtone_kmf_tone_play_req_pack(&r));
        ASSERT_EQ(packed.size(), 22 + data->size());
        EXPECT_EQ(Bytes(packed.begin() + 22, packed.end()), *data);
    }
}

TEST_F(SrvToneKmf, PlayAndSaveRequestsUnpackWithTheirSequenceInHostOrder) {
    Bytes play = {1, 0x01, 0x7F, 0xFD, 24, 3, 0x04, 0x11, 8, 2, 0xFD, 0x45, 0, 0, 0, 1, 2, 0, 0, 17, 0, 11};
    play.insert(play.end(), kWireSequence.begin(), kWireSequence.end());
    std::uint8_t* m = Message(play);
    TonePlayReq r;
    // The caller supplies the storage for the sub-block, and the unpack makes r.SubBlock point to
    // it.
    ToneSubBlock block;
    ASSERT_TRUE(srvtone_kmf_tone_play_req_unpack(m, &r, &block));
    EXPECT_EQ(r.tone_id, 0x7FFD);
    EXPECT_EQ(r.flags, 0x0411);
    EXPECT_EQ(r.transposition, -3);
    EXPECT_EQ(r.note_value, 0x45);
    ASSERT_EQ(r.SubBlock, &block);
    // The data is read while the message still exists. Nothing here frees it separately, so keep
    // this check ahead of CM_KMFMes_Free.
    EXPECT_EQ(Bytes(block.data, block.data + block.length), HostSequence());
    CM_KMFMes_Free(m);
    // The sub-block's length one byte past the message, and its two length
    // fields disagreeing.
    for (int change : {0, 1}) {
        Bytes bad = play;
        // The lengths still claim 17 and 11 bytes, but only 16 bytes follow the header.
        if (change == 0) bad.pop_back();
        else bad[19] = 18;
        m = Message(bad);
        EXPECT_FALSE(srvtone_kmf_tone_play_req_unpack(m, &r, &block));
        // r still points to block from the successful unpack above, so a null here proves that a
        // refused request clears the pointer.
        EXPECT_EQ(r.SubBlock, nullptr);
        CM_KMFMes_Free(m);
    }

    Bytes save = {4, 0x0E, 0x01, 0x94, 9, 1, 0x03, 0x94, 0, 11};
    save.insert(save.end(), kWireSequence.begin(), kWireSequence.end());
    // The name length is a single byte, so 255 units and the closing zero always fit. The check of
    // name[1] below covers that zero.
    std::uint16_t name[256];
    ToneSaveReq s;
    // Every prefix is tried, from the empty message to all 21 bytes: 10 up to the data length and
    // 11 of data. There is no filler, so only the full length is accepted.
    for (std::size_t n = 0; n <= save.size(); ++n) {
        m = Message(Bytes(save.begin(), save.begin() + static_cast<long>(n)));
        const bool taken = srvtone_kmf_tone_save_req_unpack(m, &s, name);
        EXPECT_EQ(taken, n == save.size()) << n;
        if (taken) {
            EXPECT_EQ(s.tone_id, 404);
            EXPECT_EQ(name[0], 0x0394);
            EXPECT_EQ(name[1], 0);
            EXPECT_EQ(s.sequence_check, SRVTONE_SEQ_VALID);
            EXPECT_EQ(Bytes(s.data, s.data + s.data_length), HostSequence());
        }
        CM_KMFMes_Free(m);
    }
}

// An answer's bytes, what its unpack gives and the length it needs.
struct UnpackCase {
    const char* name;
    Bytes bytes;
    // The smallest length the unpack accepts. The loop starts one byte below it, so it must be at
    // least 1.
    std::size_t needed;
    // Unpacks; true with the record as expected.
    std::function<bool(std::uint8_t*, bool* expected)> unpack;
};

TEST_F(SrvToneKmf, EveryAnswerUnpacksAndIsRefusedOneByteShort) {
    const std::vector<UnpackCase> cases = {
        {"TonePlayResp", {3, 0x02, 0x01, 0x94, 24}, 5,
         [](std::uint8_t* m, bool* ok) {
             ToneResp r;
             // One reader serves several answers of the same shape. It passes the message id on,
             // and the next case uses it with 0x1C.
             const bool t = srvtone_kmf_resp_unpack(m, &r);
             *ok = r.tid == 3 && r.msg_id == 0x02 && r.value == 404 && r.byte4 == 24;
             return t;
         }},
        {"TunePlayResp", {4, 0x1C, 0x80, 0x02, 7}, 5,
         [](std::uint8_t* m, bool* ok) {
             ToneResp r;
             const bool t = srvtone_kmf_resp_unpack(m, &r);
             *ok = r.msg_id == 0x1C && r.value == 0x8002 && r.byte4 == 7;
             return t;
         }},
        {"TuneStopResp", {5, 0x1F, 3}, 3,
         [](std::uint8_t* m, bool* ok) {
             ToneStatusOnlyResp r;
             const bool t = srvtone_kmf_status_resp_unpack(m, &r);
             *ok = r.tid == 5 && r.msg_id == 0x1F && r.status == 3;
             return t;
         }},
        {"ToneEventInd", {0, 0x06, 0x0D, 24, 0x01, 0x95, 3, 0}, 8,
         [](std::uint8_t* m, bool* ok) {
             ToneEventInd r;
             const bool t = srvtone_kmf_tone_event_ind_unpack(m, &r);
             *ok = r.event == SRVTONE_EVENT_FINISHED && r.tone_type == 24 && r.handle == 405 &&
                   r.reason == SRVTONE_REASON_ENDED;
             return t;
         }},
        {"TuneFinishedInd", {0, 0x20, 0x80, 0x05, 9}, 5,
         [](std::uint8_t* m, bool* ok) {
             TuneFinishedInd r;
             const bool t = srvtone_kmf_tune_finished_ind_unpack(m, &r);
             *ok = r.handle == 0x8005 && r.tone_type == 9;
             return t;
         }},
        {"TuneEventNtf finished", {6, 0x24, 0x0D, 9, 0x80, 0x05, 2, 0}, 8,
         [](std::uint8_t* m, bool* ok) {
             TuneEventNtf r;
             const bool t = srvtone_kmf_tune_event_ntf_unpack(m, &r);
             *ok = r.tid == 6 && r.event == SRVTONE_EVENT_FINISHED && r.handle == 0x8005 && r.reason == 2;
             return t;
         }},
        {"TuneEventNtf paused", {6, 0x24, 0x10, 9, 0x80, 0x05, 0}, 7,
         [](std::uint8_t* m, bool* ok) {
             TuneEventNtf r;
             // A paused event is complete with seven bytes and gives reason 0, while the finished
             // event above needs eight. The required length therefore depends on the event byte.
             const bool t = srvtone_kmf_tune_event_ntf_unpack(m, &r);
             *ok = r.event == SRVTONE_EVENT_PAUSED && r.handle == 0x8005 && r.reason == 0;
             return t;
         }},
        {"ToneSavePartResp", {7, 0x26, 6, 1, 0x01, 0x98, 0x01, 0x10}, 8,
         [](std::uint8_t* m, bool* ok) {
             ToneSavePartResp r;
             const bool t = srvtone_kmf_tone_save_part_resp_unpack(m, &r);
             *ok = r.status == 6 && r.detail == 1 && r.tone_id == 408 && r.end_offset == 0x0110;
             return t;
         }},
        {"TunePauseResp", {8, 0x37, 0, 3}, 4,
         [](std::uint8_t* m, bool* ok) {
             TunePauseResp r;
             const bool t = srvtone_kmf_tune_pause_resp_unpack(m, &r);
             *ok = r.tid == 8 && r.msg_id == 0x37 && r.pause_id == 0 && r.status == 3;
             return t;
         }},
        {"ToneStatusResp",
         [] {
             // 36 bytes are a 4-byte header and four entries of 8 bytes.
             Bytes b(36, 0);
             b[0] = 9;
             b[1] = 0x41;
             const Bytes e = {0x04, 0x41, 1, 24, 1, 0x12, 0x34, 0};
             // Only the entry at index 2 is filled, at offset 4 + 16 = 20. Its neighbours stay
             // zero, so a wrong entry size or start would spoil the checks on entries 0, 2 or 3.
             std::copy(e.begin(), e.end(), b.begin() + 4 + 8 * 2);
             return b;
         }(),
         36,
         [](std::uint8_t* m, bool* ok) {
             ToneStatusResp r;
             const bool t = srvtone_kmf_tone_status_resp_unpack(m, &r);
             const ToneStatusEntry& e = r.entries[2];
             *ok = r.tid == 9 && e.flags == 0x0441 && e.player_kind == 1 && e.tone_type == 24 && e.state == 1 &&
                   e.requester_device == 0x12 && e.requester_object == 0x34 && r.entries[0].flags == 0 &&
                   r.entries[3].player_kind == 0;
             return t;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t n = c.needed - 1; n <= c.bytes.size(); ++n) {
            std::uint8_t* m = Message(Bytes(c.bytes.begin(), c.bytes.begin() + static_cast<long>(n)));
            bool as_expected = false;
            const bool taken = c.unpack(m, &as_expected);
            EXPECT_EQ(taken, n >= c.needed) << n;
            // The record is judged only when the unpack accepted the message, since its fields
            // mean nothing after a refusal.
            if (taken) EXPECT_TRUE(as_expected) << n;
            CM_KMFMes_Free(m);
        }
    }
    // A finished event needs its reason byte.
    std::uint8_t* m = Message({6, 0x24, 0x0D, 9, 0x80, 0x05, 2});
    TuneEventNtf r;
    // The same bytes as the finished case without the last one: seven would do for a paused event
    // but not for this one.
    EXPECT_FALSE(srvtone_kmf_tune_event_ntf_unpack(m, &r));
    CM_KMFMes_Free(m);
}

// Copies the units up to the closing zero. A null pointer gives an empty string, so a missing name
// fails the comparison instead of crashing.
std::u16string Name(const std::uint16_t* name) {
    std::u16string s;
    while (name && *name) s.push_back(static_cast<char16_t>(*name++));
    return s;
}

// Two entries ("Ab", id 404 stored; "Xyz", id 12 built-in) and the
// free-space block; with `record_size` each entry holds its record size.
Bytes ListReply(bool record_size) {
    Bytes b = {5, 0x08, 0, 2};
    auto entry = [&](std::uint16_t id, std::uint8_t type, std::uint8_t kind, const std::u16string& name,
                     std::uint16_t size) {
        // The record size travels as one extra unit in front of the name and is counted in the
        // name length: "Ab" is announced as 2 units without it and 3 with it.
        const unsigned m = static_cast<unsigned>(name.size()) + (record_size ? 1 : 0);
        // The 8-byte entry header plus two bytes per unit, rounded up to a multiple of 4. "Ab"
        // gives 12 with no filler, and "Xyz" gives 14 rounded up to 16. The length is stored in
        // one byte, so names must stay short.
        const unsigned length = (8 + 2 * m + 3) / 4 * 4;
        Bytes e(length, 0);
        e[1] = static_cast<std::uint8_t>(length);
        e[2] = static_cast<std::uint8_t>(id >> 8);
        e[3] = static_cast<std::uint8_t>(id);
        e[4] = type;
        e[5] = kind;
        e[7] = static_cast<std::uint8_t>(m);
        unsigned at = 8;
        if (record_size) {
            // The record size is sent low byte first, 0x0123 as 23 01, in contrast to the name
            // units and the id, which are sent high byte first.
            e[8] = static_cast<std::uint8_t>(size);
            e[9] = static_cast<std::uint8_t>(size >> 8);
            at = 10;
        }
        for (char16_t c : name) {
            e[at++] = static_cast<std::uint8_t>(c >> 8);
            e[at++] = static_cast<std::uint8_t>(c);
        }
        b.insert(b.end(), e.begin(), e.end());
    };
    entry(404, 9, 2, u"Ab", 0x0123);
    entry(12, 1, 1, u"Xyz", 0x0456);
    // The last four bytes are a signed 32-bit number, high byte first: 0xFFFFFC00 is 2^32 - 1024,
    // hence -1024.
    const Bytes space = {3, 8, 0, 0, 0xFF, 0xFF, 0xFC, 0x00};  // -1024
    b.insert(b.end(), space.begin(), space.end());
    return b;
}

TEST_F(SrvToneKmf, ToneListUnpacksAsChainOrArray) {
    for (bool record_size : {false, true}) {
        SCOPED_TRACE(record_size ? "with record sizes" : "plain");
        const Bytes reply = ListReply(record_size);
        for (bool array : {false, true}) {
            std::uint8_t* m = Message(reply);
            ToneListResp list{};
            // Nothing in the reply says whether the first unit is a record size, so the caller
            // must set the options before unpacking. Without the flag that unit would be taken as
            // part of the name.
            list.options = record_size ? SRVTONE_LIST_RECORD_SIZE : 0;
            ASSERT_TRUE(array ? srvtone_kmf_tone_list_unpack_array(m, &list) : srvtone_kmf_tone_list_unpack(m, &list));
            // The message is freed before the list is examined, so the nodes and their names must
            // not point into it.
            CM_KMFMes_Free(m);
            EXPECT_EQ(list.tid, 5);
            ASSERT_EQ(list.count, 2);
            EXPECT_EQ(list.free_space, -1024);
            const ToneListNode* a = list.entries;
            ASSERT_NE(a, nullptr);
            // The array form links its elements through next as well, so the same walk checks both
            // forms.
            const ToneListNode* b = a->next;
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->next, nullptr);
            EXPECT_EQ(a->tone_id, 404);
            EXPECT_EQ(a->kind, 2);
            EXPECT_EQ(a->tone_type, 9);
            EXPECT_EQ(Name(a->name), u"Ab");
            EXPECT_EQ(b->tone_id, 12);
            EXPECT_EQ(Name(b->name), u"Xyz");
            EXPECT_EQ(a->record_size, record_size ? 0x0123 : 0);
            EXPECT_EQ(b->record_size, record_size ? 0x0456 : 0);
            // The two forms need different free functions, and the array's also takes the number
            // of entries. The choice must match the unpack used above.
            if (array) srvtone_tone_list_array_free(list.entries, list.count);
            else srvtone_tone_list_free(list.entries);
        }
    }
    // Without the free-space block the value is 0; options 3 give no entries.
    std::uint8_t* m = Message({1, 0x08, 0, 0});
    ToneListResp list{};
    ASSERT_TRUE(srvtone_kmf_tone_list_unpack(m, &list));
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(list.free_space, 0);
    CM_KMFMes_Free(m);
}

TEST_F(SrvToneKmf, ToneListCutShortOrOverClaimingIsRefused) {
    const Bytes reply = ListReply(false);
    // The 8-byte free-space block at the end is left out of the cuts, because a list may come
    // without it.
    const std::size_t entries_end = reply.size() - 8;
    // Every cut inside the entries, and an entry claiming one byte more
    // than its name needs past the end.
    for (std::size_t n = 0; n < entries_end; ++n) {
        std::uint8_t* m = Message(Bytes(reply.begin(), reply.begin() + static_cast<long>(n)));
        ToneListResp list{};
        // The second entry has 14 bytes of content in a length of 16, so cuts at 30 and 31 lose
        // only filler. They are refused all the same, since the whole entry length must be
        // present.
        EXPECT_FALSE(srvtone_kmf_tone_list_unpack(m, &list)) << n;
        EXPECT_FALSE(srvtone_kmf_tone_list_unpack_array(m, &list)) << n;
        // With 16 bytes the first entry is complete and the second is missing. A refusal must
        // leave no partial list behind, as the test frees nothing here.
        EXPECT_EQ(list.entries, nullptr);
        CM_KMFMes_Free(m);
    }
    // An entry length too short for the name it announces.
    Bytes bad = reply;
    // Byte 7 of the first entry is its unit count. Three units need 8 + 6 = 14 bytes, more than
    // the entry's 12, although the message itself goes on long enough.
    bad[4 + 7] = 3;  // "Ab" claimed as 3 units in a 12-byte entry
    std::uint8_t* m = Message(bad);
    ToneListResp list{};
    EXPECT_FALSE(srvtone_kmf_tone_list_unpack(m, &list));
    CM_KMFMes_Free(m);
    // A count the payload cannot hold.
    bad = reply;
    // The high byte of the count turns 2 into 0x7F02, or 32514 entries, while only 36 bytes follow
    // the header.
    bad[2] = 0x7F;
    m = Message(bad);
    EXPECT_FALSE(srvtone_kmf_tone_list_unpack_array(m, &list));
    CM_KMFMes_Free(m);
}

TEST_F(SrvToneKmf, GetAndReadPartAnswersGiveTheirSequenceInHostOrder) {
    Bytes get = {2, 0x13, 0x01, 0x94, 9, 2, 0, 'A', 0x03, 0x94, 0, 11};
    get.insert(get.end(), kWireSequence.begin(), kWireSequence.end());
    get.push_back(0);
    get.push_back(0);
    for (std::size_t n = 0; n <= get.size(); ++n) {
        std::uint8_t* m = Message(Bytes(get.begin(), get.begin() + static_cast<long>(n)));
        ToneGetResp r;
        const bool taken = srvtone_kmf_tone_get_resp_unpack(m, &r);
        // The filler after the data is not needed.
        EXPECT_EQ(taken, n + 2 >= get.size()) << n;
        if (taken) {
            EXPECT_EQ(r.tone_id, 404);
            EXPECT_EQ(Name(r.name), u"A\u0394");
            EXPECT_EQ(Bytes(r.data, r.data + r.data_length), HostSequence());
            // An accepted answer holds resources of its own, which are released here, apart from
            // the message. This must come after the last use of name and data.
            srvtone_tone_get_resp_free(&r);
        } else {
            // r is not initialised by the test, so the null has to come from the unpack, even for
            // an empty message.
            EXPECT_EQ(r.name, nullptr);
        }
        CM_KMFMes_Free(m);
    }

    Bytes read = {3, 0x28, 0, SRVTONE_PART_FIRST | SRVTONE_PART_LAST, 0x01, 0x95, 0, 0, 0, 11};
    read.insert(read.end(), kWireSequence.begin(), kWireSequence.end());
    // Nine bytes cut the part length in half, and ten announce 11 data bytes with none present.
    // Only the full 21 are accepted.
    for (std::size_t n = 9; n <= read.size(); ++n) {
        std::uint8_t* m = Message(Bytes(read.begin(), read.begin() + static_cast<long>(n)));
        ToneReadPartResp r;
        const bool taken = srvtone_kmf_tone_read_part_resp_unpack(m, &r);
        EXPECT_EQ(taken, n == read.size()) << n;
        if (taken) {
            EXPECT_EQ(r.tone_id, 405);
            // With both the first and the last flag set the part is the whole data, so the unpack
            // can check it as a sequence and convert its table.
            EXPECT_EQ(r.sequence_check, SRVTONE_SEQ_VALID);
            EXPECT_EQ(Bytes(r.data, r.data + r.part_length), HostSequence());
        }
        CM_KMFMes_Free(m);
    }
    // A part that is not the whole data stays as it came.
    read[3] = SRVTONE_PART_FIRST;
    std::uint8_t* m = Message(read);
    ToneReadPartResp r;
    ASSERT_TRUE(srvtone_kmf_tone_read_part_resp_unpack(m, &r));
    // The bytes are the same complete sequence as before and only the last flag is gone, so the
    // flags and not the content decide. A real part could end inside a table, where its values
    // cannot be converted reliably.
    EXPECT_EQ(r.sequence_check, SRVTONE_SEQ_INVALID);
    EXPECT_EQ(Bytes(r.data, r.data + r.part_length), kWireSequence);
    CM_KMFMes_Free(m);
}

}  // namespace
