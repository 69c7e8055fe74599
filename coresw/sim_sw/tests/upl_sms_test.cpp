// The short message records of EF SMS and the SMS parameter records of
// EF SMSP: the conversions between card records and the images (each kind
// encoded and decoded back, the refusals, the limits of addresses and user
// data, the records a card may hold that no phone wrote), the status
// rewrite of a received message into one to send, and, against a card of
// the test's own behind the real link layer (upl_card_fake.h), the store,
// read, clear, status and reference procedures and the parameter write and
// read. With libosmocore the stored originating address is compared with
// gsm340_gen_oa and the packed user data decoded with gsm_7bit_decode_n.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#if defined(SIM_SW_HAVE_OSMOGSM)
extern "C" {
#include <stdint.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
#include <osmocom/gsm/gsm_utils.h>
}
#endif

#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_atk_test_bytes.h"
#include "upl_card_fake.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_proc.h"
#include "upl_sms.h"
#include "upl_task.h"

namespace fake {
std::ostream& operator<<(std::ostream& o, const Event& e);
}  // namespace fake

namespace upl_sms_test {

namespace {

namespace im = upl_sms_image;
namespace pm = upl_smsp_image;
using Bytes = std::vector<std::uint8_t>;

// ---- Building images ----

using atk_test::Address;
using atk_test::Pack7;

void Put(Bytes& b, std::size_t at, const Bytes& what) { std::copy(what.begin(), what.end(), b.begin() + at); }

const Bytes kSca = {0x07, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};  // length 7: +447785016005
const Bytes kScts = {0x20, 0x21, 0x30, 0x41, 0x52, 0x63, 0x40};
const std::string kText = "Hello card";
const std::string kOriginator = "12345678901";  // 11 digits

Bytes Image(std::uint8_t status, std::uint8_t kind, std::uint8_t first) {
    Bytes b(UPL_SMS_IMAGE, 0);
    b[im::kStatus] = status;
    b[im::kKind] = kind;
    b[im::kRecord] = 3;
    Put(b, im::kSca, kSca);
    b[im::kFirstOctet] = first;
    return b;
}

Bytes Deliver(std::uint8_t status = 0x03, const std::string& oa = kOriginator) {
    Bytes b = Image(status, UPL_SMS_DELIVER, 0x04);
    b[im::kDeliverPid] = 0x00;
    b[im::kDeliverDcs] = 0x00;
    b[im::kDeliverUdl] = static_cast<std::uint8_t>(kText.size());
    Put(b, im::kDeliverOa, Address(oa));
    Put(b, im::kDeliverScts, kScts);
    Put(b, im::kDeliverUd, Pack7(kText));
    return b;
}

Bytes Submit(std::uint8_t status, std::uint8_t first, std::uint8_t dcs = 0x04, std::uint8_t udl = 5) {
    Bytes b = Image(status, UPL_SMS_SUBMIT, first);
    b[im::kSubmitMr] = 0x21;
    b[im::kSubmitPid] = 0x00;
    b[im::kSubmitDcs] = dcs;
    b[im::kSubmitUdl] = udl;
    Put(b, im::kSubmitDa, Address("4912345"));
    Put(b, im::kSubmitVp, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36});
    for (std::size_t i = 0; i < 140; ++i) b[im::kSubmitUd + i] = static_cast<std::uint8_t>(0x41 + i % 26);
    return b;
}

Bytes Report() {
    Bytes b = Image(0x01, UPL_SMS_STATUS_REPORT, 0x02);
    b[im::kReportMr] = 0x44;
    b[im::kReportSt] = 0x00;
    Put(b, im::kReportRa, Address("4912345"));
    Put(b, im::kReportScts, kScts);
    Put(b, im::kReportDt, {1, 2, 3, 4, 5, 6, 7});
    return b;
}

Bytes Command() {
    Bytes b = Image(0x07, UPL_SMS_COMMAND, 0x02);
    b[im::kCommandMr] = 0x45;
    b[im::kCommandPid] = 0x00;
    b[im::kCommandCt] = 0x01;
    b[im::kCommandMn] = 0x09;
    Put(b, im::kCommandDa, Address("123"));
    b[im::kCommandCdl] = 4;
    Put(b, im::kCommandCd, {0xC1, 0xC2, 0xC3, 0xC4});
    return b;
}

Bytes Other(bool mo) {
    Bytes b = Image(mo ? 0x05 : 0x01, mo ? UPL_SMS_OTHER_MO : UPL_SMS_OTHER_MT, 0x03);
    if (mo) {
        b[im::kOtherMoMr] = 0x46;
        b[im::kOtherMoLength] = 161;
        for (int i = 0; i < 161; ++i) b[im::kOtherMoBytes + i] = static_cast<std::uint8_t>(i);
    } else {
        b[im::kOtherMtLength] = 162;
        for (int i = 0; i < 162; ++i) b[im::kOtherMtBytes + i] = static_cast<std::uint8_t>(i);
    }
    return b;
}

// Encodes into a record of exactly 176 bytes (the sanitizer sees a write
// past it); empty when refused.
Bytes Encode(const Bytes& image) {
    Bytes record(UPL_SMS_CARD, 0xEE);
    if (!upl_sms_record_encode(image.data(), record.data())) return {};
    return record;
}

Bytes Parse(const Bytes& record, bool* used = nullptr) {
    Bytes image(UPL_SMS_IMAGE, 0xEE);
    image[im::kRecord] = 3;
    const bool u = upl_sms_record_parse(record.data(), image.data());
    if (used) *used = u;
    return image;
}

Bytes Slice(const Bytes& b, std::size_t at, std::size_t n) { return Bytes(b.begin() + at, b.begin() + at + n); }

// ---- Conversions ----

TEST(UplSmsRecord, EachKindEncodesAndDecodesBack) {
    struct Case {
        const char* what;
        Bytes image;
        std::vector<std::pair<std::size_t, std::size_t>> fields;  // {offset, length} compared
    };
    const std::vector<Case> cases = {
        {"DELIVER", Deliver(), {{0, 2}, {4, 8}, {16, 4}, {20, 8}, {32, 7}, {39, 9}}},
        {"STATUS-REPORT", Report(), {{0, 2}, {4, 8}, {16, 3}, {175, 6}, {187, 7}, {194, 7}}},
        {"SUBMIT, relative validity", Submit(0x05, 0x11), {{0, 2}, {4, 8}, {16, 5}, {21, 6}, {33, 1}, {40, 5}}},
        {"SUBMIT, absolute validity", Submit(0x07, 0x19), {{0, 2}, {4, 8}, {16, 5}, {21, 6}, {33, 7}, {40, 5}}},
        {"COMMAND", Command(), {{0, 2}, {4, 8}, {16, 6}, {22, 4}, {34, 4}}},
        {"other mobile-terminated", Other(false), {{0, 2}, {4, 8}, {16, 2}, {18, 162}}},
        {"other mobile-originated", Other(true), {{0, 2}, {4, 8}, {16, 3}, {19, 161}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes record = Encode(c.image);
        ASSERT_EQ(record.size(), UPL_SMS_CARD);
        EXPECT_EQ(record[0], c.image[0]);
        EXPECT_EQ(Slice(record, 1, 8), kSca);
        bool used = false;
        const Bytes back = Parse(record, &used);
        EXPECT_TRUE(used);
        EXPECT_EQ(back[im::kRead], UPL_SMS_IMAGE_READ);
        EXPECT_EQ(back[im::kRecord], 3);
        for (const auto& [at, n] : c.fields) EXPECT_EQ(Slice(back, at, n), Slice(c.image, at, n)) << "offset " << at;
    }
}

TEST(UplSmsRecord, CardLayoutOfTheFields) {
    // SUBMIT, status 0x07, absolute validity: TP-MR, TP-DA, TP-PID, TP-DCS,
    // 7 VP bytes, TP-UDL, TP-UD.
    Bytes r = Encode(Submit(0x07, 0x19));
    ASSERT_FALSE(r.empty());
    std::size_t at = 1 + 8;
    EXPECT_EQ(r[at++], 0x19);
    EXPECT_EQ(r[at++], 0x21);  // TP-MR
    EXPECT_EQ(Slice(r, at, 6), Address("4912345"));
    at += 6;
    EXPECT_EQ(r[at++], 0x00);  // TP-PID
    EXPECT_EQ(r[at++], 0x04);  // TP-DCS
    EXPECT_EQ(Slice(r, at, 7), (Bytes{0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36}));
    at += 7;
    EXPECT_EQ(r[at++], 5);  // TP-UDL
    EXPECT_EQ(Slice(r, at, 5), (Bytes{0x41, 0x42, 0x43, 0x44, 0x45}));
    EXPECT_EQ(r[at + 5], 0xFF);
    // Without a validity period format no VP byte is written.
    r = Encode(Submit(0x07, 0x01));
    EXPECT_EQ(r[9 + 2 + 6 + 2], 5);
    // DELIVER: TP-OA, TP-PID, TP-DCS, TP-SCTS, TP-UDL, TP-UD.
    r = Encode(Deliver());
    EXPECT_EQ(Slice(r, 10, 8), Address(kOriginator));
    EXPECT_EQ(Slice(r, 20, 7), kScts);
    EXPECT_EQ(r[27], kText.size());
    EXPECT_EQ(Slice(r, 28, Pack7(kText).size()), Pack7(kText));
    // STATUS-REPORT with status 0x00 keeps the TP-MR byte 0xFF.
    Bytes report = Report();
    report[im::kStatus] = 0x02;
    r = Encode(report);
    EXPECT_EQ(r[10], 0xFF);
    EXPECT_EQ(Slice(r, 11, 6), Address("4912345"));
}

TEST(UplSmsRecord, RefusalsAndLimits) {
    struct Case {
        const char* what;
        std::function<Bytes()> image;
        bool stored;
    };
    const auto deliver_ud = [](std::uint8_t dcs, std::uint8_t udl) {
        Bytes b = Deliver();
        b[im::kDeliverDcs] = dcs;
        b[im::kDeliverUdl] = udl;
        return b;
    };
    const std::vector<Case> cases = {
        {"DELIVER with MTI 1", [] { Bytes b = Deliver(); b[im::kFirstOctet] = 0x05; return b; }, false},
        {"DELIVER with the origin bit", [] { return Deliver(0x05); }, false},
        {"SUBMIT without the origin bit", [] { return Submit(0x03, 0x11); }, false},
        {"STATUS-REPORT with MTI 0", [] { Bytes b = Report(); b[im::kFirstOctet] = 0x00; return b; }, false},
        {"COMMAND with MTI 1", [] { Bytes b = Command(); b[im::kFirstOctet] = 0x01; return b; }, false},
        {"other mobile-terminated with MTI 2", [] { Bytes b = Other(false); b[im::kFirstOctet] = 0x02; return b; },
         false},
        {"originator of 20 digits", [] { return Deliver(0x03, "12345678901234567890"); }, true},
        {"originator of 21 digits", [] { Bytes b = Deliver(); b[im::kDeliverOa] = 21; return b; }, false},
        {"destination of 21 digits", [] { Bytes b = Submit(0x05, 0x11); b[im::kSubmitDa] = 21; return b; }, false},
        {"8-bit user data of 140 octets", [&] { return deliver_ud(0x04, 140); }, true},
        {"8-bit user data of 141 octets", [&] { return deliver_ud(0x04, 141); }, false},
        {"7-bit user data of 160 septets", [&] { return deliver_ud(0x00, 160); }, true},
        {"7-bit user data of 161 septets", [&] { return deliver_ud(0x00, 161); }, false},
        {"SUBMIT with 141 octets", [] { return Submit(0x05, 0x11, 0x04, 141); }, false},
        {"SUBMIT with 140 octets and absolute validity: cut at the record end",
         [] { return Submit(0x07, 0x19, 0x04, 140); }, true},
        {"kind 9 stores the image bytes", [] { return Image(0x01, 9, 0x00); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes record(UPL_SMS_CARD, 0xEE);
        const Bytes image = c.image();
        EXPECT_EQ(upl_sms_record_encode(image.data(), record.data()), c.stored);
        if (!c.stored) EXPECT_EQ(record, Bytes(UPL_SMS_CARD, 0xEE));
    }
}

TEST(UplSmsRecord, CardRecordsNoPhoneWrote) {
    // Status 0x00: free whatever follows, with the 163 bytes after the address.
    Bytes record(UPL_SMS_CARD, 0x5A);
    record[0] = 0x00;
    record[1] = 0x03;
    bool used = true;
    Bytes image = Parse(record, &used);
    EXPECT_FALSE(used);
    EXPECT_EQ(image[im::kKind], UPL_SMS_FREE);
    EXPECT_EQ(image[im::kStatus], 0);
    EXPECT_EQ(image[im::kSca], 3);
    EXPECT_EQ(Slice(image, im::kFreeBytes, 163), Bytes(163, 0x5A));
    // An address length of 0xFF: free, nothing skipped.
    record.assign(UPL_SMS_CARD, 0xFF);
    record[0] = 0x01;
    image = Parse(record, &used);
    EXPECT_FALSE(used);
    EXPECT_EQ(image[im::kKind], UPL_SMS_FREE);
    EXPECT_EQ(image[im::kSca], 0);
    // An address length of 12 or more: none copied, none skipped.
    record = Encode(Deliver());
    record[1] = 12;
    image = Parse(record, &used);
    EXPECT_TRUE(used);
    EXPECT_EQ(image[im::kSca], 0);
    EXPECT_EQ(image[im::kFirstOctet], 0x91);  // the byte after the length
    // An originator of more than 20 digits: length 0, two bytes passed.
    record = Encode(Deliver());
    record[10] = 0x30;
    image = Parse(record, &used);
    EXPECT_EQ(image[im::kKind], UPL_SMS_DELIVER);
    EXPECT_EQ(image[im::kDeliverOa], 0);
    EXPECT_EQ(image[im::kDeliverPid], record[12]);
    // User data claimed beyond the record: cut at the TPDU end (163 bytes
    // after an 11-byte address), the rest of the image untouched by them.
    // SUBMIT with a 20-digit destination and absolute validity leaves 139.
    record.assign(UPL_SMS_CARD, 0x77);
    record[0] = 0x07;
    record[1] = 11;
    record[13] = 0x19;  // SUBMIT, absolute validity
    record[15] = 20;    // destination of 20 digits: 12 bytes
    record[28] = 0x04;  // 8-bit
    record[36] = 140;   // UDL
    image = Parse(record, &used);
    EXPECT_EQ(image[im::kKind], UPL_SMS_SUBMIT);
    EXPECT_EQ(image[im::kSubmitUdl], 140);
    EXPECT_EQ(Slice(image, im::kSubmitUd, 139), Bytes(139, 0x77));
    EXPECT_EQ(image[im::kSubmitUd + 139], 0);
    // COMMAND data claimed as 255 bytes: cut the same way.
    record.assign(UPL_SMS_CARD, 0x66);
    record[0] = 0x05;
    record[1] = 0;
    record[2] = 0x02;  // COMMAND
    record[7] = 2;     // destination of 2 digits: 3 bytes
    record[10] = 255;  // CDL
    image = Parse(record, &used);
    EXPECT_EQ(image[im::kKind], UPL_SMS_COMMAND);
    EXPECT_EQ(image[im::kCommandCdl], 255);
    EXPECT_EQ(Slice(image, im::kCommandCd, 154), Bytes(154, 0x66));
    EXPECT_EQ(image[im::kCommandCd + 154], 0);
}

// A received DELIVER record from the card with an 11-digit originator.
Bytes Received(std::uint8_t status, const std::string& oa) {
    Bytes image = Deliver(status, oa);
    return Encode(image);
}

TEST(UplSmsRecord, StatusRewriteOfAReceivedMessage) {
    // Status 5 on a received record (11-digit originator): outgoing layout.
    Bytes r = Received(0x01, kOriginator);
    ASSERT_FALSE(r.empty());
    const Bytes before = r;
    upl_sms_status_apply(r.data(), 0x05);
    EXPECT_EQ(r[0], 0x05);
    EXPECT_EQ(Slice(r, 1, 8), kSca);
    EXPECT_EQ(r[9], 0x01);   // SMS-SUBMIT
    EXPECT_EQ(r[10], 0xFF);  // TP-MR
    EXPECT_EQ(r[11], 0x00);  // TP-DA: no digits
    EXPECT_EQ(r[12], 0x00);  // its type
    EXPECT_EQ(r[13], 0x00);  // TP-PID
    EXPECT_EQ(r[14], 0x00);  // TP-DCS
    EXPECT_EQ(r[15], kText.size());
    EXPECT_EQ(Slice(r, 16, Pack7(kText).size()), Pack7(kText));
    // It decodes as a SUBMIT with the same text.
    const Bytes image = Parse(r);
    EXPECT_EQ(image[im::kKind], UPL_SMS_SUBMIT);
    EXPECT_EQ(image[im::kSubmitDa], 0);
    EXPECT_EQ(image[im::kSubmitUdl], kText.size());
    EXPECT_EQ(Slice(image, im::kSubmitUd, Pack7(kText).size()), Pack7(kText));

    struct Case {
        const char* what;
        std::uint8_t stored, status;
        bool rewritten;
    };
    const std::vector<Case> cases = {
        {"3 to 7", 0x03, 0x07, true},   {"1 to 1", 0x01, 0x01, false}, {"1 to 3", 0x01, 0x03, false},
        {"5 to 7", 0x05, 0x07, false},  {"3 to 0", 0x03, 0x00, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes rec = before;
        rec[0] = c.stored;
        Bytes expect = rec;
        upl_sms_status_apply(rec.data(), c.status);
        EXPECT_EQ(rec[0], c.status);
        EXPECT_EQ(rec[9] == 0x01, c.rewritten);
        if (!c.rewritten) {
            expect[0] = c.status;
            EXPECT_EQ(rec, expect);
        }
    }
    // The largest addresses (length byte 12, 20 digits): the move ends at the
    // record end, 140 bytes instead of 141 (the record has exactly 176, the
    // sanitizer sees a byte more).
    Bytes big(UPL_SMS_CARD, 0xFF);
    big[0] = 0x01;
    big[1] = 12;
    big[14] = 0x04;
    big[15] = 20;
    for (std::size_t i = 36; i < UPL_SMS_CARD; ++i) big[i] = static_cast<std::uint8_t>(i);
    upl_sms_status_apply(big.data(), 0x07);
    EXPECT_EQ(big[0], 0x07);
    EXPECT_EQ(big[20], 36);
    EXPECT_EQ(big[20 + 139], 175);
}

// ---- SMS parameters ----

Bytes SmspImage() {
    Bytes b(UPL_SMSP_IMAGE, 0);
    b[pm::kRecord] = 1;
    b[pm::kIndicators] = 0x00;
    b[pm::kPid] = 0x00;
    b[pm::kDcs] = 0x04;
    b[pm::kVp] = 0xA7;
    Put(b, pm::kDa, Address("4912345"));
    Put(b, pm::kSca, Slice(kSca, 0, 8));
    std::memset(b.data() + pm::kAlpha, 0xFF, 17);
    std::memcpy(b.data() + pm::kAlpha, "Office", 6);
    return b;
}

TEST(UplSmsParameters, RecordBuiltAndReadBack) {
    constexpr std::uint8_t kAlpha = 12;
    Bytes old(kAlpha + 28, 0xFF);
    Bytes record(kAlpha + 28, 0xEE);
    upl_smsp_record_build(SmspImage().data(), old.data(), kAlpha, record.data());
    EXPECT_EQ(Slice(record, 0, 7), (Bytes{'O', 'f', 'f', 'i', 'c', 'e', 0xFF}));
    EXPECT_EQ(record[kAlpha], 0xE0);  // every parameter present
    EXPECT_EQ(Slice(record, kAlpha + 1, 6), Address("4912345"));
    EXPECT_EQ(Slice(record, kAlpha + 13, 8), kSca);
    EXPECT_EQ(record[kAlpha + 25], 0x00);
    EXPECT_EQ(record[kAlpha + 26], 0x04);
    EXPECT_EQ(record[kAlpha + 27], 0xA7);
    Bytes image(UPL_SMSP_IMAGE, 0xEE);
    upl_smsp_record_parse(record.data(), kAlpha, image.data());
    EXPECT_EQ(image[pm::kIndicators], 0xE0);
    EXPECT_EQ(Slice(image, pm::kDa, 6), Address("4912345"));
    EXPECT_EQ(Slice(image, pm::kSca, 8), kSca);
    EXPECT_EQ(image[pm::kVp], 0xA7);
    EXPECT_EQ(Slice(image, pm::kAlpha, 17), Slice(SmspImage(), pm::kAlpha, 17));

    // Indicator bit 0 set: the TP-DA on the card stays.
    Bytes keep = SmspImage();
    keep[pm::kIndicators] = UPL_SMSP_NO_DA;
    Put(keep, pm::kDa, Address("777"));
    Bytes again(kAlpha + 28, 0xEE);
    upl_smsp_record_build(keep.data(), record.data(), kAlpha, again.data());
    EXPECT_EQ(Slice(again, kAlpha + 1, 12), Slice(record, kAlpha + 1, 12));
    EXPECT_EQ(again[kAlpha] & UPL_SMSP_NO_DA, 0);  // present on the card before
    // No destination (0 digits) and an address of 12 bytes: left 0xFF, marked absent.
    Bytes none = SmspImage();
    none[pm::kDa] = 0;
    none[pm::kSca] = 12;
    upl_smsp_record_build(none.data(), record.data(), kAlpha, again.data());
    EXPECT_EQ(Slice(again, kAlpha + 1, 24), Bytes(24, 0xFF));
    EXPECT_EQ(again[kAlpha], 0xE0 | UPL_SMSP_NO_DA | UPL_SMSP_NO_SCA);
    upl_smsp_record_parse(again.data(), kAlpha, image.data());
    EXPECT_EQ(image[pm::kIndicators], 0xFF & ~(UPL_SMSP_NO_PID | UPL_SMSP_NO_DCS | UPL_SMSP_NO_VP));
    EXPECT_EQ(image[pm::kDa], 0);
    EXPECT_EQ(image[pm::kSca], 0);
    // An alpha field longer than the image's 16 bytes: read gives 16 of them.
    Bytes wide(40 + 28, 0x41);
    wide[40] = 0xFF;
    upl_smsp_record_parse(wide.data(), 40, image.data());
    EXPECT_EQ(Slice(image, pm::kAlpha, 17), (Bytes{0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41,
                                                   0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0xFF}));
}

#if defined(SIM_SW_HAVE_OSMOGSM)
TEST(UplSmsOsmocore, StoredDeliverAddressAndUserDataAsTheOracle) {
    for (const std::string& number : {std::string("12345678901"), std::string("4917012345678"),
                                      std::string("1"), std::string("12345678901234567890")}) {
        SCOPED_TRACE(number);
        const Bytes record = Encode(Deliver(0x03, number));
        ASSERT_FALSE(record.empty());
        std::uint8_t oa[16];
        const int n = gsm340_gen_oa(oa, sizeof oa, 1, 1, number.c_str());
        ASSERT_GT(n, 2);
        EXPECT_EQ(Slice(record, 10, static_cast<std::size_t>(n)), Bytes(oa, oa + n));
        const std::size_t ud = 10 + static_cast<std::size_t>(n) + 2 + 7;
        char text[200] = {};
        gsm_7bit_decode_n(text, sizeof text, record.data() + ud + 1, record[ud]);
        EXPECT_EQ(std::string(text), kText);
    }
}
#endif

// ---- The procedures against the card ----

using fake::Event;
Event E(std::uint16_t id, std::uintptr_t a1, std::uintptr_t a2 = 0) { return {id, a1, a2}; }

constexpr std::size_t kRecords = 5;
constexpr std::uint8_t kSmspAlpha = 12;

Bytes& SmsFile() { return fake::card().efs[{0x7F10, 0x6F3C}].data; }
Bytes CardRecord(std::size_t n) { return Slice(SmsFile(), (n - 1) * UPL_SMS_CARD, UPL_SMS_CARD); }

void Setup() {
    fake::session_running();
    const std::uint8_t sst[12] = {0xCF, 0x33, 0x0C};
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
    *upl_files_state() = UplFilesState{};
    upl_selection_reset();
    upl_sms_store_reset();
    fake::File sms;
    sms.structure = fake::Structure::kLinear;
    sms.record_length = UPL_SMS_CARD;
    sms.data.assign(UPL_SMS_CARD * kRecords, 0xFF);
    for (std::size_t i = 0; i < kRecords; ++i) sms.data[i * UPL_SMS_CARD] = 0x00;
    sms.needs_chv1 = true;
    fake::card().efs[{0x7F10, 0x6F3C}] = sms;
    fake::File smsp;
    smsp.structure = fake::Structure::kLinear;
    smsp.record_length = kSmspAlpha + 28;
    smsp.data.assign(2u * (kSmspAlpha + 28), 0xFF);
    fake::card().efs[{0x7F10, 0x6F42}] = smsp;
    sim_cache_control()->file_sizes[UPL_FS_SMSP_ALPHA] = kSmspAlpha;
    sim_cache_control()->file_sizes[UPL_FS_SMSP_COUNT] = 2;
    EXPECT_EQ(upl_sms_store_count(), UPL_RC_SMS_STORE_OK);
    fake::events_take();
    fake::commands_take();
}

// Runs a request as the task loop does (the block freed afterwards).
template <typename T>
std::uint16_t Request(const T& request) {
    auto* block = static_cast<T*>(os_block_alloc(sizeof(T)));
    std::memcpy(block, &request, sizeof(T));
    const std::uint16_t r = upl_request_dispatch(block);
    os_block_dealloc(block);
    return r;
}
std::uint16_t Store(std::uint16_t id, const Bytes& image) {
    sim_upl_data_req<UPL_SMS_IMAGE> r{};
    r.id = id;
    std::memcpy(r.data, image.data(), UPL_SMS_IMAGE);
    return Request(r);
}
std::uint16_t Bytes2(std::uint16_t id, std::uint8_t a, std::uint8_t b = 0) {
    sim_upl_byte_req r{};
    r.id = id;
    r.bytes[0] = a;
    r.bytes[1] = b;
    return Request(r);
}
// The image of a read record (0x0770), freed.
Bytes ReadBack(std::uint8_t index, std::uint8_t* cause) {
    EXPECT_EQ(Bytes2(SIM_UPL_SMS_STORAGE, index), UPL_RC_DONE);
    const std::vector<Event> events = fake::events_take();
    EXPECT_EQ(events.size(), 1u);
    if (events.size() != 1 || events[0].id != SIM_EV_SMS_STORAGE) return {};
    *cause = static_cast<std::uint8_t>(events[0].a1);
    auto* block = reinterpret_cast<std::uint8_t*>(events[0].a2);
    if (!block) return {};
    Bytes image(block, block + UPL_SMS_IMAGE);
    os_block_dealloc(block);
    return image;
}

void StoreReadClearCases() {
    // A DELIVER stored in record 3 reads back with the same fields.
    Setup();
    const Bytes image = Deliver();
    EXPECT_EQ(Store(SIM_UPL_SMS_WRITE, image), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_WRITE, UI_SIM_SMS_STORE_OK, 3)}));
    EXPECT_EQ(CardRecord(3), Encode(image));
    std::uint8_t cause = 0;
    Bytes back = ReadBack(3, &cause);
    EXPECT_EQ(cause, UI_SIM_SMS_READ_OK);
    ASSERT_EQ(back.size(), UPL_SMS_IMAGE);
    EXPECT_EQ(back[im::kKind], UPL_SMS_DELIVER);
    EXPECT_EQ(back[im::kRecord], 3);
    EXPECT_EQ(Slice(back, 0, 2), Slice(image, 0, 2));
    EXPECT_EQ(Slice(back, 4, 50), Slice(image, 4, 50));
    // A free record reads as kind 6.
    back = ReadBack(1, &cause);
    EXPECT_EQ(cause, UI_SIM_SMS_READ_OK);
    EXPECT_EQ(back[im::kKind], UPL_SMS_FREE);

    // Record 0 and one past the count: refused by every procedure.
    for (std::uint8_t bad : {std::uint8_t{0}, std::uint8_t{kRecords + 1}}) {
        SCOPED_TRACE(int(bad));
        Bytes b = image;
        b[im::kRecord] = bad;
        const Bytes file = SmsFile();
        fake::commands_take();
        EXPECT_EQ(Store(SIM_UPL_SMS_WRITE, b), UPL_RC_SMS_REFUSED);
        EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_WRITE, UI_SIM_SMS_MEMORY_FULL, 0)}));
        EXPECT_EQ(Store(SIM_UPL_SHORT_MSG_3, b), UPL_RC_SMS_REFUSED);
        fake::events_take();
        EXPECT_EQ(Bytes2(SIM_UPL_SMS_STORAGE, bad), UPL_RC_DONE);
        EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_STORAGE, UI_SIM_SMS_INVALID_LOCATION, 0)}));
        EXPECT_EQ(Bytes2(SIM_UPL_SMS_STATUS_READ, bad), 620);
        EXPECT_EQ(Bytes2(SIM_UPL_SMS_STATUS_SET, bad, 0x01), 653);
        EXPECT_TRUE(fake::events_take().empty());
        for (const fake::Apdu& a : fake::commands_take()) {
            EXPECT_NE(a.ins(), SIM_INS_UPDATE_RECORD);
            EXPECT_NE(a.ins(), SIM_INS_READ_RECORD);
        }
        EXPECT_EQ(SmsFile(), file);
    }
    // A refused image changes nothing on the card.
    Bytes wrong = image;
    wrong[im::kFirstOctet] = 0x05;
    EXPECT_EQ(Store(SIM_UPL_SMS_WRITE, wrong), UPL_RC_SMS_REFUSED);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_WRITE, UI_SIM_UPDATE_IMPOSSIBLE, 0)}));

    // Store, then clear: the store's event, the record left free.
    Bytes four = image;
    four[im::kRecord] = 4;
    EXPECT_EQ(Store(SIM_UPL_SHORT_MSG_3, four), UPL_RC_SMS_CLEARED);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_WRITE, UI_SIM_SMS_STORE_OK, 4)}));
    Bytes free_record(UPL_SMS_CARD, 0xFF);
    free_record[0] = 0x00;
    EXPECT_EQ(CardRecord(4), free_record);
    // The task loop's dispatcher turns 123 into the clear indication.
    upl_result_dispatch(UPL_RC_SMS_CLEARED);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_6C, UI_SIM_SMS_CLEAR_OK)}));

    // A card that refuses the update: 663 and the failure event.
    fake::force(SIM_INS_UPDATE_RECORD, {0x94, 0x02});
    EXPECT_EQ(Store(SIM_UPL_SMS_WRITE, image), UPL_RC_SMS_REFUSED);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_WRITE, UI_SIM_UPDATE_IMPOSSIBLE, 0)}));
}
TEST(UplSmsProcedures, StoreReadAndClear) { EXPECT_EQ(fake::run(StoreReadClearCases), 0); }

void StatusCases() {
    Setup();
    ASSERT_EQ(Store(SIM_UPL_SMS_WRITE, Deliver(0x01)), UPL_RC_DONE);
    fake::events_take();
    // Status 5 on the received record: rewritten into the outgoing layout.
    Bytes expect = CardRecord(3);
    upl_sms_status_apply(expect.data(), 0x05);
    EXPECT_EQ(Bytes2(SIM_UPL_SMS_STATUS_SET, 3, 0x05), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_STATUS, UI_SIM_SMS_UPDATE_OK, 3)}));
    EXPECT_EQ(CardRecord(3), expect);
    EXPECT_EQ(CardRecord(3)[9], 0x01);
    std::uint8_t cause = 0;
    Bytes back = ReadBack(3, &cause);
    EXPECT_EQ(back[im::kKind], UPL_SMS_SUBMIT);
    EXPECT_EQ(back[im::kStatus], 0x05);
    // The message reference of the now mobile-originated record (position
    // L + 3 = 10).
    auto* pair = static_cast<std::uint8_t*>(os_block_alloc(2));
    pair[0] = 3;
    pair[1] = 0x5C;
    sim_upl_pointer_req mr{SIM_UPL_SHORT_MSG_1, pair};
    EXPECT_EQ(Request(mr), UPL_RC_DONE);
    EXPECT_TRUE(fake::events_take().empty());
    EXPECT_EQ(CardRecord(3)[10], 0x5C);
    // On a received record nothing is written.
    ASSERT_EQ(Store(SIM_UPL_SMS_WRITE, Deliver(0x03)), UPL_RC_DONE);
    fake::events_take();
    const Bytes received = CardRecord(3);
    pair = static_cast<std::uint8_t*>(os_block_alloc(2));
    pair[0] = 3;
    pair[1] = 0x5D;
    mr.pointer = pair;
    fake::commands_take();
    EXPECT_EQ(Request(mr), UPL_RC_DONE);
    EXPECT_EQ(CardRecord(3), received);
    for (const fake::Apdu& a : fake::commands_take()) EXPECT_NE(a.ins(), SIM_INS_UPDATE_RECORD);
    // 4513 clears with status 0.
    EXPECT_EQ(Bytes2(SIM_UPL_SMS_STATUS_READ, 3, 0x07), UPL_RC_SMS_CLEARED);
    EXPECT_EQ(CardRecord(3)[0], 0x00);
    // A read failure of 4514: 652.
    fake::force(SIM_INS_READ_RECORD, {0x94, 0x02});
    EXPECT_EQ(Bytes2(SIM_UPL_SMS_STATUS_SET, 3, 0x01), 652);
}
TEST(UplSmsProcedures, StatusAndMessageReference) { EXPECT_EQ(fake::run(StatusCases), 0); }

void ParameterCases() {
    Setup();
    sim_upl_data_req<UPL_SMSP_IMAGE> w{};
    w.id = SIM_UPL_SMSP_WRITE;
    const Bytes written = SmspImage();
    std::memcpy(w.data, written.data(), UPL_SMSP_IMAGE);
    EXPECT_EQ(Request(w), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMSP_WRITE, UI_SIM_SMS_PARAM_STORE_OK)}));
    Bytes image(UPL_SMSP_IMAGE, 0xEE);
    image[pm::kRecord] = 1;
    sim_upl_pointer_req r{SIM_UPL_SMS_RECORD, image.data()};
    EXPECT_EQ(Request(r), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK,
                                                             reinterpret_cast<std::uintptr_t>(image.data()))}));
    EXPECT_EQ(Slice(image, pm::kAlpha, 17), Slice(written, pm::kAlpha, 17));
    EXPECT_EQ(Slice(image, pm::kDa, 6), Address("4912345"));
    EXPECT_EQ(Slice(image, pm::kSca, 8), kSca);
    EXPECT_EQ(image[pm::kIndicators], 0xE0);
    // Answer 6F 00 (technical): read OK without data.
    fake::force(SIM_INS_READ_RECORD, {0x6F, 0x00});
    EXPECT_EQ(Request(r), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, 0)}));
    // No EF SMSP: the write fails, the read answers not available.
    fake::card().efs.erase({0x7F10, 0x6F42});
    upl_selection_reset();
    EXPECT_EQ(Request(w), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMSP_WRITE, UI_SIM_UPDATE_IMPOSSIBLE)}));
    EXPECT_EQ(Request(r), UPL_RC_DONE);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_SMS_RECORD, UI_SIM_DATA_NOT_AVAIL,
                                                             reinterpret_cast<std::uintptr_t>(image.data()))}));
    EXPECT_EQ(image[pm::kAlpha], 0);
}
TEST(UplSmsProcedures, ParametersWrittenAndReadBack) { EXPECT_EQ(fake::run(ParameterCases), 0); }

}  // namespace

}  // namespace upl_sms_test
