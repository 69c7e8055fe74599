// The TPDU record and its header sub-block: the sub-blocks built from each
// kind of record, the record read back, the finders, and headers whose
// lengths pass what they are given or what the record holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace sms_tpdu_test {

namespace {

using Bytes = std::vector<std::uint8_t>;

struct BlockDeleter {
    void operator()(std::uint8_t* p) const { sms_buf_free(p); }
};
using Block = std::unique_ptr<std::uint8_t, BlockDeleter>;

SmsTpduRecord Record(std::uint8_t kind) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = 3;
    r.kind = kind;
    r.record_number = 9;
    // Service centre +491770610000: 7 octets follow.
    const Bytes sc = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc.data(), sc.size());
    return r;
}

Bytes Header(const SmsTpduRecord& r) {
    Block h(sms_tpdu_to_subblock(&r));
    if (!h) return {};
    return Bytes(h.get(), h.get() + h.get()[1]);
}

// The header read into a record from an exact copy, so that a read past
// the length given is caught.
bool Read(SmsTpduRecord* r, const Bytes& header, std::size_t length = SIZE_MAX) {
    const std::size_t n = std::min(length, header.size());
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[n ? n : 1]);
    std::memcpy(exact.get(), header.data(), n);
    return sms_tpdu_from_subblock(r, exact.get(), static_cast<std::uint32_t>(n));
}

// The nested sub-block `id` (type `type` for addresses) as bytes.
Bytes Nested(const Bytes& header, std::uint8_t id, std::uint8_t type = 0) {
    const std::uint8_t* sb = sms_sb_find_nested(header.data(), static_cast<std::uint32_t>(header.size()), id, type);
    return sb ? Bytes(sb, sb + sb[1]) : Bytes{};
}

TEST(SmsTpdu, ADeliverOfFullUserDataAndItsLengths) {
    SmsTpduRecord r = Record(SMS_TPDU_DELIVER);
    r.first_octet = 0x04;
    r.u.deliver.pid = 0;
    r.u.deliver.dcs = 0;
    r.u.deliver.udl = 160;
    const Bytes originator = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};  // 12 digits: 8 bytes
    std::memcpy(r.u.deliver.originator, originator.data(), originator.size());
    const Bytes scts = {0x90, 0x30, 0x21, 0x80, 0x55, 0x10, 0x40};
    std::memcpy(r.u.deliver.scts, scts.data(), scts.size());
    for (std::size_t i = 0; i < SMS_TPDU_USER_DATA_SIZE; ++i) r.u.deliver.user_data[i] = static_cast<std::uint8_t>(i);

    const Bytes h = Header(r);
    ASSERT_FALSE(h.empty());
    const Bytes address = Nested(h, SMS_SB_ADDRESS, SMS_ADDRESS_PARTY);
    ASSERT_EQ(address.size(), 12u);
    EXPECT_EQ(Bytes(address.begin(), address.begin() + 4), (Bytes{SMS_SB_ADDRESS, 12, 1, 8}));
    const Bytes sc = Nested(h, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
    ASSERT_EQ(sc.size(), 12u);
    EXPECT_EQ(sc[3], 8);
    const Bytes ud = Nested(h, SMS_SB_USER_DATA);
    ASSERT_EQ(ud.size(), 144u);
    EXPECT_EQ(ud[2], 140);
    EXPECT_EQ(ud[3], 160);
    EXPECT_EQ(h[1], 16 + 12 + sc.size() + 144);
    EXPECT_EQ(Bytes(h.begin(), h.begin() + 16),
              (Bytes{0, static_cast<std::uint8_t>(h.size()), 0x04, 0, 0, 0x90, 0x30, 0x21, 0x80, 0x55, 0x10, 0x40, 0,
                     0, 0, 3}));
    EXPECT_EQ(sms_sb_deliver_originator(h.data(), static_cast<std::uint32_t>(h.size())), h.data() + 16);
    EXPECT_EQ(sms_sb_submit_destination(h.data(), static_cast<std::uint32_t>(h.size())), nullptr);

    SmsTpduRecord back;
    std::memset(&back, 0xEE, sizeof back);
    ASSERT_TRUE(Read(&back, h));
    EXPECT_EQ(back.sim_status, 0xEE);  // the storage classes' bytes are left
    EXPECT_EQ(back.unused, 0xEE);
    EXPECT_EQ(back.record_number, 0xEE);
    back.sim_status = r.sim_status;
    back.unused = r.unused;
    back.record_number = r.record_number;
    std::memset(back.rest, 0, sizeof back.rest);
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(SmsTpdu, ValidityPeriodsByTheFirstOctet) {
    const struct {
        const char* name;
        std::uint8_t first_octet;
        std::uint8_t size;  // 0: no validity sub-block
        std::uint8_t length;
    } cases[] = {
        {"none", 0x01, 0, 0},
        {"relative", 0x11, 8, 1},
        {"enhanced", 0x09, 12, 7},
        {"absolute", 0x19, 12, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmsTpduRecord r = Record(SMS_TPDU_SUBMIT);
        r.first_octet = c.first_octet;
        r.u.submit.message_reference = 0x33;
        r.u.submit.dcs = 8;
        r.u.submit.udl = 4;
        const Bytes ud = {0x04, 0x16, 0x00, 0x41};
        std::memcpy(r.u.submit.user_data, ud.data(), ud.size());
        const Bytes destination = {3, 0x81, 0x21, 0xF3};
        std::memcpy(r.u.submit.destination, destination.data(), destination.size());
        const Bytes vp = {0xA7, 2, 3, 4, 5, 6, 7};
        std::memcpy(r.u.submit.validity, vp.data(), c.length);
        const Bytes h = Header(r);
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(h[7], c.size ? 4 : 3);
        const Bytes v = Nested(h, SMS_SB_VALIDITY);
        ASSERT_EQ(v.size(), c.size);
        if (c.size) {
            EXPECT_EQ(v[2], c.length);
            EXPECT_EQ(Bytes(v.begin() + 3, v.begin() + 3 + c.length), Bytes(vp.begin(), vp.begin() + c.length));
            EXPECT_NE(sms_sb_submit_validity(h.data(), static_cast<std::uint32_t>(h.size())), nullptr);
        }
        const Bytes u = Nested(h, SMS_SB_USER_DATA);
        ASSERT_EQ(u.size(), 8u);
        EXPECT_EQ(u[2], 4);
        EXPECT_EQ(u[3], 2);  // characters for DCS 8
        SmsTpduRecord back = Record(SMS_TPDU_SUBMIT);
        ASSERT_TRUE(Read(&back, h));
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
}

TEST(SmsTpdu, CommandsRawTpdusAndStatusReportsRoundTrip) {
    SmsTpduRecord command = Record(SMS_TPDU_COMMAND);
    command.first_octet = 0x22;
    command.u.command.message_reference = 5;
    command.u.command.pid = 0;
    command.u.command.command_type = 1;
    command.u.command.message_number = 0x17;
    command.u.command.data_length = 10;
    for (int i = 0; i < 10; ++i) command.u.command.data[i] = static_cast<std::uint8_t>(0xC0 + i);
    const Bytes cd = {2, 0x81, 0x21};
    std::memcpy(command.u.command.destination, cd.data(), cd.size());

    SmsTpduRecord raw_mt = Record(SMS_TPDU_RAW_MT);
    raw_mt.first_octet = 0x03;
    raw_mt.u.raw_mt.data_length = 3;
    raw_mt.u.raw_mt.data[0] = 0xAB;
    raw_mt.u.raw_mt.data[2] = 0xCD;

    SmsTpduRecord raw_mo = Record(SMS_TPDU_RAW_MO);
    raw_mo.first_octet = 0x03;
    raw_mo.u.raw_mo.carried = 0x5A;

    SmsTpduRecord report = Record(SMS_TPDU_STATUS_REPORT);
    report.first_octet = 0x06;
    report.u.report.message_reference = 0x21;
    report.u.report.status = 0x40;
    report.u.report.parameter_indicator[0] = SMS_TPDU_PI_ABSENT;
    const Bytes rcpt = {4, 0x81, 0x21, 0x43};
    std::memcpy(report.u.report.recipient, rcpt.data(), rcpt.size());
    for (int i = 0; i < 7; ++i) {
        report.u.report.scts[i] = static_cast<std::uint8_t>(0x10 + i);
        report.u.report.discharge_time[i] = static_cast<std::uint8_t>(0x20 + i);
    }

    const struct {
        const char* name;
        SmsTpduRecord record;
        std::uint8_t header_size;
        std::uint8_t nested;
    } cases[] = {
        {"command", command, 8, 3},
        {"received raw TPDU", raw_mt, 4, 2},
        {"own raw TPDU without data", raw_mo, 8, 1},
        {"status report", report, 20, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes h = Header(c.record);
        ASSERT_FALSE(h.empty());
        EXPECT_EQ(h[0], c.record.kind);
        std::size_t size = c.header_size;
        for (std::uint8_t i = 0; i < c.nested; ++i) size += h[size + 1];
        EXPECT_EQ(size, h.size());
        SmsTpduRecord back = Record(c.record.kind);
        ASSERT_TRUE(Read(&back, h));
        EXPECT_EQ(std::memcmp(&back, &c.record, sizeof back), 0);
    }
    // The command's data length survives.
    SmsTpduRecord back = Record(SMS_TPDU_COMMAND);
    ASSERT_TRUE(Read(&back, Header(command)));
    EXPECT_EQ(back.u.command.data_length, 10);
    const Bytes h = Header(command);
    const std::uint8_t* data = sms_sb_command_data(h.data(), static_cast<std::uint32_t>(h.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[2], 10);
}

TEST(SmsTpdu, AStatusReportReadsItsParameterIndicatorAndCoding) {
    const Bytes text = {0xCF, 0x05};  // "OK" as two septets
    Bytes h = {1, 0, 0x06, 0x21, 0x40, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 4,
               SMS_SB_ADDRESS, 8, 1, 4, 4, 0x81, 0x21, 0x43,
               SMS_SB_ADDRESS, 8, 2, 1, 0, 0, 0, 0,
               SMS_SB_PARAM_INDICATOR, 8, 2, 0x83, 0x01, 0, 0, 0,
               SMS_SB_CODING, 12, 0x7F, 0x00, SMS_SB_USER_DATA, 8, 2, 2, text[0], text[1], 0, 0};
    h[1] = static_cast<std::uint8_t>(h.size());
    SmsTpduRecord r = Record(SMS_TPDU_STATUS_REPORT);
    ASSERT_TRUE(Read(&r, h));
    EXPECT_EQ(r.kind, SMS_TPDU_STATUS_REPORT);
    EXPECT_EQ(r.first_octet, 0x06);
    EXPECT_EQ(r.u.report.message_reference, 0x21);
    EXPECT_EQ(r.u.report.status, 0x40);
    EXPECT_EQ(r.u.report.parameter_indicator[0], 0x83);
    EXPECT_EQ(r.u.report.parameter_indicator[1], 0x01);
    EXPECT_EQ(r.u.report.pid, 0x7F);
    EXPECT_EQ(r.u.report.dcs, 0);
    EXPECT_EQ(r.u.report.udl, 2);
    EXPECT_EQ(r.u.report.user_data[0], 0xCF);
    EXPECT_EQ(r.u.report.recipient[0], 4);
    EXPECT_EQ(r.sc_address[0], 0);
    EXPECT_EQ(r.u.report.scts[0], 1);
    EXPECT_EQ(r.u.report.discharge_time[6], 14);
    EXPECT_NE(sms_sb_report_coding(h.data(), static_cast<std::uint32_t>(h.size())), nullptr);
    EXPECT_NE(sms_sb_report_parameter_indicator(h.data(), static_cast<std::uint32_t>(h.size())), nullptr);

    // Without the parameter indicator: 0xF0 at [22].
    Bytes without(h.begin(), h.begin() + 36);
    without[19] = 2;
    without[1] = static_cast<std::uint8_t>(without.size());
    SmsTpduRecord w = Record(SMS_TPDU_STATUS_REPORT);
    ASSERT_TRUE(Read(&w, without));
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&w)[22], SMS_TPDU_PI_ABSENT);
    EXPECT_EQ(w.u.report.udl, 0);
}

TEST(SmsTpdu, AUcs2DeliverCountsOctets) {
    SmsTpduRecord r = Record(SMS_TPDU_DELIVER);
    r.u.deliver.dcs = 8;
    r.u.deliver.udl = 100;
    const Bytes h = Header(r);
    const Bytes ud = Nested(h, SMS_SB_USER_DATA);
    ASSERT_EQ(ud.size(), 104u);
    EXPECT_EQ(ud[2], 100);
    EXPECT_EQ(ud[3], 50);
    SmsTpduRecord back = Record(SMS_TPDU_DELIVER);
    ASSERT_TRUE(Read(&back, h));
    EXPECT_EQ(back.u.deliver.udl, 100);
    // No user data: no sub-block, and UDL 0 read back.
    r.u.deliver.udl = 0;
    const Bytes empty = Header(r);
    EXPECT_TRUE(Nested(empty, SMS_SB_USER_DATA).empty());
    EXPECT_EQ(empty[15], 2);
    ASSERT_TRUE(Read(&back, empty));
    EXPECT_EQ(back.u.deliver.udl, 0);
}

TEST(SmsTpdu, KindsAboveFiveAreRefused) {
    SmsTpduRecord r = Record(6);
    EXPECT_EQ(sms_tpdu_to_subblock(&r), nullptr);
    SmsTpduRecord before = Record(SMS_TPDU_DELIVER);
    SmsTpduRecord after = before;
    const Bytes h = {6, 8, 0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(Read(&after, h));
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
    // Kinds 4 and 5 leave the kind byte to the caller.
    SmsTpduRecord raw = Record(SMS_TPDU_DELIVER);
    ASSERT_TRUE(Read(&raw, {SMS_TPDU_RAW_MO, 8, 0x03, 0x5A, 0, 0, 0, 0}));
    EXPECT_EQ(raw.kind, SMS_TPDU_DELIVER);
    EXPECT_EQ(raw.u.raw_mo.carried, 0x5A);
}

// Received headers may claim more than they hold or than the record has
// room for: reads stay within the header and copies within the fields.
TEST(SmsTpdu, CopiesStopAtTheHeaderAndAtTheRecordsFields) {
    // A deliver whose user data claims 200 octets and 250 septets in a
    // sub-block of 252 bytes: 140 octets copied, UDL cut to 160.
    Bytes h(16, 0);
    h[0] = SMS_TPDU_DELIVER;
    h[15] = 2;
    const Bytes address = {SMS_SB_ADDRESS, 20, 1, 16, 30, 0x91, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    h.insert(h.end(), address.begin(), address.end());
    Bytes ud(200, 0x55);
    ud.insert(ud.begin(), {SMS_SB_USER_DATA, 204, 200, 250});
    h.insert(h.end(), ud.begin(), ud.end());
    h[1] = static_cast<std::uint8_t>(h.size());
    ASSERT_EQ(h.size(), 240u);
    SmsTpduRecord r = Record(SMS_TPDU_DELIVER);
    ASSERT_TRUE(Read(&r, h));
    EXPECT_EQ(r.u.deliver.udl, 160);
    EXPECT_EQ(r.u.deliver.user_data[139], 0x55);
    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(&r)[39 + 140], 0);  // nothing past the field
    // 12 of the 16 address bytes.
    EXPECT_EQ(r.u.deliver.originator[11], 10);
    EXPECT_EQ(r.u.deliver.scts[0], 0);

    // Exactly 140 octets of 7-bit data hold 160 septets; one more is cut.
    for (const std::uint8_t septets : {160, 161}) {
        Bytes one(16, 0);
        one[0] = SMS_TPDU_DELIVER;
        one[15] = 1;
        Bytes data(140, 0x11);
        data.insert(data.begin(), {SMS_SB_USER_DATA, 144, 140, septets});
        one.insert(one.end(), data.begin(), data.end());
        one[1] = static_cast<std::uint8_t>(one.size());
        SmsTpduRecord d = Record(SMS_TPDU_DELIVER);
        ASSERT_TRUE(Read(&d, one));
        EXPECT_EQ(d.u.deliver.udl, 160) << int{septets};
    }

    // A validity period claiming 9 bytes: 7 copied.
    const Bytes submit = {SMS_TPDU_SUBMIT, 20, 0x19, 0, 0, 0, 0, 1, SMS_SB_VALIDITY, 12, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    SmsTpduRecord s = Record(SMS_TPDU_SUBMIT);
    ASSERT_TRUE(Read(&s, submit));
    EXPECT_EQ(s.u.submit.validity[6], 7);
    EXPECT_EQ(s.u.submit.user_data[0], 0);

    // The header passing its length by one byte is refused; at its length
    // it is read.
    SmsTpduRecord c = Record(SMS_TPDU_SUBMIT);
    EXPECT_FALSE(Read(&c, submit, submit.size() - 1));
    EXPECT_TRUE(Read(&c, submit, submit.size()));
    // A nested sub-block passing its header ends the walk there.
    Bytes passing = submit;
    passing[9] = 13;
    SmsTpduRecord p = Record(SMS_TPDU_SUBMIT);
    ASSERT_TRUE(Read(&p, passing));
    EXPECT_EQ(p.u.submit.validity[0], 0);
    // So does one of length 0, with what follows it unread.
    const Bytes zero = {SMS_TPDU_RAW_MT, 16, 0x03, 2, SMS_SB_ADDRESS, 0, 2, 1, SMS_SB_USER_DATA, 8, 2, 0, 0xAA, 0xBB, 0, 0};
    SmsTpduRecord z = Record(SMS_TPDU_RAW_MT);
    ASSERT_TRUE(Read(&z, zero));
    EXPECT_EQ(z.u.raw_mt.data_length, 0);
    Bytes fixed = zero;
    fixed[5] = 4;
    ASSERT_TRUE(Read(&z, fixed));
    EXPECT_EQ(z.u.raw_mt.data_length, 2);
    EXPECT_EQ(z.u.raw_mt.data[1], 0xBB);
    // A header shorter than its fixed part is refused.
    EXPECT_FALSE(Read(&z, {SMS_TPDU_DELIVER, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(SmsTpdu, BuildersAndTheWrapperFinder) {
    EXPECT_EQ(sms_sb_round4(0), 0);
    EXPECT_EQ(sms_sb_round4(5), 8);
    EXPECT_EQ(sms_sb_round4(8), 8);
    // An empty service centre field still gives a sub-block.
    const std::uint8_t empty[SMS_TPDU_ADDRESS_SIZE] = {};
    Block sc(sms_sb_sc_address(empty));
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(Bytes(sc.get(), sc.get() + 8), (Bytes{SMS_SB_ADDRESS, 8, 2, 1, 0, 0, 0, 0}));
    // A field claiming more than 12 bytes gives 12.
    std::uint8_t wide[SMS_TPDU_ADDRESS_SIZE] = {40, 0x91};
    Block tp(sms_sb_tp_address(wide));
    ASSERT_NE(tp, nullptr);
    EXPECT_EQ(tp.get()[1], 16);
    EXPECT_EQ(tp.get()[3], 12);
    EXPECT_EQ(sms_sb_user_data(wide, 0, 0), nullptr);
    EXPECT_EQ(sms_sb_raw_data(wide, 0), nullptr);
    const std::uint8_t vp[7] = {1};
    EXPECT_EQ(sms_sb_validity(0x01, vp), nullptr);

    const Bytes wrapper = {SMS_SB_PICTURE_WRAPPER, 2, 0, 28, SMS_SB_PICTURE, 0, 0, 16, 1, 0, 0, 0, 8, 1, 0, 1,
                           0xFF, 0, 0, 0, SMS_SB_DELIVER, 8, 0, 0, 0, 0, 0, 0};
    std::unique_ptr<std::uint8_t[]> exact(new std::uint8_t[wrapper.size()]);
    std::memcpy(exact.get(), wrapper.data(), wrapper.size());
    const auto n = static_cast<std::uint32_t>(wrapper.size());
    EXPECT_EQ(sms_sb_find_in_wrapper(exact.get(), n, SMS_SB_PICTURE), exact.get() + 4);
    EXPECT_EQ(sms_sb_find_in_wrapper(exact.get(), n, SMS_SB_DELIVER), exact.get() + 20);
    EXPECT_EQ(sms_sb_find_in_wrapper(exact.get(), n, SMS_SB_SUBMIT), nullptr);
    EXPECT_EQ(sms_sb_find_in_wrapper(exact.get(), n - 1, SMS_SB_DELIVER), nullptr);
    EXPECT_EQ(sms_sb_find_in_wrapper(exact.get() + 4, n - 4, SMS_SB_DELIVER), nullptr);
}

}  // namespace

}  // namespace sms_tpdu_test
