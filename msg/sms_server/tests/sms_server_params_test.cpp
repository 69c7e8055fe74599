// SMS parameter sets and the server settings on the running phone
// (sms_server_fixture.h) against the SIM server and the simulated card with
// two parameter records: reads from the card and then from the cache, a
// write merged with the card's set, names cut to 16 characters, the set
// count, the requests before the sets are read; the server flag with its
// indication and the server entries in the settings record. The shown
// TP-PID and TP-DCS values as a table.
#include <gtest/gtest.h>

#include <cstring>

#include "kernel_harness.h"
#include "sms_server_fixture.h"
#include "sms_srv_internal.h"

namespace sms_server_params_test {

namespace {

using sms_fx::Bytes;
using sms_fx::Key;

TEST(SmsServerParams, ReservedPidAndDcsValuesAreShownAs0) {
    const std::pair<std::uint8_t, std::uint8_t> pids[] = {
        {0, 0},     {45, 45},   {46, 0},    {47, 0},    {48, 48},   {50, 50},   {51, 0},    {55, 0},
        {56, 56},   {71, 71},   {72, 0},    {94, 0},    {95, 95},   {0x60, 0},  {123, 0},   {124, 124},
        {127, 127}, {128, 0},   {191, 0},   {192, 192}, {255, 255},
    };
    for (const auto& [pid, shown] : pids) EXPECT_EQ(sms_srv_params_pid_shown(pid), shown) << int(pid);
    const std::pair<std::uint8_t, std::uint8_t> dcss[] = {
        {0x00, 0x00}, {0x08, 0x08}, {0x0C, 0x00}, {0x0F, 0x00}, {0x33, 0x33}, {0x3F, 0x00}, {0x40, 0x00}, {0xBF, 0x00},
        {0xC0, 0xC0}, {0xC4, 0x00}, {0xC8, 0xC8}, {0xE0, 0xE0}, {0xE4, 0x00}, {0xF0, 0xF0}, {0xF7, 0xF7},
        {0xF8, 0x00}, {0xFF, 0x00},
    };
    for (const auto& [dcs, shown] : dcss) EXPECT_EQ(sms_srv_params_dcs_shown(dcs), shown) << int(dcs);
}

// The card's parameter records (40 bytes: a 12-byte alpha identifier, then
// indicators, destination, service centre, TP-PID, TP-DCS, TP-VP): set 1
// "Work" with the service centre +447700900123, TP-PID 0 and TP-VP 0xA7,
// no destination or coding scheme; set 2 empty.
const Bytes kCentre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x10, 0x32};
simcard::Card ParamCard() {
    simcard::Card c = simcard::test_card();
    Bytes one = {'W', 'o', 'r', 'k'};
    one.resize(12, 0xFF);
    one.push_back(0xE9);
    one.insert(one.end(), 12, 0xFF);
    Bytes centre = kCentre;
    centre.resize(12, 0xFF);
    one.insert(one.end(), centre.begin(), centre.end());
    one.insert(one.end(), {0x00, 0xFF, 0xA7});
    Bytes two(40, 0xFF);
    one.insert(one.end(), two.begin(), two.end());
    c.ef(0x6F42)->data = one;
    return c;
}

Bytes Ucs2(const std::string& text, bool terminated = true) {
    Bytes b;
    for (char ch : text) b.insert(b.end(), {0, static_cast<std::uint8_t>(ch)});
    if (terminated) b.insert(b.end(), {0, 0});
    return b;
}

Bytes Padded(Bytes b) {
    b.resize(sms_sb_padded(b.size()), 0);
    return b;
}

Bytes Address(std::uint8_t form, const Bytes& bytes) {
    Bytes b = {SMS_SB_ADDRESS, 0, form, static_cast<std::uint8_t>(bytes.size())};
    b.insert(b.end(), bytes.begin(), bytes.end());
    b[1] = static_cast<std::uint8_t>(sms_sb_padded(b.size()));
    return Padded(b);
}

Bytes Name(std::uint8_t length, const Bytes& bytes) {
    Bytes b = {SMS_SB_NAME, 0, length, 0};
    b.insert(b.end(), bytes.begin(), bytes.end());
    b[1] = static_cast<std::uint8_t>(sms_sb_padded(b.size()));
    return Padded(b);
}

// The 0x0B sub-block of a set with its nested ones.
Bytes SetBlock(std::uint8_t set, std::uint8_t indicators, std::uint8_t pid, std::uint8_t dcs, std::uint8_t vp,
               const std::vector<Bytes>& nested) {
    Bytes b = {SMS_SB_PARAMETER_SET, 0, set, indicators, pid, dcs, vp, static_cast<std::uint8_t>(nested.size())};
    for (const Bytes& n : nested) b.insert(b.end(), n.begin(), n.end());
    b[1] = static_cast<std::uint8_t>(b.size());
    return b;
}

Bytes ReadReq(std::uint8_t tid, std::uint8_t set) { return {tid, SMS_PARAMS_READ_REQ, set, 0}; }

Bytes ReadResp(std::uint8_t tid, const Bytes& block) {
    Bytes b = {tid, SMS_PARAMS_READ_RESP, SMS_PARAMS_DONE, 1};
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

Bytes WriteReq(std::uint8_t tid, const Bytes& block) {
    Bytes b = {tid, SMS_PARAMS_WRITE_REQ, 0, 1};
    b.insert(b.end(), block.begin(), block.end());
    return b;
}

Bytes WriteResp(std::uint8_t tid, std::uint8_t status) { return {tid, SMS_PARAMS_WRITE_RESP, status, 0}; }

// Waits until no SIM start-up runs, then has the server take its sets as
// read, with none counted and none cached: the requests ask the card.
void SetsRead() {
    ASSERT_TRUE(sms_fx::ServerIdle());
    sms_fx::InCs([] {
        SMS_Server* s = SMS_Server_object();
        s->params_loaded = 1;
        s->param_set_count = 0;
        sms_srv_params_cache_free(s);
    });
}

// The SIM server's read replies that reached the server.
std::size_t CardReads() {
    std::size_t n = 0;
    for (const auto& t : sms_fx::TrafficOf(Key(0xBD, SMS_SRV_SIM_RESOURCE), true)) n += t.bytes.size() > 2 && t.bytes[2] == 0x52;
    return n;
}

// The SIM write requests the server sent.
std::vector<Bytes> CardWrites() {
    std::vector<Bytes> w;
    for (const auto& t : sms_fx::TrafficOf(Key(0xBC, SMS_SRV_SIM_RESOURCE), false))
        if (t.bytes.size() > 2 && t.bytes[2] == 0x53) w.push_back(t.bytes);
    return w;
}

const Bytes kSetOne = SetBlock(1, 0xE9, 0x00, 0x00, 0xA7,
                               {Address(SMS_ADDRESS_CENTRE, kCentre), Name(10, Ucs2("Work"))});

void SetsBody() {
    sms_fx::PhoneUp();
    // Before the sets are read from the card: status 10, for a write too.
    sms_fx::InCs([] { SMS_Server_object()->params_loaded = 0; });
    EXPECT_EQ(sms_fx::Ask(ReadReq(1, 1), SMS_PARAMS_READ_RESP), (Bytes{1, SMS_PARAMS_READ_RESP, SMS_PARAMS_NOT_READ, 0}));
    EXPECT_EQ(sms_fx::Ask(WriteReq(2, kSetOne), SMS_PARAMS_READ_RESP),
              (Bytes{2, SMS_PARAMS_READ_RESP, SMS_PARAMS_NOT_READ, 0}));
    SetsRead();
    // What the start-up read before.
    const std::size_t counts = sms_fx::TrafficOf(Key(0x24, SMS_SRV_SIM_RESOURCE), true).size();
    const std::size_t reads = CardReads();
    const std::size_t written = CardWrites().size();

    // Set 1 from the card (the count first), then from the cache: the card
    // is not asked again.
    EXPECT_EQ(sms_fx::Ask(ReadReq(3, 1), SMS_PARAMS_READ_RESP), ReadResp(3, kSetOne));
    EXPECT_EQ(sms_fx::TrafficOf(Key(0x24, SMS_SRV_SIM_RESOURCE), true).size(), counts + 1);
    EXPECT_EQ(CardReads(), reads + 1);
    EXPECT_EQ(sms_fx::Ask(ReadReq(4, 1), SMS_PARAMS_READ_RESP), ReadResp(4, kSetOne));
    EXPECT_EQ(CardReads(), reads + 1) << "the second read went to the card";

    // The count, and the set numbers at its limits.
    EXPECT_EQ(sms_fx::Ask({5, SMS_PARAMS_COUNT_REQ, 0, 0}, SMS_PARAMS_COUNT_RESP),
              (Bytes{5, SMS_PARAMS_COUNT_RESP, 0, 2}));
    for (std::uint8_t set : {0, 3}) {
        EXPECT_EQ(sms_fx::Ask(ReadReq(6, set), SMS_PARAMS_READ_RESP),
                  (Bytes{6, SMS_PARAMS_READ_RESP, SMS_PARAMS_NO_SET, 0}))
            << int(set);
        EXPECT_EQ(sms_fx::Ask(WriteReq(7, SetBlock(set, 0x1F, 0, 0, 0, {})), SMS_PARAMS_WRITE_RESP),
                  WriteResp(7, SMS_PARAMS_NO_SET))
            << int(set);
    }

    // Only the service centre of set 1 written: the card's TP-PID, TP-VP
    // and name stay, absent only what both lack.
    const Bytes centre = {0x07, 0x91, 0x44, 0x77, 0x00, 0x09, 0x99, 0xF9};
    EXPECT_EQ(sms_fx::Ask(WriteReq(8, SetBlock(1, 0x1D, 0x11, 0x22, 0x33, {Address(SMS_ADDRESS_CENTRE, centre)})),
                          SMS_PARAMS_WRITE_RESP),
              WriteResp(8, SMS_PARAMS_DONE));
    auto writes = CardWrites();
    ASSERT_EQ(writes.size(), written + 1);
    writes.erase(writes.begin(), writes.begin() + static_cast<std::ptrdiff_t>(written));
    Bytes expected(70, 0xFF);
    expected[0] = 8;
    expected[1] = 0xBC;
    expected[2] = 0x53;
    const Bytes fields = {1, 0xE9, 0x00, 0xFF, 0xA7};
    std::copy(fields.begin(), fields.end(), expected.begin() + 3);
    std::copy(centre.begin(), centre.end(), expected.begin() + 20);
    expected[32] = expected[33] = 5;
    const Bytes name = Ucs2("Work");
    std::copy(name.begin(), name.end(), expected.begin() + 36);
    EXPECT_EQ(writes[0], expected);
    const Bytes merged = SetBlock(1, 0xE9, 0x00, 0x00, 0xA7,
                                  {Address(SMS_ADDRESS_CENTRE, centre), Name(10, Ucs2("Work"))});
    EXPECT_EQ(sms_fx::Ask(ReadReq(9, 1), SMS_PARAMS_READ_RESP), ReadResp(9, merged));
    // The card took it: read again from the card.
    sms_fx::InCs([] { sms_srv_params_cache_free(SMS_Server_object()); });
    EXPECT_EQ(sms_fx::Ask(ReadReq(10, 1), SMS_PARAMS_READ_RESP), ReadResp(10, merged));
    EXPECT_EQ(CardReads(), reads + 2);

    // Names on set 2: 16 characters and the terminator are kept; 17 or 40
    // are cut to 16 and a terminator; a length below 3 is an empty name.
    const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    const struct {
        Bytes name;
        Bytes stored;  // the name of the read answer
    } names[] = {
        {Name(34, Ucs2(forty.substr(0, 16))), Name(34, Ucs2(forty.substr(0, 16)))},
        {Name(36, Ucs2(forty.substr(0, 17))), Name(34, Ucs2(forty.substr(0, 16)))},
        {Name(80, Ucs2(forty, false)), Name(34, Ucs2(forty.substr(0, 16)))},
        {Name(2, {0x00, 0x41}), Name(2, {0, 0})},
    };
    std::uint8_t tid = 20;
    for (const auto& c : names) {
        const std::size_t before = CardWrites().size();
        // TP-PID 0x60 is kept but shown as 0.
        const Bytes block = SetBlock(2, 0x03, 0x60, 0x00, 0x10, {c.name});
        EXPECT_EQ(sms_fx::Ask(WriteReq(tid, block), SMS_PARAMS_WRITE_RESP), WriteResp(tid, SMS_PARAMS_DONE));
        const auto w = CardWrites();
        ASSERT_EQ(w.size(), before + 1);
        EXPECT_EQ(w.back()[5], 0x60);
        const std::uint8_t chars = static_cast<std::uint8_t>(c.stored[2] / 2);
        EXPECT_EQ(w.back()[32], chars);
        EXPECT_EQ(Bytes(w.back().begin() + 36, w.back().begin() + 36 + c.stored[2]),
                  Bytes(c.stored.begin() + 4, c.stored.begin() + 4 + c.stored[2]));
        ++tid;
        EXPECT_EQ(sms_fx::Ask(ReadReq(tid, 2), SMS_PARAMS_READ_RESP),
                  ReadResp(tid, SetBlock(2, 0xE3, 0x00, 0x00, 0x10, {c.stored})));
        ++tid;
    }
}

TEST(SmsServerParams, SetsAreReadCachedMergedAndTheirNamesCut) {
    sms_fx::Setup setup;
    setup.card = ParamCard();
    EXPECT_EQ(sms_fx::Run(SetsBody, setup), 0);
}

Bytes FlagWrite(std::uint8_t tid, std::uint8_t value) {
    return {tid, SMS_SETTING_WRITE_REQ, SMS_SETTING_FLAG, 0, 0, 0, value, 0, 0, 0, 0, 0};
}
Bytes EntryWrite(std::uint8_t tid, std::uint8_t entry, std::uint8_t mask, const Bytes& values) {
    return {tid, SMS_SETTING_WRITE_REQ, SMS_SETTING_ENTRY, 0, 0, 0, entry, mask, values[0], values[1], values[2], 0};
}

void SettingsBody() {
    sms_fx::PhoneUp();
    // The flag: 1 changes it (indication 0x1C), 1 again does not.
    std::size_t from = sms_fx::Kept().size();
    EXPECT_EQ(sms_fx::Ask(FlagWrite(1, 1), SMS_SETTING_WRITE_RESP), (Bytes{1, SMS_SETTING_WRITE_RESP, 1, 0}));
    auto got = sms_fx::Until(from, Key(SMS_FLAG_CHANGED_IND));
    ASSERT_NE(sms_fx::Find(got, Key(SMS_FLAG_CHANGED_IND)), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_FLAG_CHANGED_IND))->bytes, (Bytes{1, SMS_FLAG_CHANGED_IND, 1, 0}));
    from = sms_fx::Kept().size();
    EXPECT_EQ(sms_fx::Ask(FlagWrite(2, 1), SMS_SETTING_WRITE_RESP), (Bytes{2, SMS_SETTING_WRITE_RESP, 1, 0}));
    EXPECT_EQ(sms_fx::Ask({3, SMS_SETTING_READ_REQ, SMS_SETTING_FLAG, 0}, SMS_SETTING_READ_RESP),
              (Bytes{3, SMS_SETTING_READ_RESP, 0, 1, SMS_SB_SERVER_FLAG, 4, 1, 0}));
    EXPECT_EQ(sms_fx::CountOf(sms_fx::Kept(), Key(SMS_FLAG_CHANGED_IND)), 1u) << "the same value indicated";

    // The settings group changed: a flag set to 1 is taken back (0x1C with
    // 0); another group's change is refused as a message of its own.
    from = sms_fx::Kept().size();
    sms_fx::SendAs(SMS_SRV_NVD_RESOURCE, {0, 0x09, 12, 0});
    got = sms_fx::Until(from, Key(SMS_FLAG_CHANGED_IND));
    ASSERT_NE(sms_fx::Find(got, Key(SMS_FLAG_CHANGED_IND)), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_FLAG_CHANGED_IND))->bytes.at(2), 0);
    from = sms_fx::Kept().size();
    sms_fx::SendAs(SMS_SRV_NVD_RESOURCE, {4, 0x09, 11, 0});
    got = sms_fx::Until(from, Key(SMS_COMMON), 4);
    ASSERT_NE(sms_fx::Find(got, Key(SMS_COMMON), 4), nullptr);
    EXPECT_EQ(sms_fx::Find(got, Key(SMS_COMMON), 4)->bytes, (Bytes{4, SMS_COMMON, SMS_COMMON_NOT_SUPPORTED, 0x09, 0, 0, 0, 0}));
    // The stored flag is still 1.
    EXPECT_EQ(sms_fx::Ask({5, SMS_SETTING_READ_REQ, SMS_SETTING_FLAG, 0}, SMS_SETTING_READ_RESP).at(6), 1);

    // Entry 1 from its default {0xFF, 0, 0, 0}: byte 0 ANDed with the mask,
    // bytes 1 and 3 replaced, byte 2 kept (mask bit 1).
    EXPECT_EQ(sms_fx::Ask(EntryWrite(6, 1, 0x02, {0xAA, 0xBB, 0xCC}), SMS_SETTING_WRITE_RESP),
              (Bytes{6, SMS_SETTING_WRITE_RESP, SMS_SETTING_ENTRY, 0}));
    EXPECT_EQ(sms_fx::Ask({7, SMS_SETTING_READ_REQ, SMS_SETTING_ENTRY, 1}, SMS_SETTING_READ_RESP),
              (Bytes{7, SMS_SETTING_READ_RESP, 0, 1, SMS_SB_SERVER_ENTRY, 8, 1, 0x02, 0xAA, 0x00, 0xCC, 0}));
    // Entries 0 and 9 are invalid, 8 is the last; kind 2 is none.
    EXPECT_EQ(sms_fx::Ask(EntryWrite(8, 0, 0, {1, 2, 3}), SMS_SETTING_WRITE_RESP),
              (Bytes{8, SMS_SETTING_WRITE_RESP, SMS_SETTING_ENTRY, SMS_SETTING_INVALID}));
    EXPECT_EQ(sms_fx::Ask(EntryWrite(9, 9, 0, {1, 2, 3}), SMS_SETTING_WRITE_RESP),
              (Bytes{9, SMS_SETTING_WRITE_RESP, SMS_SETTING_ENTRY, SMS_SETTING_INVALID}));
    EXPECT_EQ(sms_fx::Ask(EntryWrite(10, 8, 0x07, {1, 2, 3}), SMS_SETTING_WRITE_RESP),
              (Bytes{10, SMS_SETTING_WRITE_RESP, SMS_SETTING_ENTRY, 0}));
    EXPECT_EQ(sms_fx::Ask({11, SMS_SETTING_READ_REQ, SMS_SETTING_ENTRY, 8}, SMS_SETTING_READ_RESP),
              (Bytes{11, SMS_SETTING_READ_RESP, 0, 1, SMS_SB_SERVER_ENTRY, 8, 8, 0x07, 0, 0, 0, 0}));
    EXPECT_EQ(sms_fx::Ask({12, SMS_SETTING_READ_REQ, SMS_SETTING_ENTRY, 9}, SMS_SETTING_READ_RESP),
              (Bytes{12, SMS_SETTING_READ_RESP, SMS_SETTING_INVALID, 0}));
    EXPECT_EQ(sms_fx::Ask({13, SMS_SETTING_READ_REQ, 2, 1}, SMS_SETTING_READ_RESP),
              (Bytes{13, SMS_SETTING_READ_RESP, SMS_SETTING_INVALID, 0}));
    // A write cut before its fields is invalid, not read past its end.
    EXPECT_EQ(sms_fx::Ask({14, SMS_SETTING_WRITE_REQ, SMS_SETTING_ENTRY, 0, 0, 0, 1, 0, 1, 2}, SMS_SETTING_WRITE_RESP),
              (Bytes{14, SMS_SETTING_WRITE_RESP, SMS_SETTING_ENTRY, SMS_SETTING_INVALID}));
}

TEST(SmsServerParams, TheServerFlagAndEntriesAreKeptInTheSettingsRecord) { EXPECT_EQ(sms_fx::Run(SettingsBody), 0); }

}  // namespace

}  // namespace sms_server_params_test
