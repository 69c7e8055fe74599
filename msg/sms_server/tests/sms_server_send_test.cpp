// The SMS server's sending side. First the builders on their own: the split
// of long messages, the TPDUs, the bearer rules, the service-centre check,
// the send results from the network's answers, the placeholder status
// report and the MO short message control request and verdict.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cm_timer.h"
#include "gsm_lib.h"
#include "kernel_harness.h"
#include "sms_memory_peer.h"
#include "os.h"
#include "os_mem.h"
#include "sim_apdu_capture.h"
#include "sms_server_fixture.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace sms_server_send_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Appends zero bytes up to the next multiple of four, and nothing when the size already is one.
// The sub-block makers below call it before they write the length field, so that length covers the
// padding, while the separate octet count inside the sub-block does not.
void Pad(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}

// The head is {id, length, form, count}; the length stands as 0 until the padding is known. The 8
// bytes of kCentre give 4 + 8 = 12 with no padding, while a 2-byte address gives 6 and is padded
// to 8. The count in byte 3 is the unpadded size, which is how padding is told from address bytes.
Bytes Address(std::uint8_t form, const Bytes& bytes) {
    Bytes b{SMS_SB_ADDRESS, 0, form, static_cast<std::uint8_t>(bytes.size())};
    b.insert(b.end(), bytes.begin(), bytes.end());
    Pad(b);
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}
// +447700900123 as a service centre (octet count form) and a destination
// 07700 900456 (digit count form).
const Bytes kCentre{7, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
// Semi-octets are swapped: 0x70 reads "07", 0x07 reads "70", 0x90 reads "09", and so on. Eleven
// digits leave the high half of the last octet free, hence the filler 0xF in 0xF6. The first byte
// here is a digit count, whereas in kCentre it is the number of bytes that follow it.
const Bytes kDestination{11, 0x81, 0x70, 0x07, 0x90, 0x00, 0x54, 0xF6};
Bytes Centre() { return Address(SMS_ADDRESS_CENTRE, kCentre); }
Bytes Destination() { return Address(SMS_ADDRESS_PARTY, kDestination); }

// The TP-UDL comes in apart from the data, so a test can give a count that disagrees with the
// octets. Both counts and the length are single bytes: the data may have up to 248 octets, since
// 249 would make 253 bytes, padded to 256, and the length would wrap to 0.
Bytes UserData(const Bytes& data, std::uint8_t udl) {
    Bytes b{SMS_SB_USER_DATA, 0, static_cast<std::uint8_t>(data.size()), udl};
    b.insert(b.end(), data.begin(), data.end());
    Pad(b);
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

// The head has three bytes here, not four, so a relative validity period of one byte fills the
// sub-block to exactly 4 without padding.
Bytes Validity(const Bytes& vp) {
    Bytes b{SMS_SB_VALIDITY, 0, static_cast<std::uint8_t>(vp.size())};
    b.insert(b.end(), vp.begin(), vp.end());
    Pad(b);
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

// 0x12 with `data` and its counts as given.
Bytes LongData(const Bytes& data, std::uint16_t octets, std::uint16_t septets) {
    // The head has 8 bytes: the id, a byte left 0, then three 16-bit big-endian fields for the
    // length, the octet count and the septet count. The data starts at byte 8. The counts are
    // written as the caller says and are not checked against the data, which the tests of wrong
    // counts rely on.
    Bytes b{SMS_SB_LONG_USER_DATA, 0, 0, 0, 0, 0, 0, 0};
    sms_be16_put(&b[4], octets);
    sms_be16_put(&b[6], septets);
    b.insert(b.end(), data.begin(), data.end());
    Pad(b);
    // Written after the padding, so the length takes the padding in. Sixteen bits suffice for the
    // largest use here: 255 * 153 + 1 septets pack into about 34 kB.
    sms_be16_put(&b[2], static_cast<std::uint16_t>(b.size()));
    return b;
}

// The septets 0, 1, 2, ... (modulo 128) packed, in a 0x12.
Bytes Septets(std::size_t n) {
    // The codes run upwards so that a septet's value tells its place in the message: a test that
    // unpacks the parts can see a septet lost, doubled or moved, as long as the shift is not a
    // multiple of 128.
    Bytes codes(n);
    for (std::size_t i = 0; i < n; ++i) codes[i] = static_cast<std::uint8_t>(i % 128);
    // The rounded-up size plus one spare octet, so the buffer is not empty even for n = 0. The
    // block is then cut to the number of octets the packer returned, and that number also becomes
    // the octet count.
    Bytes packed((n * 7 + 7) / 8 + 1);
    const std::size_t octets = gsm_pack_7bit(packed.data(), codes.data(), static_cast<std::uint16_t>(n));
    packed.resize(octets);
    return LongData(packed, static_cast<std::uint16_t>(octets), static_cast<std::uint16_t>(n));
}
// The octets count upwards modulo 256, so that their values tell where a part was cut. The septet
// count is 0, as it has no meaning for an octet coding.
Bytes Octets(std::size_t n) {
    Bytes data(n);
    for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i);
    return LongData(data, static_cast<std::uint16_t>(n), 0);
}

// A sub-block with an 8-byte fixed part (0x02, 0x03, 0x05).
Bytes Short(std::uint8_t id, const Bytes& fixed6, const std::vector<Bytes>& nested) {
    // `fixed6` must have exactly six bytes: they land at 2 to 7, and the sixth is then overwritten
    // by the number of nested sub-blocks. With fewer, b[7] would lie outside the vector. The
    // length is a single byte and wraps above 255, which one of the tests below uses on purpose.
    Bytes b{id, 0};
    b.insert(b.end(), fixed6.begin(), fixed6.end());
    b[7] = static_cast<std::uint8_t>(nested.size());
    for (const Bytes& n : nested) b.insert(b.end(), n.begin(), n.end());
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}
// The `mr` given here stands in the sub-block as a proposed reference. The TPDU tests pass the
// reference to the builder separately; the sub-block's own matters in the sends that set the reuse
// flag of Request().
Bytes Submit(std::uint8_t first, std::uint8_t pid, std::uint8_t dcs, const std::vector<Bytes>& nested,
             std::uint8_t mr = 0) {
    return Short(SMS_SB_SUBMIT, {first, mr, pid, dcs, 0, 0}, nested);
}
// The long form has a 12-byte head: a 16-bit length at 2, the first octet at 4, the TP-DCS at 7
// and the nested count at 11. The wider length is needed because a nested 0x12 can be far over 255
// bytes.
Bytes LongSubmit(std::uint8_t first, std::uint8_t dcs, const std::vector<Bytes>& nested) {
    Bytes b{SMS_SB_LONG_SUBMIT, 0, 0, 0, first, 0, 0, dcs, 0, 0, 0, static_cast<std::uint8_t>(nested.size())};
    for (const Bytes& n : nested) b.insert(b.end(), n.begin(), n.end());
    sms_be16_put(&b[2], static_cast<std::uint16_t>(b.size()));
    return b;
}
// The sub-block begins at byte 8, so its one-byte length is at index 9 of the request, which a
// test below changes in place. Byte 0 is the transaction id by which the answer is found; it is 7
// unless a test writes another value over it.
Bytes Request(const Bytes& sub, std::uint8_t bearer = 1, std::uint8_t more = 0, std::uint8_t reuse = 0) {
    Bytes b{7, SMS_SEND_REQ, more, bearer, reuse, 0, 0, 1};
    b.insert(b.end(), sub.begin(), sub.end());
    return b;
}

// A message of the server's, taken back and freed.
Bytes Take(std::uint8_t* m) {
    // The copy is made before the free, and the pointer must not be used afterwards. A null
    // message gives an empty vector, so a builder that refused shows up as a failed comparison and
    // not as a crash.
    if (!m) return {};
    Bytes b(m, m + sms_srv_msg_size(m));
    sms_srv_msg_free(m);
    return b;
}

struct Split {
    Bytes list;
    std::vector<Bytes> parts;  // each a 0x80
};
// Copies the parts out of the list the server's split returns and frees that list, so the result
// stays valid on its own. A refused split (null) gives no parts. Byte 0 of the list is the number
// of parts, and a part is copied by its own length byte, padding included.
Split SplitOf(std::uint8_t dcs, const Bytes& lud, std::uint8_t reference) {
    Split s;
    std::uint8_t* list = sms_srv_long_split(dcs, lud.data(), lud.size(), reference);
    if (!list) return s;
    for (std::size_t k = 0; k < list[0]; ++k) {
        const std::uint8_t* p = sms_srv_part_get(list, k);
        s.parts.emplace_back(p, p + p[1]);
    }
    os_block_dealloc(list);
    return s;
}

// ---- The split ----

struct SplitCase {
    // `seven` chooses whether the data is made by Septets() or Octets(), and `count` is in that
    // unit. The flag stands apart from `dcs` so that the input does not depend on the coding rule
    // the server applies.
    const char* name;
    std::uint8_t dcs;
    bool seven;
    std::size_t count;
    std::vector<std::pair<int, int>> parts;  // octets, TP-UDL
};

// A message of several parts gives 6 octets of a part to the header: 7 septets of 160, which
// leaves 153, or 6 octets of 140, which leaves 134. So 161 septets split into 153 + 8; the second
// part has TP-UDL 7 + 8 = 15, in 14 octets (105 bits). 141 octets split into 134 + 7, and the
// second has 6 + 7 = 13.
TEST(SmsSendSplit, PartsAtTheLimits) {
    const SplitCase cases[] = {
        {"160 septets", 0x00, true, 160, {{140, 160}}},
        {"161 septets", 0x00, true, 161, {{140, 160}, {14, 15}}},
        {"306 septets", 0x00, true, 306, {{140, 160}, {140, 160}}},
        {"307 septets", 0x00, true, 307, {{140, 160}, {140, 160}, {7, 8}}},
        {"no septets", 0x00, true, 0, {{0, 0}}},
        {"140 octets", 0x04, false, 140, {{140, 140}}},
        {"141 octets", 0x04, false, 141, {{140, 140}, {13, 13}}},
        {"141 UCS-2 octets", 0x08, false, 141, {{140, 140}, {13, 13}}},
        {"268 octets", 0xF4, false, 268, {{140, 140}, {140, 140}}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes lud = c.seven ? Septets(c.count) : Octets(c.count);
        // The count is asked for on its own as well as through the split, since both must come to
        // the same number.
        ASSERT_EQ(sms_srv_long_part_count(c.dcs, lud.data(), lud.size()), c.parts.size());
        const Split s = SplitOf(c.dcs, lud, 9);
        ASSERT_EQ(s.parts.size(), c.parts.size());
        for (std::size_t k = 0; k < s.parts.size(); ++k) {
            EXPECT_EQ(s.parts[k][0], SMS_SB_USER_DATA);
            // Byte 1 covers the 4-byte head and the padding, byte 2 counts just the user data with
            // its header: 13 octets stand in a sub-block of 20 bytes.
            EXPECT_EQ(s.parts[k][1], sms_sb_padded(4 + c.parts[k].first));
            EXPECT_EQ(s.parts[k][2], c.parts[k].first) << k;
            EXPECT_EQ(s.parts[k][3], c.parts[k].second) << k;
        }
    }
}

TEST(SmsSendSplit, SeptetsAfterTheHeaderAndAFillBit) {
    // 161 + 153 = 314 septets make three parts of 153, 153 and 8, so the check passes over two
    // cuts and a short last part.
    const std::size_t n = 161 + 153;
    const Bytes lud = Septets(n);
    const Split s = SplitOf(0x00, lud, 0x42);
    ASSERT_EQ(s.parts.size(), 3u);
    std::size_t at = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        const Bytes& p = s.parts[k];
        const std::uint8_t* ud = p.data() + 4;
        EXPECT_EQ(Bytes(ud, ud + 6), (Bytes{5, 0, 3, 0x42, 3, static_cast<std::uint8_t>(k + 1)}));
        // The TP-UDL counts the header as 7 septets, so what is left is the text of this part:
        // 153, 153 and then 8.
        const std::size_t septets = p[3] - 7u;
        Bytes codes(septets);
        // The header's 6 octets are 48 bits and the text starts at the next septet boundary, bit
        // 49. Bit 0 of octet 6 is therefore the fill bit and the first septet lies in the seven
        // bits above it. From octet 7 on the septets are packed as in a fresh text, so the library
        // can unpack the rest.
        codes[0] = ud[6] >> 1;
        gsm_unpack_7bit(codes.data() + 1, ud + 7, static_cast<std::uint16_t>(septets - 1));
        // `at` runs on through the parts and is not reset, so the codes must continue over a cut
        // just where the part before stopped.
        for (std::size_t i = 0; i < septets; ++i, ++at) ASSERT_EQ(codes[i], at % 128) << k << " " << i;
    }
    EXPECT_EQ(at, n);
}

TEST(SmsSendSplit, OctetsAfterTheHeader) {
    // The first part takes 134 octets with the values 0 to 133, so the second has 7 left, and its
    // data begins at byte 10, behind the 4-byte head and the 6 header octets, with the value 134.
    const Split s = SplitOf(0x04, Octets(141), 7);
    ASSERT_EQ(s.parts.size(), 2u);
    EXPECT_EQ(Bytes(s.parts[1].begin() + 4, s.parts[1].begin() + 10), (Bytes{5, 0, 3, 7, 2, 2}));
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(s.parts[1][10 + i], 134 + i);
    // A single part carries no header.
    const Split one = SplitOf(0x04, Octets(3), 7);
    ASSERT_EQ(one.parts.size(), 1u);
    // The data begins right at byte 4, so the whole 140 octets of a part are there for a message
    // that fits into one.
    EXPECT_EQ(Bytes(one.parts[0].begin() + 4, one.parts[0].begin() + 7), (Bytes{0, 1, 2}));
}

TEST(SmsSendSplit, AtMost255PartsAndCountsWithinTheSubBlock) {
    // 255 parts of 153 septets, one more septet needs a 256th.
    const Bytes most = Septets(255 * 153);
    // The part count is one byte in the concatenation header, hence the limit of 255. That makes
    // 255 * 153 = 39015 septets, or 255 * 134 = 34170 octets. One unit more gives a count of 0,
    // which stands for a refusal, and a null split.
    EXPECT_EQ(sms_srv_long_part_count(0x00, most.data(), most.size()), 255u);
    const Bytes over = Septets(255 * 153 + 1);
    EXPECT_EQ(sms_srv_long_part_count(0x00, over.data(), over.size()), 0u);
    EXPECT_EQ(sms_srv_long_split(0x00, over.data(), over.size(), 1), nullptr);
    const Bytes octets_most = Octets(255 * 134);
    EXPECT_EQ(sms_srv_long_part_count(0x04, octets_most.data(), octets_most.size()), 255u);
    const Bytes octets_over = Octets(255 * 134 + 1);
    EXPECT_EQ(sms_srv_long_part_count(0x04, octets_over.data(), octets_over.size()), 0u);

    // Counts that pass the sub-block's own length: refused, one inside it
    // taken.
    const Bytes data(20, 0x55);
    // 22 septets are 154 bits and need 20 octets, 23 are 161 bits and need 21. The 20 data octets
    // need no padding, so the sub-block ends right behind them and the twenty-first octet would
    // lie outside it.
    const Bytes fits = LongData(data, 20, 22);      // 22 septets in 20 octets
    const Bytes passes = LongData(data, 20, 23);    // 23 septets need 21
    EXPECT_EQ(sms_srv_long_part_count(0x00, fits.data(), fits.size()), 1u);
    EXPECT_EQ(sms_srv_long_part_count(0x00, passes.data(), passes.size()), 0u);
    // The padding after the data is not data.
    const Bytes padded = LongData(Bytes(21, 0x55), 21, 24);
    // 24 septets fill 21 octets, and the padding brings the data to 24, a length of 32. With the
    // length put down to 28 just 20 data octets are inside, one too few for the counts, though the
    // bytes themselves are still in the buffer.
    Bytes shrunk = padded;
    sms_be16_put(&shrunk[2], static_cast<std::uint16_t>(8 + 20));
    EXPECT_EQ(sms_srv_long_part_count(0x00, padded.data(), padded.size()), 1u);
    EXPECT_EQ(sms_srv_long_part_count(0x00, shrunk.data(), shrunk.size()), 0u);
    const Bytes octets_fit = LongData(data, 20, 0);
    // For an octet coding the octet count is what is checked: 21 is one more than the 20 octets
    // the sub-block has. The septet count of 0 does no harm in the case before it.
    const Bytes octets_pass = LongData(data, 21, 0);
    EXPECT_EQ(sms_srv_long_part_count(0x04, octets_fit.data(), octets_fit.size()), 1u);
    EXPECT_EQ(sms_srv_long_part_count(0x04, octets_pass.data(), octets_pass.size()), 0u);
    // The sub-block's length beyond the bytes there are.
    EXPECT_EQ(sms_srv_long_part_count(0x00, fits.data(), fits.size() - 4), 0u);
}

TEST(SmsSendSplit, OctetCodings) {
    // The values stand at the edges of the coding groups: 0x0B counts as octets and 0x0C as
    // septets, likewise 0x1B and 0x1C, 0x3F and 0x40, 0xEF and 0xF0, and the other way round 0xDF
    // and 0xE0. From 0xF0 on bit 2 decides: 0xF3 and 0xFB are septets, 0xF4 and 0xFC octets.
    const std::uint8_t octets[] = {0x04, 0x0B, 0x14, 0x1B, 0x20, 0x3F, 0xE0, 0xEF, 0xF4, 0xF7, 0xFC, 0xFF};
    const std::uint8_t septets[] = {0x00, 0x03, 0x0C, 0x13, 0x1C, 0x40, 0xDF, 0xF0, 0xF3, 0xF8, 0xFB};
    for (std::uint8_t d : octets) EXPECT_TRUE(sms_srv_dcs_octets(d)) << int(d);
    for (std::uint8_t d : septets) EXPECT_FALSE(sms_srv_dcs_octets(d)) << int(d);
}

// ---- TPDUs ----

Bytes Tpdu(const Bytes& request, std::uint8_t mr, const std::uint8_t* part = nullptr, bool more = false,
           bool several = false) {
    // The builder writes the length into the first byte and the TPDU behind it, so 256 bytes hold
    // the largest length one byte can name. An empty result means that the builder refused the
    // request.
    std::uint8_t out[256];
    if (!sms_srv_submit_tpdu_build(request.data(), request.size(), mr, part, more, several, out)) return {};
    return Bytes(out + 1, out + 1 + out[0]);
}

TEST(SmsSendTpdu, Submit) {
    // The service centre is nested in the request but must not show up in the TPDU: it goes to the
    // network separately. The reference 0x33 comes from the builder's argument, not from the
    // submit sub-block, which has 0 there.
    const Bytes r = Request(Submit(0x11, 0x00, 0x00, {Destination(), Centre(), Validity({0xA7}),
                                                       UserData({0xC8, 0x32, 0x9B, 0xFD, 0x06}, 5)}));
    // 0x11 has the validity format bits at 0x10, a period of one byte, so 0xA7 comes between the
    // TP-DCS and the TP-UDL. The bare request below has 0x01, and the same validity sub-block is
    // then passed over.
    Bytes want{0x11, 0x33};
    want.insert(want.end(), kDestination.begin(), kDestination.end());
    want.insert(want.end(), {0x00, 0x00, 0xA7, 5, 0xC8, 0x32, 0x9B, 0xFD, 0x06});
    EXPECT_EQ(Tpdu(r, 0x33), want);
    // No validity period when the first octet says none; no user data: 0.
    const Bytes bare = Request(Submit(0x01, 0x00, 0x00, {Destination(), Centre(), Validity({0xA7})}));
    Bytes want_bare{0x01, 0x34};
    want_bare.insert(want_bare.end(), kDestination.begin(), kDestination.end());
    // TP-PID, TP-DCS and a TP-UDL of 0: the length octet is written even when there is no user
    // data.
    want_bare.insert(want_bare.end(), {0x00, 0x00, 0x00});
    EXPECT_EQ(Tpdu(bare, 0x34), want_bare);
}

TEST(SmsSendTpdu, UserDataLength) {
    // `octets` is the size of the user data, `own` the count the sub-block states and `udl` what
    // the TPDU must say.
    struct Case {
        std::uint8_t dcs, octets, own, udl;
    };
    // From the octets the builder reckons octets * 8 / 7 septets. The sub-block's own count is
    // kept when it equals that or is one below, because a last septet can be pure padding: 14
    // octets reckon to 16, and the stated 15 stands. 7 octets reckon to 8, so 7 is kept, but 6 is
    // replaced by 8. For octet codings the stated count is ignored.
    const Case cases[] = {
        {0x00, 7, 7, 7},      // 7 septets in 7 octets: the own count, one below 8
        {0x00, 7, 8, 8},      // as reckoned
        {0x00, 7, 6, 8},      // two below: reckoned
        {0x00, 140, 160, 160},
        {0x00, 14, 15, 15},   // a part with the header
        {0x04, 7, 6, 7},      // octets: the octet count
        {0x08, 10, 99, 10},
    };
    for (const Case& c : cases) {
        const Bytes r = Request(Submit(0x01, 0, c.dcs, {Destination(), Centre(), UserData(Bytes(c.octets, 1), c.own)}));
        const Bytes t = Tpdu(r, 1);
        ASSERT_FALSE(t.empty());
        // The TP-UDL lies behind the first octet and TP-MR (2), the address (8), TP-PID and TP-DCS
        // (2), at index 12. There is no validity period in between because the first octet is
        // 0x01.
        EXPECT_EQ(t[2 + kDestination.size() + 2], c.udl) << int(c.dcs) << " " << int(c.octets) << " " << int(c.own);
    }
}

TEST(SmsSendTpdu, CommandWithAnEmptyDestination) {
    // The fixed bytes are the first octet, a reference place, TP-PID, the command type and the
    // message number. An address without digits goes out as two zero bytes, so its type 0x81 is
    // not carried over.
    const Bytes command = Short(SMS_SB_COMMAND, {0x22, 0, 0x00, 0x01, 0x07, 0},
                                {Address(SMS_ADDRESS_PARTY, {0x00, 0x81}), Centre(), UserData({0xAB, 0xCD}, 2)});
    EXPECT_EQ(Tpdu(Request(command), 0x10), (Bytes{0x22, 0x10, 0x00, 0x01, 0x07, 0x00, 0x00, 2, 0xAB, 0xCD}));
    // With a destination its bytes, and command data from a 0x12.
    const Bytes with = Short(SMS_SB_COMMAND, {0x02, 0, 0x00, 0x01, 0x07, 0},
                             {Destination(), Centre(), LongData({1, 2, 3}, 3, 0)});
    // The address is copied whole this time, and the command data length is the octet count 3 of
    // the 0x12, whose septet count is 0.
    Bytes want{0x02, 0x11, 0x00, 0x01, 0x07};
    want.insert(want.end(), kDestination.begin(), kDestination.end());
    want.insert(want.end(), {3, 1, 2, 3});
    EXPECT_EQ(Tpdu(Request(with), 0x11), want);
}

TEST(SmsSendTpdu, PreparedSubmit) {
    // A prepared body is the TPDU from the destination on: address, TP-PID, TP-DCS, TP-UDL and
    // data. The builder sets the first octet and the reference before it and copies the rest as it
    // stands, so the count of 99 in the user data sub-block must leave no trace in the result.
    const Bytes body{0x0B, 0x81, 0x70, 0x07, 0x90, 0x00, 0x54, 0xF6, 0x00, 0x00, 0x01, 0x31};
    const Bytes prepared = Short(SMS_SB_PREPARED_SUBMIT, {0x01, 0, 0, 0, 0, 0}, {Centre(), UserData(body, 99)});
    Bytes want{0x01, 0x05};
    want.insert(want.end(), body.begin(), body.end());
    EXPECT_EQ(Tpdu(Request(prepared), 0x05), want);
}

TEST(SmsSendTpdu, LongSubmitPartsStatusReportOnlyOnTheLast) {
    // 0x31 asks for a status report (0x20) with a one-byte validity period (0x10). The parts come
    // from a separate split of the same 161 septets, and the builder takes its user data from the
    // part it is handed.
    const Bytes r = Request(LongSubmit(0x31, 0x00, {Destination(), Centre(), Validity({0xA7}), Septets(161)}));
    const Split s = SplitOf(0x00, Septets(161), 3);
    ASSERT_EQ(s.parts.size(), 2u);
    // `several` is what brings in TP-UDHI, and `more` is what takes TP-SRR away. From 0x31 the
    // first part becomes 0x31 - 0x20 + 0x40 = 0x51 and the last 0x31 + 0x40 = 0x71.
    const Bytes first = Tpdu(r, 1, s.parts[0].data(), true, true);
    const Bytes last = Tpdu(r, 2, s.parts[1].data(), false, true);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(first[0], 0x51);  // TP-SRR cleared, TP-UDHI set
    EXPECT_EQ(last[0], 0x71);
    // 2 + 8 + 2 + 1 = 13: one further than without a validity period, whose byte is then at 12.
    const std::size_t udl_at = 2 + kDestination.size() + 2 + 1;
    EXPECT_EQ(first[udl_at - 1], 0xA7);
    EXPECT_EQ(first[udl_at], 160);
    EXPECT_EQ(last[udl_at], 15);
    // The last part has 14 octets of user data behind its 4-byte head, so bytes 4 to 17 are
    // compared and the two padding bytes are left out.
    EXPECT_EQ(Bytes(last.begin() + udl_at + 1, last.end()), Bytes(s.parts[1].begin() + 4, s.parts[1].begin() + 18));
    // One part: no header, TP-SRR kept.
    const Split one = SplitOf(0x00, Septets(10), 0);
    EXPECT_EQ(Tpdu(r, 1, one.parts[0].data(), false, false)[0], 0x31);
}

TEST(SmsSendTpdu, UnusableSubBlocksAreRefused) {
    // The user data sub-block comes last and takes 8 bytes: a 4-byte head, one octet and three of
    // padding. The cases below count back from the end of the request and depend on this.
    const Bytes good = Request(Submit(0x01, 0, 0, {Destination(), Centre(), UserData({1}, 1)}));
    EXPECT_TRUE(sms_srv_send_request_usable(good.data(), good.size()));
    // Cut inside the user data: the nested sub-block passes its parent.
    EXPECT_FALSE(sms_srv_send_request_usable(good.data(), good.size() - 4));
    // A user data count beyond its sub-block.
    Bytes bad_ud = good;
    // The last sub-block starts 8 bytes before the end, so its octet count, byte 2, is 6 before
    // the end. Five octets behind a head of 4 would need 9 bytes, one more than the sub-block has.
    bad_ud[bad_ud.size() - 6] = 5;
    EXPECT_FALSE(sms_srv_send_request_usable(bad_ud.data(), bad_ud.size()));
    // A prepared submit's 0x12 that passes the sub-block (whose length is
    // one byte), and one within it.
    const Bytes big = Request(Short(SMS_SB_PREPARED_SUBMIT, {0x01, 0, 0, 0, 0, 0},
                                    {Centre(), LongData(Bytes(240, 0), 240, 0)}));
    const Bytes within = Request(Short(SMS_SB_PREPARED_SUBMIT, {0x01, 0, 0, 0, 0, 0},
                                       {Centre(), LongData(Bytes(220, 0), 220, 0)}));
    // The prepared submit comes to 8 + 12 + 248 = 268 bytes, and its one-byte length wraps to 12,
    // which does not cover the nested data. With 220 octets it comes to 8 + 12 + 228 = 248, which
    // the byte can hold.
    EXPECT_FALSE(sms_srv_send_request_usable(big.data(), big.size()));
    EXPECT_TRUE(sms_srv_send_request_usable(within.data(), within.size()));
    // A long submit without a 0x12, and one of 256 parts.
    const Bytes no_data = Request(LongSubmit(0x01, 0, {Destination(), Centre()}));
    EXPECT_FALSE(sms_srv_send_request_usable(no_data.data(), no_data.size()));
    const Bytes too_many = Request(LongSubmit(0x01, 0x04, {Destination(), Centre(), Octets(255 * 134 + 1)}));
    const Bytes most = Request(LongSubmit(0x01, 0x04, {Destination(), Centre(), Octets(255 * 134)}));
    // The part limit already applies to the check of the request, so a message of 256 parts is
    // turned down before any split is made.
    EXPECT_FALSE(sms_srv_send_request_usable(too_many.data(), too_many.size()));
    EXPECT_TRUE(sms_srv_send_request_usable(most.data(), most.size()));
}

// ---- The service-centre address ----

TEST(SmsSendCentre, ValidAddresses) {
    // `centre` is what the address sub-block holds, its own leading count included; the
    // sub-block's count is the real size of these bytes.
    struct Case {
        const char* name;
        Bytes centre;
        bool valid;
    };
    // Two rules are seen at their edges: the address has 3 to 12 bytes, and its first byte is one
    // less than that number. {2, 0x91, 0x21} keeps both, while {3, 0x91, 0x21} claims a fourth
    // byte.
    const Case cases[] = {
        {"7 bytes", kCentre, true},
        {"3 bytes", {2, 0x91, 0x21}, true},
        {"2 bytes", {1, 0x91}, false},
        {"12 bytes", {11, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x10}, true},
        {"count not the first byte + 1", {3, 0x91, 0x21}, false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes r = Request(Submit(0x01, 0, 0, {Destination(), Address(SMS_ADDRESS_CENTRE, c.centre)}));
        EXPECT_EQ(sms_srv_sc_address_valid(r.data(), r.size()), c.valid);
    }
    // 13 bytes: past the most an address holds.
    Bytes thirteen = Address(SMS_ADDRESS_CENTRE, {12, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    // The first byte 12 agrees with the 13 bytes, so that rule is kept and the size alone must
    // turn this one down.
    const Bytes r13 = Request(Submit(0x01, 0, 0, {Destination(), thirteen}));
    EXPECT_FALSE(sms_srv_sc_address_valid(r13.data(), r13.size()));
    // The prepared submit's is its first nested one; other TPDUs have none.
    const Bytes prepared = Request(Short(SMS_SB_PREPARED_SUBMIT, {0x01, 0, 0, 0, 0, 0}, {Centre()}));
    EXPECT_TRUE(sms_srv_sc_address_valid(prepared.data(), prepared.size()));
    // The centre is well formed here and stands first, so the refusal comes from the kind of
    // sub-block and not from the address.
    const Bytes other = Request(Short(SMS_SB_OTHER, {0x01, 0, 0, 0, 0, 0}, {Centre(), Destination()}));
    EXPECT_FALSE(sms_srv_sc_address_valid(other.data(), other.size()));
    // The address's bytes past the request: refused, one byte more taken.
    const Bytes whole = Request(Submit(0x01, 0, 0, {Destination(), Centre()}));
    EXPECT_TRUE(sms_srv_sc_address_valid(whole.data(), whole.size()));
    Bytes cut = whole;
    // Index 9 is the submit's length, behind the 8-byte request head. The centre is the last
    // nested sub-block, so 4 bytes less leave its end outside the submit although those bytes are
    // still in the request. The check must go by the parent's length, not just by the size of the
    // buffer.
    cut[9] = static_cast<std::uint8_t>(cut[9] - 4);  // the submit's length short of its centre
    EXPECT_FALSE(sms_srv_sc_address_valid(cut.data(), cut.size()));
    EXPECT_FALSE(sms_srv_sc_address_valid(whole.data(), whole.size() - 1));
}

// ---- Bearers ----

TEST(SmsSendBearer, ChoiceAndDecision) {
    // `stored` is the saved bearer setting, with -1 for none. `cs` is 1 when the circuit bearer
    // can be used. `packet` is 0 when attached, 1 when not attached and 2 while an attach is in
    // progress. The last two fields are what the bearer record must hold after the decision;
    // bearer 1 is circuit and 2 is packet.
    struct Case {
        std::uint8_t choice;
        int stored;
        std::uint8_t cs, packet;
        SmsSrvBearerOutcome outcome;
        std::uint8_t bearer, fallback;
    };
    // Trace for {3, -1, 0, 0}: the choice gives circuit with fallback; there is no circuit, packet
    // is attached, so the decision moves to bearer 2 and uses the fallback up. In {0, -1, 0, 0}
    // the first choice succeeds and the fallback stays 1, and that is what later lets a packet
    // failure go out again. Waiting leaves the record as chosen.
    const Case cases[] = {
        // circuit preferred
        {3, -1, 1, 1, SMS_SRV_HAND_OVER, 1, 0},
        {3, -1, 0, 0, SMS_SRV_HAND_OVER, 2, 0},   // no circuit, packet attached: packet
        {3, -1, 0, 2, SMS_SRV_WAIT_PACKET, 1, 1},
        {3, -1, 0, 1, SMS_SRV_NO_BEARER, 1, 1},
        // packet preferred
        {0, -1, 1, 1, SMS_SRV_HAND_OVER, 1, 0},   // not attached: circuit
        {0, -1, 0, 0, SMS_SRV_HAND_OVER, 2, 1},   // attached: packet, fallback kept
        {0, -1, 1, 2, SMS_SRV_WAIT_PACKET, 2, 1},
        {0, -1, 0, 1, SMS_SRV_NO_BEARER, 2, 1},
        // packet only
        {2, -1, 1, 0, SMS_SRV_HAND_OVER, 2, 0},
        {2, -1, 1, 1, SMS_SRV_NO_BEARER, 2, 0},
        {2, -1, 1, 2, SMS_SRV_WAIT_PACKET, 2, 0},
        // by the stored setting
        {4, 1, 1, 0, SMS_SRV_HAND_OVER, 2, 1},
        {4, 0, 1, 0, SMS_SRV_HAND_OVER, 1, 0},
        {4, -1, 0, 0, SMS_SRV_NO_BEARER, 4, 0},
        // the resend after a packet failure: circuit without fallback
        {1, -1, 1, 0, SMS_SRV_HAND_OVER, 1, 0},
        {1, -1, 0, 0, SMS_SRV_NO_BEARER, 1, 0},
        // a choice the server does not know
        {7, -1, 1, 0, SMS_SRV_NO_BEARER, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "choice " << int(c.choice) << " stored " << c.stored << " cs "
                                        << int(c.cs) << " packet " << int(c.packet));
        // The record is passed on from the choice to the decision, which may change it, so bearer
        // and fallback are compared after the second call.
        SmsSrvBearer b = sms_srv_bearer_choice(c.choice, c.stored);
        EXPECT_EQ(sms_srv_bearer_decide(&b, c.cs, c.packet), c.outcome);
        EXPECT_EQ(b.bearer, c.bearer);
        EXPECT_EQ(b.fallback_allowed, c.fallback);
    }
}

// ---- Send results ----

// A network primitive with a report block, as SMS_TASK sends them.
template <class T>
T* Primitive(std::uint16_t id) {
    // The block is zeroed first, so a field that a test does not set reads 0. T must have a
    // `head`. Whoever calls this owns the block and gives it back with os_block_dealloc.
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T)));
    std::memset(p, 0, sizeof(T));
    p->head = {1, SMS_SIM_LOWER_LAYER, id};
    return p;
}
// Allocates one byte at the least, so an empty vector still gives a real block, which is different
// from the null used for "no report".
std::uint8_t* Block(const Bytes& b) {
    auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.size() ? b.size() : 1)));
    if (!b.empty()) std::memcpy(p, b.data(), b.size());
    return p;
}
// `length` is handed in apart from the report, so that a test can name more bytes than the block
// has. 0x21 is the transaction id and 0x44 the message reference that must come back in the
// response.
Bytes Ok(const Bytes* report, std::uint8_t length) {
    auto* p = Primitive<SmsLlSubmitAck>(SMS_LL_SUBMIT_ACK);
    p->length = length;
    p->report = report ? Block(*report) : nullptr;
    // The response is copied and freed before the input goes. The builder does not take over the
    // report or the primitive, so both are freed here.
    Bytes out = Take(sms_srv_send_ok_resp_build(reinterpret_cast<std::uint8_t*>(p), 0x21, 0x44));
    os_block_dealloc(p->report);
    os_block_dealloc(p);
    return out;
}
// The counterpart of Ok() for a refusal: same ids, same ownership, with the cause and its origin
// in addition.
Bytes Fail(std::uint8_t cause, std::uint8_t origin, const Bytes* report, std::uint8_t length) {
    auto* p = Primitive<SmsLlSubmitFail>(SMS_LL_SUBMIT_FAIL);
    p->cause = cause;
    // The primitive's `zero` field carries the origin. The cases below show that it matters for
    // causes such as 0xC1: with 0 and no usable report they are turned into the server's own
    // causes, with 1 they are passed on as they are.
    p->zero = origin;
    p->length = length;
    p->report = report ? Block(*report) : nullptr;
    Bytes out = Take(sms_srv_send_fail_resp_build(reinterpret_cast<std::uint8_t*>(p), 0x21, 0x44));
    os_block_dealloc(p->report);
    os_block_dealloc(p);
    return out;
}

// The seven octets differ from one another, so a time stamp copied one octet too early or too late
// fails the comparison.
const Bytes kScts{0x52, 0x10, 0x31, 0x21, 0x43, 0x65, 0x02};

TEST(SmsSendResult, Acknowledged) {
    // No report, and one of 8 bytes: the send result alone.
    const Bytes plain{0x21, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 8, 0, 0, 0x44, 0, 0, 0};
    EXPECT_EQ(Ok(nullptr, 0), plain);
    Bytes eight{0x01, 0x00};
    // The last octet of the time stamp is left off: 2 + 6 = 8 bytes. A report that does not reach
    // the end of its time stamp is not used at all, and no part of it may appear in the result.
    eight.insert(eight.end(), kScts.begin(), kScts.end() - 1);
    EXPECT_EQ(Ok(&eight, 8), plain);
    // The simulation's report: TP-PI 7, the time stamp, TP-PID, TP-DCS,
    // TP-UDL and the user data.
    Bytes report{0x01, 0x07};
    report.insert(report.end(), kScts.begin(), kScts.end());
    report.insert(report.end(), {0x00, 0x00, 0x05, 0xC8, 0x32, 0x9B, 0xFD, 0x06});
    const Bytes r = Ok(&report, static_cast<std::uint8_t>(report.size()));
    Bytes want{0x21, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 0, 0, 0, 0x44, 0, 0, 1};
    // The submit report has a 12-byte fixed part: id, length, the first octet, seven time stamp
    // octets, a failure cause of 0 and the count of nested sub-blocks.
    Bytes sr{SMS_SB_SUBMIT_REPORT, 0, 0x01};
    sr.insert(sr.end(), kScts.begin(), kScts.end());
    // The coding sub-block holds TP-PID and TP-DCS and has the user data nested in it: 4 + 12 =
    // 16. The user data is 12 because 4 + 5 octets are padded by three zeros.
    sr.insert(sr.end(), {0x00, 2, SMS_SB_PARAM_INDICATOR, 4, 1, 0x07, SMS_SB_CODING, 16, 0x00, 0x00,
                         SMS_SB_USER_DATA, 12, 5, 5, 0xC8, 0x32, 0x9B, 0xFD, 0x06, 0, 0, 0});
    // 12 + 4 + 16 = 32 for the submit report, and below 8 + 32 = 40 for the send result around it.
    // The outer length takes in what is nested, at every level.
    sr[1] = static_cast<std::uint8_t>(sr.size());
    want.insert(want.end(), sr.begin(), sr.end());
    want[5] = static_cast<std::uint8_t>(8 + sr.size());
    EXPECT_EQ(r, want);
    // The length names more than the block holds: the user data is left out.
    Bytes cut(report.begin(), report.end() - 2);
    // The block is two bytes shorter than the length says. The whole user data goes, not just its
    // missing end, and the coding sub-block shrinks to its bare 4 bytes with TP-PID and TP-DCS
    // still in it.
    const Bytes rc = Ok(&cut, static_cast<std::uint8_t>(report.size()));
    // Head 4, send result 8, submit report 12, parameter indicator 4, coding 4: 32 bytes in all,
    // with the coding sub-block at 28.
    ASSERT_GE(rc.size(), 4u + 8 + 12 + 4 + 4);
    EXPECT_EQ(rc[4 + 8 + 12 + 4], SMS_SB_CODING);
    EXPECT_EQ(rc[4 + 8 + 12 + 4 + 1], 4);
    EXPECT_EQ(rc.size(), 4u + 8 + 12 + 4 + 4);
    // Not a SUBMIT-REPORT: no 0x07.
    Bytes deliver = report;
    // The low two bits of the first octet give the message type. With 0 in place of 1 the same
    // bytes are no SUBMIT-REPORT, and the result falls back to the plain one.
    deliver[0] = 0x00;
    EXPECT_EQ(Ok(&deliver, static_cast<std::uint8_t>(deliver.size())), plain);
}

TEST(SmsSendResult, Refused) {
    // The simulation's RP-ERROR report: TP-FCS 0xC0, TP-PI 7, ...
    Bytes error{0x01, 0xC0, 0x07};
    error.insert(error.end(), kScts.begin(), kScts.end());
    error.insert(error.end(), {0x00, 0x00, 0x00});
    // Two bytes hold the first octet and the failure cause, without parameters or time stamp. Five
    // bytes start a time stamp and do not finish it. The first is a usable report, the second is
    // not.
    const Bytes two{0x01, 0xD0};
    const Bytes five{0x01, 0xD0, 0x07, 0x00, 0x00};
    struct Case {
        const char* name;
        std::uint8_t cause, origin;
        const Bytes* report;
        std::uint8_t kind, result;
        bool with_report;
        std::uint8_t fcs;
    };
    // The result is of kind 1 with the cause unchanged when the cause is a plain network one, when
    // the origin is 1, or when a usable report came along. Otherwise a local cause is translated
    // with kind 0: 0xC1 to 11, 0xC2 to 2 and another, here 0x90, to 5. The 5-byte report counts as
    // none, so 0xC1 becomes 11 there too.
    const Case cases[] = {
        {"congestion", 0x2A, 0, &error, 1, 0x2A, true, 0xC0},
        {"congestion without a report", 0x2A, 0, nullptr, 1, 0x2A, false, 0},
        {"local 0xC1", 0xC1, 0, nullptr, 0, 11, false, 0},
        {"local 0xC2", 0xC2, 0, nullptr, 0, 2, false, 0},
        {"local other", 0x90, 0, nullptr, 0, 5, false, 0},
        {"local 0xC1 from the network", 0xC1, 1, nullptr, 1, 0xC1, false, 0},
        {"local with a 2-byte report", 0xC1, 0, &two, 1, 0xC1, true, 0xD0},
        {"local with a 5-byte report", 0xC1, 0, &five, 0, 11, false, 0},
        {"local with a report of 10", 0x80, 0, &error, 1, 0x80, true, 0xC0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes r = Fail(c.cause, c.origin, c.report,
                             c.report ? static_cast<std::uint8_t>(c.report->size()) : std::uint8_t{0});
        ASSERT_GE(r.size(), 12u);
        EXPECT_EQ(r[0], 0x21);
        EXPECT_EQ(r[1], SMS_SEND_RESULT);
        EXPECT_EQ(r[6], c.kind);
        EXPECT_EQ(r[7], c.result);
        EXPECT_EQ(r[8], 0x44);
        EXPECT_EQ(r[11], c.with_report ? 1 : 0);
        // Without a report the response ends after the 12 bytes of head and send result, and the
        // offsets below would lie past its end.
        if (!c.with_report) {
            EXPECT_EQ(r.size(), 12u);
            continue;
        }
        ASSERT_GE(r.size(), 24u);
        EXPECT_EQ(r[12], SMS_SB_SUBMIT_REPORT);
        EXPECT_EQ(r[14], 0x01);
        // The submit report starts at 12 and its failure cause is byte 10 of it. The time stamp
        // before it takes bytes 15 to 21 of the response.
        EXPECT_EQ(r[22], c.fcs);
        // The report is told by its address, not by its contents: `two` is the one usable report
        // without a time stamp, so that field must be filled with zeros and nothing is nested.
        if (c.report == &two) {
            EXPECT_EQ(Bytes(r.begin() + 15, r.begin() + 22), Bytes(7, 0));
            EXPECT_EQ(r[23], 0);
            EXPECT_EQ(r.size(), 24u);
        } else {
            EXPECT_EQ(Bytes(r.begin() + 15, r.begin() + 22), kScts);
            EXPECT_EQ(r[23], 2);  // 0x09 and 0x0A
            EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 28), (Bytes{SMS_SB_PARAM_INDICATOR, 4, 1, 0x07}));
        }
    }
}

TEST(SmsSendResult, CauseAndStatus) {
    EXPECT_EQ(Take(sms_srv_send_cause_resp_build(9, SMS_CAUSE_NO_BEARER, 0x17)),
              (Bytes{9, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 8, 0, 6, 0x17, 0, 0, 0}));
    // The part is handed in as an index from 0 and goes out counted from 1: index 1 of 3 parts is
    // announced as part 2 of 3. The bearer comes before it.
    EXPECT_EQ(Take(sms_srv_send_status_ind_build(9, SMS_SEND_EVENT_HANDED, 0x17, 2, 1, 3)),
              (Bytes{9, SMS_SEND_STATUS_IND, 2, 0x17, 2, 2, 3, 0}));
}

// ---- The placeholder status report ----

TEST(SmsSendReport, Placeholder) {
    const Bytes r = Request(Submit(0x21, 0, 0, {Destination(), Centre(), UserData({1}, 1)}));
    // The record is cleared first because the builder fills it in place; on success it gets a TPDU
    // and an address of its own, which are given back with the record through
    // sms_srv_pending_report_free.
    SmsSrvRx* rec = static_cast<SmsSrvRx*>(os_block_alloc(sizeof(SmsSrvRx)));
    std::memset(rec, 0, sizeof *rec);
    ASSERT_TRUE(sms_srv_pending_report_build(r.data(), r.size(), 0x5A, rec));
    Bytes want{0x06, 0x5A};
    want.insert(want.end(), kDestination.begin(), kDestination.end());
    // Two time stamps of 7 octets each, left at zero because nothing has been delivered yet. TP-ST
    // 0x20 follows, which makes 2 + 8 + 14 + 1 = 25 bytes.
    want.insert(want.end(), 14, 0);
    want.push_back(0x20);
    EXPECT_EQ(Bytes(rec->tpdu, rec->tpdu + rec->length), want);
    ASSERT_NE(rec->address, nullptr);
    EXPECT_EQ(Bytes(rec->address, rec->address + kCentre.size()), kCentre);
    sms_srv_pending_report_free(rec);

    const Bytes command = Request(Short(SMS_SB_COMMAND, {0x22, 0, 0, 1, 7, 0},
                                        {Address(SMS_ADDRESS_PARTY, {0x00, 0x81}), Centre()}));
    rec = static_cast<SmsSrvRx*>(os_block_alloc(sizeof(SmsSrvRx)));
    std::memset(rec, 0, sizeof *rec);
    ASSERT_TRUE(sms_srv_pending_report_build(command.data(), command.size(), 1, rec));
    ASSERT_GE(rec->length, 3);
    // The first octet is 0x06 with bit 0x20 added, which in a status report says that it answers a
    // command and not a submit. The empty destination gives a recipient of two zero bytes, as in
    // the command TPDU.
    EXPECT_EQ(Bytes(rec->tpdu, rec->tpdu + 4), (Bytes{0x26, 0x01, 0x00, 0x00}));
    EXPECT_EQ(rec->tpdu[rec->length - 1], 0x20);
    sms_srv_pending_report_free(rec);
}

// ---- MO short message control ----

TEST(SmsSendMoControl, RequestAndVerdict) {
    const Bytes r = Request(Submit(0x01, 0, 0, {Destination(), Centre()}));
    // The builder reports in `objects` which numbers it asked about, as bits: 3 means both the
    // destination and the centre. The verdict needs this to know which numbers must come back as
    // passed.
    std::uint8_t objects = 0;
    const Bytes m = Take(sms_srv_mo_control_req_build(0x31, r.data(), r.size(), &objects));
    EXPECT_EQ(objects, 3);
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(Bytes(m.begin(), m.begin() + 4), (Bytes{0x31, 0x68, 0xFA, 2}));
    // The destination "07700900456" and the centre "+447700900123".
    auto text = [&](std::size_t at) {
        // Reads the number of an object that starts at `at`: byte 5 is the number of characters
        // and from byte 8 on they stand as 16-bit big-endian units.
        std::u16string s;
        for (std::size_t i = 0; i < m[at + 5]; ++i) s.push_back(static_cast<char16_t>(sms_be16(&m[at + 8 + 2 * i])));
        return s;
    };
    EXPECT_EQ(sms_be16(&m[4]), SMS_SRV_MO_DESTINATION);
    EXPECT_EQ(m[8], 1);
    EXPECT_EQ(text(4), u"07700900456");
    // The first object starts at 4, and its own length, at its byte 2, leads to the second. The
    // check on the message size shows that nothing follows the second one.
    const std::size_t second = 4 + sms_be16(&m[6]);
    EXPECT_EQ(sms_be16(&m[second]), SMS_SRV_MO_CENTRE);
    EXPECT_EQ(text(second), u"+447700900123");
    EXPECT_EQ(second + sms_be16(&m[second + 2]), m.size());

    // The SIM server's answers: its state, then the numbers that passed.
    auto reply = [](std::uint8_t decision, std::vector<std::uint16_t> passed) {
        // Builds an answer with an 8-byte head, the decision at byte 3 and the number of entries
        // at byte 4. An entry takes 12 bytes, of which just the id and the length are filled in.
        Bytes b{0x31, 0x69, 0xFA, decision, static_cast<std::uint8_t>(passed.size()), 0, 0, 0};
        for (std::uint16_t id : passed) {
            const std::size_t at = b.size();
            b.resize(at + 12);
            sms_be16_put(&b[at], id);
            sms_be16_put(&b[at + 2], 12);
        }
        return b;
    };
    struct Case {
        const char* name;
        Bytes reply;
        std::uint8_t verdict;
    };
    // With 0x59 a number that was asked about and is not listed counts as refused, and the cause
    // tells which: the centre has one of its own. 0x24 and 0x58 refuse the send whole, while 0x5A
    // and the unknown 0x01 let it go on.
    const Case cases[] = {
        {"check off", reply(0x5A, {}), 0},
        {"state not known", reply(0x24, {}), SMS_CAUSE_SIM_REFUSED},
        {"both passed", reply(0x59, {SMS_SRV_MO_DESTINATION, SMS_SRV_MO_CENTRE}), 0},
        {"none passed", reply(0x58, {}), SMS_CAUSE_SIM_REFUSED},
        {"the centre refused", reply(0x59, {SMS_SRV_MO_DESTINATION}), SMS_CAUSE_SIM_REFUSED_B6},
        {"the destination refused", reply(0x59, {SMS_SRV_MO_CENTRE}), SMS_CAUSE_SIM_REFUSED},
        {"another answer", reply(0x01, {}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sms_srv_mo_control_verdict(c.reply.data(), c.reply.size(), objects), c.verdict);
    }
    // Listed numbers past the reply are not taken as passed.
    const Bytes both = reply(0x59, {SMS_SRV_MO_DESTINATION, SMS_SRV_MO_CENTRE});
    // The reply still states two entries, but the last 12 bytes, the centre's entry, are cut off.
    // The result must equal that of a reply that lists the destination alone.
    EXPECT_EQ(sms_srv_mo_control_verdict(both.data(), both.size() - 12, objects), SMS_CAUSE_SIM_REFUSED_B6);
}

// ---- On the phone ----

using sms_fx::Got;
using sms_fx::Key;

// The send status indications (0x22) from index `from` on.
std::vector<Bytes> Statuses(std::size_t from) {
    // Works on a copy of what the client has received so far. `from` is an index into that growing
    // list, taken before a send, and keeps the messages of earlier sends out.
    std::vector<Bytes> out;
    const auto all = sms_fx::Kept();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].key == Key(SMS_SEND_STATUS_IND)) out.push_back(all[i].bytes);
    return out;
}
// The idle indication comes behind the send response, so tests wait for it before they count
// messages or start the next send.
bool IdleCame(std::size_t from) {
    for (const Bytes& b : Statuses(from))
        if (b.size() > 2 && b[2] == SMS_SEND_EVENT_IDLE) return true;
    return false;
}

// Sends `request` as the client; each of the `submits` submit primitives
// that reach SMS_TASK gets the simulation's answer at once. The send
// response (empty on a failure) and what came from `from` on.
struct Sent {
    Bytes response;
    std::vector<Got> got;
    std::size_t from;
};
// Counts the submits since the phone came up, not those of one send, so callers take the number
// beforehand and compare the difference.
std::size_t Submits() { return sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(); }
// The send response of `tid` came after index `from`.
bool Answered(std::size_t from, std::uint8_t tid) {
    // Goes by the transaction id in byte 0 as well as by the message kind, since responses to
    // other requests may be in the list.
    const auto all = sms_fx::Kept();
    for (std::size_t i = from; i < all.size(); ++i)
        if (all[i].key == Key(SMS_SEND_RESULT) && all[i].bytes.at(0) == tid) return true;
    return false;
}
bool RetryCame(std::size_t from) {
    for (const Bytes& b : Statuses(from))
        if (b.size() > 2 && b[2] == SMS_SEND_EVENT_CIRCUIT_RETRY) return true;
    return false;
}
// The resend after a packet failure waits for the supervision timer:
// restarted with 2 ticks in CS_MAIN_TASK (where the framework timer runs).
bool ResendSoon() {
    // Looks through the slots inside the server's task and restarts the timer if one is in the
    // waiting state. It returns false while there is no such slot, so it is meant to be polled:
    // the slot enters that state some time after the retry indication.
    return sms_fx::InServer([](SMS_Server* srv) {
        for (const SmsSrvSlot& slot : srv->slots)
            if (!slot.free && slot.state == SMS_ST_WAIT_RESEND_TIMER) return CM_Timer_Start(srv->timer, 2) == 1;
        return false;
    });
}
// The start index and the number of submits are taken before the request goes out; taken later
// they could miss messages that had already arrived. `submits` must be the number of parts,
// because the loop waits for that many hand-overs one after another.
Sent SendAndWait(const Bytes& request, std::size_t submits) {
    Sent s;
    s.from = sms_fx::Kept().size();
    const std::size_t before = Submits();
    sms_fx::Send(request);
    const std::uint8_t tid = request.at(0);
    for (std::size_t k = 1; k <= submits; ++k) {
        // The parts go out one by one, so submit k + 1 can come only after the answer to submit k.
        // The wait below also ends when the next submit or the response is already there, for then
        // the answer has come by itself and there is no timer left to shorten.
        EXPECT_TRUE(sms_fx::AwaitPrimitives(before + k, SMS_LL_SUBMIT_REQ)) << "submit " << k;
        // SMS_TASK answers 600 ticks after a submit: sooner.
        EXPECT_TRUE(kt::wait_until(
            [&] { return sms_fx::NetworkSoon() || Submits() > before + k || Answered(s.from, tid); },
            sms_fx::kWaitMs))
            << "answer " << k;
    }
    s.got = sms_fx::Until(s.from, Key(SMS_SEND_RESULT), request.at(0));
    // Without a response this stays empty, and the callers check its size before they read from
    // it.
    if (const Got* g = sms_fx::Find(s.got, Key(SMS_SEND_RESULT), request.at(0))) s.response = g->bytes;
    return s;
}

// The TPDU of a submit primitive SMS_TASK got (its block: the length, the
// TPDU).
Bytes TpduOf(const sms_fx::Primitive& p) {
    if (p.second.empty()) return {};
    // The length byte is limited to the bytes that follow it, so a wrong length gives a short TPDU
    // and no read past the block.
    const std::size_t n = std::min<std::size_t>(p.second[0], p.second.size() - 1);
    return Bytes(p.second.begin() + 1, p.second.begin() + 1 + static_cast<std::ptrdiff_t>(n));
}

// The fields of an SMS-SUBMIT TPDU.
struct SubmitFields {
    std::uint8_t first = 0, mr = 0, udl = 0;
    Bytes ud;
};
// A TPDU too short for its fields gives zeros and no user data, so the comparisons fail in the
// test without a read outside the vector.
SubmitFields Fields(const Bytes& t) {
    SubmitFields f;
    if (t.size() < 4) return f;
    f.first = t[0];
    f.mr = t[1];
    // First octet and TP-MR (2), the address digits two to an octet, its count and type (2), then
    // TP-PID and TP-DCS (2). Eleven digits give 2 + 6 + 2 + 2 = 12.
    std::size_t at = 2 + (t[2] + 1u) / 2 + 2 + 2;
    // The two format bits set the size of the validity period: 0x10 is the relative form of one
    // octet, the other two set forms take seven, and 0 means there is none.
    const std::uint8_t vpf = t[0] & 0x18;
    at += vpf == 0x10 ? 1 : vpf ? 7 : 0;
    if (at >= t.size()) return f;
    f.udl = t[at];
    f.ud.assign(t.begin() + static_cast<std::ptrdiff_t>(at + 1), t.end());
    return f;
}

// A GSM text (letters, digits, spaces: the same codes in the default
// alphabet) as septets.
Bytes Codes(const std::string& text) { return Bytes(text.begin(), text.end()); }
// Packs like Septets(), but a readable text, so that a dissector can give it back. The characters
// are taken as septet codes directly, which holds for the letters, digits and spaces used here.
Bytes LongText(const std::string& text) {
    const Bytes codes = Codes(text);
    Bytes packed((codes.size() * 7 + 7) / 8 + 1);
    const std::size_t octets = gsm_pack_7bit(packed.data(), codes.data(), static_cast<std::uint16_t>(codes.size()));
    packed.resize(octets);
    return LongData(packed, static_cast<std::uint16_t>(octets), static_cast<std::uint16_t>(codes.size()));
}

// The running number keeps the text from repeating itself exactly, so a wrong cut shows. Cut to
// 200 characters it needs two parts: 153 and 47.
std::string Text200() {
    std::string t;
    for (int i = 0; t.size() < 200; ++i) t += "Part " + std::to_string(i) + " of a long message ";
    t.resize(200);
    return t;
}

// The TPDUs as a pcapng capture whose packets (link type USER0) carry one
// TPDU each, marked as sent by the phone (inbound to the network), so that
// tshark's gsm_sms dissector reads them as SMS-SUBMITs.
void CaptureWrite(const std::string& path, const std::vector<Bytes>& tpdus) {
    std::ofstream out(path, std::ios::binary);
    // Both writers put the low byte first. pcapng leaves the byte order to the writer, and the
    // magic number in the section header, written the same way, tells the reader which one it is.
    auto u32 = [](Bytes& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto u16 = [](Bytes& b, std::uint16_t v) {
        b.push_back(static_cast<std::uint8_t>(v));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    // A block is its type, its total length, the body and the length again. These three fields
    // make the 12, and the body is padded to four bytes before it is counted.
    auto block = [&](std::uint32_t type, Bytes body) {
        while (body.size() % 4) body.push_back(0);
        Bytes b;
        const auto length = static_cast<std::uint32_t>(12 + body.size());
        u32(b, type);
        u32(b, length);
        b.insert(b.end(), body.begin(), body.end());
        u32(b, length);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    Bytes shb;
    u32(shb, 0x1A2B3C4D);
    u16(shb, 1);
    u16(shb, 0);
    // The 64-bit section length, written as two halves of ones: not specified, so a reader goes
    // from block to block.
    u32(shb, 0xFFFFFFFF);
    u32(shb, 0xFFFFFFFF);
    block(0x0A0D0D0A, shb);
    Bytes idb;
    u16(idb, 147);  // USER0
    u16(idb, 0);
    u32(idb, 65535);
    block(1, idb);
    for (const Bytes& t : tpdus) {
        Bytes epb;
        // Interface 0 and a time stamp of zero in two halves, then the captured and the original
        // length, which are equal because nothing is cut.
        u32(epb, 0);
        u32(epb, 0);
        u32(epb, 0);
        u32(epb, static_cast<std::uint32_t>(t.size()));
        u32(epb, static_cast<std::uint32_t>(t.size()));
        epb.insert(epb.end(), t.begin(), t.end());
        while (epb.size() % 4) epb.push_back(0);
        // The options may start only after the packet data is padded to four bytes, which is done
        // just above. The lengths before it hold the unpadded size, so the padding is not read as
        // part of the TPDU.
        u16(epb, 2);  // epb_flags: inbound
        u16(epb, 4);
        u32(epb, 1);
        u32(epb, 0);  // opt_endofopt
        block(6, epb);
    }
}

std::optional<std::vector<std::vector<std::string>>> Dissect(const std::string& path,
                                                              const std::vector<std::string>& fields) {
    // The table entry hands link type 147 to the SMS dissector. Reassembly is off so that a row
    // shows the text of its own part. With tabs between fields and the first occurrence alone, a
    // row has one column for each field asked for, the number the row reader is given. The path
    // stands in single quotes and must contain none.
    std::string command = "tshark -r '" + path +
                          "' -o 'uat:user_dlts:\"User 0 (DLT=147)\",\"gsm_sms\",\"0\",\"\",\"0\",\"\"'"
                          " -o gsm_sms.reassemble:FALSE -T fields -E separator=/t -E occurrence=f";
    for (const std::string& f : fields) command += " -e " + f;
    command += " 2>/dev/null";
    return sim_apdu::tshark_rows(command, fields.size());
}

// ---- A long message against the network simulation ----

bool g_tshark = false;

void LongTextBody() {
    sms_fx::PhoneUp();
    const std::string text = Text200();
    std::uint8_t before = 0;
    // The stored reference is read before the send, since the server stores a new one for a
    // message of several parts.
    sms_fx::InCs([&] { sms_srv_settings_read(SMS_SRV_SETTINGS_CONCAT_REF, 1, &before); });
    const Bytes r = Request(LongSubmit(0x01, 0x00, {Destination(), Centre(), LongText(text)}), 1, 0);
    const Sent s = SendAndWait(r, 2);
    const auto submits = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ);
    ASSERT_EQ(submits.size(), 2u);
    // Over the circuit bearer; the more-messages flag set on the first.
    EXPECT_EQ(submits[0].value, 1);
    EXPECT_EQ(submits[1].value, 1);
    // `extra` is the more-messages flag handed over beside the TPDU: 1 while another part follows
    // and 0 with the last.
    EXPECT_EQ(submits[0].extra, 1);
    EXPECT_EQ(submits[1].extra, 0);
    EXPECT_EQ(submits[0].first, kCentre);
    const Bytes t1 = TpduOf(submits[0]), t2 = TpduOf(submits[1]);
    const SubmitFields f1 = Fields(t1), f2 = Fields(t2);
    // 0x01 with TP-UDHI (0x40) added; no status report was asked for, so both parts have the same
    // first octet.
    EXPECT_EQ(f1.first, 0x41);
    EXPECT_EQ(f2.first, 0x41);
    EXPECT_EQ(f1.udl, 160);
    // 200 - 153 = 47 septets of text and the 7 the header takes.
    EXPECT_EQ(f2.udl, 47 + 7);
    // Each part has a reference of its own, one up from the part before. The cast makes the
    // comparison hold when 255 is followed by 0.
    EXPECT_EQ(static_cast<std::uint8_t>(f1.mr + 1), f2.mr);
    const std::uint8_t reference = static_cast<std::uint8_t>(before + 1);
    EXPECT_EQ(Bytes(f1.ud.begin(), f1.ud.begin() + 6), (Bytes{5, 0, 3, reference, 2, 1}));
    // The setting must now hold the reference that was used, so that the next long message gets
    // another. It is read in the server's own task.
    EXPECT_EQ(sms_fx::InServer([](SMS_Server*) {
                  std::uint8_t v = 0;
                  sms_srv_settings_read(SMS_SRV_SETTINGS_CONCAT_REF, 1, &v);
                  return v;
              }),
              reference);

    // One send response, cause 0 with the last part's reference; the two
    // hand-overs and then "no send in progress".
    ASSERT_GE(s.response.size(), 12u);
    EXPECT_EQ(s.response[6], SMS_CAUSE_KIND_SERVER);
    EXPECT_EQ(s.response[7], SMS_CAUSE_SENT);
    EXPECT_EQ(s.response[8], f2.mr);
    // The response does not end the exchange: the idle indication follows it. The counts below are
    // taken after it, when nothing more of this send is to come.
    EXPECT_TRUE(kt::wait_until([&] { return IdleCame(s.from); }, sms_fx::kWaitMs));
    const auto all = sms_fx::Kept();
    // One response for the whole message and not one for each part, though the network
    // acknowledged the parts singly.
    EXPECT_EQ(sms_fx::CountOf(std::vector<Got>(all.begin() + static_cast<std::ptrdiff_t>(s.from), all.end()),
                              Key(SMS_SEND_RESULT)),
              1u);
    const auto statuses = Statuses(s.from);
    ASSERT_EQ(statuses.size(), 3u);
    // The bytes after the event are the reference, the bearer (1, circuit), the part counted from
    // 1 and the number of parts. The idle indication repeats the values of the last part.
    EXPECT_EQ(statuses[0], (Bytes{7, SMS_SEND_STATUS_IND, SMS_SEND_EVENT_HANDED, f1.mr, 1, 1, 2, 0}));
    EXPECT_EQ(statuses[1], (Bytes{7, SMS_SEND_STATUS_IND, SMS_SEND_EVENT_HANDED, f2.mr, 1, 2, 2, 0}));
    EXPECT_EQ(statuses[2], (Bytes{7, SMS_SEND_STATUS_IND, SMS_SEND_EVENT_IDLE, f2.mr, 1, 2, 2, 0}));
    std::size_t response_at = 0, idle_at = 0;
    for (std::size_t i = s.from; i < all.size(); ++i) {
        // Finds the places of the response and of the idle indication in the list, because the
        // order matters: a client must have its result before it hears that no send is in
        // progress.
        if (all[i].key == Key(SMS_SEND_RESULT)) response_at = i;
        if (all[i].key == Key(SMS_SEND_STATUS_IND) && all[i].bytes[2] == SMS_SEND_EVENT_IDLE) idle_at = i;
    }
    EXPECT_LT(response_at, idle_at);
    // Each part was acknowledged by the network.
    EXPECT_TRUE(sms_fx::InServer([](SMS_Server* srv) { return srv->ctx.send.send_request == nullptr; }));

    if (!g_tshark) return;
    const std::string path = sms_fx::Folder() + "/submits.pcapng";
    // The TPDUs as they reached the network task are given to an independent decoder, which checks
    // the header, the fill bit and the packing without this file's own unpacking rules.
    CaptureWrite(path, {t1, t2});
    const auto rows = Dissect(path, {"gsm_sms.tp-mti", "gsm_sms.tp-mr", "gsm_sms.tp-da", "gsm_sms.udh.mm.msg_id",
                                     "gsm_sms.udh.mm.msg_parts", "gsm_sms.udh.mm.msg_part", "gsm_sms.sms_text"});
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& row = (*rows)[k];
        EXPECT_EQ(row[0], "1");
        EXPECT_EQ(row[1], std::to_string(k ? f2.mr : f1.mr));
        EXPECT_EQ(row[2], "07700900456");
        EXPECT_EQ(row[3], std::to_string(reference));
        EXPECT_EQ(row[4], "2");
        EXPECT_EQ(row[5], std::to_string(k + 1));
    }
    // The decoder must give the text cut at 153 characters with nothing lost, so the two rows
    // together are the original.
    EXPECT_EQ((*rows)[0][6], text.substr(0, 153));
    EXPECT_EQ((*rows)[1][6], text.substr(153));
}

TEST(SmsSendPhone, LongTextGoesAsTwoPartsThatTheNetworkAcknowledges) {
    // Set before the body runs, since the body reads it to decide on the last step. The skip comes
    // after the run, so the checks that do not need tshark are made either way and a failure there
    // is still reported.
    g_tshark = sim_apdu::tshark_available();
    EXPECT_EQ(sms_fx::Run(LongTextBody), 0);
    if (!g_tshark) GTEST_SKIP() << "tshark is not installed: the parts were not dissected";
}

// ---- The limits of a part, the reference number, TP-SRR ----

// Whether the reception module's write request builder is in the program
// (until then the stand-in default builds nothing and no report is stored).
bool ReportsStored() {
    // Asks the builders directly, with a record that is thrown away, and does not need the phone
    // to be up. A null write request means that no report will be stored, and the tests below go
    // by that answer.
    const Bytes r = Request(Submit(0x21, 0, 0, {Destination(), Centre()}));
    auto* rec = static_cast<SmsSrvRx*>(os_block_alloc(sizeof(SmsSrvRx)));
    std::memset(rec, 0, sizeof *rec);
    bool built = false;
    if (sms_srv_pending_report_build(r.data(), r.size(), 1, rec)) {
        std::uint8_t* m = sms_srv_memory_write_req_build(rec, 1, 255);
        built = m != nullptr;
        if (m) sms_srv_msg_free(m);
    }
    sms_srv_pending_report_free(rec);
    return built;
}

// The write requests of status reports (sub-block 0x01) of TP-ST `st` the
// SMS memory server got.
std::vector<Bytes> ReportWrites(std::uint8_t st) {
    // In these write requests the sub-block starts at byte 8, so byte 10 is the first octet of the
    // report, 11 the TP-MR and 12 the TP-ST. The size is checked before the bytes are read. The
    // list covers the whole run, not one send.
    std::vector<Bytes> out;
    for (const auto& r : sms_memory_peer_requests()) {
        const Bytes& b = r.bytes;
        if (r.key == (SMS_MEMORY_PEER_RESOURCE << 8 | 0x00) && b.size() > 12 && b[8] == SMS_SB_STATUS_REPORT &&
            b[12] == st)
            out.push_back(b);
    }
    return out;
}

bool g_reports = false;

void LimitsBody() {
    sms_fx::PhoneUp();
    // The highest value, so that the next reference has to wrap: the first message of several
    // parts gets 0 and the second 1.
    const std::uint8_t last = 255;
    sms_fx::InCs([&] { sms_srv_settings_write(SMS_SRV_SETTINGS_CONCAT_REF, 1, &last); });
    // The order of the cases matters. A message of one part takes no reference (-1 here), so the
    // 140-octet case between the two split ones must leave the counter alone for the last case to
    // get 1.
    const struct {
        const char* name;
        std::uint8_t first, dcs;
        Bytes lud;
        std::vector<int> udl;
        int reference;  // of a message of several parts
    } cases[] = {
        {"160 septets", 0x01, 0x00, Septets(160), {160}, -1},
        {"161 septets, a status report asked for", 0x21, 0x00, Septets(161), {160, 15}, 0},
        {"140 octets", 0x01, 0x04, Octets(140), {140}, -1},
        {"141 octets", 0x01, 0x04, Octets(141), {140, 13}, 1},
    };
    std::uint8_t tid = 0x30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size();
        const Bytes r = Request(LongSubmit(c.first, c.dcs, {Destination(), Centre(), c.lud}), 1);
        Bytes req = r;
        // A new transaction id for each case, so that the wait for an answer cannot be met by the
        // response to an earlier one.
        req[0] = tid++;
        const Sent s = SendAndWait(req, c.udl.size());
        ASSERT_GE(s.response.size(), 12u);
        EXPECT_EQ(s.response[7], SMS_CAUSE_SENT);
        // The next case may start only when this send is over; a send that is still running would
        // get the new request refused as busy.
        EXPECT_TRUE(kt::wait_until([&] { return IdleCame(s.from); }, sms_fx::kWaitMs));
        const auto all = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ);
        ASSERT_EQ(all.size(), before + c.udl.size());
        // `before` skips the submits of the earlier cases, so all[before + k] is part k of this
        // one.
        for (std::size_t k = 0; k < c.udl.size(); ++k) {
            const SubmitFields f = Fields(TpduOf(all[before + k]));
            EXPECT_EQ(f.udl, c.udl[k]) << k;
            const bool last_part = k + 1 == c.udl.size();
            // TP-SRR on the last part only; TP-UDHI with several parts.
            EXPECT_EQ(f.first & 0x20, last_part ? (c.first & 0x20) : 0) << k;
            EXPECT_EQ(f.first & 0x40, c.udl.size() > 1 ? 0x40 : 0) << k;
            if (c.reference >= 0) {
                ASSERT_GE(f.ud.size(), 6u);
                EXPECT_EQ(Bytes(f.ud.begin(), f.ud.begin() + 6),
                          (Bytes{5, 0, 3, static_cast<std::uint8_t>(c.reference),
                                 static_cast<std::uint8_t>(c.udl.size()), static_cast<std::uint8_t>(k + 1)}));
            }
        }
    }
    // The one message that asked for a status report left one placeholder.
    if (g_reports) {
        // Waits for the first and then asks for exactly one: the message had two parts, and a
        // placeholder for each would make two.
        EXPECT_TRUE(kt::wait_until([] { return ReportWrites(0x20).size() >= 1; }, sms_fx::kWaitMs));
        EXPECT_EQ(ReportWrites(0x20).size(), 1u);
    } else {
        EXPECT_TRUE(ReportWrites(0x20).empty());
    }
}

// Without the reception module no placeholder is written (its write
// request builder is a stand-in that builds none): then only the parts are
// looked at.
TEST(SmsSendPhone, PartsAtTheirLimitsAndTheReferenceAfter255) {
    // Found out before the phone starts and kept in a global that the body reads. The property
    // puts into the test report whether the placeholder was looked at in this run.
    g_reports = ReportsStored();
    RecordProperty("placeholder_checked", g_reports ? "yes" : "no");
    EXPECT_EQ(sms_fx::Run(LimitsBody), 0);
}

// ---- The placeholder status report (with the reception module) ----

void ReportBody() {
    sms_fx::PhoneUp();
    // 0x21 asks for a status report, which is what makes the server store a placeholder once the
    // network has accepted the message.
    const Bytes r = Request(Submit(0x21, 0, 0, {Destination(), Centre(), UserData({0xC8, 0x32, 0x9B, 0xFD, 0x06}, 5)}));
    const Sent s = SendAndWait(r, 1);
    ASSERT_GE(s.response.size(), 12u);
    EXPECT_EQ(s.response[7], SMS_CAUSE_SENT);
    // The reference from the response links the message with its reports: the placeholder and the
    // network's later report must both have it.
    const std::uint8_t mr = s.response[8];
    // The placeholder: TP-MR, the destination as TP-RA, TP-ST 0x20, in the
    // inbox as unread.
    ASSERT_TRUE(kt::wait_until([] { return !ReportWrites(0x20).empty(); }, sms_fx::kWaitMs));
    // The head of the write request gives folder and state; from byte 8 on it holds the status
    // report, whose first octet and reference are checked here.
    const Bytes w = ReportWrites(0x20).at(0);
    EXPECT_EQ(w[3], 2);  // folder
    EXPECT_EQ(w[6], 3);  // unread
    EXPECT_EQ(w[10], 0x06);
    EXPECT_EQ(w[11], mr);
    // Announced with 0x04 and the report's sub-block, before the send ends.
    const auto got = sms_fx::Until(s.from, Key(SMS_RECEIVED_IND));
    // The indication has the same layout from byte 8 on as the write request, so the sub-block id,
    // TP-MR and TP-ST are at 8, 11 and 12 again.
    const Got* ind = sms_fx::Find(got, Key(SMS_RECEIVED_IND));
    ASSERT_NE(ind, nullptr);
    ASSERT_GT(ind->bytes.size(), 12u);
    EXPECT_EQ(ind->bytes[8], SMS_SB_STATUS_REPORT);
    EXPECT_EQ(ind->bytes[11], mr);
    EXPECT_EQ(ind->bytes[12], 0x20);
    EXPECT_NE(sms_be16(&ind->bytes[4]), 0);  // stored: its location
    // Then the network's own report, "Delivered!", TP-ST 0x00.
    EXPECT_TRUE(kt::wait_until([] { return !ReportWrites(0x00).empty(); }, sms_fx::kWaitMs));
    EXPECT_EQ(ReportWrites(0x00).at(0)[11], mr);
    EXPECT_TRUE(kt::wait_until(
        [&] {
            // The search goes through the list itself because the placeholder has already left an
            // indication of the same kind; only the TP-ST of 0x00 tells the network's report from
            // it.
            const auto all = sms_fx::Kept();
            for (std::size_t i = s.from; i < all.size(); ++i)
                if (all[i].key == Key(SMS_RECEIVED_IND) && all[i].bytes.size() > 12 && all[i].bytes[12] == 0x00)
                    return true;
            return false;
        },
        sms_fx::kWaitMs));
}

TEST(SmsSendPhone, ThePlaceholderReportIsStoredAndAnnounced) {
    if (!ReportsStored()) GTEST_SKIP() << "needs the reception module's write request and indication";
    EXPECT_EQ(sms_fx::Run(ReportBody), 0);
}

// ---- The network's refusal ----

void CongestionBody() {
    sms_fx::PhoneUp();
    while (sms_sim_result_index() != 4) sms_sim_result_select(1);
    // The result is chosen by its index in the simulation's table, so the name is checked too: if
    // the table were reordered, the test would stop here and not run with another cause.
    ASSERT_STREQ(sms_sim_results[sms_sim_result_index()].name, "SMRL_ERR_CONGESTION");
    const Bytes r = Request(Submit(0x01, 0, 0, {Destination(), Centre(), UserData({0x41}, 1)}));
    const Sent s = SendAndWait(r, 1);
    // Kind 1 with the RP cause, the report's TP-FCS in the submit report.
    ASSERT_GE(s.response.size(), 24u);
    // The same offsets as in the builder test: kind at 6, cause at 7, the nested count at 11 and
    // the failure cause at 22. Here they are checked on an answer that went the whole way through
    // the phone.
    EXPECT_EQ(s.response[6], SMS_CAUSE_KIND_NETWORK);
    EXPECT_EQ(s.response[7], 0x2A);
    EXPECT_EQ(s.response[11], 1);
    EXPECT_EQ(s.response[12], SMS_SB_SUBMIT_REPORT);
    EXPECT_EQ(s.response[22], 0xC0);
    EXPECT_TRUE(kt::wait_until([&] { return IdleCame(s.from); }, sms_fx::kWaitMs));
}

TEST(SmsSendPhone, CongestionGivesTheNetworkCause) { EXPECT_EQ(sms_fx::Run(CongestionBody), 0); }

// ---- A second send while one runs ----

void BusyBody() {
    sms_fx::PhoneUp();
    const std::size_t from = sms_fx::Kept().size();
    Bytes first = Request(Submit(0x01, 0, 0, {Destination(), Centre(), UserData({0x41}, 1)}));
    // Two transaction ids, so that the refusal of the second and the late result of the first can
    // be told apart.
    first[0] = 0x61;
    sms_fx::Send(first);
    // The second request may go out only when the first has reached the network task; before that
    // the test would not be sure to meet a running send.
    ASSERT_TRUE(sms_fx::AwaitPrimitives(1, SMS_LL_SUBMIT_REQ));
    // The network's answer held back until the second was refused.
    sms_fx::InSmsTask([] { os_timer_stop(SMS_SIM_TIMER); });
    // The first waits for the network: the second is refused at once.
    Bytes second = first;
    second[0] = 0x62;
    // The refusal names reference 0, as no reference was taken for it, and has nothing nested.
    EXPECT_EQ(sms_fx::Ask(second, SMS_SEND_RESULT),
              (Bytes{0x62, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 8, 0, SMS_CAUSE_BUSY, 0, 0, 0, 0}));
    EXPECT_TRUE(kt::wait_until([&] { return sms_fx::NetworkSoon() || Answered(from, 0x61); }, sms_fx::kWaitMs));
    const auto got = sms_fx::Until(from, Key(SMS_SEND_RESULT), 0x61);
    const Got* g = sms_fx::Find(got, Key(SMS_SEND_RESULT), 0x61);
    // The refusal must leave the running send alone: the first still ends with its own good
    // result, and there was one submit in all.
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->bytes.at(7), SMS_CAUSE_SENT);
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), 1u);
}

TEST(SmsSendPhone, ASecondSendDuringASendGetsCause4) { EXPECT_EQ(sms_fx::Run(BusyBody), 0); }

// ---- Bearers ----

// The packet service's attach state and the network server's circuit flag
// as they reach the server.
void PacketAttached() {
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1E, 1, 0});
    // The message goes to another task, so the helper waits until the server's state has changed
    // to 0, attached. A failed ASSERT leaves this helper only; the calling body goes on and fails
    // in its later checks.
    ASSERT_TRUE(kt::wait_until([] { return sms_fx::InServer([](SMS_Server* s) { return s->ctx.send.packet_state; }) == 0; },
                               sms_fx::kWaitMs));
}
void CircuitAvailable(std::uint8_t flag) {
    // The message has a 4-byte head and one sub-block of 16 bytes, with the flag in its last byte.
    // The rest of the sub-block is zero. As above, the helper returns when the server holds the
    // new value.
    Bytes m = {1, 0x02, 0, 1};
    Bytes cell(16, 0);
    cell[0] = 0x09;
    cell[1] = 16;
    cell[15] = flag;
    m.insert(m.end(), cell.begin(), cell.end());
    sms_fx::SendAs(SMS_SRV_NET_RESOURCE, m);
    ASSERT_TRUE(kt::wait_until(
        [&] { return sms_fx::InServer([](SMS_Server* s) { return s->ctx.send.cs_sms_available; }) == flag; },
        sms_fx::kWaitMs));
}

void PacketThenNoCircuitBody() {
    sms_fx::PhoneUp();
    PacketAttached();
    // The server passes the attach state on to the network as well as keeping it for its own
    // choice of bearer.
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_SRV_PRIM_ATTACH_STATE).at(0).value, 1);
    CircuitAvailable(0);
    while (sms_sim_result_index() != 4) sms_sim_result_select(1);
    const std::size_t from = sms_fx::Kept().size();
    // Packet is preferred and attached, so it is tried first although there is no circuit. The
    // fallback is still allowed, and the missing circuit is noticed only when the resend is
    // decided.
    const Bytes r = Request(Submit(0x01, 0, 0, {Destination(), Centre(), UserData({0x41}, 1)}), SMS_BEARER_PACKET_PREFERRED);
    sms_fx::Send(r);
    ASSERT_TRUE(sms_fx::AwaitPrimitives(1, SMS_LL_SUBMIT_REQ));
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).at(0).value, 2);  // packet
    EXPECT_TRUE(kt::wait_until([&] { return sms_fx::NetworkSoon() || Answered(from, 7); }, sms_fx::kWaitMs));
    // The packet failure: "sent again over the circuit bearer", after the
    // supervision timer.
    ASSERT_TRUE(kt::wait_until([&] { return RetryCame(from); }, sms_fx::kWaitMs));
    // Two timers lie in the way, the network's answer and then the wait before the resend, and
    // both are shortened. The second wait also ends if the response has already come.
    EXPECT_TRUE(kt::wait_until([&] { return ResendSoon() || Answered(from, 7); }, sms_fx::kWaitMs));
    // No circuit: cause 6, then "no send in progress"; nothing sent again.
    const auto got = sms_fx::Until(from, Key(SMS_SEND_RESULT), 7);
    const Got* g = sms_fx::Find(got, Key(SMS_SEND_RESULT), 7);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->bytes.at(6), SMS_CAUSE_KIND_SERVER);
    EXPECT_EQ(g->bytes.at(7), SMS_CAUSE_NO_BEARER);
    EXPECT_TRUE(kt::wait_until([&] { return IdleCame(from); }, sms_fx::kWaitMs));
    // The retry was announced but found no bearer, so the number of submits must stay at one.
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).size(), 1u);
    const auto statuses = Statuses(from);
    // Handed over on bearer 2, then the announced retry, then idle. There is no second hand-over
    // between the last two.
    ASSERT_EQ(statuses.size(), 3u);
    EXPECT_EQ(statuses[0][2], SMS_SEND_EVENT_HANDED);
    EXPECT_EQ(statuses[0][4], 2);
    EXPECT_EQ(statuses[1][2], SMS_SEND_EVENT_CIRCUIT_RETRY);
    EXPECT_EQ(statuses[2][2], SMS_SEND_EVENT_IDLE);
}

TEST(SmsSendPhone, PacketPreferredAttachedWithoutCircuitGivesPacketThenCause6) {
    EXPECT_EQ(sms_fx::Run(PacketThenNoCircuitBody), 0);
}

void PacketThenCircuitBody() {
    sms_fx::PhoneUp();
    PacketAttached();
    CircuitAvailable(1);
    while (sms_sim_result_index() != 4) sms_sim_result_select(1);
    const std::size_t from = sms_fx::Kept().size();
    // Packet preferred, attached, circuit available: packet with fallback.
    const Bytes r = Request(Submit(0x01, 0, 0, {Destination(), Centre(), UserData({0x41}, 1)}), SMS_BEARER_PACKET_PREFERRED);
    sms_fx::Send(r);
    ASSERT_TRUE(sms_fx::AwaitPrimitives(1, SMS_LL_SUBMIT_REQ));
    // The first answer must be under way before the simulation's result is changed below, or the
    // first try would be accepted and there would be nothing to resend.
    EXPECT_TRUE(kt::wait_until([&] { return sms_fx::NetworkSoon() || RetryCame(from); }, sms_fx::kWaitMs));
    // The network accepts the second try (the answer to the first was made
    // when it arrived).
    sms_sim_result_select(-4);
    ASSERT_TRUE(kt::wait_until([&] { return RetryCame(from); }, sms_fx::kWaitMs));
    // The alternative covers the case that the timer ran out by itself and the second submit is
    // already there.
    EXPECT_TRUE(kt::wait_until([&] { return ResendSoon() || Submits() >= 2; }, sms_fx::kWaitMs));
    ASSERT_TRUE(sms_fx::AwaitPrimitives(2, SMS_LL_SUBMIT_REQ));
    EXPECT_TRUE(kt::wait_until([&] { return sms_fx::NetworkSoon() || Answered(from, 7); }, sms_fx::kWaitMs));
    const auto got = sms_fx::Until(from, Key(SMS_SEND_RESULT), 7);
    const Got* g = sms_fx::Find(got, Key(SMS_SEND_RESULT), 7);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->bytes.at(7), SMS_CAUSE_SENT);
    const auto submits = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ);
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_EQ(submits[0].value, 2);
    EXPECT_EQ(submits[1].value, 1);
    // The same TPDU with TP-RD set; the same reference.
    Bytes again = TpduOf(submits[0]);
    // Bit 0x04 of the first octet is TP-RD: it asks the service centre to reject a duplicate, in
    // case the first try did arrive. For that the reference and the rest of the TPDU must be
    // unchanged, so this one bit is the whole difference.
    again[0] |= 0x04;
    EXPECT_EQ(TpduOf(submits[1]), again);
    EXPECT_EQ(g->bytes.at(8), TpduOf(submits[0]).at(1));
}

TEST(SmsSendPhone, APacketFailureIsSentAgainOverTheCircuitBearer) { EXPECT_EQ(sms_fx::Run(PacketThenCircuitBody), 0); }

void CircuitOnlyBody() {
    sms_fx::PhoneUp();
    // An attach in progress does not hold a circuit-only send back.
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1E, 0, 6});
    ASSERT_TRUE(kt::wait_until([] { return sms_fx::InServer([](SMS_Server* s) { return s->ctx.send.packet_state; }) == 2; },
                               sms_fx::kWaitMs));
    const Sent s = SendAndWait(Request(Submit(0x01, 0, 0, {Destination(), Centre()}), SMS_BEARER_CIRCUIT_ONLY), 1);
    EXPECT_EQ(s.response.at(7), SMS_CAUSE_SENT);
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).at(0).value, 1);
    // Packet only waits for the attach to end, then goes over it.
    const std::size_t from = sms_fx::Kept().size();
    // Sent without SendAndWait, which would expect a submit: here the server has to hold the
    // message back, and the test must act in between.
    sms_fx::Send(Request(Submit(0x01, 0, 0, {Destination(), Centre()}), SMS_BEARER_PACKET_ONLY));
    // The attach may be reported only after the send has come to its waiting state. Earlier, the
    // server would find packet attached and the waiting would not be tried.
    ASSERT_TRUE(kt::wait_until(
        [] { return sms_fx::InServer([](SMS_Server* srv) {
                 for (const SmsSrvSlot& slot : srv->slots)
                     if (!slot.free && slot.state == SMS_ST_WAIT_PACKET_STATE) return true;
                 return false;
             }); },
        sms_fx::kWaitMs));
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {2, 0x1E, 1, 0});
    ASSERT_TRUE(sms_fx::AwaitPrimitives(2, SMS_LL_SUBMIT_REQ));
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).at(1).value, 2);
    EXPECT_TRUE(kt::wait_until([&] { return sms_fx::NetworkSoon() || Answered(from, 7); }, sms_fx::kWaitMs));
    // Both sends use transaction id 7. `from` was taken after the first had its response, so only
    // the second one's can be found.
    const auto got = sms_fx::Until(from, Key(SMS_SEND_RESULT), 7);
    ASSERT_NE(sms_fx::Find(got, Key(SMS_SEND_RESULT), 7), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_SEND_RESULT), 7)->bytes.at(7), SMS_CAUSE_SENT);
    // The attach state went on to the network each time.
    EXPECT_EQ(sms_fx::PrimitivesOf(SMS_SRV_PRIM_ATTACH_STATE).size(), 2u);
}

TEST(SmsSendPhone, CircuitOnlyIgnoresThePacketStatePacketOnlyWaitsForTheAttach) {
    EXPECT_EQ(sms_fx::Run(CircuitOnlyBody), 0);
}

// ---- Requests refused before anything is sent, references kept ----

void RefusedBody() {
    sms_fx::PhoneUp();
    // Four different reasons, one answer: a request the server cannot use gets the cause for a bad
    // service centre, even when the centre is fine and the number of parts is the fault. The
    // response names reference 0.
    const struct {
        const char* name;
        Bytes request;
    } cases[] = {
        {"no service centre", Request(Submit(0x01, 0, 0, {Destination()}))},
        {"a service centre of 2 bytes", Request(Submit(0x01, 0, 0, {Destination(), Address(SMS_ADDRESS_CENTRE, {1, 0x91})}))},
        {"256 parts", Request(LongSubmit(0x01, 0x04, {Destination(), Centre(), Octets(255 * 134 + 1)}))},
        {"another TPDU", Request(Short(SMS_SB_OTHER, {0x01, 0, 0, 0, 0, 0}, {Centre()}))},
    };
    std::uint8_t tid = 0x70;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes r = c.request;
        r[0] = tid;
        EXPECT_EQ(sms_fx::Ask(r, SMS_SEND_RESULT),
                  (Bytes{tid, SMS_SEND_RESULT, 0, 1, SMS_SB_SEND_RESULT, 8, 0, SMS_CAUSE_NO_CENTRE, 0, 0, 0, 0}));
        ++tid;
    }
    // No submit may have gone out by now. The sends that follow start from an empty list, which
    // the count of three further down depends on.
    EXPECT_TRUE(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).empty());
    // A message sent again with its reference keeps it; another takes the
    // next one.
    const Sent a = SendAndWait(Request(Submit(0x01, 0, 0, {Destination(), Centre()})), 1);
    const std::uint8_t mr = a.response.at(8);
    // With the reuse flag set and the last reference given, the server uses it again, as for a
    // repeated message.
    const Sent b = SendAndWait(Request(Submit(0x01, 0, 0, {Destination(), Centre()}, mr), 1, 0, 1), 1);
    EXPECT_EQ(b.response.at(8), mr);
    // The flag alone is not enough: mr + 5 is not the last reference, so it is passed over and the
    // next one, mr + 1, is taken. The repeated message before it did not move the counter.
    const Sent c = SendAndWait(Request(Submit(0x01, 0, 0, {Destination(), Centre()}, mr + 5), 1, 0, 1), 1);
    EXPECT_EQ(c.response.at(8), static_cast<std::uint8_t>(mr + 1));
    const auto submits = sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ);
    ASSERT_EQ(submits.size(), 3u);
    EXPECT_EQ(TpduOf(submits[1]).at(1), mr);
    // The SIM card's SMS status holds the last reference. The test card
    // has fixed dialling in its service table: each send asked the card
    // about both numbers.
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->last_mr; }), static_cast<std::uint8_t>(mr + 1));
    // 3 stands for both numbers, the destination and the centre, as in the request builder's test
    // above.
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->ctx.send.mo_objects; }), 3);
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->ctx.send.sms_status_read; }), 1);
}

TEST(SmsSendPhone, UnusableRequestsGetCause2AndReferencesAreKeptOnRequest) { EXPECT_EQ(sms_fx::Run(RefusedBody), 0); }

// ---- The split request ----

void SplitBody() {
    sms_fx::PhoneUp();
    // The split request takes a concatenation reference as a real send does: 40 is stored, so the
    // parts must have 41.
    const std::uint8_t last = 40;
    sms_fx::InCs([&] { sms_srv_settings_write(SMS_SRV_SETTINGS_CONCAT_REF, 1, &last); });
    const Bytes lud = Septets(161);
    const Bytes dest = Destination(), centre = Centre(), validity = Validity({0xA7});
    // The split request has a 4-byte head, so its long submit starts at byte 4 and not at byte 8
    // as in a send request.
    Bytes request{0x44, SMS_SPLIT_REQ, 0, 1};
    const Bytes sub = LongSubmit(0x11, 0x00, {dest, centre, validity, lud});
    request.insert(request.end(), sub.begin(), sub.end());
    const Bytes answer = sms_fx::Ask(request, SMS_SPLIT_RESP);
    ASSERT_GT(answer.size(), 16u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 4), (Bytes{0x44, SMS_SPLIT_RESP, 0, 1}));
    // The expected parts come from a direct call of the split with reference 41; their contents
    // are checked in the tests further up.
    const Split parts = SplitOf(0x00, lud, 41);
    // The answer keeps the 12-byte head of the long submit. The nested count becomes 5:
    // destination, centre, two parts and the validity period, which now stands behind the parts.
    // The length is written last, when the size is known.
    Bytes want(sub.begin(), sub.begin() + 12);
    want[11] = 5;
    want.insert(want.end(), dest.begin(), dest.end());
    want.insert(want.end(), centre.begin(), centre.end());
    for (const Bytes& p : parts.parts) want.insert(want.end(), p.begin(), p.end());
    want.insert(want.end(), validity.begin(), validity.end());
    sms_be16_put(&want[2], static_cast<std::uint16_t>(want.size()));
    EXPECT_EQ(Bytes(answer.begin() + 4, answer.end()), want);
    // Nothing was sent; the reference advanced.
    EXPECT_TRUE(sms_fx::PrimitivesOf(SMS_LL_SUBMIT_REQ).empty());
    EXPECT_EQ(sms_fx::InServer([](SMS_Server*) {
                  std::uint8_t v = 0;
                  sms_srv_settings_read(SMS_SRV_SETTINGS_CONCAT_REF, 1, &v);
                  return v;
              }),
              41);
    // Refused: no sub-block, a submit in place of a long one, 256 parts.
    const Bytes refused_sub = LongSubmit(0x01, 0x04, {dest, centre, Octets(255 * 134 + 1)});
    Bytes too_many{0x45, SMS_SPLIT_REQ, 0, 1};
    too_many.insert(too_many.end(), refused_sub.begin(), refused_sub.end());
    Bytes submit{0x46, SMS_SPLIT_REQ, 0, 1};
    const Bytes s = Submit(0x01, 0, 0, {dest, centre});
    submit.insert(submit.end(), s.begin(), s.end());
    // A refusal has the failure code at byte 2 and ends after the 4-byte head. The request without
    // a sub-block is refused like the other two.
    for (const Bytes& r : {Bytes{0x47, SMS_SPLIT_REQ, 0, 0}, submit, too_many})
        EXPECT_EQ(sms_fx::Ask(r, SMS_SPLIT_RESP), (Bytes{r[0], SMS_SPLIT_RESP, SMS_SPLIT_FAILED, 0}));
}

TEST(SmsSendPhone, TheSplitRequestReturnsThePartsAndRefusesWhatItCannotSplit) {
    EXPECT_EQ(sms_fx::Run(SplitBody), 0);
}

// ---- Packet data relay ----

void RelayBody() {
    sms_fx::PhoneUp();
    // The two bytes after the message id are the data length, big-endian: 3 octets, then one byte
    // that is not data. The length goes on to the network in front of the data.
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1D, 0x00, 0x03, 0xAA, 0xBB, 0xCC, 0});
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1D, 0x00, 0x05, 0xAA, 0xBB, 0xCC, 0});  // passes the message
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1C, 1, 0});
    sms_fx::SendAs(SMS_SRV_PACKET_RESOURCE, {1, 0x1C, 0, 0});
    // The detach states were sent after the packet data, so once both have come through, the data
    // messages have been dealt with too, and the count of one below is not taken too early.
    ASSERT_TRUE(sms_fx::AwaitPrimitives(2, SMS_SRV_PRIM_DETACH_STATE));
    const auto data = sms_fx::PrimitivesOf(SMS_SRV_PRIM_PACKET_SEND);
    // The second message claims 5 octets where 4 bytes follow its length, so it is dropped whole
    // and not passed on shortened.
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].first, (Bytes{0x00, 0x03, 0xAA, 0xBB, 0xCC}));
    const auto detach = sms_fx::PrimitivesOf(SMS_SRV_PRIM_DETACH_STATE);
    // The value is turned round on the way: 1 in the message reaches the network as 0, and 0 as 1.
    EXPECT_EQ(detach[0].value, 0);
    EXPECT_EQ(detach[1].value, 1);
}

TEST(SmsSendPhone, PacketDataAndStatesGoOnToTheNetwork) { EXPECT_EQ(sms_fx::Run(RelayBody), 0); }

}  // namespace

}  // namespace sms_server_send_test
