// The SS messages of resource 6: each message's bytes as its pack writes
// them and its unpack reads them back, the limits of every unpack (the
// whole message one byte inside and one byte outside), the error kinds'
// details, the forwarding list to its last byte, the new requests, and the
// USSD strings packed and decoded by their coding schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "ss_msg.h"
#include "ss_msg_test_support.h"

namespace {

using ss_msg_test::Bytes;

// An exact copy of `n` bytes on the heap, so that a read past them is seen
// by the sanitizer.
std::unique_ptr<std::uint8_t[]> Exact(const Bytes& b, std::size_t n) {
    // A count of 0 still allocates one byte. `b` must hold at least `n` bytes, since the copy
    // below takes them unchecked.
    std::unique_ptr<std::uint8_t[]> p(new std::uint8_t[n ? n : 1]);
    std::memcpy(p.get(), b.data(), n);
    return p;
}

// Fills every byte of a record with 0xA5, so that a field an unpack leaves alone can be told from
// one it sets to 0. The raw memset needs a plain record type without constructors or owned memory.
template <class T>
T Marked() {
    T r;
    std::memset(&r, 0xA5, sizeof r);
    return r;
}

// The counterpart of Marked: true while all bytes of the record still hold the mark. The
// comparison is bytewise, so a field written with 0xA5 would not show; the test messages keep
// their own values off that mark.
template <class T>
bool Untouched(const T& r) {
    const T m = Marked<T>();
    return std::memcmp(&m, &r, sizeof r) == 0;
}

// ---- SS_SERVICE_REQ ----

TEST(SsServiceReq, InfoTravelsByItsKind) {
    // `info_bytes` is how many leading info bytes travel for the kind: 44, 4 and 12 for kinds 1 to
    // 3, none for the others, unlisted values such as 0xFF included.
    struct Row {
        std::uint8_t kind;
        std::uint32_t info_bytes;
    };
    const Row rows[] = {{0, 0}, {1, 44}, {2, 4}, {3, 12}, {4, 0}, {9, 0}, {0xFF, 0}};
    for (const Row& row : rows) {
        SsRequest r{};
        r.operation = SS_REQ_OP_REGISTER;
        // 330 is 0x014A, so both bytes of the code are nonzero and differ; a swapped order would
        // show in bytes 3 and 4.
        r.ss_code = 330;
        r.basic_service = 11;
        r.info_kind = row.kind;
        // Every info byte is set, whatever the kind, and each value differs from its neighbours. A
        // copy that is shifted, too long or too short therefore changes the message.
        for (std::uint32_t i = 0; i < SS_INFO_SIZE; ++i) r.info[i] = static_cast<std::uint8_t>(0x40 + i);
        // The 0xEE fill stands for stale memory. Since 0 is expected after the kind's info bytes,
        // the pack has to clear the rest itself instead of leaving what the buffer held.
        Bytes m(SS_SERVICE_REQ_LEN, 0xEE);
        ss_msg_service_req_pack(0x21, m.data(), &r);
        EXPECT_EQ(Bytes(m.begin(), m.begin() + 7), (Bytes{0x21, 0x01, 3, 0x01, 0x4A, 11, row.kind})) << int(row.kind);
        for (std::uint32_t i = 0; i < SS_INFO_SIZE; ++i)
            EXPECT_EQ(m[7 + i], i < row.info_bytes ? 0x40 + i : 0) << int(row.kind) << " info byte " << i;

        // Unpacking a message with every info byte set copies only its kind's.
        for (std::uint32_t i = 0; i < SS_INFO_SIZE; ++i) m[7 + i] = 0x77;
        // The record starts marked, so skipped bytes are visible: for kind 2, info[0] to info[3]
        // become 0x77 and info[4] onwards stay 0xA5. The unpack does not clear the tail, so a
        // caller must not read info bytes beyond its kind's count.
        SsRequest back = Marked<SsRequest>();
        std::uint8_t tid = 0;
        ASSERT_TRUE(ss_msg_service_req_unpack(m.data(), SS_SERVICE_REQ_LEN, &tid, &back));
        EXPECT_EQ(tid, 0x21);
        EXPECT_EQ(back.operation, 3);
        EXPECT_EQ(back.ss_code, 330);
        EXPECT_EQ(back.basic_service, 11);
        EXPECT_EQ(back.info_kind, row.kind);
        for (std::uint32_t i = 0; i < SS_INFO_SIZE; ++i)
            EXPECT_EQ(back.info[i], i < row.info_bytes ? 0x77 : 0xA5) << int(row.kind) << " info byte " << i;
    }
}

// ---- SS codes big-endian ----

TEST(SsCodes, TravelBigEndian) {
    struct Row {
        std::uint16_t code;
        std::uint8_t hi, lo;
    };
    // 330 is 1 x 256 + 74, hence 0x01 and 0x4A. 21 has an empty high byte, which must still be
    // sent first, and 0xFFFF covers the top of the range.
    const Row rows[] = {{330, 0x01, 0x4A}, {21, 0x00, 0x15}, {300, 0x01, 0x2C}, {353, 0x01, 0x61}, {0xFFFF, 0xFF, 0xFF}};
    for (const Row& row : rows) {
        SsRequest q{};
        q.ss_code = row.code;
        // The code sits in bytes 3 and 4 of both request and response. In the notification it
        // moves to bytes 6 and 7, because the four-byte presence field comes right after the two
        // header bytes.
        Bytes req(SS_SERVICE_REQ_LEN);
        ss_msg_service_req_pack(1, req.data(), &q);
        EXPECT_EQ(req[3], row.hi) << row.code;
        EXPECT_EQ(req[4], row.lo) << row.code;

        SsResult s{};
        s.ss_code = row.code;
        Bytes resp(SS_SERVICE_RESP_LEN);
        ss_msg_service_resp_pack(1, resp.data(), &s);
        EXPECT_EQ(resp[3], row.hi) << row.code;
        EXPECT_EQ(resp[4], row.lo) << row.code;
        SsResult back{};
        // A null transaction id pointer is allowed: the unpack must still succeed when the caller
        // does not want the id.
        ASSERT_TRUE(ss_msg_service_resp_unpack(resp.data(), SS_SERVICE_RESP_LEN, nullptr, &back));
        EXPECT_EQ(back.ss_code, row.code);

        SsNotification n{};
        n.ss_code = row.code;
        Bytes ind(SS_NOTIFY_IND_LEN);
        ss_msg_notify_ind_pack(SS_TID_NOTIFY, ind.data(), &n);
        EXPECT_EQ(ind[6], row.hi) << row.code;
        EXPECT_EQ(ind[7], row.lo) << row.code;
    }
}

// ---- SS_SERVICE_RESP ----

TEST(SsServiceResp, ResultDataByKind) {
    // The record holds data for several kinds at once, so `result_kind` alone decides what goes
    // out. The forwarding list has a test of its own below.
    SsResult r{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.ss_code = 43;
    r.origin = SS_ORIGIN_WDP;
    r.basic_service = 10;
    r.status = 0x05;
    r.option = 0x02;
    std::memcpy(r.password, "1234", 4);
    r.count = 3;
    r.basic_services[0] = 11, r.basic_services[1] = 16, r.basic_services[2] = 19;
    struct Row {
        std::uint8_t kind;
        Bytes data;  // from byte 8
    };
    // Kind 3 sends its count before the services, kind 4 the status and then the option, and kind
    // 5 four password characters with neither a count nor a terminator. Kinds without data leave
    // everything from byte 8 on at 0.
    const Row rows[] = {
        {0, {}}, {1, {0x05}}, {3, {3, 11, 16, 19}}, {4, {0x05, 0x02}}, {5, {'1', '2', '3', '4'}}, {6, {}}, {0xFF, {}},
    };
    for (const Row& row : rows) {
        r.result_kind = row.kind;
        Bytes m(SS_SERVICE_RESP_LEN, 0xEE);
        ss_msg_service_resp_pack(9, m.data(), &r);
        EXPECT_EQ(Bytes(m.begin(), m.begin() + 8), (Bytes{9, 0x02, 5, 0, 43, 4, 10, row.kind})) << int(row.kind);
        // Zeros to the end of the message are part of the expectation, so a field of another kind
        // leaking into a later byte fails the comparison.
        Bytes expected(SS_SERVICE_RESP_LEN - 8, 0);
        std::copy(row.data.begin(), row.data.end(), expected.begin());
        EXPECT_EQ(Bytes(m.begin() + 8, m.end()), expected) << int(row.kind);
        // The round trip is checked by packing the record again and not by comparing records: `r`
        // also holds the other kinds' fields, which never travel, so `back` cannot equal it.
        SsResult back{};
        ASSERT_TRUE(ss_msg_service_resp_unpack(m.data(), SS_SERVICE_RESP_LEN, nullptr, &back));
        Bytes again(SS_SERVICE_RESP_LEN);
        ss_msg_service_resp_pack(9, again.data(), &back);
        EXPECT_EQ(again, m) << int(row.kind);
    }
}

// Each entry takes 35 bytes: basic service at 0, status at 1, number at 2 to 10, its length at 11,
// subaddress at 12 to 32, its length at 33 and the no-reply time at 34.
TEST(SsServiceResp, ThirteenForwardingEntriesFillTheMessageToItsLastByte) {
    SsResult r{};
    r.operation = SS_REQ_OP_INTERROGATE;
    r.ss_code = 2;
    r.result_kind = SS_RESULT_KIND_FORWARDING;
    for (std::uint8_t i = 0; i < SS_LIST_MAX; ++i) {
        SsForwardingEntry& e = r.forwarding[i];
        // Values that depend on `i` tell the entries apart. The thirteenth has service 22 and
        // no-reply time 17, so a wrong stride or a repeated entry is noticed.
        e.basic_service = static_cast<std::uint8_t>(10 + i);
        e.status = 0x07;
        e.number[0] = 0x91;
        for (int k = 1; k < 9; ++k) e.number[k] = static_cast<std::uint8_t>(0x10 * i + k);
        e.number_length = 9;
        for (int k = 0; k < 21; ++k) e.subaddress[k] = static_cast<std::uint8_t>(0x80 + k);
        e.subaddress_length = 21;
        e.noreply_time = static_cast<std::uint8_t>(5 + i);
    }
    struct Row {
        std::uint8_t count, written;
    };
    // Counts above 13 are cut to 13 by the pack, both in the count byte and in the entries
    // written; 14 is the first such value and 0xFF the largest. A count of 0 writes no entry.
    for (const Row row : {Row{13, 13}, Row{12, 12}, Row{14, 13}, Row{0xFF, 13}, Row{0, 0}}) {
        r.count = row.count;
        Bytes m(SS_SERVICE_RESP_LEN, 0xEE);
        ss_msg_service_resp_pack(1, m.data(), &r);
        EXPECT_EQ(m[8], row.written) << int(row.count);
        // First byte after the list. Twelve entries end at 9 + 12 x 35 = 429, so bytes 429 to 463
        // must be 0.
        const std::size_t end = 9 + 35u * row.written;
        for (std::uint8_t i = 0; i < row.written; ++i) {
            const std::uint8_t* e = m.data() + 9 + 35 * i;
            EXPECT_EQ(e[0], 10 + i);
            EXPECT_EQ(e[2], 0x91);
            EXPECT_EQ(e[11], 9);
            EXPECT_EQ(e[12], 0x80);
            EXPECT_EQ(e[33], 21);
            EXPECT_EQ(e[34], 5 + i) << "entry " << int(i) << "'s last byte";
        }
        for (std::size_t k = end; k < SS_SERVICE_RESP_LEN; ++k) ASSERT_EQ(m[k], 0) << int(row.count) << " byte " << k;
        if (row.written == 13) {
            EXPECT_EQ(end, SS_SERVICE_RESP_LEN);
            EXPECT_EQ(m[463], 5 + 12) << "9 + 13 x 35 = 464: the last entry ends on the last byte";
        }
        // Both records start zeroed, so the bytewise comparison of entries below also holds for
        // bytes that no field covers.
        SsResult back{};
        ASSERT_TRUE(ss_msg_service_resp_unpack(m.data(), SS_SERVICE_RESP_LEN, nullptr, &back));
        EXPECT_EQ(back.count, row.written);
        for (std::uint8_t i = 0; i < row.written; ++i)
            EXPECT_EQ(std::memcmp(&back.forwarding[i], &r.forwarding[i], sizeof(SsForwardingEntry)), 0) << int(i);
    }
    // A count above 13 in a received message reads 13 entries, no more.
    Bytes m(SS_SERVICE_RESP_LEN, 0);
    // Written by hand because the pack cuts the count itself and could not produce 200. The unpack
    // needs its own limit, as the count byte comes from the message and indexes a fixed array.
    m[1] = SS_SERVICE_RESP, m[7] = SS_RESULT_KIND_FORWARDING, m[8] = 200;
    SsResult back{};
    ASSERT_TRUE(ss_msg_service_resp_unpack(m.data(), SS_SERVICE_RESP_LEN, nullptr, &back));
    EXPECT_EQ(back.count, 13);
    // The same message read as a list of basic services: that list has its own count and has to be
    // cut in the same way.
    m[7] = SS_RESULT_KIND_BASIC_SERVICES;
    ASSERT_TRUE(ss_msg_service_resp_unpack(m.data(), SS_SERVICE_RESP_LEN, nullptr, &back));
    EXPECT_EQ(back.count, 13);
}

// ---- SS_ERROR_RESP ----

TEST(SsErrorResp, DetailsByKind) {
    // Pack and unpack have separate columns because they differ for kind 9: the pack writes no
    // detail for it, while the unpack reads one.
    struct Row {
        std::uint8_t kind;
        std::uint8_t packed;    // detail bytes the pack writes
        std::uint8_t unpacked;  // detail bytes the unpack reads
    };
    const Row rows[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {3, 2, 2},  {4, 2, 2},  {5, 1, 1},  {6, 0, 0},  {7, 0, 0},
                        {8, 0, 0}, {9, 0, 1}, {10, 0, 0}, {11, 0, 0}, {13, 0, 0}, {14, 0, 0}, {0xFF, 0, 0}};
    for (const Row& row : rows) {
        const SsError e{SS_ORIGIN_CLIENT, row.kind, 0x48, 0x22};
        Bytes m(SS_ERROR_RESP_LEN, 0xEE);
        ss_msg_error_resp_pack(7, m.data(), &e);
        // A detail that the kind does not carry is sent as 0 although the record holds 0x48 and
        // 0x22, and the last two bytes are 0 for every kind.
        const Bytes expected = {7,
                                SS_ERROR_RESP,
                                1,
                                row.kind,
                                static_cast<std::uint8_t>(row.packed >= 1 ? 0x48 : 0),
                                static_cast<std::uint8_t>(row.packed >= 2 ? 0x22 : 0),
                                0,
                                0};
        EXPECT_EQ(m, expected) << int(row.kind);

        // All four bytes after the kind are nonzero, so reading one too many would overwrite the
        // mark. For kind 9, detail1 becomes 9 and detail2 stays 0xA5; a caller must look at the
        // kind before using a detail.
        const Bytes in = {7, SS_ERROR_RESP, 4, row.kind, 9, 0x33, 0x44, 0x55};
        SsError back = Marked<SsError>();
        ASSERT_TRUE(ss_msg_error_resp_unpack(in.data(), SS_ERROR_RESP_LEN, nullptr, &back));
        EXPECT_EQ(back.origin, 4);
        EXPECT_EQ(back.kind, row.kind);
        EXPECT_EQ(back.detail1, row.unpacked >= 1 ? 9 : 0xA5) << int(row.kind);
        EXPECT_EQ(back.detail2, row.unpacked >= 2 ? 0x33 : 0xA5) << int(row.kind);
    }
    // Kind 9 as the server writes it: busy with an SS operation or a dialogue.
    for (const std::uint8_t detail : {std::uint8_t{9}, std::uint8_t{0x48}}) {
        // Built by hand, since the pack leaves out this kind's detail and a round trip would lose
        // it.
        const Bytes in = {3, SS_ERROR_RESP, 1, 9, detail, 0, 0, 0};
        SsError back{};
        std::uint8_t tid = 0;
        ASSERT_TRUE(ss_msg_error_resp_unpack(in.data(), SS_ERROR_RESP_LEN, &tid, &back));
        EXPECT_EQ(tid, 3);
        EXPECT_EQ(back.kind, 9);
        EXPECT_EQ(back.detail1, detail);
    }
}

// ---- SS_USSD_REQ, SS_USSD_IND, SS_NOTIFY_IND, SS_RAW_RESULT_IND ----

TEST(SsUssdMessages, AlwaysTheWhole160DataBytes) {
    UssdStringBlock b{};
    b.dcs = 0x0F;
    b.operation = 2;
    b.length = 3;
    // The data runs from 1 to 160, nonzero far beyond the length of 3. A pack that stopped at the
    // length would leave byte 164 at something other than 160.
    for (std::uint32_t i = 0; i < SS_USSD_DATA_MAX; ++i) b.data[i] = static_cast<std::uint8_t>(i + 1);
    Bytes m(SS_USSD_REQ_LEN, 0xEE);
    ss_msg_ussd_req_pack(0x89, m.data(), &b);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 5), (Bytes{0x89, 0x05, 0x0F, 2, 3}));
    EXPECT_EQ(m[5], 1);
    EXPECT_EQ(m[164], 160) << "all 160 data bytes, whatever the length";
    UssdStringBlock back = Marked<UssdStringBlock>();
    // Both request ids share one layout and one unpack, so changing only the id byte must give the
    // same record.
    m[1] = SS_SAT_USSD_REQ;
    ASSERT_TRUE(ss_msg_ussd_req_unpack(m.data(), SS_USSD_REQ_LEN, nullptr, &back));
    EXPECT_EQ(std::memcmp(&back, &b, sizeof b), 0);

    // An end of dialogue: kind 3 with length 0 is a whole message.
    const UssdData end{0, 0x0F, 3, 0, {}};
    Bytes ind(SS_USSD_IND_LEN, 0xEE);
    ss_msg_ussd_ind_pack(SS_TID_UNSOLICITED, ind.data(), &end);
    Bytes expected(SS_USSD_IND_LEN, 0);
    expected[0] = 0xFD, expected[1] = 0x06, expected[3] = 0x0F, expected[4] = 3;
    EXPECT_EQ(ind, expected);
    // Starting from the mark shows that the unpack writes the whole record: the 160 data bytes
    // must become 0 even though the length is 0.
    UssdData read = Marked<UssdData>();
    std::uint8_t tid = 0;
    ASSERT_TRUE(ss_msg_ussd_ind_unpack(ind.data(), SS_USSD_IND_LEN, &tid, &read));
    EXPECT_EQ(tid, 0xFD);
    EXPECT_EQ(read.kind, 3);
    EXPECT_EQ(read.length, 0);
    EXPECT_EQ(std::memcmp(&read, &end, sizeof end), 0);
}

TEST(SsNotifyInd, EveryField) {
    SsNotification n{};
    // The presence bits travel as four bytes, high byte first: 00 00 02 7F in bytes 2 to 5.
    n.presence = 0x0000027F;
    n.ss_code = 330;
    n.status = 1, n.notification = 2, n.call_waiting = 3, n.call_on_hold = 1, n.multiparty = 5;
    n.cug_index = 0x1234;
    n.clir_suppression_rejected = 6, n.ect_presence = 3, n.ect_call_state = 1, n.presentation = 3;
    for (int i = 0; i < 18; ++i) n.remote_number[i] = static_cast<std::uint8_t>(0xA0 + i);
    Bytes m(SS_NOTIFY_IND_LEN, 0xEE);
    ss_msg_notify_ind_pack(SS_TID_NOTIFY, m.data(), &n);
    // These 19 bytes and the 18 of the remote number make 37. Comparing the vectors also compares
    // their sizes, which ties SS_NOTIFY_IND_LEN to that sum.
    Bytes expected = {0xFF, 0x07, 0x00, 0x00, 0x02, 0x7F, 0x01, 0x4A, 1, 2, 3, 1, 5, 0x12, 0x34, 6, 3, 1, 3};
    for (int i = 0; i < 18; ++i) expected.push_back(static_cast<std::uint8_t>(0xA0 + i));
    EXPECT_EQ(m, expected);
    SsNotification back{};
    ASSERT_TRUE(ss_msg_notify_ind_unpack(m.data(), SS_NOTIFY_IND_LEN, nullptr, &back));
    EXPECT_EQ(back.presence, n.presence);
    EXPECT_EQ(back.cug_index, 0x1234);
    EXPECT_EQ(back.presentation, 3);
    EXPECT_EQ(std::memcmp(back.remote_number, n.remote_number, 18), 0);
}

// This message varies in length: four header bytes, with the count ahead of the operation, then as
// many data bytes as the count says.
TEST(SsRawResultInd, ExactlyTheCountOfData) {
    SsRawResult r{};
    r.operation = 0x0E;
    r.length = 255;
    for (int i = 0; i < 255; ++i) r.data[i] = static_cast<std::uint8_t>(i);
    Bytes m(SS_RAW_RESULT_IND_LEN, 0xEE);
    ss_msg_raw_result_ind_pack(4, m.data(), &r);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{4, 0x03, 255, 0x0E}));
    // The last data byte lies at 4 + 254 = 258, so a full count of 255 must not wrap or be cut.
    EXPECT_EQ(m[258], 254);
    r.length = 2;
    // The buffer is reused on purpose. Byte 6 held 2 from the first pack, so the 0 expected there
    // now shows that the pack clears what follows a shorter result.
    ss_msg_raw_result_ind_pack(4, m.data(), &r);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 7), (Bytes{4, 0x03, 2, 0x0E, 0, 1, 0}));
    SsRawResult back = Marked<SsRawResult>();
    // 6 is the least that can be read here: four header bytes and two of data.
    ASSERT_TRUE(ss_msg_raw_result_ind_unpack(m.data(), 6, nullptr, &back));
    EXPECT_EQ(back.operation, 0x0E);
    EXPECT_EQ(back.length, 2);
    EXPECT_EQ(back.data[1], 1);
    EXPECT_EQ(back.data[2], 0xA5) << "nothing past the count";
}

// ---- The limits of every unpack ----

// Each unpack on its message, whole and one byte short, and with a foreign
// id: a short or foreign payload fills nothing and gives false.
TEST(SsUnpack, AShortPayloadFillsNothing) {
    struct Row {
        const char* name;
        Bytes whole;
        std::function<bool(const std::uint8_t*, std::uint32_t)> unpack;  // true: read; checks the record untouched
    };
    // Builds a message of `n` bytes from its first few, which must not outnumber `n`. The filler
    // 0x31 differs from the 0xA5 mark, so copied filler counts as a change.
    auto bytes = [](std::uint32_t n, std::initializer_list<std::uint8_t> head) {
        Bytes b(n, 0x31);
        std::copy(head.begin(), head.end(), b.begin());
        return b;
    };
    std::uint8_t tid = 0;
    bool untouched = false;
    // Wraps an unpack so that records of different types fit one table. Each call works on a fresh
    // copy of the marked record. `tid` and `untouched` are shared by all rows and overwritten by
    // every call, so they have to be checked before the next one. `unpack` and `marked` are
    // captured by value because they are gone once `run` returns.
    auto run = [&](auto unpack, auto marked) {
        return [&, unpack, marked](const std::uint8_t* p, std::uint32_t n) {
            auto record = marked;
            tid = 0x5A;
            const bool read = unpack(p, n, &tid, &record);
            untouched = Untouched(record) && tid == 0x5A;
            return read;
        };
    };
    // The service and USSD requests appear under both of their ids. The raw result appears with
    // counts 255, 3 and 0 because its limit moves with the count: 259, 7 and 4 bytes.
    const Row rows[] = {
        {"SS_SERVICE_REQ", bytes(SS_SERVICE_REQ_LEN, {1, 0x01, 1, 0, 21, 0, 1}),
         run(ss_msg_service_req_unpack, Marked<SsRequest>())},
        {"SS_SAT_SERVICE_REQ", bytes(SS_SERVICE_REQ_LEN, {1, 0x0F, 1, 0, 21, 0, 2}),
         run(ss_msg_service_req_unpack, Marked<SsRequest>())},
        {"SS_SERVICE_RESP", bytes(SS_SERVICE_RESP_LEN, {1, 0x02, 5, 0, 21, 1, 0, 2, 13}),
         run(ss_msg_service_resp_unpack, Marked<SsResult>())},
        {"SS_ERROR_RESP", bytes(SS_ERROR_RESP_LEN, {1, 0x04, 1, 3, 13, 7}),
         run(ss_msg_error_resp_unpack, Marked<SsError>())},
        {"SS_USSD_REQ", bytes(SS_USSD_REQ_LEN, {1, 0x05, 0x0F, 2, 160}),
         run(ss_msg_ussd_req_unpack, Marked<UssdStringBlock>())},
        {"SS_SAT_USSD_REQ", bytes(SS_USSD_REQ_LEN, {1, 0x10, 0x0F, 2, 0}),
         run(ss_msg_ussd_req_unpack, Marked<UssdStringBlock>())},
        {"SS_USSD_IND", bytes(SS_USSD_IND_LEN, {1, 0x06, 0, 0x0F, 2, 160}),
         run(ss_msg_ussd_ind_unpack, Marked<UssdData>())},
        {"SS_NOTIFY_IND", bytes(SS_NOTIFY_IND_LEN, {0xFF, 0x07, 0, 0, 0, 1}),
         run(ss_msg_notify_ind_unpack, Marked<SsNotification>())},
        {"SS_RAW_RESULT_IND 255", bytes(4 + 255, {1, 0x03, 255, 0x0E}),
         run(ss_msg_raw_result_ind_unpack, Marked<SsRawResult>())},
        {"SS_RAW_RESULT_IND 3", bytes(4 + 3, {1, 0x03, 3, 0x0E}),
         run(ss_msg_raw_result_ind_unpack, Marked<SsRawResult>())},
        {"SS_RAW_RESULT_IND 0", bytes(4, {1, 0x03, 0, 0x0E}),
         run(ss_msg_raw_result_ind_unpack, Marked<SsRawResult>())},
    };
    for (const Row& row : rows) {
        const std::uint32_t n = static_cast<std::uint32_t>(row.whole.size());
        // Each length gets its own heap block, so an unpack that reads beyond the length it was
        // given leaves the allocation even when its result is right.
        auto whole = Exact(row.whole, n);
        EXPECT_TRUE(row.unpack(whole.get(), n)) << row.name << ": the whole message";
        EXPECT_FALSE(untouched) << row.name;
        EXPECT_EQ(tid, row.whole[0]) << row.name;
        // The length is a lower limit and not an exact match: a payload with a trailing byte is
        // still read.
        Bytes one_more = row.whole;
        one_more.push_back(0x31);
        auto longer = Exact(one_more, n + 1);
        EXPECT_TRUE(row.unpack(longer.get(), n + 1)) << row.name << ": one byte more";
        auto shorter = Exact(row.whole, n - 1);
        EXPECT_FALSE(row.unpack(shorter.get(), n - 1)) << row.name << ": one byte short";
        EXPECT_TRUE(untouched) << row.name << ": a short payload fills nothing";
        // An empty payload has to be refused by its length before the pointer is used.
        EXPECT_FALSE(row.unpack(nullptr, 0)) << row.name;
        EXPECT_TRUE(untouched) << row.name;
        // None of these four is the id of any row; 0x08 and 0x11 lie just above the used 0x07 and
        // 0x10. The length is right here, so only the id can cause the refusal.
        for (const std::uint8_t other : {std::uint8_t{0x00}, std::uint8_t{0x08}, std::uint8_t{0x11}, std::uint8_t{0xF0}}) {
            Bytes foreign = row.whole;
            foreign[1] = other;
            EXPECT_FALSE(row.unpack(foreign.data(), n)) << row.name << " as id " << int(other);
            EXPECT_TRUE(untouched) << row.name;
        }
    }
    // The USSD lengths: 160 is read, 161 is refused.
    for (const std::uint32_t at : {4u, 5u}) {
        // `at` is the offset of the length byte: 4 in the request and 5 in the indication, which
        // has one more field before it. The bytes given stop just short of it, and the loop fills
        // it in.
        Bytes m = at == 4 ? bytes(SS_USSD_REQ_LEN, {1, 0x05, 0x0F, 2}) : bytes(SS_USSD_IND_LEN, {1, 0x06, 0, 0x0F, 2});
        for (const std::uint8_t length : {std::uint8_t{160}, std::uint8_t{161}, std::uint8_t{255}}) {
            m[at] = length;
            UssdStringBlock b{};
            UssdData d{};
            const bool read = at == 4 ? ss_msg_ussd_req_unpack(m.data(), SS_USSD_REQ_LEN, nullptr, &b)
                                      : ss_msg_ussd_ind_unpack(m.data(), SS_USSD_IND_LEN, nullptr, &d);
            // The payload is whole each time, so the refusal comes from the length byte alone. A
            // length above 160 would have later readers go beyond the record's data, and it is
            // refused, not cut.
            EXPECT_EQ(read, length <= 160) << at << " " << int(length);
        }
    }
}

// ---- New requests ----

TEST(SsNewRequests, TransactionIdsAndFullLengths) {
    SsRequest r{};
    r.operation = SS_REQ_OP_ACTIVATE;
    r.ss_code = 21;
    UssdStringBlock b{0x0F, 2, 1, {0x31}};
    struct Row {
        const char* name;
        std::uint8_t* m;
        std::uint8_t tid, id;
        std::uint32_t length;
    };
    std::uint8_t* built = nullptr;
    std::uint8_t* built_ussd = nullptr;
    // Both builds must come before the table, whose rows copy the pointers they set.
    ASSERT_TRUE(ss_msg_service_req_build(0x42, &built, &r));
    ASSERT_TRUE(ss_msg_ussd_req_build(0x43, &built_ussd, &b));
    // The three ways to make a request differ in the transaction id: 0 from the plain ones, 0xFB
    // from the exempt ones and the caller's own from the builds. Length and message id stay the
    // same.
    const Row rows[] = {
        {"service new", ss_msg_service_req_new(&r), 0, 0x01, SS_SERVICE_REQ_LEN},
        {"service exempt", ss_msg_service_req_new_exempt(&r), 0xFB, 0x01, SS_SERVICE_REQ_LEN},
        {"service build", built, 0x42, 0x01, SS_SERVICE_REQ_LEN},
        {"ussd new", ss_msg_ussd_req_new(&b), 0, 0x05, SS_USSD_REQ_LEN},
        {"ussd exempt", ss_msg_ussd_req_new_exempt(&b), 0xFB, 0x05, SS_USSD_REQ_LEN},
        {"ussd build", built_ussd, 0x43, 0x05, SS_USSD_REQ_LEN},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.m, nullptr) << row.name;
        EXPECT_EQ(kmf_payload_available(row.m), row.length) << row.name;
        EXPECT_EQ(row.m[0], row.tid) << row.name;
        EXPECT_EQ(row.m[1], row.id) << row.name;
        // The caller owns each message and returns it with CM_KMFMes_Free, unlike the string
        // blocks below, which go back through os_block_dealloc.
        CM_KMFMes_Free(row.m);
    }
    EXPECT_EQ(ss_msg_service_req_new(nullptr), nullptr);
    EXPECT_EQ(ss_msg_ussd_req_new(nullptr), nullptr);
    // Starts as a non-null pointer that is never read through, so the check below shows that a
    // failed build sets the output to null and does not merely leave it alone.
    std::uint8_t* none = reinterpret_cast<std::uint8_t*>(&r);
    EXPECT_FALSE(ss_msg_service_req_build(1, &none, nullptr));
    EXPECT_EQ(none, nullptr);
}

// ---- USSD strings ----

class UssdStrings : public ::testing::Test {
protected:
    void SetUp() override { ss_msg_test::alphabet_load(); }

    // Copies the octets out and releases the block, so that the tests need not track it. The
    // checks are EXPECT because gtest's fatal ASSERT works only in functions returning void; hence
    // the separate return on null.
    static Bytes Pack(const std::string& text, std::uint8_t operation = 2, std::uint8_t dcs = 0x0F) {
        UssdStringBlock* b = gsm_ussd_string_pack(operation, text.c_str(), dcs);
        EXPECT_NE(b, nullptr);
        if (!b) return {};
        EXPECT_EQ(b->dcs, dcs);
        EXPECT_EQ(b->operation, operation);
        Bytes out(b->data, b->data + b->length);
        os_block_dealloc(b);
        return out;
    }

    // Decodes a record of exactly 4 + `octets.size()` bytes (count `count`).
    static bool Decode(std::uint8_t dcs, const Bytes& octets, std::u16string* text, std::uint32_t room = 200,
                       int count = -1) {
        // The record is four header bytes and the octets with no spare room, so a read past the
        // last octet leaves the allocation. `count` can claim a different number of octets than
        // are there; a negative one means the true size.
        const std::size_t n = 4 + octets.size();
        std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[n]);
        record[0] = 0, record[1] = dcs, record[2] = 2;
        record[3] = static_cast<std::uint8_t>(count < 0 ? octets.size() : count);
        if (!octets.empty()) std::memcpy(record.get() + 4, octets.data(), octets.size());
        // Filled with 0xEEEE so that no terminator is there by chance: the string built below runs
        // up to the first 0, which the decode has to write. A room of 0 still gets one element, to
        // keep the pointer valid.
        std::vector<ucs2_char> out(room ? room : 1, 0xEEEE);
        const bool ok = gsm_ussd_string_decode(reinterpret_cast<const UssdData*>(record.get()), out.data(), room);
        // On failure the caller's text keeps its earlier value, so the result has to be checked
        // before the text.
        if (ok) *text = std::u16string(reinterpret_cast<const char16_t*>(out.data()));
        return ok;
    }
};

TEST_F(UssdStrings, SevenCharactersCarryTheCarriageReturnAndDecodeToSeven) {
    // Seven characters take 49 of the 56 bits in seven octets. The seven bits left over would read
    // as an eighth character, '@', if they were 0; a carriage return fills them and the decode
    // drops it.
    const Bytes seven = Pack("1234567");
    ASSERT_EQ(seven.size(), 7u);
    EXPECT_EQ(seven[6] >> 1, 0x0D) << "the last octet's upper seven bits";
    std::u16string text;
    ASSERT_TRUE(Decode(0x0F, seven, &text));
    EXPECT_EQ(text, u"1234567");
    // Eight characters fill seven octets themselves; fifteen carry the fill.
    const Bytes eight = Pack("12345678");
    // 8 x 7 = 56 bits leave nothing over, so the eighth character sits where the fill would be.
    // The decode must tell them apart by value and keep the '8'.
    ASSERT_EQ(eight.size(), 7u);
    EXPECT_EQ(eight[6] >> 1, '8');
    ASSERT_TRUE(Decode(0x0F, eight, &text));
    EXPECT_EQ(text, u"12345678");
    const Bytes fifteen = Pack("*100#1234567890");
    // 15 x 7 = 105 bits in 14 octets, or 112 bits, again leave seven over: the fill depends on the
    // remainder and not on one particular length.
    ASSERT_EQ(fifteen.size(), 14u);
    EXPECT_EQ(fifteen[13] >> 1, 0x0D);
    ASSERT_TRUE(Decode(0x0F, fifteen, &text));
    EXPECT_EQ(text, u"*100#1234567890");
}

TEST_F(UssdStrings, At182CharactersThe160OctetsAreFull) {
    struct Row {
        std::size_t characters, octets, decoded;
    };
    // 181 characters are 1267 bits, so 159 octets; 182 are 1274 and need 160. 183 would need 1281
    // of the 1280 bits, so longer texts are cut to 182 characters without an error.
    const Row rows[] = {{0, 0, 0}, {1, 1, 1}, {181, 159, 181}, {182, 160, 182}, {183, 160, 182}, {400, 160, 182}};
    for (const Row& row : rows) {
        std::string text;
        for (std::size_t i = 0; i < row.characters; ++i) text.push_back(static_cast<char>('A' + i % 26));
        const Bytes packed = Pack(text);
        EXPECT_EQ(packed.size(), row.octets) << row.characters;
        std::u16string decoded;
        // A room of 400 is more than 182 characters need, so the octets and not the output buffer
        // set the length.
        ASSERT_TRUE(Decode(0x0F, packed, &decoded, 400)) << row.characters;
        EXPECT_EQ(decoded.size(), row.decoded) << row.characters;
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), text.substr(0, row.decoded)) << row.characters;
    }
    // Without a text the count and the first octet are 0.
    UssdStringBlock* b = gsm_ussd_string_pack(1, nullptr, 0x0F);
    // A null text still yields a block with its operation set, and the caller has to release it
    // like any other.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(b->data[0], 0);
    EXPECT_EQ(b->operation, 1);
    os_block_dealloc(b);
}

TEST_F(UssdStrings, DecodedByTheCodingScheme) {
    std::u16string text;
    // UCS-2: 6 octets are 3 characters; an odd last octet is left out.
    ASSERT_TRUE(Decode(0x48, {0, 'a', 0, 'b', 0x04, 0x10}, &text));
    // Each pair of octets is read high byte first: 0x04, 0x10 is U+0410.
    EXPECT_EQ(text, u"ab\u0410");
    ASSERT_TRUE(Decode(0x48, {0, 'a', 0, 'b', 0x04}, &text));
    EXPECT_EQ(text, u"ab");
    // 8-bit data through the GSM alphabet (0x44 and the 0xF4 group).
    ASSERT_TRUE(Decode(0x44, {'*', '1', '#'}, &text));
    EXPECT_EQ(text, u"*1#");
    ASSERT_TRUE(Decode(0xF5, {'A', 0x00}, &text));
    // Octet 0 is '@' in the GSM default alphabet, so it must be decoded as a character and not end
    // the text.
    EXPECT_EQ(text, u"A@");
    // Cut to the room, always terminated.
    ASSERT_TRUE(Decode(0x44, {'*', '1', '#'}, &text, 3));
    // The room includes the terminator: 3 leaves two characters, and 1 leaves an empty text that
    // still counts as success. With a room of 0 not even the terminator fits, so the decode fails.
    EXPECT_EQ(text, u"*1");
    ASSERT_TRUE(Decode(0x44, {'*', '1', '#'}, &text, 1));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(Decode(0x44, {'*'}, &text, 0));
    // The reserved coding groups decode to nothing; their neighbours do.
    struct Row {
        std::uint8_t dcs;
        bool decoded;
    };
    // The refused range is tried at both ends, 0x60 and 0x7F, and just outside at 0x5F and 0x80,
    // so a limit shifted by one is caught.
    for (const Row row : {Row{0x5F, true}, Row{0x60, false}, Row{0x65, false}, Row{0x7F, false}, Row{0x80, true}}) {
        text = u"x";
        EXPECT_EQ(Decode(row.dcs, {0x31}, &text), row.decoded) << std::hex << int(row.dcs);
    }
}

TEST_F(UssdStrings, AtMost160OctetsAreReadWhateverTheCountSays) {
    // A record of exactly 164 bytes with a count of 255: nothing past it is
    // read (the sanitizer sees a read beyond the 160 octets).
    for (const std::uint8_t dcs : {std::uint8_t{0x0F}, std::uint8_t{0x44}, std::uint8_t{0x48}}) {
        Bytes octets(160, 0x00);  // '@' in the default alphabet and 8-bit
        // In UCS-2 two zero octets would be a terminator and end the text at once. Setting every
        // second octet gives 80 characters of 0x0042.
        if (dcs == 0x48)
            for (std::size_t i = 1; i < octets.size(); i += 2) octets[i] = 'B';
        std::u16string text;
        // A count of 255 taken at its word would give 255 x 8 / 7 = 291 characters of seven bits.
        // These fit in the room of 400, so only the limit of 160 octets can hold the text shorter.
        ASSERT_TRUE(Decode(dcs, octets, &text, 400, 255)) << int(dcs);
        // 160 octets are 1280 bits, or 182 whole septets; 160 characters of 8 bits; or 80 of two
        // octets.
        const std::size_t expected = dcs == 0x0F ? 182 : dcs == 0x44 ? 160 : 80;
        EXPECT_EQ(text.size(), expected) << int(dcs);
    }
}

}  // namespace
