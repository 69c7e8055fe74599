// The SMS memory server's messages: unpacking received requests on the
// limits of their lengths, the lengths of replies, packing, the browse
// reply's byte orders, the ids refused, and a write request kept field for
// field from the wire into its record and back.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "sms_mem_msg.h"

namespace sms_mem_msg_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The message is zeros apart from transaction byte and id. `n` must be at least 1; the id is left
// out when there is no second byte.
Bytes Fixed(std::uint8_t id, std::size_t n) {
    Bytes b(n, 0);
    b[0] = 0x21;
    if (n > 1) b[1] = id;
    return b;
}

// A long 0xA0 sub-block of `n` bytes.
Bytes LongSb(std::size_t n) {
    // Unlike a short sub-block, which has its length in byte 1, a long one has it in bytes 2 and
    // 3, high byte first: 300 is 01 2C. `n` includes these 4 bytes and must not be below them. The
    // rising content shows up a copy that is shifted.
    Bytes b(n, 0);
    b[0] = SMS_MEM_SB_LONG;
    b[2] = static_cast<std::uint8_t>(n >> 8);
    b[3] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 4; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// A write request with the sub-blocks given (the count in byte 7).
Bytes Write(std::initializer_list<Bytes> sbs, std::uint8_t count) {
    // The count is passed apart from the list so that a test can make the two disagree.
    Bytes b = {0x21, SMS_MEM_WRITE_REQ, SMS_MEMORY_SIM, 2, 0, 0, 7, count};
    for (const Bytes& s : sbs) b.insert(b.end(), s.begin(), s.end());
    return b;
}

// `less` must not exceed the size, or the subtraction wraps round.
Bytes Cut(Bytes b, std::size_t less) {
    b.resize(b.size() - less);
    return b;
}

TEST(SmsMemMsg, UnpackTakesWholeRequestsOnlyAndCopiesNothingElse) {
    const Bytes ud = {0x80, 8, 2, 2, 'h', 'i', 0, 0};
    const Bytes folder = [] {
        Bytes f(SMS_MEM_FOLDER_SB_LENGTH, 0);
        f[0] = SMS_MEM_SB_FOLDER;
        f[1] = SMS_MEM_FOLDER_SB_LENGTH;
        return f;
    }();
    Bytes folderWrite = {0x21, SMS_MEM_FOLDER_WRITE_REQ, 1, 0};
    folderWrite.insert(folderWrite.end(), folder.begin(), folder.end());
    // Lengths are those of the whole message: 8 fixed bytes, the 8 of `ud` and a long sub-block of
    // 300 make 316. Cutting 7 from 8 + 8 + 8 leaves 17, where the second sub-block's length byte
    // is already outside. Lengths 0 and 1, or below 4 for a long sub-block, do not cover the
    // sub-block's own header and are refused; 0 would also keep a walk on the same spot.
    const struct {
        const char* name;
        std::uint8_t id;
        Bytes message;
        std::size_t want;  // bytes copied, 0: refused
    } cases[] = {
        {"read at its 8 bytes", SMS_MEM_READ_REQ, Fixed(SMS_MEM_READ_REQ, 8), 8},
        {"read one byte short", SMS_MEM_READ_REQ, Fixed(SMS_MEM_READ_REQ, 7), 0},
        {"read with bytes behind its fixed part", SMS_MEM_READ_REQ, Fixed(SMS_MEM_READ_REQ, 12), 8},
        {"concatenated move at 8", SMS_MEM_CONCAT_MOVE_REQ, Fixed(SMS_MEM_CONCAT_MOVE_REQ, 8), 8},
        {"read folders at its 4 bytes", SMS_MEM_FOLDERS_READ_REQ, Fixed(SMS_MEM_FOLDERS_READ_REQ, 4), 4},
        {"erase folder one byte short", SMS_MEM_FOLDER_ERASE_REQ, Fixed(SMS_MEM_FOLDER_ERASE_REQ, 3), 0},
        {"rename at its 92 bytes", SMS_MEM_RENAME_REQ, Fixed(SMS_MEM_RENAME_REQ, 92), 92},
        {"rename one byte short", SMS_MEM_CONCAT_RENAME_REQ, Fixed(SMS_MEM_CONCAT_RENAME_REQ, 91), 0},
        {"write without sub-blocks", SMS_MEM_WRITE_REQ, Write({}, 0), 8},
        {"write with its sub-block", SMS_MEM_WRITE_REQ, Write({ud}, 1), 16},
        {"write whose sub-block passes the end by one", SMS_MEM_WRITE_REQ, Cut(Write({ud}, 1), 1), 0},
        {"write counting a sub-block more than it has", SMS_MEM_WRITE_REQ, Write({ud}, 2), 0},
        {"write whose second sub-block has only its id", SMS_MEM_WRITE_REQ, Cut(Write({ud, ud}, 2), 7), 0},
        {"write with a sub-block of length 0", SMS_MEM_WRITE_REQ, Write({{0x80, 0, 0, 0}}, 1), 0},
        {"write with a sub-block of length 1", SMS_MEM_WRITE_REQ, Write({{0x80, 1, 0, 0}}, 1), 0},
        {"write with a long sub-block of 300", SMS_MEM_WRITE_REQ, Write({ud, LongSb(300)}, 2), 316},
        {"write whose long sub-block is one byte short", SMS_MEM_WRITE_REQ, Cut(Write({LongSb(300)}, 1), 1), 0},
        {"write whose long sub-block has length 3", SMS_MEM_WRITE_REQ, Write({{0xA0, 0, 0, 3}}, 1), 0},
        {"write whose long sub-block's length is cut", SMS_MEM_WRITE_REQ, Write({{0xA0, 0, 1}}, 1), 0},
        {"write folder with its folder", SMS_MEM_FOLDER_WRITE_REQ, folderWrite, 92},
        {"write folder one byte short", SMS_MEM_FOLDER_WRITE_REQ, Cut(folderWrite, 1), 0},
        {"memory status is not unpacked", SMS_MEM_STATUS_REQ, Fixed(SMS_MEM_STATUS_REQ, 8), 0},
        {"0x0A is not a request", 0x0A, Fixed(0x0A, 8), 0},
        {"a reply id is not a request", SMS_MEM_READ_RESP, Fixed(SMS_MEM_READ_RESP, 12), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sms_mem_msg_request_length(c.message.data(), c.message.size(), c.id), c.want);
        // Larger than the longest request here, 316 bytes, so the filler behind the copy can be
        // checked.
        Bytes record(400, 0xEE);
        const bool ok = sms_mem_msg_unpack(c.message.data(), c.message.size(), c.id, record.data(), record.size());
        EXPECT_EQ(ok, c.want != 0);
        // After a refusal this is 0, so the loop below demands that the record was not touched at
        // all.
        const std::size_t copied = ok ? c.want : 0;
        EXPECT_TRUE(std::equal(record.begin(), record.begin() + copied, c.message.begin()));
        for (std::size_t i = copied; i < record.size(); ++i) ASSERT_EQ(record[i], 0xEE) << i;
        if (c.want == 0) continue;
        // The record must hold the whole request: one byte less is refused.
        Bytes small(c.want, 0xEE);
        // The record's size is checked before anything is written: the refusal leaves even the
        // bytes that would have fitted as they were.
        EXPECT_FALSE(sms_mem_msg_unpack(c.message.data(), c.message.size(), c.id, small.data(), c.want - 1));
        EXPECT_EQ(small, Bytes(c.want, 0xEE));
    }
    // Null pointers with lengths of 0 are refused by the length alone.
    EXPECT_FALSE(sms_mem_msg_unpack(nullptr, 0, SMS_MEM_READ_REQ, nullptr, 0));
}

TEST(SmsMemMsg, LengthOfEveryReplyAndOfTheRequestsWithSubBlocks) {
    // Builds just the bytes given: `fixed` zeros with the id in byte 1, the number of sub-blocks
    // at `count_at`, then the sub-blocks. The count sits at byte 11, 7, 3 or 2, depending on the
    // message.
    auto reply = [](std::uint8_t id, std::size_t fixed, std::size_t count_at, std::initializer_list<Bytes> sbs) {
        Bytes b(fixed, 0);
        b[1] = id;
        b[count_at] = static_cast<std::uint8_t>(sbs.size());
        for (const Bytes& s : sbs) b.insert(b.end(), s.begin(), s.end());
        return b;
    };
    const Bytes status(SMS_MEM_STATUS_SB_LENGTH, 0);
    Bytes statusSb = status;
    statusSb[0] = SMS_MEM_SB_MEMORY_STATUS;
    statusSb[1] = SMS_MEM_STATUS_SB_LENGTH;
    // Byte 0 stays 0; the sub-block's length in byte 1 is what the walk needs.
    Bytes header(SMS_HEADER_LENGTH, 0);
    header[1] = SMS_HEADER_LENGTH;
    Bytes folder(SMS_MEM_FOLDER_SB_LENGTH, 0);
    folder[0] = SMS_MEM_SB_FOLDER;
    folder[1] = SMS_MEM_FOLDER_SB_LENGTH;
    const Bytes deliver = {0x00, 16, 4, 0, 0, 0x20, 0x11, 0x03, 0x12, 0x30, 0x00, 0x40, 0, 0, 0, 0};
    // With sub-blocks the length is summed: 12 + 16 + 300 = 328 for the read reply, 4 + 3 * 88 =
    // 268 for three folders. Browse, rename, move and reference replies have one length for their
    // id: their records here are only 4 bytes long, so nothing behind those may be read. 0 means
    // that the id has no length here.
    const struct {
        const char* name;
        Bytes record;
        std::size_t want;
    } cases[] = {
        {"write reply", reply(SMS_MEM_WRITE_RESP, 12, 11, {}), 12},
        {"write reply of a full store", reply(SMS_MEM_WRITE_RESP, 12, 11, {statusSb, statusSb}), 36},
        {"read reply with a long sub-block last", reply(SMS_MEM_READ_RESP, 12, 11, {deliver, LongSb(300)}), 328},
        {"concatenated read reply", reply(SMS_MEM_CONCAT_READ_RESP, 12, 11, {deliver, deliver}), 44},
        {"erase reply", reply(SMS_MEM_ERASE_RESP, 4, 3, {}), 4},
        {"erase by selection reply", reply(SMS_MEM_ERASE_SELECTION_RESP, 4, 3, {}), 4},
        {"erase folder reply", reply(SMS_MEM_FOLDER_ERASE_RESP, 4, 3, {}), 4},
        {"concatenated erase reply", reply(SMS_MEM_CONCAT_ERASE_RESP, 4, 3, {}), 4},
        {"memory status reply", reply(SMS_MEM_STATUS_RESP, 4, 3, {statusSb, statusSb}), 28},
        {"header reply", reply(SMS_MEM_HEADER_RESP, 4, 3, {header}), 136},
        {"header reply of a failure", reply(SMS_MEM_HEADER_RESP, 4, 3, {}), 4},
        {"write folder reply", reply(SMS_MEM_FOLDER_WRITE_RESP, 4, 3, {folder}), 92},
        {"read folders reply", reply(SMS_MEM_FOLDERS_READ_RESP, 4, 3, {folder, folder, folder}), 268},
        {"browse reply", reply(SMS_MEM_BROWSE_RESP, 4, 3, {}), 818},
        {"concatenated browse reply", reply(SMS_MEM_CONCAT_BROWSE_RESP, 4, 3, {}), 818},
        {"rename reply", reply(SMS_MEM_RENAME_RESP, 4, 3, {}), 92},
        {"concatenated rename reply", reply(SMS_MEM_CONCAT_RENAME_RESP, 4, 3, {}), 92},
        {"move reply", reply(SMS_MEM_MOVE_RESP, 4, 3, {}), 8},
        {"concatenated move reply", reply(SMS_MEM_CONCAT_MOVE_RESP, 4, 3, {}), 8},
        {"reference reply", reply(SMS_MEM_REFERENCE_RESP, 4, 3, {}), 8},
        {"write request", reply(SMS_MEM_WRITE_REQ, 8, 7, {deliver, LongSb(260)}), 284},
        {"write folder request", reply(SMS_MEM_FOLDER_WRITE_REQ, 4, 2, {folder}), 92},
        {"a request of fixed length has none", reply(SMS_MEM_READ_REQ, 8, 7, {}), 0},
        {"an indication has none", reply(SMS_MEM_ERASED_IND, 8, 7, {}), 0},
    };
    // The function gets no buffer size. It relies on the id, the count and the sub-block lengths,
    // so a record must be complete before it is measured.
    for (const auto& c : cases) EXPECT_EQ(sms_mem_msg_length(c.record.data()), c.want) << c.name;
}

TEST(SmsMemMsg, BrowseReplyHas818BytesLittleEndianCountBigEndianLocations) {
    SmsMemBrowseResp r{};
    r.tid = 0x44;
    r.id = SMS_MEM_BROWSE_RESP;
    // The setter takes care of the count's byte order, low byte first, which is the opposite of
    // the locations next to it.
    sms_mem_browse_entries_set(&r, SMS_MEM_BROWSE_MAX);  // 405 = 0x0195
    sms_be16_put(r.locations[0], 0x0102);
    sms_be16_put(r.locations[SMS_MEM_BROWSE_MAX - 1], 0x0304);
    std::uint8_t* m = sms_mem_msg_pack(SMS_MEM_BROWSE_RESP, reinterpret_cast<const std::uint8_t*>(&r));
    ASSERT_NE(m, nullptr);
    // 4 fixed bytes, 2 of the count and 406 slots of 2 bytes make 818, whatever the number of
    // entries.
    EXPECT_EQ(CM_KMFMes_GetLength(m), 818u);
    EXPECT_EQ(Bytes(m, m + 8), (Bytes{0x44, 0x0D, 0, 0, 0x95, 0x01, 0x01, 0x02}));
    // Location 405 has index 404 and so begins at 4 + 2 + 808 = 814, right before the empty slot
    // at 816.
    EXPECT_EQ(m[4 + 2 + 2 * 404], 0x03);
    EXPECT_EQ(m[4 + 2 + 2 * 404 + 1], 0x04);
    EXPECT_EQ(m[816], 0);  // the 406th slot stays empty
    EXPECT_EQ(sms_mem_browse_entries(*reinterpret_cast<const SmsMemBrowseResp*>(m)), 405);
    CM_KMFMes_Free(m);
}

TEST(SmsMemMsg, IdsOutsideTheFamilyGetTheNotSupportedMessage) {
    for (unsigned id = 0; id < 256; ++id) {
        // Requests have even ids up to 0x2A, with holes at 0x0A and from 0x1A to 0x1E. All 256
        // values are tried, so odd ids and those above the range must be turned down too.
        const bool request = id <= 0x2A && id % 2 == 0 && id != 0x0A && (id < 0x1A || id > 0x1E);
        EXPECT_EQ(sms_mem_msg_is_request(static_cast<std::uint8_t>(id)), request) << id;
    }
    // Both ids are even and inside the range, but lie in its holes.
    for (std::uint8_t id : {std::uint8_t{0x0A}, std::uint8_t{0x1C}}) {
        std::uint8_t* m = sms_mem_not_supported_pack(0x17, id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(CM_KMFMes_GetLength(m), 8u);
        // The transaction byte comes back first, and the refused id stands in byte 3, so the
        // sender can tell which request this answers.
        EXPECT_EQ(Bytes(m, m + 8), (Bytes{0x17, 0xF0, 0x01, id, 0, 0, 0, 0}));
        CM_KMFMes_Free(m);
    }
}

TEST(SmsMemMsg, ReferenceReplyPutsItsResultInByte3) {
    SmsMemReferenceResp r{};
    r.tid = 2;
    r.id = SMS_MEM_REFERENCE_RESP;
    r.result = SMS_MEM_NO_REFERENCE;
    std::uint8_t* m = sms_mem_msg_pack(SMS_MEM_REFERENCE_RESP, reinterpret_cast<const std::uint8_t*>(&r));
    ASSERT_NE(m, nullptr);
    // The 8 in byte 3 is SMS_MEM_NO_REFERENCE; the rest of the 8 bytes is zero.
    EXPECT_EQ(Bytes(m, m + 8), (Bytes{2, 0x2B, 0, 8, 0, 0, 0, 0}));
    CM_KMFMes_Free(m);
    // A record whose byte 1 is not the id asked for is not packed.
    EXPECT_EQ(sms_mem_msg_pack(SMS_MEM_MOVE_RESP, reinterpret_cast<const std::uint8_t*>(&r)), nullptr);
}

TEST(SmsMemMsg, LongReplyPlacesItsSubBlockBehindTheFixedPart) {
    SmsMemReadResp h{};
    h.tid = 6;
    h.id = SMS_MEM_READ_RESP;
    h.status = 3;
    h.count = 1;
    const Bytes sb = LongSb(700);
    // The fixed part and the sub-block come from separate buffers. The sub-block's size is not
    // passed, it has to be read from its bytes 2 and 3: 700 is 02 BC, and 12 + 700 = 712.
    std::uint8_t* m = sms_mem_msg_pack_long(reinterpret_cast<const std::uint8_t*>(&h), sb.data());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CM_KMFMes_GetLength(m), 712u);
    EXPECT_EQ(std::memcmp(m, &h, 12), 0);
    EXPECT_EQ(Bytes(m + 12, m + 712), sb);
    // Measuring the packed message gives the same length, which needs the count of 1 set in the
    // fixed part.
    EXPECT_EQ(sms_mem_msg_length(m), 712u);
    CM_KMFMes_Free(m);
}

// A write request as the SMS server sends a received message: a deliver
// sub-block with the originator, the service centre and the user data
// nested, then a picture in a long sub-block.
TEST(SmsMemMsg, WriteRequestKeepsEveryFieldIntoItsRecordAndBack) {
    Bytes wire = {0x5C, SMS_MEM_WRITE_REQ, SMS_MEMORY_PHONE, 6, 0x01, 0x23, 3, 2};
    // The length in byte 1 is still 0 and is filled in once the nested sub-blocks are appended.
    // The last byte announces three of them.
    const Bytes deliver = {SMS_SB_DELIVER, 0, 0x44, 0x7F, 0x08, 0x20, 0x11, 0x03, 0x12, 0x30, 0x45, 0x40, 0, 0, 0, 3};
    // 12 is the 4 bytes in front plus the 8 that follow. These begin with the number of digits,
    // 11, then the type byte and six bytes of two digits each, the last filled up with F.
    const Bytes originator = {SMS_SB_ADDRESS, 12, SMS_ADDRESS_PARTY, 8, 11, 0x91, 0x44, 0x77, 0x00, 0x12, 0x34, 0xF5};
    // Here the first byte counts bytes, not digits: 7 for the type byte and six bytes of digits,
    // again 8 in all.
    const Bytes centre = {SMS_SB_ADDRESS, 12, SMS_ADDRESS_CENTRE, 8, 7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
    const Bytes userData = {SMS_SB_USER_DATA, 12, 8, 8, 0x05, 0x00, 0x03, 0x2A, 0x02, 0x01, 0x00, 0x41};
    std::size_t deliverAt = wire.size();
    for (const Bytes* p : {&deliver, &originator, &centre, &userData}) wire.insert(wire.end(), p->begin(), p->end());
    // The outer length covers what is nested: 16 + 3 * 12 = 52. A walk over the top level then
    // steps from the deliver sub-block straight to the picture, which is why the request counts 2
    // sub-blocks and not 5.
    wire[deliverAt + 1] = static_cast<std::uint8_t>(wire.size() - deliverAt);
    const Bytes picture = LongSb(268);
    wire.insert(wire.end(), picture.begin(), picture.end());
    wire.push_back(0x99);  // a byte behind the counted sub-blocks is not the request's

    // Sized by the request's own length, 8 + 52 + 268 = 328, so unpacking is tried with a record
    // that has no byte to spare.
    std::vector<std::uint8_t> record(sms_mem_msg_request_length(wire.data(), wire.size(), SMS_MEM_WRITE_REQ));
    ASSERT_EQ(record.size(), wire.size() - 1);
    ASSERT_TRUE(sms_mem_msg_unpack(wire.data(), wire.size(), SMS_MEM_WRITE_REQ, record.data(), record.size()));

    const auto* req = reinterpret_cast<const SmsMemWriteReq*>(record.data());
    EXPECT_EQ(req->tid, 0x5C);
    EXPECT_EQ(req->memory, SMS_MEMORY_PHONE);
    EXPECT_EQ(req->folder, 6);
    // Location bytes stay in wire order in the record, high byte first, so they are read through
    // sms_be16.
    EXPECT_EQ(sms_be16(req->location), 0x0123);
    EXPECT_EQ(req->status, 3);
    EXPECT_EQ(req->count, 2);
    const std::uint8_t* at = record.data() + sizeof(SmsMemWriteReq);
    const auto* d = reinterpret_cast<const SmsSbDeliver*>(at);
    EXPECT_EQ(d->length, 16 + 36);
    EXPECT_EQ(d->first_octet, 0x44);
    EXPECT_EQ(d->pid, 0x7F);
    EXPECT_EQ(d->dcs, 0x08);
    EXPECT_EQ(Bytes(d->scts, d->scts + 7), (Bytes{0x20, 0x11, 0x03, 0x12, 0x30, 0x45, 0x40}));
    EXPECT_EQ(d->nested, 3);
    // The nested sub-blocks follow the 16 fixed bytes without gaps. Each is found by adding the
    // lengths before it: the originator at 16, the centre at 28, the user data at 40.
    const auto* o = reinterpret_cast<const SmsSbAddress*>(at + sizeof(SmsSbDeliver));
    EXPECT_EQ(o->form, SMS_ADDRESS_PARTY);
    // 11 digits need 6 bytes, rounded up, and with the digit count and the type byte that makes 8.
    EXPECT_EQ(o->count, sms_sb_party_address_bytes(11));
    EXPECT_EQ(Bytes(o->bytes, o->bytes + o->count), (Bytes{11, 0x91, 0x44, 0x77, 0x00, 0x12, 0x34, 0xF5}));
    const auto* c = reinterpret_cast<const SmsSbAddress*>(at + sizeof(SmsSbDeliver) + o->length);
    EXPECT_EQ(c->form, SMS_ADDRESS_CENTRE);
    // For a centre the number of bytes is the first byte plus one, 7 + 1 = 8, as that byte does
    // not count itself.
    EXPECT_EQ(c->count, sms_sb_centre_address_bytes(c->bytes[0]));
    EXPECT_EQ(Bytes(c->bytes, c->bytes + c->count), (Bytes{7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50}));
    const auto* u = reinterpret_cast<const SmsSbUserData*>(at + sizeof(SmsSbDeliver) + o->length + c->length);
    EXPECT_EQ(u->octets, 8);
    EXPECT_EQ(u->udl, 8);
    const std::uint8_t* data = reinterpret_cast<const std::uint8_t*>(u) + SMS_SB_USER_DATA_FIXED;
    EXPECT_EQ(Bytes(data, data + u->octets), (Bytes{0x05, 0x00, 0x03, 0x2A, 0x02, 0x01, 0x00, 0x41}));
    // The deliver sub-block's length of 52 leads past everything nested in it.
    const auto* l = reinterpret_cast<const SmsMemLongSb*>(at + d->length);
    EXPECT_EQ(l->id, SMS_MEM_SB_LONG);
    EXPECT_EQ(sms_be16(l->length), 268);
    EXPECT_EQ(Bytes(at + d->length, at + d->length + 268), picture);

    // The record packs back into the request as received.
    EXPECT_EQ(sms_mem_msg_length(record.data()), record.size());
    std::uint8_t* m = sms_mem_msg_pack(SMS_MEM_WRITE_REQ, record.data());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(std::size_t{CM_KMFMes_GetLength(m)}, record.size());
    // The stray byte at the end of the wire is left out of the comparison, since it never reached
    // the record.
    EXPECT_EQ(Bytes(m, m + record.size()), Bytes(wire.begin(), wire.end() - 1));
    CM_KMFMes_Free(m);
}

}  // namespace

}  // namespace sms_mem_msg_test
