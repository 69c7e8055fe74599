// Reception's decoders and builders on received TPDUs (made with
// libosmocore where it is there): the decoding checks and cuts, the store
// decision and the message-waiting test, the memory chosen by class, the
// message sub-blocks, the status report's TP-DCS and the delivery reports,
// each also read with its input cut short at every length.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_mem_msg.h"
#include "sms_server_rx_phone.h"
#include "sms_server_rx_tpdu.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"
#include "sms_store_records.h"
#include "wdp_sms.h"

namespace sms_server_receive_test {

namespace {

using rxt::Bytes;

// Runs the decoder on a fresh record and reads length and dcs back from that record afterwards,
// because the decoder may shorten the length and fills in the coding scheme. Either pointer may be
// null when a test needs just the cause.
std::uint8_t Decode(const Bytes& tpdu, std::uint8_t* length = nullptr, std::uint8_t* dcs = nullptr) {
    rxt::Rx rx(tpdu);
    const std::uint8_t cause = sms_srv_deliver_decode(rx.get());
    if (length) *length = rx->length;
    if (dcs) *dcs = rx->dcs;
    return cause;
}

// The parentheses matter: Bytes(n, b) makes n copies of b, while braces would take the two values
// as list elements.
Bytes Times(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

// ---- Decoding ----

TEST(SmsSrvDecode, DeliverLengthsAgainstTheUserData) {
    const Bytes exact = rxt::Tpdu(rxt::TextDeliver("Hello there"));
    struct Case {
        const char* what;
        Bytes tpdu;
        std::uint8_t cause;
        std::size_t length;  // after the decoding
    };
    // Three spare bytes at the end must be cut off, so the length after decoding is expected to be
    // that of the exact TPDU and not the one handed in.
    Bytes longer = exact;
    longer.insert(longer.end(), {0xAA, 0xBB, 0xCC});
    // One octet of the announced user data is missing. The decoder refuses with 96 and leaves the
    // length as it came.
    Bytes shorter(exact.begin(), exact.end() - 1);
    rxt::Deliver empty;  // TP-UDL 0 and no user data: 13 bytes with no originator digits
    empty.originator = {0, 0x81};
    // The 13 bytes are the first octet, two address bytes, TP-PID, TP-DCS, seven timestamp bytes
    // and TP-UDL. One byte less cuts off TP-UDL itself, which makes 12 bytes the largest refused
    // size for this form.
    const Bytes empty13 = rxt::Tpdu(empty);
    const Bytes empty12(empty13.begin(), empty13.end() - 1);
    // 140 octets is the limit for either coding: 160 septets are 1120 bits and fill exactly 140
    // octets, while 161 septets are 1127 bits and need 141. Both sides of the limit are tried in
    // both codings.
    rxt::Deliver eight = rxt::OctetDeliver({}, Times(140, 0x5A));
    rxt::Deliver eight_over = rxt::OctetDeliver({}, Times(141, 0x5A));
    rxt::Deliver seven = rxt::TextDeliver(std::string(160, 'a'));
    rxt::Deliver seven_over = rxt::TextDeliver(std::string(161, 'a'));
    // User data beyond the limits, with bytes following: still refused.
    Bytes eight_over_longer = rxt::Tpdu(eight_over);
    eight_over_longer.push_back(0);
    rxt::Deliver long_address = rxt::TextDeliver("x");
    long_address.originator = rxt::Address("123456789012345678901", 0x81);  // 21 digits: 13 address bytes
    Bytes long_address_longer = rxt::Tpdu(long_address);
    long_address_longer.push_back(0);
    rxt::Deliver twenty = rxt::TextDeliver("x");
    // Twenty digits take ten bytes, with the length and type bytes twelve in all. That is the
    // longest address accepted, and one more digit takes a thirteenth byte.
    twenty.originator = rxt::Address("12345678901234567890", 0x81);
    // The last case claims 255 originator digits, which would take 128 bytes, in a TPDU of 14. The
    // decoder has to see this before it steps over the address to the fields behind it.
    const Case cases[] = {
        {"exact", exact, 0, exact.size()},
        {"longer cut", longer, 0, exact.size()},
        {"shorter", shorter, 96, shorter.size()},
        {"UDL 0 in 13 bytes", empty13, 0, 13},
        {"12 bytes", empty12, 96, 12},
        {"140 octets", rxt::Tpdu(eight), 0, rxt::Tpdu(eight).size()},
        {"141 octets", rxt::Tpdu(eight_over), 96, rxt::Tpdu(eight_over).size()},
        {"141 octets and a byte more", eight_over_longer, 96, eight_over_longer.size()},
        {"160 septets", rxt::Tpdu(seven), 0, rxt::Tpdu(seven).size()},
        {"161 septets", rxt::Tpdu(seven_over), 96, rxt::Tpdu(seven_over).size()},
        {"20-digit originator", rxt::Tpdu(twenty), 0, rxt::Tpdu(twenty).size()},
        {"21-digit originator", rxt::Tpdu(long_address), 96, rxt::Tpdu(long_address).size()},
        {"21-digit originator, a byte more", long_address_longer, 96, long_address_longer.size()},
        {"originator passing the TPDU", Bytes{0x04, 0xFF, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 96, 14},
    };
    // The length is checked for refused TPDUs too: a refusal must leave it untouched, while an
    // accepted TPDU shows the cut.
    for (const Case& c : cases) {
        std::uint8_t length = 0;
        EXPECT_EQ(Decode(c.tpdu, &length), c.cause) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

TEST(SmsSrvDecode, ReportsReservedTypesAndType01) {
    rxt::Report plain;  // 12-digit recipient: 8 address bytes, 25 bytes without TP-PI
    // The 25 bytes are the first octet, TP-MR, eight address bytes, two timestamps of seven bytes
    // and TP-ST. The optional fields from TP-PI on may be absent altogether.
    const Bytes report = rxt::Tpdu(plain);
    rxt::Report tiny;
    tiny.recipient = {0, 0x81};
    const Bytes report19 = rxt::Tpdu(tiny);  // 2 + 2 + 14 + 1 = 19 bytes
    rxt::Report twenty;
    twenty.recipient = rxt::Address("12345678901234567890", 0x81);
    rxt::Report twentyone;
    twentyone.recipient = rxt::Address("123456789012345678901", 0x81);
    // The type is in the two low bits of the first octet, so 0x03, 0x07 and 0xFF all count as
    // reserved. A reserved TPDU needs at least two bytes and is cut to 232 instead of being
    // refused. Type 01 gives 97 whatever its length, even with a single byte, where the other
    // types give 96.
    struct Case {
        const char* what;
        Bytes tpdu;
        std::uint8_t cause;
        std::size_t length;
    } cases[] = {
        {"report", report, 0, report.size()},
        {"report of 19 bytes", report19, 0, 19},
        {"report of 18 bytes", Bytes(report19.begin(), report19.end() - 1), 96, 18},
        {"20-digit recipient", rxt::Tpdu(twenty), 0, rxt::Tpdu(twenty).size()},
        {"21-digit recipient", rxt::Tpdu(twentyone), 96, rxt::Tpdu(twentyone).size()},
        {"reserved of 1 byte", Bytes{0x03}, 96, 1},
        {"reserved of 2 bytes", Bytes{0x03, 0x00}, 0, 2},
        {"reserved of 232 bytes", Times(232, 0x07), 0, 232},
        {"reserved of 233 bytes", Times(233, 0x07), 0, 232},
        {"reserved of 255 bytes", Times(255, 0xFF), 0, 232},
        {"type 01", Bytes{0x01, 0x00, 0x00, 0x00}, 97, 4},
        {"type 01 of 1 byte", Bytes{0x01}, 97, 1},
    };
    for (const Case& c : cases) {
        std::uint8_t length = 0;
        EXPECT_EQ(Decode(c.tpdu, &length), c.cause) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
    // An empty TPDU (a test file of another kind) is refused.
    SmsSrvRx empty{0, 0, nullptr, nullptr};
    // Length 0 comes with a null TPDU pointer, so the refusal has to come before the first octet
    // is read.
    EXPECT_EQ(sms_srv_deliver_decode(&empty), 96);
}

TEST(SmsSrvDecode, TheMessagesCodingScheme) {
    std::uint8_t dcs = 0;
    ASSERT_EQ(Decode(rxt::Tpdu(rxt::TextDeliver("x", 0x12)), nullptr, &dcs), 0);
    EXPECT_EQ(dcs, 0x12);
    rxt::Report r;
    // 0x06 announces TP-DCS (bit 1) and user data (bit 2) but no TP-PID (bit 0), so the coding
    // scheme follows TP-PI directly.
    r.pi = {0x06};
    r.dcs = 0xF1;
    r.udl = 1;
    r.ud = {0x41};
    ASSERT_EQ(Decode(rxt::Tpdu(r), nullptr, &dcs), 0);
    EXPECT_EQ(dcs, 0xF1);
    // dcs still holds 0xF1 from the check before, so a 0 here comes from the record. The bytes
    // behind a reserved type's first octet must not be taken for a coding scheme.
    ASSERT_EQ(Decode(Bytes{0x03, 0x44, 0x55}, nullptr, &dcs), 0);
    EXPECT_EQ(dcs, 0);
}

TEST(SmsSrvDecode, StatusReportCodingScheme) {
    // The helper calls the reader on the raw bytes without decoding first. The reader finds TP-DCS
    // by itself: past the address, the timestamps and TP-ST, then over TP-PI and, when bit 0 asks
    // for it, TP-PID.
    auto dcs_of = [](const rxt::Report& r) {
        const Bytes t = rxt::Tpdu(r);
        return sms_srv_report_dcs(t.size(), t.data());
    };
    rxt::Report none;
    EXPECT_EQ(dcs_of(none), 0) << "no TP-PI";
    rxt::Report dcs_only;
    dcs_only.pi = {0x02};
    dcs_only.dcs = 0x12;
    EXPECT_EQ(dcs_of(dcs_only), 0x12);
    rxt::Report both;
    both.pi = {0x03};
    both.pid = 0x7F;
    both.dcs = 0x16;
    EXPECT_EQ(dcs_of(both), 0x16) << "TP-PID comes first";
    rxt::Report chained;
    // Bit 7 says that another TP-PI byte follows, so the chain ends at 0x00. The meaning comes
    // from the first byte: its bit 1 announces TP-DCS although the last byte has no bit set, and a
    // reader that looked at the last byte would answer 0.
    chained.pi = {0x82, 0x80, 0x00};  // two extension bytes
    chained.dcs = 0xF2;
    EXPECT_EQ(dcs_of(chained), 0xF2);
    rxt::Report pid_only;
    pid_only.pi = {0x01};
    pid_only.pid = 0x12;
    EXPECT_EQ(dcs_of(pid_only), 0) << "no TP-DCS indicated";
    // TP-DCS indicated but the TPDU ends at TP-PI.
    Bytes cut = rxt::Tpdu(dcs_only);
    // TP-DCS is the last byte of this report, so taking one byte off leaves the indicator set with
    // nothing behind it. The answer is then 0, as if no scheme had been given.
    cut.pop_back();
    EXPECT_EQ(sms_srv_report_dcs(cut.size(), cut.data()), 0);
    // Every shorter length reads within it.
    Bytes full = rxt::Tpdu(both);
    for (std::size_t n = 0; n <= full.size(); ++n) {
        std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n + 1]);
        std::memcpy(exact.get(), full.data(), n);
        const std::uint8_t d = sms_srv_report_dcs(n, exact.get());
        // TP-DCS is the last byte here as well, so the full length alone can yield 0x16. Each
        // shorter prefix must give 0 and not a byte taken from another field.
        EXPECT_EQ(d, n == full.size() ? 0x16 : 0) << n;
    }
}

// ---- Store decision and message waiting ----

TEST(SmsSrvStore, DecisionAndWaitingIndication) {
    // Gives a message the alphanumeric originator (type 0xD0) of four semi-octets that counts as
    // voice mail. The match needs the length as well: the five-digit originator further down
    // begins with the same two bytes and is treated as an ordinary sender.
    auto vm = [](rxt::Deliver d) {
        d.originator = {4, 0xD0, 0x21, 0x43};
        return d;
    };
    rxt::Deliver vm_empty;
    vm_empty = vm(vm_empty);
    rxt::Deliver vm_space = vm(rxt::TextDeliver(" "));
    rxt::Deliver vm_high_space = vm(rxt::OctetDeliver({}, {0xA0}, 0x00));  // 7-bit, one septet 0x20 | bit 7
    // TP-UDL 1 means one septet, held in the low seven bits: 0xA0 & 0x7F is 0x20, a space. The
    // eighth bit is filling, and comparing the whole byte would make this message look like text
    // to be stored.
    vm_high_space.udl = 1;
    rxt::Deliver vm_letter = vm(rxt::TextDeliver("A"));
    rxt::Deliver five_digits = rxt::TextDeliver(" ");
    five_digits.originator = {5, 0xD0, 0x21, 0x43, 0x05};
    rxt::Deliver pid5f = rxt::TextDeliver("voice");
    pid5f.pid = 0x5F;
    // The header element is 0x01 with two data bytes, the indication and the message count. Bit 7
    // of the indication is the store bit, so 0x80 asks for storing and 0x00 for discarding.
    rxt::Deliver udh_store = rxt::HeaderTextDeliver({0x01, 0x02, 0x80, 0x01}, "mail");
    rxt::Deliver udh_discard = rxt::HeaderTextDeliver({0x01, 0x02, 0x00, 0x01}, "mail");
    // Two indications contradict each other, first discard and then store. The whole header has to
    // be walked, since the last one decides.
    rxt::Deliver udh_last = rxt::HeaderTextDeliver({0x01, 0x02, 0x00, 0x01, 0x01, 0x02, 0x80, 0x01}, "mail");
    rxt::Deliver udh_concat = rxt::HeaderTextDeliver({0x00, 0x03, 0x11, 0x02, 0x01}, "part");
    // A header longer than the user data: not read.
    rxt::Deliver udh_unfit = rxt::OctetDeliver({0x01, 0x02, 0x00, 0x01}, {});
    // A header length of 9 needs ten bytes, but the user data holds five. The discard indication
    // in it must then have no effect, and the message is stored like plain text.
    udh_unfit.ud[0] = 9;
    rxt::Deliver octet_udh = rxt::OctetDeliver({0x01, 0x02, 0x00, 0x01}, {1, 2, 3});
    rxt::Report report;
    // Storing and waiting are separate answers, and all four combinations occur: plain text is
    // just stored, a discard indication is just announced as waiting, TP-PID 0x5F is both, and
    // class 0 is neither.
    struct Case {
        const char* what;
        Bytes tpdu;
        bool store, waiting;
    } cases[] = {
        {"plain text", rxt::Tpdu(rxt::TextDeliver("Hello")), true, false},
        {"voice mail originator, no user data", rxt::Tpdu(vm_empty), false, true},
        {"voice mail originator, a space", rxt::Tpdu(vm_space), false, true},
        {"voice mail originator, a space with bit 7", rxt::Tpdu(vm_high_space), false, true},
        {"voice mail originator, a letter", rxt::Tpdu(vm_letter), true, true},
        {"five-digit originator", rxt::Tpdu(five_digits), true, false},
        {"dcs 0xC0 discard", rxt::Tpdu(rxt::TextDeliver("x", 0xC0)), false, true},
        {"dcs 0xD0 store", rxt::Tpdu(rxt::TextDeliver("x", 0xD0)), true, true},
        {"dcs 0xE0 store UCS2", rxt::Tpdu(rxt::OctetDeliver({}, {0, 0x41}, 0xE0)), true, true},
        {"class 0", rxt::Tpdu(rxt::TextDeliver("flash", 0x10)), false, false},
        {"class 0, group F", rxt::Tpdu(rxt::TextDeliver("flash", 0xF0)), false, false},
        {"class 1", rxt::Tpdu(rxt::TextDeliver("x", 0x11)), true, false},
        {"TP-PID 0x5F", rxt::Tpdu(pid5f), true, true},
        {"special SMS, store bit", rxt::Tpdu(udh_store), true, true},
        {"special SMS, no store bit", rxt::Tpdu(udh_discard), false, true},
        {"special SMS twice, the last stores", rxt::Tpdu(udh_last), true, true},
        {"concatenation header", rxt::Tpdu(udh_concat), true, false},
        {"header not fitting", rxt::Tpdu(udh_unfit), true, false},
        {"8-bit special SMS, no store bit", rxt::Tpdu(octet_udh), false, true},
        {"status report", rxt::Tpdu(report), true, false},
        {"reserved type", Bytes{0x03, 1, 2}, true, false},
    };
    for (const Case& c : cases) {
        rxt::Rx rx(c.tpdu);
        // Decoding has to succeed first because the two decisions use what it leaves in the
        // record, such as the coding scheme.
        ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0) << c.what;
        EXPECT_EQ(sms_srv_store_needed(rx.get()), c.store) << c.what;
        EXPECT_EQ(sms_srv_waiting_indication(rx.get()), c.waiting) << c.what;
    }
}

TEST(SmsSrvStore, ClassesOfCodingSchemes) {
    // -1 stands for no class, which must stay distinct from class 0: 0xC0 and 0x10 both end in two
    // zero bits, yet only 0x10 carries a class. In 0x16 the low bits give class 2 and bit 2 gives
    // 8-bit data, so the class is independent of the alphabet.
    const struct {
        std::uint8_t dcs;
        int cls;
    } cases[] = {{0x00, -1}, {0x10, 0}, {0x11, 1}, {0x12, 2}, {0x13, 3}, {0x16, 2}, {0x35, 1},
                 {0xF0, 0},  {0xF1, 1}, {0xF2, 2}, {0xF3, 3}, {0xF6, 2}, {0xC0, -1}, {0x04, -1}};
    for (const auto& c : cases) EXPECT_EQ(sms_srv_rx_class(c.dcs), c.cls) << int(c.dcs);
    // The octet codings and what the rest count.
    for (int dcs = 0; dcs < 256; ++dcs) {
        // Spelled out as ranges so that it does not share the formula under test. They take in
        // 8-bit and UCS2 data, the schemes 0x20 to 0x3F, the UCS2 waiting group 0xE0 and, in group
        // F, the values with bit 2 set. The rest, such as 0x0C to 0x0F, count as septets.
        const bool octets = (dcs >= 0x04 && dcs <= 0x0B) || (dcs >= 0x14 && dcs <= 0x1B) ||
                            (dcs >= 0x20 && dcs <= 0x3F) || (dcs >= 0xE0 && dcs <= 0xEF) ||
                            (dcs >= 0xF4 && dcs <= 0xF7) || dcs >= 0xFC;
        EXPECT_EQ(sms_srv_rx_octet_coding(static_cast<std::uint8_t>(dcs)), octets) << dcs;
    }
    // Septets are turned into octets rounding up: 160 * 7 / 8 is 140 and 8 * 7 / 8 is 7. With an
    // octet coding the count stands as it is.
    EXPECT_EQ(sms_srv_rx_ud_octets(0x00, 160), 140u);
    EXPECT_EQ(sms_srv_rx_ud_octets(0x00, 8), 7u);
    EXPECT_EQ(sms_srv_rx_ud_octets(0x04, 8), 8u);
}

// ---- Sub-blocks ----

TEST(SmsSrvSubBlocks, DeliverSubBlock) {
    rxt::Deliver d = rxt::TextDeliver("Hello there", 0x11);
    d.pid = 0x39;
    rxt::Rx rx(rxt::Tpdu(d));
    ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0);
    // Layout checked below: byte 0 the kind, byte 1 the length, then the first octet, TP-PID and
    // TP-DCS, the timestamp in bytes 5 to 11, the number of nested sub-blocks in byte 15 and the
    // nested ones from byte 16.
    const Bytes sb = rxt::Take(sms_srv_deliver_subblock(rx.get()));
    ASSERT_GE(sb.size(), 16u);
    EXPECT_EQ(sb[0], SMS_SB_DELIVER);
    EXPECT_EQ(sb.size() % 4, 0u);
    EXPECT_EQ(sb[2], d.first);
    EXPECT_EQ(sb[3], 0x39);
    EXPECT_EQ(sb[4], 0x11);
    EXPECT_EQ(Bytes(sb.begin() + 5, sb.begin() + 12), rxt::Scts());
    EXPECT_EQ(sb[15], 3);
    const auto nested = rxt::Nested(sb, 16);
    // The order is fixed as originator, service centre, user data. The checks below go by index,
    // and each nested address carries its party in byte 2 and its byte count in byte 3.
    ASSERT_EQ(nested.size(), 3u);
    const Bytes oa = rxt::Address("447700900123");
    EXPECT_EQ(nested[0][0], SMS_SB_ADDRESS);
    EXPECT_EQ(nested[0][2], SMS_ADDRESS_PARTY);
    EXPECT_EQ(nested[0][3], oa.size());
    EXPECT_EQ(Bytes(nested[0].begin() + 4, nested[0].begin() + 4 + static_cast<long>(oa.size())), oa);
    const Bytes sc = rxt::Centre();
    EXPECT_EQ(nested[1][2], SMS_ADDRESS_CENTRE);
    EXPECT_EQ(nested[1][3], sc.size());
    EXPECT_EQ(Bytes(nested[1].begin() + 4, nested[1].begin() + 4 + static_cast<long>(sc.size())), sc);
    EXPECT_EQ(nested[2][0], SMS_SB_USER_DATA);
    // Byte 2 counts octets and byte 3 is TP-UDL. For 11 septets, 77 bits, that gives 10 and 11,
    // and mixing the two up would lose or add a character.
    EXPECT_EQ(nested[2][2], d.ud.size());
    EXPECT_EQ(nested[2][3], 11);
    EXPECT_EQ(Bytes(nested[2].begin() + 4, nested[2].begin() + 4 + static_cast<long>(d.ud.size())), d.ud);

    // Without user data: two nested; without a service centre: its 0x82 of
    // no bytes.
    rxt::Deliver empty;
    rxt::Rx bare(rxt::Tpdu(empty), {});
    const Bytes sb2 = rxt::Take(sms_srv_deliver_subblock(bare.get()));
    ASSERT_GE(sb2.size(), 16u);
    // The count in byte 15 must follow what was really put in. The centre's sub-block stays even
    // when there is no address, so a reader can rely on its place after the originator.
    EXPECT_EQ(sb2[15], 2);
    const auto nested2 = rxt::Nested(sb2, 16);
    ASSERT_EQ(nested2.size(), 2u);
    EXPECT_EQ(nested2[1], (Bytes{SMS_SB_ADDRESS, 4, SMS_ADDRESS_CENTRE, 0}));
}

TEST(SmsSrvSubBlocks, StatusReportSubBlock) {
    // The simulation's own report: TP-PI 7, TP-PID, TP-DCS 0, "Delivered!".
    rxt::Report r;
    r.pi = {0x07};
    r.pid = 0x00;
    r.dcs = 0x00;
    r.udl = 10;
    r.ud = rxt::Pack(rxt::Text("Delivered!"));
    const Bytes tpdu = rxt::Tpdu(r);
    rxt::Rx rx(tpdu);
    ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0);
    // A status report has a longer fixed part than a DELIVER: TP-MR and TP-ST in bytes 3 and 4,
    // two timestamps in bytes 5 to 18, the nested count in byte 19 and the nested sub-blocks from
    // byte 20.
    const Bytes sb = rxt::Take(sms_srv_report_subblock(rx.get()));
    ASSERT_GE(sb.size(), 20u);
    EXPECT_EQ(sb[0], SMS_SB_STATUS_REPORT);
    EXPECT_EQ(sb[2], 0x06);
    EXPECT_EQ(sb[3], 0x21);
    EXPECT_EQ(sb[4], 0x00);
    EXPECT_EQ(Bytes(sb.begin() + 5, sb.begin() + 12), rxt::Scts());
    EXPECT_EQ(Bytes(sb.begin() + 12, sb.begin() + 19), rxt::Scts());
    EXPECT_EQ(sb[19], 4);
    const auto nested = rxt::Nested(sb, 20);
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_EQ(nested[0][2], SMS_ADDRESS_PARTY);
    EXPECT_EQ(nested[1][2], SMS_ADDRESS_CENTRE);
    EXPECT_EQ(nested[2], (Bytes{SMS_SB_PARAM_INDICATOR, 4, 1, 0x07}));
    // The user data is nested once more, inside the coding sub-block behind its four bytes. The
    // offsets are therefore four higher than in a DELIVER: octets in byte 6, septets in byte 7,
    // data from byte 8. Ten septets are 70 bits and take 9 octets.
    const Bytes& coding = nested[3];
    EXPECT_EQ(coding[0], SMS_SB_CODING);
    ASSERT_GE(coding.size(), 8u + 9u);
    EXPECT_EQ(coding[4], SMS_SB_USER_DATA);
    EXPECT_EQ(coding[6], 9);   // octets
    EXPECT_EQ(coding[7], 10);  // septets
    EXPECT_EQ(Bytes(coding.begin() + 8, coding.begin() + 17), r.ud);

    // Without TP-PI: the two addresses only.
    rxt::Report plain;
    rxt::Rx rx2(rxt::Tpdu(plain));
    const Bytes sb2 = rxt::Take(sms_srv_report_subblock(rx2.get()));
    ASSERT_GE(sb2.size(), 20u);
    // With no TP-PI there is neither an indicator nor a coding sub-block. This record is not
    // decoded first, because the builder goes by the TPDU and its length.
    EXPECT_EQ(sb2[19], 2);
    EXPECT_EQ(sb2[4], 0x00);

    // The placeholder of a requested report: 17 + address bytes, TP-ST 0x20.
    Bytes placeholder = {0x06, 0x07};
    // Seven digits take four bytes, with length and type six, so this placeholder is 23 bytes
    // long. Its timestamps are zeros, which the builder must take as they are.
    const Bytes ra = rxt::Address("4930123", 0x91);
    placeholder.insert(placeholder.end(), ra.begin(), ra.end());
    placeholder.insert(placeholder.end(), 14, 0);
    placeholder.push_back(0x20);
    rxt::Rx rx3(placeholder);
    const Bytes sb3 = rxt::Take(sms_srv_report_subblock(rx3.get()));
    ASSERT_GE(sb3.size(), 20u);
    EXPECT_EQ(sb3[4], 0x20);
    EXPECT_EQ(sb3[19], 2);
}

TEST(SmsSrvSubBlocks, StatusReportUserDataLimit) {
    // 8-bit user data of 140 octets behind TP-PID and TP-DCS: at most 145 -
    // 8 - 2 = 135 octets are taken.
    rxt::Report r;
    r.pi = {0x07};
    r.dcs = 0x04;
    r.udl = 140;
    r.ud = Times(140, 0x33);
    rxt::Rx rx(rxt::Tpdu(r));
    const Bytes sb = rxt::Take(sms_srv_report_subblock(rx.get()));
    const auto nested = rxt::Nested(sb, 20);
    ASSERT_EQ(nested.size(), 4u);
    // Both counts must shrink together. Had the second stayed at 140, a reader would go five
    // octets past the data that is there.
    EXPECT_EQ(nested[3][6], 135);
    EXPECT_EQ(nested[3][7], 135);
    // User data shorter than TP-UDL says: no 0x80, the 0x0A alone.
    rxt::Report s = r;
    // TP-UDL still says 140 with 100 octets present. The user data is then left out as a whole
    // instead of being stored in part, while TP-PID and TP-DCS are kept, which gives the four-byte
    // coding sub-block.
    s.ud.resize(100);
    rxt::Rx rx2(rxt::Tpdu(s));
    const auto nested2 = rxt::Nested(rxt::Take(sms_srv_report_subblock(rx2.get())), 20);
    ASSERT_EQ(nested2.size(), 4u);
    EXPECT_EQ(nested2[3], (Bytes{SMS_SB_CODING, 4, 0, 0x04}));
}

TEST(SmsSrvSubBlocks, AReportTooLongForItsSubBlock) {
    // A TP-PI chained over 220 bytes: the sub-block would pass its length
    // byte; none is made (and the making ends).
    rxt::Report r;
    r.pi = Bytes(220, 0x80);
    r.pi[0] = 0x81;  // TP-PID follows the chain
    r.pi.push_back(0x00);
    rxt::Rx rx(rxt::Tpdu(r));
    ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0);
    // The fixed part takes 20 bytes, the recipient's sub-block 12 and the indicator's 3 + 221 =
    // 224. That is 256 already, one more than a length byte can say, before the centre is added.
    EXPECT_EQ(sms_srv_report_subblock(rx.get()), nullptr);
    // The request builder has to pass the failure on, as a request announcing one sub-block
    // without having it could not be read.
    EXPECT_EQ(sms_srv_memory_write_req_build(rx.get(), 1, 255), nullptr);
    // With 10 chained bytes it is made.
    r.pi = Bytes(9, 0x80);
    r.pi[0] = 0x81;
    r.pi.push_back(0x00);
    rxt::Rx rx2(rxt::Tpdu(r));
    const Bytes sb = rxt::Take(sms_srv_report_subblock(rx2.get()));
    ASSERT_FALSE(sb.empty());
    const auto nested = rxt::Nested(sb, 20);
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_EQ(nested[2][2], 10) << "the chained TP-PI bytes";
}

TEST(SmsSrvSubBlocks, ReservedTypeSubBlock) {
    // A 300-byte TPDU cannot travel (its length is a byte); 255 bytes are
    // cut to 232: the first octet and 231 bytes.
    Bytes big(255);
    // Setting the two low bits in each byte makes the first octet a reserved type and leaves the
    // bytes different enough to show a wrong offset in the copy.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i | 3);
    rxt::Rx rx(big);
    ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0);
    ASSERT_EQ(rx->length, 232);
    const Bytes sb = rxt::Take(sms_srv_other_subblock(rx.get()));
    // 252 is 4 fixed bytes, 12 for the service centre and 236 for the data, that is 4 + 231
    // rounded up to a multiple of four.
    ASSERT_EQ(sb.size(), 252u);
    EXPECT_EQ(sb[0], SMS_SB_OTHER);
    EXPECT_EQ(sb[2], big[0]);
    EXPECT_EQ(sb[3], 2);
    const auto nested = rxt::Nested(sb, 4);
    ASSERT_EQ(nested.size(), 2u);
    EXPECT_EQ(nested[1][2], 231);
    EXPECT_EQ(nested[1][3], 0);
    EXPECT_EQ(Bytes(nested[1].begin() + 4, nested[1].begin() + 235), Bytes(big.begin() + 1, big.begin() + 232));

    // A service-centre address of 12 bytes leaves room for 228 bytes only:
    // the length byte of the sub-block would pass 255.
    rxt::Rx rx2(big, Bytes{11, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_EQ(sms_srv_deliver_decode(rx2.get()), 0);
    const Bytes sb2 = rxt::Take(sms_srv_other_subblock(rx2.get()));
    ASSERT_EQ(sb2.size(), 252u);
    const auto nested2 = rxt::Nested(sb2, 4);
    ASSERT_EQ(nested2.size(), 2u);
    EXPECT_EQ(nested2[0][3], 12);
    // The centre now takes 16 bytes, so 4 + 16 + 4 + 228 is again 252. One octet more would be
    // rounded up to 256 and pass the length byte, so the data is cut and the address kept whole.
    EXPECT_EQ(nested2[1][2], 228);

    // One byte beyond its first octet; none.
    rxt::Rx rx3(Bytes{0x03, 0x99});
    const Bytes sb3 = rxt::Take(sms_srv_other_subblock(rx3.get()));
    // The nested count is in byte 3 for this kind. The single data byte has count 1, and the three
    // zeros behind it are filling that belongs to the length of 8 but not to the count.
    EXPECT_EQ(sb3[3], 2);
    EXPECT_EQ(rxt::Nested(sb3, 4)[1], (Bytes{SMS_SB_USER_DATA, 8, 1, 0, 0x99, 0, 0, 0}));
}

TEST(SmsSrvSubBlocks, ServiceCentreAddressOutsideItsBlock) {
    // The address block claims more bytes than it holds, or more than a
    // 0x82 takes: left out.
    const Bytes tpdu = rxt::Tpdu(rxt::TextDeliver("x"));
    // The first block says seven bytes follow but has two. The second is 13 bytes long by its own
    // length byte of 12, one more than the longest address. In both cases the centre's sub-block
    // stays, without bytes, so the nested count is still 3.
    for (const Bytes& centre : {Bytes{7, 0x91, 0x44}, Bytes(13, 12)}) {
        rxt::Rx rx(tpdu, centre);
        const auto nested = rxt::Nested(rxt::Take(sms_srv_deliver_subblock(rx.get())), 16);
        ASSERT_EQ(nested.size(), 3u);
        EXPECT_EQ(nested[1], (Bytes{SMS_SB_ADDRESS, 4, SMS_ADDRESS_CENTRE, 0}));
    }
}

TEST(SmsSrvSubBlocks, BuildersReadOnlyWithinTheTpdu) {
    // Every builder on every prefix of well-formed TPDUs, each in a block of
    // exactly that size: nothing is read past it (the sanitizer watches).
    rxt::Report r;
    r.pi = {0x87, 0x00};
    r.pid = 0x7F;
    r.dcs = 0x04;
    r.udl = 3;
    r.ud = {1, 2, 3};
    const Bytes sources[] = {rxt::Tpdu(rxt::HeaderTextDeliver({0x05, 0x04, 0x0B, 0x84, 0x23, 0xF0}, "x")),
                             rxt::Tpdu(r), Bytes(40, 0x03)};
    for (const Bytes& full : sources) {
        for (std::size_t n = 0; n <= full.size(); ++n) {
            rxt::Rx rx(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
            // The cause is ignored on purpose: prefixes the decoder refuses still go to the
            // builders, which must check the bounds themselves.
            sms_srv_deliver_decode(rx.get());
            // Puts the length back to the full prefix in case the decoder changed it, so that the
            // builders are tried right up to the end of the block.
            rx->length = static_cast<std::uint8_t>(n);
            // Each builder also gets TPDUs of the other types, so none may rely on the type having
            // been checked. Having no sub-block is a valid result, but one that is made has to be
            // a multiple of four long.
            for (auto build : {sms_srv_deliver_subblock, sms_srv_report_subblock, sms_srv_other_subblock}) {
                const Bytes sb = rxt::Take(build(rx.get()));
                if (!sb.empty()) EXPECT_EQ(sb.size() % 4, 0u);
            }
            sms_srv_store_needed(rx.get());
            sms_srv_waiting_indication(rx.get());
        }
    }
}

// ---- The write request and the indication ----

TEST(SmsSrvMessages, WriteRequestMemoryByClass) {
    rxt::Report class2_report;
    class2_report.pi = {0x02};
    class2_report.dcs = 0x12;
    const struct {
        const char* what;
        Bytes tpdu;
        // 255 leaves the choice to the class: class 2 goes to the SIM, class 1 to the phone, and
        // class 3 or no class to any memory. Another value is taken as it stands, as the last case
        // shows, where a class 1 message goes to the SIM. The 0x12 bytes of the reserved type must
        // not count as class 2.
        std::uint8_t asked, memory;
    } cases[] = {
        {"class 2", rxt::Tpdu(rxt::TextDeliver("x", 0x12)), 255, SMS_MEMORY_SIM},
        {"class 2, group F", rxt::Tpdu(rxt::OctetDeliver({}, {1}, 0xF6)), 255, SMS_MEMORY_SIM},
        {"class 1", rxt::Tpdu(rxt::TextDeliver("x", 0x11)), 255, SMS_MEMORY_PHONE},
        {"class 3", rxt::Tpdu(rxt::TextDeliver("x", 0x13)), 255, SMS_MEMORY_ANY},
        {"no class", rxt::Tpdu(rxt::TextDeliver("x")), 255, SMS_MEMORY_ANY},
        {"status report of class 2", rxt::Tpdu(class2_report), 255, SMS_MEMORY_SIM},
        {"status report without TP-DCS", rxt::Tpdu(rxt::Report{}), 255, SMS_MEMORY_ANY},
        {"reserved type", Bytes{0x03, 0x12, 0x12}, 255, SMS_MEMORY_ANY},
        {"named memory", rxt::Tpdu(rxt::TextDeliver("x", 0x11)), SMS_MEMORY_SIM, SMS_MEMORY_SIM},
    };
    for (const auto& c : cases) {
        rxt::Rx rx(c.tpdu);
        ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0) << c.what;
        std::uint8_t* req = sms_srv_memory_write_req_build(rx.get(), 0x5A, c.asked);
        ASSERT_NE(req, nullptr) << c.what;
        const std::size_t n = sms_srv_msg_size(req);
        const Bytes sb = rxt::Take(sms_srv_rx_subblock(rx.get()));
        // The fixed part is eight bytes: the transaction byte given to the builder, the message
        // number, the memory, folder 2, a zero location in two bytes, status 3 and the number of
        // sub-blocks.
        EXPECT_EQ(Bytes(req, req + 8), (Bytes{0x5A, 0x00, c.memory, 2, 0, 0, 3, 1})) << c.what;
        EXPECT_EQ(n, 8 + sb.size()) << c.what;
        EXPECT_EQ(Bytes(req + 8, req + n), sb) << c.what;
        sms_srv_msg_free(req);
    }
    // Type 01 cannot be converted: no request.
    SmsSrvRx submit_report{4, 0, nullptr, nullptr};
    std::uint8_t t[4] = {0x01, 0, 0, 0};
    submit_report.tpdu = t;
    // Both builders need a sub-block, and type 01 has none. They must give null and not a message
    // with an empty place, so callers have to check the result.
    EXPECT_EQ(sms_srv_memory_write_req_build(&submit_report, 1, 255), nullptr);
    EXPECT_EQ(sms_srv_received_ind_build(nullptr, &submit_report, 1, SMS_RECEIVED_IND), nullptr);
}

TEST(SmsSrvMessages, ReceivedIndicationTakesTheWriteReplysPlace) {
    rxt::Rx rx(rxt::Tpdu(rxt::TextDeliver("stored")));
    ASSERT_EQ(sms_srv_deliver_decode(rx.get()), 0);
    const Bytes sb = rxt::Take(sms_srv_rx_subblock(rx.get()));
    // The reply names its memory in byte 3 and the location in bytes 4 and 5, while the indication
    // has the memory in byte 2. The location 0x0102 has two different bytes, so swapping them
    // would show.
    std::uint8_t* reply = sms_srv_msg_new(12, 0x5A, SMS_MEM_WRITE_RESP);
    reply[3] = SMS_MEMORY_PHONE;
    reply[4] = 0x01;
    reply[5] = 0x02;
    // The second round passes no reply, as for a message that was not stored: memory and location
    // are then zero and the rest stays the same. The transaction byte is the 0x33 passed in, not
    // the reply's 0x5A.
    for (const std::uint8_t* r : {static_cast<const std::uint8_t*>(reply), static_cast<const std::uint8_t*>(nullptr)}) {
        std::uint8_t* ind = sms_srv_received_ind_build(r, rx.get(), 0x33, SMS_RECEIVED_WAITING_IND);
        ASSERT_NE(ind, nullptr);
        const std::size_t n = sms_srv_msg_size(ind);
        const Bytes head = r ? Bytes{0x33, SMS_RECEIVED_WAITING_IND, SMS_MEMORY_PHONE, 0, 0x01, 0x02, 0, 1}
                             : Bytes{0x33, SMS_RECEIVED_WAITING_IND, 0, 0, 0, 0, 0, 1};
        EXPECT_EQ(Bytes(ind, ind + 8), head);
        EXPECT_EQ(Bytes(ind + 8, ind + n), sb);
        sms_srv_msg_free(ind);
    }
    // The builder just reads the reply, so it stays with the caller and is freed once, after both
    // rounds.
    sms_srv_msg_free(reply);
}

// ---- Delivery reports ----

struct Report {
    std::uint8_t cause;
    Bytes tpdu;  // empty: none
};

// Turns a report primitive into plain values and frees it, so the pointer is dead afterwards. 0xEE
// marks a missing primitive; none of these tests expects it as a cause, so a null result fails the
// comparison.
Report TakeReport(std::uint8_t* primitive) {
    Report r{0xEE, {}};
    if (!primitive) return r;
    auto* p = reinterpret_cast<SmsLlRequest*>(primitive);
    EXPECT_EQ(p->id, SMS_LL_REPORT_REQ);
    r.cause = p->value;
    if (p->first) {
        // The content block begins with its own length byte, which is not part of the TPDU. Its
        // requested size must be exactly that length plus one, with nothing left over.
        r.tpdu.assign(p->first + 1, p->first + 1 + p->first[0]);
        EXPECT_EQ(os_block_requested_size(p->first), p->first[0] + 1u);
    }
    // The content goes first, because its pointer is in the primitive. It is null for a report
    // without content.
    os_block_dealloc(p->first);
    os_block_dealloc(p);
    return r;
}

Report FromAnswer(const Bytes& answer) {
    // Exactly the answer's bytes, so that a read past it shows.
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[answer.size() ? answer.size() : 1]);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    // The one-byte block keeps the pointer valid in that case.
    if (!answer.empty()) std::memcpy(exact.get(), answer.data(), answer.size());
    return TakeReport(sms_srv_delivery_report_from_answer(nullptr, exact.get(), answer.size()));
}

// A routed message response with a report sub-block of the nested ones.
Bytes Answer(std::uint8_t kind, std::uint8_t cause, const std::vector<Bytes>& nested, std::uint8_t first = 0x00,
             std::uint8_t fcs = 0xD2) {
    Bytes a = {0x05, SMS_DELIVERY_REPORT, kind, cause, 0, 0, 0, 1};
    // The report sub-block holds the first octet in byte 2, TP-FCS in byte 3 and the nested count
    // in byte 7. TP-FCS has a value of its own, separate from the cause in the header.
    Bytes sb = {SMS_SB_REPORT, 0, first, fcs, 0, 0, 0, static_cast<std::uint8_t>(nested.size())};
    for (const Bytes& n : nested) sb.insert(sb.end(), n.begin(), n.end());
    sb[1] = static_cast<std::uint8_t>(sb.size());
    a.insert(a.end(), sb.begin(), sb.end());
    return a;
}

// Makes an indicator sub-block. Byte 2 counts the TP-PI bytes alone, while the length in byte 1
// includes the filling: 11 TP-PI bytes make 3 + 11 = 14, filled up to 16.
Bytes Pi(const Bytes& bytes) {
    Bytes b = {SMS_SB_PARAM_INDICATOR, 0, static_cast<std::uint8_t>(bytes.size())};
    b.insert(b.end(), bytes.begin(), bytes.end());
    while (b.size() % 4) b.push_back(0);
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

// Makes a coding sub-block, with user data nested in it when there is some. With octets at -1 the
// count is the real size; another value lets a test claim more than is there. udl is the stated
// septet count and is not checked here against the data.
Bytes Coding(std::uint8_t pid, std::uint8_t dcs, const Bytes& ud = {}, std::uint8_t udl = 0, int octets = -1) {
    Bytes b = {SMS_SB_CODING, 0, pid, dcs};
    if (!ud.empty() || octets >= 0) {
        Bytes u = {SMS_SB_USER_DATA, 0, static_cast<std::uint8_t>(octets >= 0 ? octets : int(ud.size())), udl};
        u.insert(u.end(), ud.begin(), ud.end());
        while (u.size() % 4) u.push_back(0);
        u[1] = static_cast<std::uint8_t>(u.size());
        b.insert(b.end(), u.begin(), u.end());
    }
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

TEST(SmsSrvDeliveryReport, CausesOfAnAnswer) {
    const struct {
        std::uint8_t kind, cause, expected;
    } cases[] = {{0, 0, 0}, {0, 5, 111}, {1, 0xD3, 0xD3}, {1, 22, 22}, {1, 0, 0}, {2, 0, 111}, {0xFF, 3, 111}};
    // Kind 0 accepts and must come with cause 0, so 0 with 5 contradicts itself and becomes 111.
    // Kind 1 refuses and hands its cause on unchanged, even 0. Other kinds count as protocol
    // errors.
    for (const auto& c : cases) {
        const Report r = FromAnswer({0x05, SMS_DELIVERY_REPORT, c.kind, c.cause, 0, 0, 0, 0});
        EXPECT_EQ(r.cause, c.expected) << int(c.kind) << " " << int(c.cause);
        EXPECT_TRUE(r.tpdu.empty());
    }
    // Shorter than its fixed part: a protocol error, no content.
    EXPECT_EQ(FromAnswer({0x05, SMS_DELIVERY_REPORT}).cause, 111);
    const Report plain = TakeReport(sms_srv_delivery_report_new(nullptr, 96));
    EXPECT_EQ(plain.cause, 96);
    EXPECT_TRUE(plain.tpdu.empty());
}

TEST(SmsSrvDeliveryReport, TpduOfTheReportSubBlock) {
    const Bytes ud = {'o', 'k', '!', 1, 2};
    // Accepted: first octet, TP-PI, TP-PID, TP-DCS, TP-UDL, TP-UD.
    Report r = FromAnswer(Answer(0, 0, {Pi({0x07}), Coding(0x41, 0x04, ud)}));
    EXPECT_EQ(r.cause, 0);
    // TP-UDL is 5 although Coding was given a septet count of 0: with the 8-bit scheme 0x04 the
    // octets are counted.
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x07, 0x41, 0x04, 5, 'o', 'k', '!', 1, 2}));
    // Rejected: TP-FCS after the first octet.
    r = FromAnswer(Answer(1, 0xD2, {Pi({0x07}), Coding(0x41, 0x04, ud)}));
    EXPECT_EQ(r.cause, 0xD2);
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0xD2, 0x07, 0x41, 0x04, 5, 'o', 'k', '!', 1, 2}));
    // TP-DCS only.
    r = FromAnswer(Answer(0, 0, {Pi({0x02}), Coding(0x41, 0x16)}));
    // The coding sub-block holds a TP-PID of 0x41 too, but the indicator 0x02 announces just
    // TP-DCS. What is sent follows the indicator, otherwise the receiver would read 0x41 as the
    // coding scheme.
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x02, 0x16}));
    // No parameter indicator: TP-PI 0.
    r = FromAnswer(Answer(0, 0, {}));
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x00}));
    // Indicators without any of bits 0-2 need no 0x0A.
    r = FromAnswer(Answer(0, 0, {Pi({0x08})}));
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x08}));
}

TEST(SmsSrvDeliveryReport, ParameterIndicatorAndUserDataLimits) {
    // Eleven chained TP-PI bytes: ten taken, the tenth's extension bit
    // cleared.
    Bytes chain(11, 0x80);
    chain[0] = 0x80;
    Report r = FromAnswer(Answer(0, 0, {Pi(chain)}));
    // The size is the first octet and ten TP-PI bytes. The tenth must lose its extension bit
    // because the eleventh is dropped, and the receiver would otherwise take the next field for
    // TP-PI.
    ASSERT_EQ(r.tpdu.size(), 11u);
    EXPECT_EQ(r.tpdu[10], 0x00);
    EXPECT_EQ(r.tpdu[9], 0x80);
    Bytes nine(9, 0x80);
    r = FromAnswer(Answer(0, 0, {Pi(nine)}));
    ASSERT_EQ(r.tpdu.size(), 10u);
    EXPECT_EQ(r.tpdu[9], 0x80) << "below ten the bytes stay";

    // 8-bit user data of 160 octets: 159 with cause 0, 158 with a cause.
    const Bytes many(160, 0x44);
    r = FromAnswer(Answer(0, 0, {Pi({0x06}), Coding(0, 0x04, many)}));
    // 3 bytes of first octet, TP-PI and TP-DCS, then TP-UDL and 159 octets, make 163. With a cause
    // TP-FCS takes one byte more and the data one less, so the total is the same.
    ASSERT_EQ(r.tpdu.size(), 3u + 1 + 159);
    EXPECT_EQ(r.tpdu[3], 159);
    r = FromAnswer(Answer(1, 0x6F, {Pi({0x06}), Coding(0, 0x04, many)}));
    ASSERT_EQ(r.tpdu.size(), 4u + 1 + 158);
    EXPECT_EQ(r.tpdu[4], 158);
    // 7-bit: 159 octets count 181 septets, 158 count 180.
    r = FromAnswer(Answer(0, 0, {Pi({0x06}), Coding(0, 0x00, many, 182)}));
    // 159 octets are 1272 bits and hold 181 whole septets; 158 octets are 1264 bits and hold 180.
    // The stated 182 would point past the cut data, so TP-UDL is brought down.
    EXPECT_EQ(r.tpdu[3], 181);
    r = FromAnswer(Answer(1, 0x6F, {Pi({0x06}), Coding(0, 0x00, many, 182)}));
    EXPECT_EQ(r.tpdu[4], 180);
    // The septet count one above the 0x80's own: its own is taken.
    r = FromAnswer(Answer(0, 0, {Pi({0x04}), Coding(0, 0, Bytes(7, 1), 7)}));
    // Seven octets have room for eight septets, but seven septets fill seven octets as well. The
    // size alone cannot tell the two apart, so the stated 7 is believed; sending 8 would add a
    // character.
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x04, 7, 1, 1, 1, 1, 1, 1, 1}));
    r = FromAnswer(Answer(0, 0, {Pi({0x04}), Coding(0, 0, Bytes(7, 1), 6)}));
    // Six septets would need only six octets, so the stated 6 does not agree with seven octets of
    // data and the 8 worked out from them is used.
    EXPECT_EQ(r.tpdu[2], 8);
    // A 0x80 claiming more octets than it holds: what it holds.
    r = FromAnswer(Answer(0, 0, {Pi({0x04}), Coding(0, 0x04, Bytes(4, 9), 4, 200)}));
    EXPECT_EQ(r.tpdu, (Bytes{0x00, 0x04, 4, 9, 9, 9, 9}));
}

// The WDP server's answer with a WCMP message, as it packs it: the
// DELIVER-REPORT the network gets carries the message as its user data
// (TP-UDHI, TP-PI 0x07, TP-PID 0, 8-bit data), and the WDP side's reader
// finds it again.
TEST(SmsSrvDeliveryReport, TheWdpServersReportGivesItsTpdu) {
    const Bytes wcmp = {0x05, 0x09, 0x03, 51, 4, 0x0B};
    for (const std::uint8_t result : {std::uint8_t{0}, std::uint8_t{1}}) {
        std::uint8_t* packed = sms_delivery_report_pack(result, result ? 0x6F : 0, wcmp.data(),
                                                        static_cast<std::uint8_t>(wcmp.size()));
        ASSERT_NE(packed, nullptr);
        // The payload is copied before the message is freed, since the later reads of the answer
        // need it.
        const Bytes answer(packed, packed + kmf_payload_available(packed));
        CM_KMFMes_Free(packed);
        const std::uint8_t* data = nullptr;
        std::size_t length = 0;
        // The pointer handed back is used together with answer, which has to live until the bytes
        // are compared.
        ASSERT_TRUE(sms_delivery_report_user_data(answer.data(), answer.size(), &data, &length));
        EXPECT_EQ(Bytes(data, data + length), wcmp);
        const Report r = FromAnswer(answer);
        Bytes tpdu = {0x40};
        // The TP-FCS sent is the 0x00 of the packed report, while the primitive carries 0x6F as
        // its cause. The two travel separately and must not be mixed up.
        if (result) tpdu.push_back(0x00);  // TP-FCS with a cause
        tpdu.insert(tpdu.end(), {0x07, 0x00, 0xF5, static_cast<std::uint8_t>(wcmp.size())});
        tpdu.insert(tpdu.end(), wcmp.begin(), wcmp.end());
        EXPECT_EQ(r.cause, result ? 0x6F : 0);
        EXPECT_EQ(r.tpdu, tpdu) << int(result);
    }
}

TEST(SmsSrvDeliveryReport, ContentThatGivesNoTpdu) {
    // Content that cannot be turned into a TPDU is dropped, but the report still goes out with its
    // cause. A length of 0 matters particularly: walking the nested sub-blocks would not move on
    // from it.
    const struct {
        const char* what;
        Bytes answer;
    } cases[] = {
        {"another nested sub-block", Answer(0, 0, {Pi({0x01}), Bytes{0x80, 4, 0, 0}})},
        {"indicators without 0x0A", Answer(0, 0, {Pi({0x01})})},
        {"user data indicated without 0x80", Answer(0, 0, {Pi({0x04}), Coding(0, 0)})},
        {"nested sub-block passing the report", Answer(0, 0, {Bytes{0x09, 40, 1, 1}})},
        {"nested sub-block of length 0", Answer(0, 0, {Bytes{0x09, 0, 1, 1}})},
    };
    for (const auto& c : cases) {
        const Report r = FromAnswer(c.answer);
        EXPECT_EQ(r.cause, 0) << c.what;
        EXPECT_TRUE(r.tpdu.empty()) << c.what;
    }
    // The report sub-block passing the answer, and every prefix of a full
    // answer: read within it.
    Bytes full = Answer(1, 0x6F, {Pi({0x07}), Coding(0x41, 0x04, Bytes(30, 7))});
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const Report r = FromAnswer(Bytes(full.begin(), full.begin() + static_cast<long>(n)));
        // The cause is not compared for the prefixes, as it depends on whether the fixed part is
        // complete. What counts is that no partial TPDU is made from a cut answer.
        if (n < full.size()) {
            EXPECT_TRUE(r.tpdu.empty()) << n;
        } else {
            // First octet and TP-FCS, TP-PI, TP-PID and TP-DCS, TP-UDL and 30 octets: 36 bytes.
            EXPECT_EQ(r.tpdu.size(), 2u + 1 + 2 + 1 + 30);
        }
    }
}

// ---- Write replies and results ----

TEST(SmsSrvWriteReply, CausesAndRoom) {
    // Builds a write reply of 12 fixed bytes and two memory status sub-blocks of 12 each, the
    // phone's before the SIM's. Byte 10 of a sub-block is 0 with room and 1 without. The checks at
    // the end of the test depend on this order.
    auto reply = [](std::uint8_t result, bool sim_room, bool phone_room) {
        Bytes r = {1, SMS_MEM_WRITE_RESP, result, 0, 0, 0, 2, 3, 0, 0, 0, 2};
        for (auto [memory, room] : {std::pair{SMS_MEMORY_PHONE, phone_room}, std::pair{SMS_MEMORY_SIM, sim_room}}) {
            Bytes sb = {SMS_MEM_SB_MEMORY_STATUS, 12, memory, 0, 0, 10, 0, 10, 0, 0, room ? std::uint8_t{0} : std::uint8_t{1}, 0};
            r.insert(r.end(), sb.begin(), sb.end());
        }
        return r;
    };
    // These records have no TPDU: the cause follows from the coding scheme and the reply alone.
    SmsSrvRx class2{0, 0x12, nullptr, nullptr}, class1{0, 0x11, nullptr, nullptr}, plain{0, 0, nullptr, nullptr};
    struct Case {
        const char* what;
        SmsSrvRx* rx;
        Bytes reply;
        std::uint8_t cause;
    } cases[] = {
        {"stored", &plain, reply(0, true, true), 0},
        {"full", &plain, reply(3, false, false), 22},
        {"class 2, SIM full, phone room", &class2, reply(3, false, true), 111},
        {"class 2, both full", &class2, reply(3, false, false), 22},
        {"class 1, phone full, SIM room", &class1, reply(3, true, false), 22},
        {"other failure", &plain, reply(5, true, true), 111},
        {"too short", &plain, Bytes{1, 1}, 111},
    };
    // Result 3 means full and normally gives 22. A class 2 message is the exception when the phone
    // still has room: it gives 111. For class 1, room in the SIM does not change the 22. Any other
    // failure, or a reply too short to read, gives 111.
    for (const Case& c : cases) EXPECT_EQ(sms_srv_rx_write_reply_cause(c.rx, c.reply.data(), c.reply.size()), c.cause) << c.what;
    const Bytes r = reply(3, true, false);
    EXPECT_TRUE(sms_srv_rx_memory_room(r.data(), r.size(), 12, 2, SMS_MEMORY_SIM));
    EXPECT_FALSE(sms_srv_rx_memory_room(r.data(), r.size(), 12, 2, SMS_MEMORY_PHONE));
    // The SIM's sub-block takes bytes 24 to 35, so a reply of 35 bytes lacks its last one. It must
    // then count as no room and not be read in part.
    EXPECT_FALSE(sms_srv_rx_memory_room(r.data(), r.size() - 1, 12, 2, SMS_MEMORY_SIM)) << "sub-block cut short";
    // With a count of 1 the search stops after the phone's sub-block, even though the SIM's bytes
    // follow. The count limits the search as well as the size does.
    EXPECT_FALSE(sms_srv_rx_memory_room(r.data(), r.size(), 12, 1, SMS_MEMORY_SIM)) << "only the first counted";
}

TEST(SmsSrvWriteReply, RoutedResultStatuses) {
    const struct {
        std::uint8_t cause, status;
    } cases[] = {{0, 0}, {0xC0, 1}, {0xC2, 2}, {0xC3, 4}, {0xE0, 5}, {22, 3}, {111, 3}, {0xC1, 3}};
    // Status 3 collects the causes without a status of their own, among them 0xC1, which lies
    // between two that have one, so a range test would not do.
    for (const auto& c : cases) EXPECT_EQ(sms_srv_rx_routed_status(c.cause), c.status) << int(c.cause);
}

}  // namespace

// ---- On the running phone ----

namespace {

using sms_fx::Key;

// The write request and the indication both have eight fixed bytes before their sub-block.
constexpr std::size_t kWriteSubBlock = 8, kIndSubBlock = 8;

// Waits for a message with this key among those kept from index from on. The result points into a
// static vector that the next call replaces, so an earlier pointer must not be used after another
// call. It is null when nothing came.
const sms_fx::Got* AwaitIndication(std::size_t from, std::uint16_t key = Key(SMS_RECEIVED_IND)) {
    static std::vector<sms_fx::Got> got;
    got = sms_fx::Until(from, key);
    return sms_fx::Find(got, key);
}

// An SMS test file of the text form: an SMS-DELIVER written to the inbox
// (folder 2, status 3) and announced with the memory and location of the
// write; the network gets cause 0 without content, and its answer brings
// the memory-capacity flag up to date.
void AsciiFileBody() {
    rxp::Up();
    // Both counts are taken before the message goes in, so that the waits below cannot be
    // satisfied by something that arrived earlier.
    const std::size_t kept = sms_fx::Kept().size(), reports = rxp::Reports().size();
    rxp::TestFile("text_deliver.txt",
                  "SMS test message\nMessage number: 1\nService centre in hex (0 no, 1 yes): 0\n"
                  "Service centre: +447700900123\nMessage kind (0 SMS-DELIVER): 0\n"
                  "First octet, bit 0 first: 0 0 1 0 0 0 0 0\nOriginating address in hex (0 no, 1 yes): 0\n"
                  "Originating address: +447700900456\nTP-PID, bit 0 first: 0 0 0 0 0 0 0 0\n"
                  "TP-DCS, bit 0 first: 0 0 0 0 0 0 0 0\nUser data in hex (0 no, 1 yes): 0\n"
                  "User data: Hello from the file\n");
    const sms_fx::Got* ind = AwaitIndication(kept);
    ASSERT_NE(ind, nullptr);
    ASSERT_TRUE(rxp::AwaitWrites(1));
    const Bytes write = rxp::Writes().back();
    ASSERT_GE(write.size(), 8u + 16);
    EXPECT_EQ(write[1], 0x00);
    EXPECT_EQ(write[2], SMS_MEMORY_ANY);
    EXPECT_EQ(write[3], 2) << "the inbox";
    EXPECT_EQ(write[4], 0);
    EXPECT_EQ(write[5], 0);
    EXPECT_EQ(write[6], 3) << "received, unread";
    EXPECT_EQ(write[7], 1);
    const Bytes sb = rxp::SubBlockAt(write, kWriteSubBlock);
    EXPECT_EQ(write.size(), 8u + sb.size());
    ASSERT_EQ(sb.at(0), SMS_SB_DELIVER);
    // The file gives the bits lowest first, so a 1 in third place is bit 2, that is 0x04.
    EXPECT_EQ(sb[2], 0x04);
    EXPECT_EQ(sb[15], 3);
    const auto nested = rxt::Nested(sb, 16);
    ASSERT_EQ(nested.size(), 3u);
    // Eight address bytes, twelve digits, international type 0x91, then the digits with each pair
    // swapped: 45 and 6 of the number's end appear as 0x40 and 0x65.
    EXPECT_EQ(Bytes(nested[0].begin() + 3, nested[0].begin() + 12), (Bytes{8, 12, 0x91, 0x44, 0x77, 0x00, 0x09, 0x40, 0x65}));
    EXPECT_EQ(nested[2][3], 19) << "septets of the text";
    // The indication: the reply's memory and location, the same sub-block.
    EXPECT_EQ(ind->bytes.at(1), SMS_RECEIVED_IND);
    EXPECT_EQ(ind->bytes[2], SMS_MEMORY_ANY);
    EXPECT_EQ(ind->bytes[4], 0);
    EXPECT_EQ(ind->bytes[5], 1) << "locations from 1";
    EXPECT_EQ(ind->bytes[7], 1);
    EXPECT_EQ(rxp::SubBlockAt(ind->bytes, kIndSubBlock), sb);
    const sms_fx::Primitive report = rxp::AwaitReport(reports + 1);
    EXPECT_EQ(report.value, 0);
    EXPECT_TRUE(report.first_null);
    // The flag changes when the network has answered the report, so the transaction has to end
    // before it is read.
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->memory_available; }), 1);
}

// The steps are in a void function of their own because the ASSERT macros return from the function
// they stand in; the test itself looks at the result of Run.
TEST(SmsSrvReception, AnAsciiTestFileIsStoredInTheInboxAndAnnounced) { EXPECT_EQ(sms_fx::Run(AsciiFileBody), 0); }

// The network's SMS-STATUS-REPORT ("Delivered!", TP-ST 0x00), as the
// simulation builds it for a submission that asked for one: written as a
// status report sub-block and announced.
void StatusReportBody() {
    rxp::Up();
    // The submission: TP-SRR, TP-MR 0x21 to 07700900123, "Hi".
    Bytes submit = {0x21, 0x21};
    const Bytes da = rxt::Address("07700900123", 0x81);
    submit.insert(submit.end(), da.begin(), da.end());
    // TP-PID 0, TP-DCS 0, two septets and "Hi" packed: 0x48 takes the low bit of 0x69 as its bit 7
    // and becomes 0xC8, and the rest of 0x69 is 0x34.
    submit.insert(submit.end(), {0x00, 0x00, 0x02, 0xC8, 0x34});
    SmsSimReport ack{}, report{};
    // The order is needed: the status report is built from the submission together with the
    // acknowledgement made here.
    ASSERT_TRUE(sms_sim_submit_report_build(submit.data(), static_cast<std::uint8_t>(submit.size()), 0, &ack));
    ASSERT_TRUE(sms_sim_status_report_build(submit.data(), static_cast<std::uint8_t>(submit.size()), ack, &report));
    const Bytes tpdu(report.bytes, report.bytes + report.length);
    const std::size_t kept = sms_fx::Kept().size();
    sms_fx::Deliver(tpdu, sms_fx::ServiceCentre());
    const sms_fx::Got* ind = AwaitIndication(kept);
    ASSERT_NE(ind, nullptr);
    ASSERT_TRUE(rxp::AwaitWrites(1));
    const Bytes sb = rxp::SubBlockAt(rxp::Writes().back(), kWriteSubBlock);
    ASSERT_GE(sb.size(), 20u);
    EXPECT_EQ(sb[0], SMS_SB_STATUS_REPORT);
    EXPECT_EQ(sb[3], 0x21) << "TP-MR";
    EXPECT_EQ(sb[4], 0x00) << "TP-ST";
    EXPECT_EQ(sb[19], 4);
    const auto nested = rxt::Nested(sb, 20);
    ASSERT_EQ(nested.size(), 4u);
    EXPECT_EQ(nested[2], (Bytes{SMS_SB_PARAM_INDICATOR, 4, 1, 0x07}));
    const Bytes& coding = nested[3];
    ASSERT_GE(coding.size(), 8u);
    EXPECT_EQ(coding[4], SMS_SB_USER_DATA);
    EXPECT_EQ(coding[7], 10) << "the septets of \"Delivered!\"";
    EXPECT_EQ(Bytes(coding.begin() + 8, coding.begin() + 8 + coding[6]), rxt::Pack(rxt::Text("Delivered!")));
    EXPECT_EQ(rxp::SubBlockAt(ind->bytes, kIndSubBlock), sb);
    EXPECT_EQ(rxp::Writes().back()[2], SMS_MEMORY_ANY) << "TP-DCS 0: no class";
    ASSERT_TRUE(rxp::Idle());
}

TEST(SmsSrvReception, TheNetworksStatusReportIsStoredAndAnnounced) { EXPECT_EQ(sms_fx::Run(StatusReportBody), 0); }

// A class 0 message: announced without a location, acknowledged, never
// stored, and the memory-capacity bookkeeping left alone. A message of
// type 0 (TP-PID 0x40): acknowledged and dropped.
void ClassZeroBody() {
    rxp::Up();
    // The flag starts at 0 because a stored message would set it to 1 in the end. Finding it still
    // 0 shows that the class 0 path left it alone.
    sms_fx::InCs([] { SMS_Server_object()->memory_available = 0; });
    const std::size_t kept = sms_fx::Kept().size(), reports = rxp::Reports().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("flash", 0x10)));
    const sms_fx::Got* ind = AwaitIndication(kept);
    ASSERT_NE(ind, nullptr);
    // The first byte is compared with itself, as its value is not fixed here. The zeros are the
    // memory and location of a message that was not stored.
    EXPECT_EQ(Bytes(ind->bytes.begin(), ind->bytes.begin() + 8), (Bytes{ind->bytes[0], SMS_RECEIVED_IND, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(rxp::SubBlockAt(ind->bytes, kIndSubBlock).at(4), 0x10);
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 0);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());
    EXPECT_EQ(sms_fx::InServer([](SMS_Server* s) { return s->memory_available; }), 0);

    rxt::Deliver type0 = rxt::TextDeliver("ping");
    type0.pid = 0x40;
    // Taken after the first transaction has ended, so that the class 0 indication is not found
    // again in the search for one that must not come.
    const std::size_t kept2 = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(type0));
    EXPECT_EQ(rxp::AwaitReport(reports + 2).value, 0);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());
    const auto after = sms_fx::Kept();
    EXPECT_EQ(sms_fx::Find(std::vector<sms_fx::Got>(after.begin() + static_cast<long>(kept2), after.end()),
                           Key(SMS_RECEIVED_IND)),
              nullptr);
}

TEST(SmsSrvReception, AClassZeroMessageIsAnnouncedNeverStored) { EXPECT_EQ(sms_fx::Run(ClassZeroBody), 0); }

// Full memories: a class 2 message with the SIM memory full and room in the
// phone is refused with 111, not 22, and not announced; a class 1 message
// with the phone memory full goes to the SIM memory when it has room.
void FullBody() {
    rxp::Up();
    const std::size_t reports = rxp::Reports().size();
    // The first argument is for the SIM memory and the second for the phone's. The later call
    // turns them round.
    sms_memory_peer_full_set(true, false);
    const std::size_t kept = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("to the card", 0x12)));
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 111);
    ASSERT_TRUE(rxp::Idle());
    // A single write shows that a class 2 message is not tried in the phone, although there is
    // room.
    ASSERT_EQ(rxp::Writes().size(), 1u);
    EXPECT_EQ(rxp::Writes()[0][2], SMS_MEMORY_SIM);
    const auto got = sms_fx::Kept();
    const std::vector<sms_fx::Got> since(got.begin() + static_cast<long>(kept), got.end());
    EXPECT_EQ(sms_fx::Find(since, Key(SMS_RECEIVED_IND)), nullptr);
    EXPECT_EQ(sms_fx::Find(since, Key(SMS_MEMORY_EXCEEDED_IND)), nullptr);

    sms_memory_peer_full_set(false, true);
    sms_fx::Deliver(rxt::Tpdu(rxt::TextDeliver("to the phone", 0x11)));
    const sms_fx::Got* ind = AwaitIndication(got.size());
    ASSERT_NE(ind, nullptr);
    ASSERT_TRUE(rxp::Idle());
    const auto writes = rxp::Writes();
    // The writes add up over the body: the class 2 attempt, then the refused write to the phone,
    // then the one to the SIM that succeeds. The indication must name the memory of the last.
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[1][2], SMS_MEMORY_PHONE);
    EXPECT_EQ(writes[2][2], SMS_MEMORY_SIM);
    EXPECT_EQ(ind->bytes[2], SMS_MEMORY_SIM);
    EXPECT_EQ(ind->bytes[5], 1);
    EXPECT_EQ(rxp::Reports().back().value, 0);
}

TEST(SmsSrvReception, FullMemoriesByClass) { EXPECT_EQ(sms_fx::Run(FullBody), 0); }

// TPDU lengths: a DELIVER longer than its user data is cut and stored, a
// shorter one refused with 96 (nothing stored or announced); a reserved
// type of 300 bytes (its length byte says 255) is stored as 232.
void LengthsBody() {
    rxp::Up();
    const std::size_t reports = rxp::Reports().size();
    rxt::Deliver d = rxt::TextDeliver("cut me");
    Bytes longer = rxt::Tpdu(d);
    const std::size_t exact = longer.size();
    longer.insert(longer.end(), {0xEE, 0xEE, 0xEE, 0xEE});
    sms_fx::Deliver(longer);
    ASSERT_TRUE(rxp::AwaitWrites(1));
    EXPECT_EQ(rxp::AwaitReport(reports + 1).value, 0);
    ASSERT_TRUE(rxp::Idle());
    const auto nested = rxt::Nested(rxp::SubBlockAt(rxp::Writes()[0], kWriteSubBlock), 16);
    ASSERT_EQ(nested.size(), 3u);
    // A DELIVER without digits and user data is 13 bytes, two of them address. With an eight-byte
    // address the data is exact - 13 - 8 + 2, here 25 - 19 = 6 octets for six septets.
    EXPECT_EQ(nested[2][2], exact - 13 - 8 + 2) << "the user data octets, no more";
    EXPECT_EQ(Bytes(nested[2].begin() + 4, nested[2].begin() + 4 + nested[2][2]), d.ud);

    Bytes shorter = rxt::Tpdu(d);
    shorter.pop_back();
    const std::size_t kept = sms_fx::Kept().size();
    sms_fx::Deliver(shorter);
    const sms_fx::Primitive refused = rxp::AwaitReport(reports + 2);
    EXPECT_EQ(refused.value, 96);
    EXPECT_TRUE(refused.first_null);
    // The network answers the refusal; the transaction ends.
    ASSERT_TRUE(rxp::Idle());
    // Still the one write of the longer message, so the refused TPDU did not reach the memory.
    EXPECT_EQ(rxp::Writes().size(), 1u);
    const auto after = sms_fx::Kept();
    EXPECT_EQ(sms_fx::Find(std::vector<sms_fx::Got>(after.begin() + static_cast<long>(kept), after.end()),
                           Key(SMS_RECEIVED_IND)),
              nullptr);

    Bytes reserved(300);
    // The product is taken first and the low bits set afterwards, so each byte ends in binary 11
    // and the first octet is a reserved type.
    for (std::size_t i = 0; i < reserved.size(); ++i) reserved[i] = static_cast<std::uint8_t>(i * 7 | 3);
    sms_fx::Deliver(reserved, {}, 255);
    ASSERT_TRUE(rxp::AwaitWrites(2));
    EXPECT_EQ(rxp::AwaitReport(reports + 3).value, 0);
    ASSERT_TRUE(rxp::Idle());
    const Bytes write = rxp::Writes()[1];
    EXPECT_EQ(write[2], SMS_MEMORY_ANY);
    const Bytes sb = rxp::SubBlockAt(write, kWriteSubBlock);
    ASSERT_EQ(sb.at(0), SMS_SB_OTHER);
    EXPECT_EQ(sb[2], reserved[0]);
    const auto parts = rxt::Nested(sb, 4);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1][2], 231) << "232 bytes: the first octet and 231";
    EXPECT_EQ(Bytes(parts[1].begin() + 4, parts[1].begin() + 235), Bytes(reserved.begin() + 1, reserved.begin() + 232));
}

TEST(SmsSrvReception, LongerTpdusAreCutShorterOnesRefused) { EXPECT_EQ(sms_fx::Run(LengthsBody), 0); }

// The voice-mail style originator with a single space: announced with
// 0x05, not stored; a special SMS indication with its store bit: stored
// and announced with 0x05.
void WaitingBody() {
    rxp::Up();
    rxt::Deliver vm = rxt::TextDeliver(" ");
    vm.originator = {4, 0xD0, 0x21, 0x43};
    std::size_t kept = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(vm));
    const sms_fx::Got* ind = AwaitIndication(kept, Key(SMS_RECEIVED_WAITING_IND));
    ASSERT_NE(ind, nullptr);
    // The location is 0 because no write took place; stored messages have locations from 1.
    EXPECT_EQ(ind->bytes[5], 0) << "no location";
    ASSERT_TRUE(rxp::Idle());
    EXPECT_TRUE(rxp::Writes().empty());

    // The starting point has to move on, or the wait below would find the first waiting indication
    // again.
    kept = sms_fx::Kept().size();
    sms_fx::Deliver(rxt::Tpdu(rxt::HeaderTextDeliver({0x01, 0x02, 0x81, 0x02}, "fax")));
    ind = AwaitIndication(kept, Key(SMS_RECEIVED_WAITING_IND));
    ASSERT_NE(ind, nullptr);
    // The store bit in 0x81 led to a write, so there is a location now. It is the first one, since
    // the voice mail message before took none.
    EXPECT_EQ(ind->bytes[5], 1);
    ASSERT_TRUE(rxp::Idle());
    EXPECT_EQ(rxp::Writes().size(), 1u);
}

TEST(SmsSrvReception, MessageWaitingIndications) { EXPECT_EQ(sms_fx::Run(WaitingBody), 0); }

}  // namespace

}  // namespace sms_server_receive_test
