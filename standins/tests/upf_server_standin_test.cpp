// The profile server's stand-in: its five profiles' defaults, every request
// kind with each of its statuses, the own-name rule, activation and the
// remembered previous profile, and its change indications, through its
// request handling; then on a running UI task, where the server takes a
// client's requests and the client receives the answers and, through the
// communication manager, the indications in the order they go.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "UPfServer.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "kmf_msg.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Gives the UTF-16 text plus one zero unit, in the host's byte order. The vector starts zeroed and
// only the text is copied, so the last two bytes are the terminator: "Mine" gives 10 bytes and an
// empty text gives {0, 0}.
Bytes Name(const std::u16string& text) {
    Bytes b(text.size() * 2 + 2, 0);
    std::memcpy(b.data(), text.data(), text.size() * 2);
    return b;
}

UpfStandinOutput Handle(const Bytes& request) { return upf_server_standin_handle(request.data(), request.size()); }

// A read of (profile, setting) pairs.
Bytes ReadRequest(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& items, std::uint8_t tid = 0) {
    // Four header bytes, then four per item. The count byte follows from the list, so a test that
    // wants a wrong count or a damaged sub-block overwrites bytes in the finished request.
    Bytes r = {tid, UPF_SETTINGS_READ_REQ, 1, static_cast<std::uint8_t>(items.size())};
    for (auto [profile, setting] : items) r.insert(r.end(), {1, 4, profile, setting});
    return r;
}

// One decoded sub-block of a read's answer. The profile is the byte the answer carries, which is
// 0xFF when the request asked for 0xFF, and own is 1 only for a name that is not the default.
struct ReadItem {
    std::uint8_t setting, status, profile, own;
    Bytes data;
    std::uint8_t length;  // the sub-block's
};

// The answer's sub-blocks; a failure when the answer's frame is wrong.
std::vector<ReadItem> ReadItems(const Bytes& answer) {
    // The checks here are EXPECT with an explicit early exit, because googletest's ASSERT macros
    // need a function returning void. What was decoded so far is still returned.
    std::vector<ReadItem> items;
    EXPECT_GE(answer.size(), 4u);
    if (answer.size() < 4) return items;
    EXPECT_EQ(answer[1], UPF_SETTINGS_READ_RESP);
    std::size_t at = 4;
    for (unsigned i = 0; i < answer[3]; ++i) {
        EXPECT_LE(at + 8, answer.size());
        if (at + 8 > answer.size()) break;
        const std::uint8_t* b = answer.data() + at;
        // Sub-block layout: id 2, padded length, setting, status, profile, own-name flag, a byte
        // not checked here, data length, then the data. One data byte makes 9, padded to 12; eight
        // make exactly 16.
        EXPECT_EQ(b[0], 2);
        EXPECT_EQ(b[1] % 4, 0) << "padded to a multiple of 4";
        EXPECT_GE(b[1], 8 + b[7]);
        EXPECT_LE(at + b[1], answer.size());
        for (unsigned k = 8u + b[7]; k < b[1]; ++k) EXPECT_EQ(b[k], 0) << "padding";
        items.push_back({b[2], b[3], b[4], b[5], Bytes(b + 8, b + 8 + b[7]), b[1]});
        at += b[1];
    }
    // Ending exactly at the answer's size proves that the count byte and the sub-block lengths
    // agree, with no bytes left over.
    EXPECT_EQ(at, answer.size());
    return items;
}

ReadItem ReadOne(std::uint8_t profile, std::uint8_t setting) {
    const std::vector<ReadItem> items = ReadItems(Handle(ReadRequest({{profile, setting}})).answer);
    return items.size() == 1 ? items[0] : ReadItem{};
}

// A write of one sub-block.
Bytes WriteRequest(std::uint8_t setting, std::uint8_t profile, const Bytes& data, std::uint8_t flag = 1,
                   std::uint8_t tid = 0) {
    // The sub-block's length covers its eight header bytes and the data, and the last header byte
    // repeats the data length alone. A one-byte value thus has 9 and 1. Both fields are consistent
    // here; malformed requests are spelled out byte by byte in the tests.
    Bytes r = {tid, UPF_SETTINGS_WRITE_REQ, 1, 1, 3, static_cast<std::uint8_t>(8 + data.size()), setting, profile,
               flag, 0, 0, static_cast<std::uint8_t>(data.size())};
    r.insert(r.end(), data.begin(), data.end());
    return r;
}

// The one status of a write's answer.
std::uint8_t WriteStatus(const UpfStandinOutput& out) {
    // A single-item answer is a 4-byte header and an 8-byte sub-block {4, 8, setting, profile,
    // status, 0, 0, 0}, so the status is at offset 8. The 0 returned for a wrong size is a status
    // no test expects.
    const Bytes& a = out.answer;
    EXPECT_EQ(a.size(), 12u);
    if (a.size() != 12) return 0;
    EXPECT_EQ(Bytes(a.begin() + 1, a.begin() + 4), (Bytes{UPF_SETTINGS_WRITE_RESP, 0, 1}));
    EXPECT_EQ(a[4], 4);
    EXPECT_EQ(a[5], 8);
    return a[8];
}

// Builds the expected change indication: transaction 0, the profile and setting, and the data
// length in the eighth byte. Unlike a read's sub-block, the data is not padded.
Bytes Ind(std::uint8_t profile, std::uint8_t setting, const Bytes& data) {
    Bytes m = {0, UPF_SETTING_CHANGED_IND, profile, setting, 0, 0, 0, static_cast<std::uint8_t>(data.size())};
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

class UpfServerStandin : public ::testing::Test {
protected:
    void SetUp() override { upf_server_standin_reset(); }
    void TearDown() override { upf_server_standin_reset(); }
};

// ---- Defaults ----

TEST_F(UpfServerStandin, EveryProfileReadsItsDefaults) {
    // A ringing tone is eight bytes, two big-endian 32-bit numbers. This default is the pair 0 and
    // 7.
    const Bytes tone0 = {0, 0, 0, 0, 0, 0, 0, 7};
    const std::u16string names[] = {u"Normal", u"Silent", u"Meeting", u"Outdoor", u"Pager"};
    // Settings 0, 2, 4, 5, 6, 7 by profile.
    const std::uint8_t one_byte[][6] = {
        {2, 0, 2, 1, 0, 1}, {0, 5, 0, 0, 1, 0}, {0, 3, 0, 1, 1, 0}, {3, 1, 4, 2, 1, 1}, {0, 5, 2, 1, 1, 0}};
    // Maps a column of one_byte to its setting number. For profile 4, column 1 holds 1, which is
    // therefore the default of setting 2.
    const std::uint8_t one_byte_settings[] = {0, 2, 4, 5, 6, 7};
    for (std::uint8_t p = 1; p <= UPF_PROFILES; ++p) {
        std::vector<std::pair<std::uint8_t, std::uint8_t>> all;
        for (std::uint8_t s = 0; s < UPF_SETTINGS; ++s) all.push_back({p, s});
        // A different transaction number for each profile, 0x31 to 0x35, shows that the answer
        // echoes the request's number and not a constant.
        const UpfStandinOutput out = Handle(ReadRequest(all, 0x30 + p));
        ASSERT_GE(out.answer.size(), 4u);
        EXPECT_EQ(out.answer[0], 0x30 + p) << "the request's transaction";
        EXPECT_EQ(out.answer[2], 0);
        const std::vector<ReadItem> items = ReadItems(out.answer);
        // Fatal on purpose: the checks below index items by setting number, which is valid only
        // when every setting was answered.
        ASSERT_EQ(items.size(), UPF_SETTINGS) << "profile " << int(p);
        for (std::uint8_t s = 0; s < UPF_SETTINGS; ++s) {
            SCOPED_TRACE("profile " + std::to_string(p) + " setting " + std::to_string(s));
            EXPECT_EQ(items[s].setting, s);
            EXPECT_EQ(items[s].status, UPF_STATUS_DONE);
            EXPECT_EQ(items[s].profile, p);
            EXPECT_EQ(items[s].own, 0);
        }
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_EQ(items[one_byte_settings[k]].data, Bytes{one_byte[p - 1][k]})
                << "profile " << int(p) << " setting " << int(one_byte_settings[k]);
        EXPECT_EQ(items[1].data, Bytes{p}) << "the profile's number";
        EXPECT_EQ(items[3].data, tone0);
        EXPECT_EQ(items[3].length, 16);
        EXPECT_EQ(items[8].data, Bytes{UPF_ALERT_FOR_ALL});
        EXPECT_EQ(items[8].length, 12);
        for (std::uint8_t s : {9, 10, 13, 14}) EXPECT_EQ(items[s].data, Bytes{0}) << int(s);
        // Setting 11 gives the active profile's number whichever profile is read, so all five
        // profiles answer 1 here.
        EXPECT_EQ(items[11].data, Bytes{1}) << "the active profile";
        EXPECT_EQ(items[12].data, Name(names[p - 1]));
        // The direct look into the store must agree with the read answer, since later tests use
        // the two interchangeably.
        EXPECT_EQ(upf_server_standin_profile_setting(p, 12), Name(names[p - 1]));
    }
    EXPECT_EQ(upf_server_standin_active(), 1);
    EXPECT_EQ(upf_server_standin_previous(), 1);
    // The keypad tones and alert-for levels the phone's start gives.
    EXPECT_EQ(upf_server_standin_profile_setting(1, UPF_SETTING_KEYPAD_TONES), Bytes{UPF_KEYPAD_TONES_DEFAULT});
    EXPECT_EQ(upf_server_standin_profile_setting(1, UPF_SETTING_ALERT_FOR), Bytes{UPF_ALERT_FOR_ALL});
}

// ---- Read ----

TEST_F(UpfServerStandin, ReadAnswersEachItemWithItsStatus) {
    // Profile 0xFF stands for the active one, and 0 and 6 lie just outside 1 to 5. Setting 14 is
    // the last that exists, so 15 and 0xFF answer status 5. A refused item still carries one zero
    // data byte.
    const std::vector<ReadItem> items =
        ReadItems(Handle(ReadRequest({{0xFF, 2}, {0, 2}, {6, 2}, {5, 14}, {5, 15}, {0xFF, 0xFF}})).answer);
    ASSERT_EQ(items.size(), 6u);
    const struct {
        std::uint8_t status;
        Bytes data;
    } want[] = {{1, {0}}, {2, {0}}, {2, {0}}, {1, {0}}, {5, {0}}, {5, {0}}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].status, want[i].status) << i;
        EXPECT_EQ(items[i].data, want[i].data) << i;
    }
    EXPECT_EQ(items[0].profile, 0xFF) << "the profile as asked";
    EXPECT_EQ(items[2].profile, 6);

    // A sub-block other than {1, 4}: status 8, and the scan goes on.
    Bytes bad = ReadRequest({{2, 2}, {2, 2}, {2, 2}});
    // Offset 4 is the first sub-block's id and offset 9 the second one's length, changed from 4 to
    // 5. The third item is still read correctly, so the scan moves on by four bytes whatever the
    // length byte says.
    bad[4] = 7;
    bad[9] = 5;
    const std::vector<ReadItem> got = ReadItems(Handle(bad).answer);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].status, UPF_STATUS_BAD_SUB_BLOCK);
    EXPECT_EQ(got[1].status, UPF_STATUS_BAD_SUB_BLOCK);
    EXPECT_EQ(got[2].status, UPF_STATUS_DONE);
    EXPECT_EQ(got[2].data, Bytes{5});
}

TEST_F(UpfServerStandin, ReadAnswersOnlyTheItemsInsideTheRequest) {
    // Three items make a 16-byte request. The count of 200 is only an upper limit: ReadItems
    // checks that the answer's own count matches the sub-blocks present. With 15 bytes the third
    // item is incomplete and is left out, not answered with an error.
    Bytes r = ReadRequest({{1, 2}, {1, 4}, {1, 6}}, 9);
    r[3] = 200;  // more than there are
    EXPECT_EQ(ReadItems(Handle(r).answer).size(), 3u);
    r.pop_back();
    EXPECT_EQ(ReadItems(Handle(r).answer).size(), 2u) << "the third item one byte short";
    // A request that ends before its count byte gets an answer with no items. One that ends before
    // its kind gets no answer at all, as no answer kind can be chosen.
    EXPECT_EQ(Handle({9, UPF_SETTINGS_READ_REQ, 1}).answer, (Bytes{9, UPF_SETTINGS_READ_RESP, 0, 0}));
    EXPECT_EQ(Handle({9, UPF_SETTINGS_READ_REQ}).answer, (Bytes{9, UPF_SETTINGS_READ_RESP, 0, 0}));
    const UpfStandinOutput none = Handle({9});
    EXPECT_TRUE(none.answer.empty() && none.before.empty() && none.after.empty());
    EXPECT_TRUE(Handle({9, 0x09, 1, 2, 3}).answer.empty()) << "another kind";
    EXPECT_TRUE(upf_server_standin_handle(nullptr, 4).answer.empty());
}

// ---- Write ----

TEST_F(UpfServerStandin, WriteChecksEachValue) {
    // Limits are tested on both sides. Setting 2 takes 3 and 5 but not 4, setting 8 takes up to 31
    // and also 255, and setting 5 takes one byte up to 4 or eight bytes. A wrong length answers 7,
    // a wrong value 6, a setting that cannot be written 3.
    const struct {
        std::uint8_t setting, profile;
        Bytes data;
        std::uint8_t status;
    } cases[] = {
        {0, 2, {3}, 1},        {0, 2, {4}, 6},       {2, 2, {5}, 1},         {2, 2, {3}, 1},
        {2, 2, {4}, 6},        {2, 2, {6}, 6},       {4, 2, {4}, 1},         {4, 2, {5}, 6},
        {6, 2, {2}, 1},        {6, 2, {3}, 6},       {7, 2, {2}, 1},         {7, 2, {3}, 6},
        {8, 2, {31}, 1},       {8, 2, {32}, 6},      {8, 2, {254}, 6},       {8, 2, {255}, 1},
        {3, 2, Bytes(8, 1), 1}, {3, 2, {1}, 7},      {3, 2, Bytes(9, 1), 7}, {5, 2, {4}, 1},
        {5, 2, {5}, 6},        {5, 2, Bytes(8, 2), 1}, {5, 2, {1, 1}, 7},    {10, 2, {0x77}, 1},
        {13, 2, {0x13}, 1},    {14, 2, {0x14}, 1},   {14, 2, {}, 7},         {0, 2, {1, 1}, 7},
        {1, 2, {1}, 3},        {9, 2, {1}, 3},       {11, 2, {3}, 3},        {15, 2, {1}, 5},
        {0xFF, 2, {1}, 5},     {0, 0, {1}, 2},       {0, 6, {1}, 2},         {0, 5, {1}, 1},
    };
    for (const auto& c : cases) {
        // Taken anew for each case because accepted writes add up. Setting 2 holds 3 from the case
        // before when 4 is refused, and that 3, not the default, must survive.
        const Bytes before = upf_server_standin_profile_setting(c.profile, c.setting);
        EXPECT_EQ(WriteStatus(Handle(WriteRequest(c.setting, c.profile, c.data))), c.status)
            << "setting " << int(c.setting) << " profile " << int(c.profile) << " " << c.data.size() << " bytes";
        if (c.status == UPF_STATUS_DONE)
            EXPECT_EQ(upf_server_standin_profile_setting(c.profile, c.setting), c.data) << int(c.setting);
        else
            EXPECT_EQ(upf_server_standin_profile_setting(c.profile, c.setting), before) << int(c.setting);
    }
    EXPECT_EQ(upf_server_standin_active(), 1) << "setting 11 not written";
}

TEST_F(UpfServerStandin, WriteAnswersEverySubBlockUntilOneCannotBeSteppedOver) {
    // Three sub-blocks: profile 3's ringing type, an 8-byte ringing tone of
    // profile 4 in a sub-block longer than it needs, profile 0xFF's volume.
    Bytes r = {0x21, UPF_SETTINGS_WRITE_REQ, 1, 3, 3, 9, 2, 3, 1, 0, 0, 1, 1};
    // The sub-block length is 20 although 8 header and 8 data bytes need only 16. The four 0xEE
    // bytes must be skipped by the sub-block length and must not be stored.
    r.insert(r.end(), {3, 20, 3, 4, 1, 0, 0, 8, 0, 0, 0x01, 0x02, 0, 0, 0, 1, 0xEE, 0xEE, 0xEE, 0xEE});
    r.insert(r.end(), {3, 9, 4, 0xFF, 1, 0, 0, 1, 3});
    UpfStandinOutput out = Handle(r);
    // Each sub-block is answered in request order with the profile byte as sent. The last one
    // keeps 0xFF here, while its value lands in profile 1, the active one.
    EXPECT_EQ(out.answer, (Bytes{0x21, UPF_SETTINGS_WRITE_RESP, 0, 3, 4, 8, 2, 3, 1, 0, 0, 0, 4, 8, 3, 4, 1, 0, 0, 0,
                                 4, 8, 4, 0xFF, 1, 0, 0, 0}));
    EXPECT_EQ(upf_server_standin_profile_setting(3, 2), Bytes{1});
    EXPECT_EQ(upf_server_standin_profile_setting(4, 3), (Bytes{0, 0, 1, 2, 0, 0, 0, 1}));
    EXPECT_EQ(upf_server_standin_profile_setting(1, 4), Bytes{3});

    // A sub-block shorter than its data, one reaching past the request, one
    // of another id (whose length is sound: the next is still read).
    const struct {
        const char* what;
        Bytes request;
        Bytes answer;
    } bad[] = {
        {"shorter than its data", {1, 3, 1, 2, 3, 8, 0, 2, 1, 0, 0, 1, 3, 3, 9, 0, 2, 1, 0, 0, 1, 3},
         {1, 4, 0, 1, 4, 8, 0, 2, 8, 0, 0, 0}},
        {"past the request", {2, 3, 1, 1, 3, 10, 0, 2, 1, 0, 0, 1, 3}, {2, 4, 0, 1, 4, 8, 0, 2, 8, 0, 0, 0}},
        {"data past the request", {3, 3, 1, 1, 3, 9, 0, 2, 1, 0, 0, 2, 3}, {3, 4, 0, 1, 4, 8, 0, 2, 8, 0, 0, 0}},
        {"another id", {4, 3, 1, 2, 5, 9, 0, 2, 1, 0, 0, 1, 3, 3, 9, 7, 2, 1, 0, 0, 1, 1},
         {4, 4, 0, 2, 4, 8, 0, 2, 8, 0, 0, 0, 4, 8, 7, 2, 1, 0, 0, 0}},
        {"count beyond the sub-blocks", {5, 3, 1, 4, 3, 9, 7, 2, 1, 0, 0, 1, 0, 3, 9},
         {5, 4, 0, 1, 4, 8, 7, 2, 1, 0, 0, 0}},
        {"no sub-block", {6, 3, 1}, {6, 4, 0, 0}},
        {"kind only", {7, 3}, {7, 4, 0, 0}},
    };
    for (const auto& c : bad) EXPECT_EQ(Handle(c.request).answer, c.answer) << c.what;
    EXPECT_EQ(upf_server_standin_profile_setting(2, 0), Bytes{0}) << "no bad sub-block stored";
    // The foreign-id case stores 1 in this setting and the count case after it stores 0, so the
    // final value is the later write's.
    EXPECT_EQ(upf_server_standin_profile_setting(2, 7), Bytes{0}) << "the last good sub-block stored";
}

TEST_F(UpfServerStandin, ANameOfItsOwnIsKeptAndTheDefaultNameOtherwise) {
    // A name counts as its own only if the flag is set and the text is neither empty nor the
    // profile's default; otherwise the default is stored. At most 16 characters and the terminator
    // fit, 34 bytes. An odd, empty or longer size answers 7, a missing or early terminator 6.
    const struct {
        const char* what;
        Bytes name;
        std::uint8_t flag, status;
        Bytes stored;
        bool own;
    } cases[] = {
        {"own name", Name(u"Quiet"), 1, 1, Name(u"Quiet"), true},
        {"the default text", Name(u"Meeting"), 1, 1, Name(u"Meeting"), false},
        {"flag clear", Name(u"Quiet"), 0, 1, Name(u"Meeting"), false},
        {"empty", Name(u""), 1, 1, Name(u"Meeting"), false},
        {"16 characters", Name(u"ABCDEFGHIJKLMNOP"), 1, 1, Name(u"ABCDEFGHIJKLMNOP"), true},
        {"17 characters", Name(u"ABCDEFGHIJKLMNOPQ"), 1, 7, {}, false},
        {"odd length", {'Q', 0, 0}, 1, 7, {}, false},
        {"no terminator", {'Q', 0, 'R', 0}, 1, 6, {}, false},
        {"terminator inside", {'Q', 0, 0, 0, 'R', 0, 0, 0}, 1, 6, {}, false},
        {"no bytes", {}, 1, 7, {}, false},
    };
    for (const auto& c : cases) {
        upf_server_standin_reset();
        // Start from an own name, which a refused write keeps.
        ASSERT_EQ(WriteStatus(Handle(WriteRequest(12, 3, Name(u"Mine")))), 1);
        ASSERT_TRUE(upf_server_standin_own_name(3));
        EXPECT_EQ(WriteStatus(Handle(WriteRequest(12, 3, c.name, c.flag))), c.status) << c.what;
        // A refused write must leave both the earlier name and its own-name mark, so the expected
        // result falls back to "Mine" and true.
        const Bytes stored = c.status == 1 ? c.stored : Name(u"Mine");
        const bool own = c.status == 1 ? c.own : true;
        EXPECT_EQ(upf_server_standin_profile_setting(3, 12), stored) << c.what;
        EXPECT_EQ(upf_server_standin_own_name(3), own) << c.what;
        // The same state is checked through a read, because the own-name byte in the answer is
        // what a client sees.
        const ReadItem read = ReadOne(3, 12);
        EXPECT_EQ(read.data, stored) << c.what;
        EXPECT_EQ(read.own, own ? 1 : 0) << c.what;
    }
    EXPECT_FALSE(upf_server_standin_own_name(2)) << "only the written profile";
}

// ---- Reset of a setting ----

TEST_F(UpfServerStandin, ResetGivesASettingItsDefault) {
    ASSERT_EQ(WriteStatus(Handle(WriteRequest(2, 4, {5}))), 1);
    ASSERT_EQ(WriteStatus(Handle(WriteRequest(12, 4, Name(u"Park")))), 1);
    // The answer carries only a status and a zero byte, not the restored value, so the value is
    // looked up separately. Profile 4's ringing type goes from 5 back to its default 1.
    EXPECT_EQ(Handle({0x41, UPF_SETTING_RESET_REQ, 4, 2}).answer, (Bytes{0x41, UPF_SETTING_RESET_RESP, 1, 0}));
    EXPECT_EQ(upf_server_standin_profile_setting(4, 2), Bytes{1});
    EXPECT_EQ(Handle({0x42, UPF_SETTING_RESET_REQ, 4, 12}).answer, (Bytes{0x42, UPF_SETTING_RESET_RESP, 1, 0}));
    EXPECT_EQ(upf_server_standin_profile_setting(4, 12), Name(u"Outdoor"));
    // Resetting the name must also clear the own-name mark, or the default text would be reported
    // as the user's.
    EXPECT_FALSE(upf_server_standin_own_name(4));

    // Settings 1, 9 and 11 cannot be reset, just as they cannot be written, and setting 15 does
    // not exist. A request without both the profile and the setting byte answers 7.
    const struct {
        Bytes request;
        std::uint8_t status;
    } cases[] = {{{0, 0x0C, 0xFF, 3}, 1}, {{0, 0x0C, 0, 3}, 2},  {{0, 0x0C, 6, 3}, 2},  {{0, 0x0C, 1, 1}, 3},
                 {{0, 0x0C, 1, 9}, 3},    {{0, 0x0C, 1, 11}, 3}, {{0, 0x0C, 1, 14}, 1}, {{0, 0x0C, 1, 15}, 5},
                 {{0, 0x0C, 1}, 7},       {{0, 0x0C}, 7}};
    for (const auto& c : cases)
        EXPECT_EQ(Handle(c.request).answer, (Bytes{0, UPF_SETTING_RESET_RESP, c.status, 0})) << c.request.size();
}

// ---- Activation ----

TEST_F(UpfServerStandin, ActivationModesAndThePreviousProfile) {
    EXPECT_EQ(Handle({7, UPF_ACTIVE_REQ}).answer, (Bytes{7, UPF_ACTIVE_RESP, 1, 1}));

    // Normal: profile 2 active, 1 before it.
    UpfStandinOutput out = Handle({8, UPF_ACTIVATE_REQ, 2, UPF_ACTIVATE_NORMAL});
    EXPECT_EQ(out.answer, (Bytes{8, UPF_ACTIVATE_RESP, 1, 0}));
    EXPECT_EQ(out.before, (std::vector<Bytes>{Ind(2, 11, {2})})) << "before the answer";
    EXPECT_TRUE(out.after.empty());
    EXPECT_EQ(upf_server_standin_active(), 2);
    EXPECT_EQ(upf_server_standin_previous(), 1);
    EXPECT_EQ(Handle({9, UPF_ACTIVE_REQ}).answer, (Bytes{9, UPF_ACTIVE_RESP, 1, 2}));
    EXPECT_EQ(ReadOne(0xFF, 11).data, Bytes{2});
    EXPECT_EQ(ReadOne(0xFF, 12).data, Name(u"Silent")) << "0xFF reads the active profile";

    // Timed: profile 4 over 2; a second timed one (profile 5) keeps 2 as
    // the profile to return to.
    out = Handle({0, UPF_ACTIVATE_REQ, 4, UPF_ACTIVATE_TIMED});
    EXPECT_EQ(out.answer, (Bytes{0, UPF_ACTIVATE_RESP, 1, 0}));
    EXPECT_EQ(upf_server_standin_active(), 4);
    EXPECT_EQ(upf_server_standin_previous(), 2);
    // Profile 4 was itself timed, so it must not become the profile to return to. If it did, going
    // back from 5 would end in 4 and never reach 2.
    out = Handle({0, UPF_ACTIVATE_REQ, 5, UPF_ACTIVATE_TIMED});
    EXPECT_EQ(out.before, (std::vector<Bytes>{Ind(5, 11, {5})}));
    EXPECT_EQ(upf_server_standin_active(), 5);
    EXPECT_EQ(upf_server_standin_previous(), 2);

    // Back: profile 2 again, whatever the profile byte says.
    out = Handle({0, UPF_ACTIVATE_REQ, 3, UPF_ACTIVATE_PREVIOUS});
    EXPECT_EQ(out.answer, (Bytes{0, UPF_ACTIVATE_RESP, 1, 0}));
    EXPECT_EQ(out.before, (std::vector<Bytes>{Ind(2, 11, {2})}));
    EXPECT_EQ(upf_server_standin_active(), 2);
    EXPECT_EQ(upf_server_standin_previous(), 5);

    // A timed profile after a normal activation remembers the profile it
    // replaces.
    Handle({0, UPF_ACTIVATE_REQ, 3, UPF_ACTIVATE_NORMAL});
    Handle({0, UPF_ACTIVATE_REQ, 4, UPF_ACTIVATE_TIMED});
    EXPECT_EQ(upf_server_standin_previous(), 3);
    Handle({0, UPF_ACTIVATE_REQ, 0xFF, UPF_ACTIVATE_PREVIOUS});
    EXPECT_EQ(upf_server_standin_active(), 3);

    // The active one again: no change, no indication.
    out = Handle({0, UPF_ACTIVATE_REQ, 0xFF, UPF_ACTIVATE_NORMAL});
    EXPECT_EQ(out.answer, (Bytes{0, UPF_ACTIVATE_RESP, 1, 0}));
    EXPECT_TRUE(out.before.empty() && out.after.empty());
    EXPECT_EQ(upf_server_standin_active(), 3);

    // Refused: nothing changes.
    const struct {
        Bytes request;
        std::uint8_t status;
    } refused[] = {{{0, 7, 0, 0}, 2}, {{0, 7, 6, 0}, 2}, {{0, 7, 6, 3}, 2}, {{0, 7, 2, 2}, 6},
                   {{0, 7, 2, 4}, 6}, {{0, 7, 2}, 7},    {{0, 7}, 7}};
    for (const auto& c : refused) {
        out = Handle(c.request);
        EXPECT_EQ(out.answer, (Bytes{0, UPF_ACTIVATE_RESP, c.status, 0})) << c.request.size();
        EXPECT_TRUE(out.before.empty() && out.after.empty());
    }
    EXPECT_EQ(upf_server_standin_active(), 3);
    EXPECT_EQ(upf_server_standin_previous(), 4);
}

// The ringing tone set to a file of the file system ({file id, category 1},
// big-endian), as a media object writes it: sub-block flag 0.
TEST_F(UpfServerStandin, AFileBecomesTheRingingToneOfTheActiveProfile) {
    const Bytes file = {0, 1, 0, 0x2A, 0, 0, 0, 1};
    const UpfStandinOutput out = Handle(WriteRequest(UPF_SETTING_RINGING_TONE, UPF_PROFILE_ACTIVE, file, 0));
    // The flag that decides about an own name does not matter for a tone: with 0 the write is
    // stored as usual.
    EXPECT_EQ(WriteStatus(out), UPF_STATUS_DONE);
    // The write addressed the active profile as 0xFF, but the indication names it by its real
    // number, 1.
    EXPECT_EQ(out.after, (std::vector<Bytes>{Ind(1, UPF_SETTING_RINGING_TONE, file)}));
    EXPECT_EQ(upf_server_standin_profile_setting(1, UPF_SETTING_RINGING_TONE), file);
    EXPECT_EQ(ReadOne(UPF_PROFILE_ACTIVE, UPF_SETTING_RINGING_TONE).data, file);
    EXPECT_EQ(WriteStatus(Handle(WriteRequest(UPF_SETTING_RINGING_TONE, UPF_PROFILE_ACTIVE, Bytes(7, 0), 0))),
              UPF_STATUS_BAD_LENGTH);
}

// ---- Indications ----

TEST_F(UpfServerStandin, OnlyAStoredChangeOfTheActiveProfileIsIndicated) {
    // Naming the active profile by its number counts the same as 0xFF: the indication depends on
    // which profile changed, not on how the request addressed it.
    UpfStandinOutput out = Handle(WriteRequest(2, 1, {3}));
    EXPECT_EQ(out.after, (std::vector<Bytes>{Ind(1, 2, {3})})) << "after the answer";
    EXPECT_TRUE(out.before.empty());
    EXPECT_TRUE(Handle(WriteRequest(2, 0xFF, {3})).after.empty()) << "the same value again";
    EXPECT_TRUE(Handle(WriteRequest(2, 2, {3})).after.empty()) << "another profile";
    EXPECT_TRUE(Handle(WriteRequest(2, 1, {4})).after.empty()) << "refused";
    out = Handle(WriteRequest(3, 0xFF, {0, 0, 0, 100, 0, 0, 0, 7}));
    EXPECT_EQ(out.after, (std::vector<Bytes>{Ind(1, 3, {0, 0, 0, 100, 0, 0, 0, 7})}));
    out = Handle(WriteRequest(12, 1, Name(u"Mine")));
    EXPECT_EQ(out.after, (std::vector<Bytes>{Ind(1, 12, Name(u"Mine"))}));

    // Profile 2 active: its changes are indicated, profile 1's no more.
    Handle({0, UPF_ACTIVATE_REQ, 2, 0});
    EXPECT_TRUE(Handle(WriteRequest(4, 1, {4})).after.empty());
    EXPECT_EQ(Handle(WriteRequest(4, 2, {4})).after, (std::vector<Bytes>{Ind(2, 4, {4})}));
    // A reset is indicated like a write, with the restored default as data: 4 goes back to 0. The
    // second reset changes nothing and stays silent.
    EXPECT_EQ(Handle({0, UPF_SETTING_RESET_REQ, 2, 4}).after, (std::vector<Bytes>{Ind(2, 4, {0})}));
    EXPECT_TRUE(Handle({0, UPF_SETTING_RESET_REQ, 2, 4}).after.empty()) << "at its default already";
    // This reset does change a value, since profile 1 held the 4 written above, but that profile
    // is no longer active.
    EXPECT_TRUE(Handle({0, UPF_SETTING_RESET_REQ, 1, 4}).after.empty());
}

// ---- Storage failure ----

TEST_F(UpfServerStandin, AFailingStoreAnswersNineAndKeepsEverything) {
    upf_server_standin_storage_fail(true);
    EXPECT_EQ(WriteStatus(Handle(WriteRequest(2, 1, {5}))), UPF_STATUS_STORAGE);
    EXPECT_EQ(WriteStatus(Handle(WriteRequest(12, 2, Name(u"X")))), UPF_STATUS_STORAGE);
    // The value 4 is invalid for setting 2 and answers 6, not 9, so a request is checked before
    // the store is tried.
    EXPECT_EQ(WriteStatus(Handle(WriteRequest(2, 1, {4}))), UPF_STATUS_OUT_OF_RANGE) << "checked first";
    EXPECT_EQ(Handle({0, UPF_SETTING_RESET_REQ, 1, 2}).answer, (Bytes{0, UPF_SETTING_RESET_RESP, 9, 0}));
    // A failed activation must not be announced: a client would otherwise follow a change that did
    // not happen.
    UpfStandinOutput out = Handle({0, UPF_ACTIVATE_REQ, 3, 0});
    EXPECT_EQ(out.answer, (Bytes{0, UPF_ACTIVATE_RESP, 9, 0}));
    EXPECT_TRUE(out.before.empty());
    EXPECT_EQ(upf_server_standin_active(), 1);
    EXPECT_EQ(upf_server_standin_profile_setting(1, 2), Bytes{0});
    EXPECT_EQ(upf_server_standin_profile_setting(2, 12), Name(u"Silent"));
    EXPECT_EQ(ReadOne(1, 2).status, UPF_STATUS_DONE) << "reads still served";
    // The failure is a switch that stays on until cleared. The write after it shows that the
    // refused ones left nothing blocking.
    upf_server_standin_storage_fail(false);
    EXPECT_EQ(WriteStatus(Handle(WriteRequest(2, 1, {5}))), UPF_STATUS_DONE);
}

// ---- The earlier interface ----

TEST_F(UpfServerStandin, SettingSetGivesTheActiveProfileAOneByteValue) {
    upf_server_standin_setting_set(UPF_SETTING_RINGING_TYPE, 1);
    EXPECT_EQ(ReadOne(0xFF, 2).data, Bytes{1});
    Handle({0, UPF_ACTIVATE_REQ, 4, 0});
    // This way in stores one byte for whichever profile is active, without the length rule of a
    // write request, where a ringing tone must have eight bytes.
    upf_server_standin_setting_set(UPF_SETTING_RINGING_TONE, 120);
    EXPECT_EQ(upf_server_standin_profile_setting(4, 3), Bytes{120});
    EXPECT_EQ(upf_server_standin_profile_setting(1, 3), (Bytes{0, 0, 0, 0, 0, 0, 0, 7}));
    // Neither setting 11 nor a number past the last setting may change anything here. The active
    // profile changes through an activation only.
    upf_server_standin_setting_set(UPF_SETTING_ACTIVE_PROFILE, 2);
    upf_server_standin_setting_set(UPF_SETTINGS, 2);
    EXPECT_EQ(upf_server_standin_active(), 4);
    // Data is cut to 240 bytes, which keeps the sub-block length within its one byte: 8 + 240 =
    // 248, already a multiple of 4.
    upf_server_standin_profile_setting_set(5, 3, Bytes(300, 1));
    EXPECT_EQ(upf_server_standin_profile_setting(5, 3).size(), 240u);
    const ReadItem big = ReadOne(5, 3);
    EXPECT_EQ(big.data.size(), 240u);
    EXPECT_EQ(big.length, 248);
    upf_server_standin_reset();
    EXPECT_EQ(upf_server_standin_active(), 1);
    EXPECT_EQ(ReadOne(1, 2).data, Bytes{0});
}

// ---- On a running UI task ----

struct Got {
    // The message key has the resource in its high byte and the message kind in its low byte, such
    // as 0x3908 for an activation's answer.
    std::uint16_t key;
    Bytes payload;
};
// Guards g_got, which the client's handler fills and Take empties, so the test body can collect
// messages without running on the handler's thread.
std::mutex g_lock;
std::vector<Got> g_got;
ConnLayer g_client{nullptr, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The payload is copied before the message is freed. Freeing is this handler's duty as the
// receiver, and the block count at the end of the test would show a message left behind.
OocWord ClientIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = ooc_as<std::uint8_t>(a2);
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_got.push_back({static_cast<std::uint16_t>(a3), Bytes(p, p + kmf_payload_available(p))});
    }
    CM_KMFMes_Free(p);
    return 0;
}
const OocEvent kClientEvents[] = {{CL_MESSAGE_IN, ClientIn}, {0, nullptr}};
// A connection layer with one handler of its own, for incoming messages; its base is
// ConnLayer_Class. It adds no fields, so the object size is that of ConnLayer.
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kClientEvents, 1, sizeof(ConnLayer), "UpfClient"};
// 0x390B is the key under which the change indications arrive. Answers need no subscription, as
// they go to the sender of the request.
const std::uint16_t kIndications[] = {0xFFFF, 0x390B, 0};
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::vector<Got> Take() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Hands over the collected messages and leaves the list empty in one step under the lock, so
    // each message is returned by exactly one call.
    return std::exchange(g_got, {});
}

// The request delivered to the server found by its resource, as the
// task's loop delivers a message from the client.
std::vector<Got> Send(const Bytes& request) {
    // A failed ASSERT leaves only this lambda. Send then still settles and returns what arrived,
    // which the caller's size check reports.
    dialog_test::InUi([&] {
        void* server = CM_ComMgr_FindServer(UPF_SERVER_RESOURCE);
        ASSERT_NE(server, nullptr);
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
        ASSERT_NE(m, nullptr);
        std::memcpy(m, request.data(), request.size());
        // g_client goes along as the sender, which is where the answers return. The message passes
        // to the server and is not freed here. A one-byte request has no kind, so its key ends in
        // 0.
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(&g_client), ooc_ptr(m),
                 UPF_SERVER_RESOURCE << 8 | (request.size() > 1 ? request[1] : 0));
    });
    // Lets the messages still under way reach the client. Taking the list directly after the send
    // could miss the answer or the indication.
    dialog_test::Settle();
    return Take();
}

void OnTheUiTask() {
    upf_server_standin_reset();
    dialog_test::InUi([] {
        // The client is registered, subscribed and marked ready before the server exists, so it is
        // in place for the first indication. All of it runs on the UI task.
        g_client = ConnLayer{&kClientClass, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
        ASSERT_NE(CM_ComMgr_Register(&g_client, 0x7D, 0), 0);
        CM_ComMgr_SetSubscriptions(&g_client, kSubscriptions);
        CM_ComMgr_SetReady(&g_client);
        ASSERT_NE(upf_server_standin_create(), nullptr);
    });
    ASSERT_TRUE(upf_server_standin_registered());
    // Drops whatever arrived during the set-up. The block count is read after that, so it covers
    // the objects that live through the whole test.
    Take();
    const unsigned blocks = dialog_test::LiveBlocks();

    // An activation: its indication first, then the answer.
    std::vector<Got> got = Send({0x11, UPF_ACTIVATE_REQ, 2, UPF_ACTIVATE_NORMAL});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, 0x390B);
    EXPECT_EQ(got[0].payload, Ind(2, 11, {2}));
    EXPECT_EQ(got[1].key, 0x3908);
    EXPECT_EQ(got[1].payload, (Bytes{0x11, UPF_ACTIVATE_RESP, 1, 0}));

    // A write of the active profile: the answer, then the indication.
    got = Send(WriteRequest(6, 0xFF, {0}, 1, 0x12));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].key, 0x3904);
    EXPECT_EQ(got[0].payload, (Bytes{0x12, UPF_SETTINGS_WRITE_RESP, 0, 1, 4, 8, 6, 0xFF, 1, 0, 0, 0}));
    EXPECT_EQ(got[1].key, 0x390B);
    EXPECT_EQ(got[1].payload, Ind(2, 6, {0}));

    // Of another profile: the answer only.
    got = Send(WriteRequest(6, 3, {0}, 1, 0x13));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 0x3904);

    // A read, the active profile's number and a reset.
    got = Send({0x14, UPF_SETTINGS_READ_REQ, 1, 1, 1, 4, 0xFF, 6});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].key, 0x3902);
    EXPECT_EQ(got[0].payload, (Bytes{0x14, UPF_SETTINGS_READ_RESP, 0, 1, 2, 12, 6, 1, 0xFF, 0, 0, 1, 0, 0, 0, 0}));
    got = Send({0x15, UPF_ACTIVE_REQ});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{0x15, UPF_ACTIVE_RESP, 1, 2}));
    got = Send({0x16, UPF_SETTING_RESET_REQ, 2, 6});
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{0x16, UPF_SETTING_RESET_RESP, 1, 0}));
    EXPECT_EQ(got[1].payload, Ind(2, 6, {1}));

    // A request too short to know, and one of a kind it does not serve:
    // recorded only.
    EXPECT_TRUE(Send({0x17}).empty());
    EXPECT_TRUE(Send({0x18, 0x20, 1}).empty());
    // The record also holds the earlier requests of this test, so the two are looked up from the
    // end.
    const auto requests = upf_server_standin_requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[requests.size() - 2], Bytes{0x17});
    EXPECT_EQ(requests.back(), (Bytes{0x18, 0x20, 1}));

    // The earlier interface's indication, as the tone server's tests use it.
    dialog_test::InUi([] { EXPECT_TRUE(upf_server_standin_indicate(UPF_SETTING_RINGING_TYPE, 3)); });
    dialog_test::Settle();
    got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, Ind(0xFF, 2, {3}));
    EXPECT_EQ(upf_server_standin_profile_setting(2, 2), Bytes{3});
    EXPECT_EQ(dialog_test::LiveBlocks(), blocks);

    // Undoes the set-up in reverse, server first, so the client stays registered for as long as
    // the server exists.
    dialog_test::InUi([] {
        upf_server_standin_delete();
        CM_ComMgr_Unregister(&g_client);
    });
    EXPECT_FALSE(upf_server_standin_registered());
    upf_server_standin_reset();
}

TEST(UpfServerStandinRunning, AnswersAndIndicationsReachAClientInOrder) { dialog_test::Run(OnTheUiTask); }

}  // namespace
