// The network's supplementary services and USSD, called as the SS server
// calls them, with the answers the SS server stand-in takes: the groups of
// the basic service codes, forwarding, barring, waiting and line
// identification, the password, the USSD test codes and menu dialogue, the
// network's own notifications, who frees what; the replay of the USSD fuzz
// target's seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "language_pack.h"
#include "seed_replay.h"
#include "ss_sim_support.h"
#include "ussd_fuzz.h"

namespace ss_test {

// The first caller loads the table and later calls return at once. The properties have to be set
// before the load, which reads the pack. The ASSERT only leaves this function, so a caller such as
// SetUp goes on after a failed load, with the test already marked as failed.
void alphabet_load() {
    if (gsm_alphabet_table()) return;
    const char* home = std::getenv("R740_HOME");
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
}

namespace {

// Two forwarding numbers as the SS server hands them (BCD number records).
const Bytes kHome = {0x91, 0x44, 0x55, 0x66, 0x77, 0x88, 0xF9, 0xFF, 0xFF};
// Both numbers are nine bytes long, filled up with 0xFF, which is the size NumberOf cuts out of a
// feature. That lets the tests compare a stored number as a whole, fill included.
const Bytes kOffice = {0x81, 0x21, 0x43, 0x65, 0xF7, 0xFF, 0xFF, 0xFF, 0xFF};

// Number and subaddress go in as fresh phone memory blocks on each call, because the simulation
// frees them. The length is passed apart from the block's size, so a test can claim 12 for a
// nine-byte number and see it cut.
void Register(std::uint16_t code, const Bytes& number, std::uint8_t basic_service, std::uint8_t time = 0,
              std::uint8_t length = 7) {
    ss_sim_register(code, block_of(number.data(), number.size()), length, block_of("\x01\x02", 2), 1, time,
                    basic_service);
}
// Without a password the simulation gets a null pointer, not an empty text. A given text must have
// at least SS_PASSWORD_SIZE bytes, since password() copies that many without looking for the
// terminator.
void Op(std::uint8_t operation, std::uint16_t code, std::uint8_t basic_service, const char* pw = nullptr) {
    ss_sim_operation(operation, code, pw ? password(pw) : nullptr, basic_service);
}

Bytes NumberOf(const SsForwardingFeature& f) { return Bytes(f.number, f.number + SS_NUMBER_SIZE); }

// The only answer: a result of `operation`.
SsNetAnswer OneResult(std::uint8_t operation, unsigned infos = 1) {
    unsigned seen = 0;
    // answers() also empties the log, so the next check sees only what came after this one. For
    // the same reason the tests call answers() on its own after setup requests whose results don't
    // matter; a leftover answer would make the count here 2.
    const std::vector<SsNetAnswer> a = answers(&seen);
    EXPECT_EQ(seen, infos);
    // A function that returns a value can't use ASSERT, so the failure is added by hand. The
    // default answer returned has no record, which keeps the caller from indexing an empty vector.
    if (a.size() != 1) {
        ADD_FAILURE() << a.size() << " answers";
        return {};
    }
    EXPECT_EQ(a[0].call, SsNetCall::Result);
    EXPECT_EQ(a[0].operation, operation);
    return a[0];
}
// The only answer: error `code`, with no information text before it.
SsNetAnswer OneError(std::uint8_t code) {
    unsigned infos = 0;
    const std::vector<SsNetAnswer> a = answers(&infos);
    // An information text in front of an error is a failure too, which is why the count is checked
    // here and not just dropped.
    EXPECT_EQ(infos, 0u);
    if (a.size() != 1) {
        ADD_FAILURE() << a.size() << " answers";
        return {};
    }
    EXPECT_EQ(a[0].call, SsNetCall::Error);
    EXPECT_EQ(a[0].operation, code);
    return a[0];
}
// Expects a single USSD answer with one information text before it, whether or not it carries a
// record. Texts the network sends on its own have no information text and can't be checked with
// this.
SsNetAnswer OneUssd() {
    unsigned infos = 0;
    const std::vector<SsNetAnswer> a = answers(&infos);
    EXPECT_EQ(infos, 1u);
    if (a.size() != 1) {
        ADD_FAILURE() << a.size() << " answers";
        return {};
    }
    EXPECT_EQ(a[0].call, SsNetCall::Ussd);
    return a[0];
}

using SsGroups = SsNetwork;
using SsForwarding = SsNetwork;
using SsServices = SsNetwork;
using Ussd = SsNetwork;

// ---- Groups ----

TEST_F(SsGroups, MaskAndMatchOfEachBasicServiceCode) {
    // One bit per group: 11 is 0x01, 13 is 0x02, 16 is 0x04, 24 is 0x08, 25 is 0x10 and 89 is
    // 0x20. The collective codes are sums, so 19 gives 0x01 + 0x02 = 0x03 and 20 gives 0x08 + 0x10
    // = 0x18. Code 0 gives 0x1F, without 89, and a code that names no group gives 0.
    const struct {
        std::uint8_t code, mask;
    } masks[] = {{0, 0x1F}, {10, 0x07}, {11, 0x01}, {13, 0x02}, {16, 0x04}, {19, 0x03}, {20, 0x18},
                 {24, 0x08}, {25, 0x10}, {89, 0x20}, {12, 0}, {17, 0}, {255, 0}};
    for (const auto& m : masks) EXPECT_EQ(ss_sim_group_mask(m.code), m.mask) << int(m.code);
    // Which group codes each basic service code covers.
    const struct {
        std::uint8_t code;
        std::vector<std::uint8_t> covered;
    } matches[] = {{0, {11, 13, 16, 24, 25}}, {10, {11, 13, 16}}, {19, {11, 13}}, {20, {24, 25}},
                   {11, {11}}, {89, {89}}, {25, {25}}, {7, {}}};
    for (const auto& m : matches) {
        // Collected in the order of ss_sim_group_codes, so the expected lists above have to follow
        // that order as well. Code 7 matches no group and must leave the list empty.
        std::vector<std::uint8_t> covered;
        for (std::uint8_t g : ss_sim_group_codes)
            if (ss_sim_group_match(m.code, g)) covered.push_back(g);
        EXPECT_EQ(covered, m.covered) << int(m.code);
    }
}

// ---- Forwarding ----

TEST_F(SsForwarding, RegistrationActivatesAndAnswersTheFeature) {
    Register(SS_CODE_CFU, kHome, 11);
    SsNetAnswer r = OneResult(SS_RESULT_REGISTER);
    ASSERT_TRUE(r.has_record);
    EXPECT_EQ(r.ss_code, SS_CODE_CFU);
    EXPECT_EQ(r.result.kind, SS_KIND_RESULT);
    EXPECT_EQ(r.result.result.form, SS_FORM_FORWARDING);
    const SsForwardingInfo& info = r.result.result.forwarding;
    EXPECT_EQ(info.flags, 3);
    EXPECT_EQ(info.ss_code, SS_CODE_CFU);
    ASSERT_EQ(info.count, 1);
    EXPECT_EQ(info.features[0].flags, 7);
    EXPECT_EQ(info.features[0].basic_service, 11);
    // Registration answers status 3; an activation of the same group answers 7, as the activation
    // tests below expect.
    EXPECT_EQ(info.features[0].status, 3);
    EXPECT_EQ(NumberOf(info.features[0]), kHome);
    EXPECT_EQ(info.features[0].number_length, 7);
    EXPECT_EQ(info.features[0].subaddress[0], 0xFF);  // not filled
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x01);
    EXPECT_EQ(ss_sim_state().forwarding[0].number_length[0], 7);

    // All services: flags 6; a length above 9 is cut; short messages are left out.
    Register(SS_CODE_CFNRC, kOffice, 0, 0, 12);
    r = OneResult(SS_RESULT_REGISTER);
    // 6 is the 7 above without bit 0. That bit goes with a basic service in the feature; for a
    // request for all services it is clear and basic_service is 0.
    EXPECT_EQ(r.result.result.forwarding.features[0].flags, 6);
    EXPECT_EQ(r.result.result.forwarding.features[0].basic_service, 0);
    EXPECT_EQ(r.result.result.forwarding.features[0].number_length, 9);
    // Telephony has unconditional forwarding: not registered there.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFNRC), 0x1A);
    // Short messages alone are no group.
    Register(SS_CODE_CFU, kHome, 16);
    OneError(SS_ERROR_NO_GROUP);
    Register(SS_CODE_CFU, kHome, 42);
    OneError(SS_ERROR_NO_GROUP);
}

TEST_F(SsForwarding, BusyRegistrationUnderUnconditionalForwarding) {
    Register(SS_CODE_CFU, kHome, 11);
    answers();
    Register(SS_CODE_CFB, kOffice, 11);
    // The request names telephony only, and unconditional forwarding is active there, so no group
    // is left to register and the whole request fails. The request for all services below just
    // loses that one group and succeeds.
    OneError(SS_ERROR_CFU_ACTIVE);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFB), 0);
    Register(SS_CODE_CFB, kOffice, 0);
    OneResult(SS_RESULT_REGISTER);
    // 0x1A is 0x1F without 0x01 for telephony, held back by unconditional forwarding, and without
    // 0x04 for short messages, which forwarding leaves out: 0x02 + 0x08 + 0x10.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFB), 0x1A);
    // number_length is indexed by group in the order of the mask bits: entry 0 is telephony, which
    // got no number, and entry 1 is facsimile, which did.
    EXPECT_EQ(ss_sim_state().forwarding[1].number_length[0], 0);
    EXPECT_EQ(ss_sim_state().forwarding[1].number_length[1], 7);
    // All forwarding is not held back by it.
    Register(SS_CODE_ALL_FORWARDING, kOffice, 11);
    OneResult(SS_RESULT_REGISTER);
    // Bit 0 is telephony. It must be set in each forwarding type, busy included, though the same
    // group was refused when busy was asked for by its own code.
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t) EXPECT_EQ(ss_sim_state().forwarding[t].active & 1, 1);
}

TEST_F(SsForwarding, NoReplyTimeIsStoredOnlyForItsSteps) {
    const struct {
        std::uint8_t given, stored;
    } cases[] = {{25, 25}, {5, 5}, {30, 30}, {7, 30}, {35, 30}, {0, 30}};
    // Basic service 20 covers the groups with index 3 and 4, so both times are checked, while
    // index 0 must keep the 30 of a fresh network. 25, 5 and 30 are taken as they are; 7 is no
    // multiple of five, 35 is too long and 0 is no time, and these three end up as 30. The reset
    // keeps one case's time from showing up in the next.
    for (const auto& c : cases) {
        ss_sim_reset();
        Register(SS_CODE_CFNRY, kHome, 20, c.given);
        const SsNetAnswer r = OneResult(SS_RESULT_REGISTER);
        EXPECT_EQ(ss_sim_state().no_reply_time[3], c.stored) << int(c.given);
        EXPECT_EQ(ss_sim_state().no_reply_time[4], c.stored) << int(c.given);
        EXPECT_EQ(ss_sim_state().no_reply_time[0], 30);
        const SsForwardingFeature& f = r.result.result.forwarding.features[0];
        // The answer carries the time given, whatever was stored.
        EXPECT_EQ(f.flags, c.given ? 39 : 7) << int(c.given);
        // With 7 given, the record says 7 while the state holds 30. With 0 the flags stay at 7,
        // without the 32 that comes with a time, and the field is not looked at.
        if (c.given) EXPECT_EQ(f.no_reply_time, c.given);
    }
    // All conditional forwarding takes it too; with all services flags 38.
    ss_sim_reset();
    Register(SS_CODE_ALL_COND_FORWARDING, kHome, 0, 10);
    const SsNetAnswer r = OneResult(SS_RESULT_REGISTER);
    // 6 for all services plus 32 for the time.
    EXPECT_EQ(r.result.result.forwarding.features[0].flags, 38);
    EXPECT_EQ(ss_sim_state().no_reply_time[0], 10);
    EXPECT_EQ(ss_sim_state().no_reply_time[5], 30);  // auxiliary telephony is not in all services
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0);
    // 0x1B is 0x1F without the 0x04 of short messages. Telephony is in it this time, as the
    // conditional code leaves unconditional forwarding alone and nothing holds the group back.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFNRY), 0x1B);
}

TEST_F(SsForwarding, ActivationForAllServices) {
    // A number for telephony only: its own feature.
    Register(SS_CODE_CFU, kHome, 11);
    // Deactivation keeps the number. The activation for service 0 therefore still finds one
    // registered group, and answers with that group's own code 11 instead of 0.
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 11);
    answers();
    Op(SS_OP_ACTIVATE, SS_CODE_CFU, 0);
    SsNetAnswer r = OneResult(SS_RESULT_ACTIVATE);
    ASSERT_TRUE(r.has_record);
    const SsForwardingInfo* info = &r.result.result.forwarding;
    ASSERT_EQ(info->count, 1);
    EXPECT_EQ(info->features[0].flags, 7);
    EXPECT_EQ(info->features[0].basic_service, 11);
    EXPECT_EQ(info->features[0].status, 7);
    EXPECT_EQ(NumberOf(info->features[0]), kHome);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x01);

    // Numbers for groups 0, 1, 3 and 4: one feature for all services.
    ss_sim_reset();
    Register(SS_CODE_CFU, kHome, 11);
    // These groups get the other number on purpose, to tell which group's number the combined
    // feature carries.
    for (std::uint8_t bs : {13, 24, 25}) Register(SS_CODE_CFU, kOffice, bs);
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 0);
    answers();
    Op(SS_OP_ACTIVATE, SS_CODE_CFU, 0);
    r = OneResult(SS_RESULT_ACTIVATE);
    info = &r.result.result.forwarding;
    ASSERT_EQ(info->count, 1);
    EXPECT_EQ(info->features[0].flags, 6);
    EXPECT_EQ(info->features[0].basic_service, 0);
    EXPECT_EQ(info->features[0].status, 7);
    // One feature stands for four groups with two different numbers; it carries the number of the
    // first group, telephony.
    EXPECT_EQ(NumberOf(info->features[0]), kHome);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x1B);
}

TEST_F(SsForwarding, ActivationListsTheGroupsFromTheFirstOn) {
    // No reply for facsimile and asynchronous data, asked for all services:
    // two features with their times.
    Register(SS_CODE_CFNRY, kHome, 13, 15);
    Register(SS_CODE_CFNRY, kOffice, 25, 20);
    Op(SS_OP_DEACTIVATE, SS_CODE_CFNRY, 0);
    answers();
    Op(SS_OP_ACTIVATE, SS_CODE_CFNRY, 0);
    const SsNetAnswer r = OneResult(SS_RESULT_ACTIVATE);
    const SsForwardingInfo& info = r.result.result.forwarding;
    // Facsimile and asynchronous data are not the full set of groups, so they are not merged into
    // one feature for all services. Each is listed by itself with its own number and time.
    ASSERT_EQ(info.count, 2);
    EXPECT_EQ(info.features[0].flags, 7 | SS_FEATURE_NO_REPLY_TIME);
    EXPECT_EQ(info.features[0].basic_service, 13);
    EXPECT_EQ(info.features[0].no_reply_time, 15);
    EXPECT_EQ(NumberOf(info.features[0]), kHome);
    EXPECT_EQ(info.features[1].basic_service, 25);
    EXPECT_EQ(info.features[1].no_reply_time, 20);
    EXPECT_EQ(NumberOf(info.features[1]), kOffice);
}

TEST_F(SsForwarding, ActivationOutcomes) {
    // Nothing registered: error 17 with {1, 0}.
    Op(SS_OP_ACTIVATE, SS_CODE_CFB, 11);
    SsNetAnswer e = OneError(SS_ERROR_NOTHING_REGISTERED);
    // The error's record is two bytes long here; deactivating with nothing registered gives the
    // same pair.
    EXPECT_EQ(e.extra, (Bytes{1, 0}));
    // Busy registered, then unconditional activated over it: activating busy
    // again is blocked for telephony.
    Register(SS_CODE_CFB, kOffice, 11);
    // Unconditional forwarding has to come second: once it is active for telephony, a busy
    // registration for telephony is refused and there would be nothing to activate again.
    Register(SS_CODE_CFU, kHome, 11);
    Op(SS_OP_DEACTIVATE, SS_CODE_CFB, 11);
    answers();
    Op(SS_OP_ACTIVATE, SS_CODE_CFB, 11);
    OneError(SS_ERROR_CFU_ACTIVE);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFB), 0);
    // All forwarding activates it anyway.
    Op(SS_OP_ACTIVATE, SS_CODE_ALL_FORWARDING, 11);
    OneResult(SS_RESULT_ACTIVATE);
    // 0x01 shows that the collective code skips the check that blocked the same activation by the
    // busy code a moment ago.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFB), 0x01);
}

TEST_F(SsForwarding, Deactivation) {
    // Nothing registered.
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 11);
    EXPECT_EQ(OneError(SS_ERROR_NOTHING_REGISTERED).extra, (Bytes{1, 0}));
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 16);
    // A service that belongs to no forwarding group is refused before the question whether
    // anything is registered: the same state gave the other error for service 11.
    OneError(SS_ERROR_NO_GROUP);
    // One group registered: its feature, status 6.
    Register(SS_CODE_CFU, kHome, 11);
    answers();
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 0);
    SsNetAnswer r = OneResult(SS_RESULT_DEACTIVATE);
    ASSERT_TRUE(r.has_record);
    // Kind and form are 0 here, unlike in the answer to a registration, so the forwarding part has
    // to be read without a form that announces it.
    EXPECT_EQ(r.result.kind, 0);
    EXPECT_EQ(r.result.result.form, 0);
    const SsForwardingInfo& info = r.result.result.forwarding;
    EXPECT_EQ(info.flags, 3);
    ASSERT_EQ(info.count, 1);
    // 3 where a registration has 7: bit 2, which goes with the number, is clear, and so the number
    // bytes below still hold the fill.
    EXPECT_EQ(info.features[0].flags, 3);
    EXPECT_EQ(info.features[0].basic_service, 11);
    // 6 stands for registered but not active. It differs from the 7 of an activated group in bit
    // 0, and from the 4 an erased group gets in bit 1.
    EXPECT_EQ(info.features[0].status, 6);
    EXPECT_EQ(info.features[0].number[0], 0xFF);  // the record was filled with 0xFF
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0);
    // Groups 0, 1, 3 and 4 registered: no record.
    for (std::uint8_t bs : {11, 13, 24, 25}) Register(SS_CODE_CFU, kHome, bs);
    answers();
    Op(SS_OP_DEACTIVATE, SS_CODE_CFU, 0);
    // With the full set of groups affected there is no single group to name, so the result comes
    // alone. One registered group, as above, is named even though the request was for all
    // services.
    EXPECT_FALSE(OneResult(SS_RESULT_DEACTIVATE).has_record);
    // Types with different groups registered: no record.
    Register(SS_CODE_CFB, kHome, 11);
    Register(SS_CODE_CFNRY, kHome, 13);
    // Both registrations went through because unconditional forwarding was deactivated just
    // before. Were it still active, the busy one for telephony would be refused and the two types
    // would no longer differ as intended.
    answers();
    Op(SS_OP_DEACTIVATE, SS_CODE_ALL_COND_FORWARDING, 0);
    EXPECT_FALSE(OneResult(SS_RESULT_DEACTIVATE).has_record);
    // The two masks are joined with OR, so the sum is 0 only if neither type has an active group
    // left.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFB) | ss_sim_forwarding_active(SS_CODE_CFNRY), 0);
}

TEST_F(SsForwarding, Erasure) {
    Register(SS_CODE_CFU, kHome, 11);
    Register(SS_CODE_CFU, kOffice, 13);
    answers();
    Op(SS_OP_ERASE, SS_CODE_CFU, 11);
    SsNetAnswer r = OneResult(SS_RESULT_ERASE);
    ASSERT_TRUE(r.has_record);
    ASSERT_EQ(r.result.result.forwarding.count, 1);
    EXPECT_EQ(r.result.result.forwarding.features[0].flags, 3);
    EXPECT_EQ(r.result.result.forwarding.features[0].basic_service, 11);
    // Status 4 means that nothing is registered any more, where a deactivation would answer 6.
    EXPECT_EQ(r.result.result.forwarding.features[0].status, 4);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x02);
    // Erasing also drops the number, which shows as length 0; the facsimile number beside it must
    // survive with its 7.
    EXPECT_EQ(ss_sim_state().forwarding[0].number_length[0], 0);
    EXPECT_EQ(ss_sim_state().forwarding[0].number_length[1], 7);
    Op(SS_OP_ERASE, SS_CODE_ALL_FORWARDING, 0);
    // Only facsimile still had a number, yet no record comes: an erasure of all forwarding doesn't
    // name the remaining group the way the request for a single type above did.
    EXPECT_FALSE(OneResult(SS_RESULT_ERASE).has_record);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0);
    EXPECT_EQ(ss_sim_state().forwarding[0].number_length[1], 0);
    Op(SS_OP_ERASE, SS_CODE_CFU, 16);
    OneError(SS_ERROR_NO_GROUP);
    // Not a forwarding code: no answer at all.
    Op(SS_OP_ERASE, SS_CODE_CW, 11);
    Op(SS_OP_ERASE, SS_CODE_BAOC, 11, "0000");
    // The log is read directly, not through answers(), which would filter out an information text.
    // That way even a lone information text fails the test.
    EXPECT_TRUE(ss_sim_answers().empty());
}

TEST_F(SsForwarding, Interrogation) {
    // Nothing registered: status 4.
    Op(SS_OP_INTERROGATE, SS_CODE_CFU, 0);
    SsNetAnswer r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.kind, SS_KIND_INTERROGATION);
    EXPECT_EQ(r.result.result.form, SS_FORM_STATUS);
    EXPECT_EQ(r.result.result.status, 4);
    // No reply registered for telephony, then deactivated: status 6, flags 55
    // with the time.
    Register(SS_CODE_CFNRY, kHome, 11, 20);
    Op(SS_OP_DEACTIVATE, SS_CODE_CFNRY, 11);
    // No time is given here, so the facsimile feature below must show the default of 30 beside
    // telephony's 20.
    Register(SS_CODE_CFNRY, kOffice, 13);
    answers();
    Op(SS_OP_INTERROGATE, SS_CODE_CFNRY, 0);
    r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_FEATURES);
    ASSERT_EQ(r.result.result.features.count, 2);
    const SsForwardingFeature* f = r.result.result.features.features;
    // 55 is 32 + 16 + 7. Compared with the 39 of a registration with a time, an interrogation of
    // no-reply forwarding sets 16 as well; the unconditional feature at the end of this test stays
    // at 7.
    EXPECT_EQ(f[0].flags, 55);
    EXPECT_EQ(f[0].basic_service, 11);
    EXPECT_EQ(f[0].status, 6);
    EXPECT_EQ(f[0].no_reply_time, 20);
    EXPECT_EQ(NumberOf(f[0]), kHome);
    EXPECT_EQ(f[1].basic_service, 13);
    EXPECT_EQ(f[1].status, 7);
    EXPECT_EQ(f[1].no_reply_time, 30);
    // Asked for data only: no feature; the active mask has no data group.
    Op(SS_OP_INTERROGATE, SS_CODE_CFNRY, 20);
    r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_STATUS);
    // Forwarding is registered for telephony and facsimile, but the answer is about the groups
    // asked for, so data gets the 4 of nothing registered.
    EXPECT_EQ(r.result.result.status, 4);
    // Unconditional forwarding active for facsimile hides its no-reply feature.
    Register(SS_CODE_CFU, kHome, 13);
    answers();
    Op(SS_OP_INTERROGATE, SS_CODE_CFNRY, 13);
    // No-reply forwarding for facsimile is still registered and active and is merely not listed.
    // With no feature to show, the answer falls back to the status form, and the status alone has
    // to tell this apart from the 4 above.
    r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_STATUS);
    EXPECT_EQ(r.result.result.status, 15);  // active for the group asked about
    Op(SS_OP_INTERROGATE, SS_CODE_CFU, 13);
    r = OneResult(SS_RESULT_INTERROGATE);
    ASSERT_EQ(r.result.result.form, SS_FORM_FEATURES);
    EXPECT_EQ(r.result.result.features.count, 1);
    // Unconditional forwarding is not hidden by itself, and its feature has no time, hence 7 and
    // not 55.
    EXPECT_EQ(r.result.result.features.features[0].flags, 7);
}

// Unconditional forwarding active for telephony hides the other types'
// telephony features, but for a type active nowhere telephony still shows.
TEST_F(SsForwarding, InterrogationUnderUnconditionalForwarding) {
    Register(SS_CODE_CFB, kOffice, 11);
    Register(SS_CODE_CFB, kOffice, 13);
    // Empties the active mask of busy forwarding but keeps both numbers; the exception for
    // telephony depends on that empty mask. The busy registrations also have to precede the
    // unconditional ones, which would make them fail.
    Op(SS_OP_DEACTIVATE, SS_CODE_CFB, 0);
    Register(SS_CODE_CFU, kHome, 11);
    Register(SS_CODE_CFU, kHome, 13);
    answers();
    Op(SS_OP_INTERROGATE, SS_CODE_CFB, 0);
    SsNetAnswer r = OneResult(SS_RESULT_INTERROGATE);
    ASSERT_EQ(r.result.result.form, SS_FORM_FEATURES);
    // Telephony and facsimile are both registered for busy and both covered by unconditional
    // forwarding, but only telephony is let through, with status 6 because it is not active.
    ASSERT_EQ(r.result.result.features.count, 1);
    EXPECT_EQ(r.result.result.features.features[0].basic_service, 11);
    EXPECT_EQ(r.result.result.features.features[0].status, 6);
    // Busy active for asynchronous data: neither hidden group shows.
    Register(SS_CODE_CFB, kOffice, 25);
    answers();
    Op(SS_OP_INTERROGATE, SS_CODE_CFB, 0);
    r = OneResult(SS_RESULT_INTERROGATE);
    // The new registration makes the active mask 0x10. Busy is now active somewhere, so telephony
    // loses its exception and only the data group remains.
    ASSERT_EQ(r.result.result.features.count, 1);
    EXPECT_EQ(r.result.result.features.features[0].basic_service, 25);
    EXPECT_EQ(r.result.result.features.features[0].status, 7);
}

// ---- Barring, waiting, line identification, password ----

TEST_F(SsServices, LineIdentificationAndCodesWithoutInterrogation) {
    // 0xFF marks a byte the answer didn't write, since the record is filled with it beforehand. A
    // code with no interrogation, even the unknown 300, still gets a result, with form none and
    // the fill left in place.
    const struct {
        std::uint16_t code;
        std::uint8_t form, status, option;
    } cases[] = {
        {SS_CODE_CLIR, SS_FORM_RESTRICTION, 5, 2},
        {SS_CODE_CLIP, SS_FORM_STATUS, 4, 0xFF},
        {SS_CODE_COLP, SS_FORM_STATUS, 4, 0xFF},
        {SS_CODE_COLR, SS_FORM_STATUS, 4, 0xFF},
        {SS_CODE_ALL_FORWARDING, SS_FORM_NONE, 0xFF, 0xFF},
        {SS_CODE_ALL_BARRING, SS_FORM_NONE, 0xFF, 0xFF},
        {300, SS_FORM_NONE, 0xFF, 0xFF},
    };
    for (const auto& c : cases) {
        Op(SS_OP_INTERROGATE, c.code, 0);
        const SsNetAnswer r = OneResult(SS_RESULT_INTERROGATE);
        EXPECT_EQ(r.ss_code, c.code);
        EXPECT_EQ(r.result.kind, SS_KIND_INTERROGATION);
        EXPECT_EQ(r.result.result.form, c.form) << c.code;
        // Read through the restriction form for each row, the plain status ones included, so this
        // also relies on the status lying in the same place in both forms.
        EXPECT_EQ(r.result.result.restriction.status, c.status) << c.code;
        EXPECT_EQ(r.result.result.restriction.option, c.option) << c.code;
    }
    // Line identification is not activated.
    Op(SS_OP_ACTIVATE, SS_CODE_CLIP, 0);
    Op(SS_OP_DEACTIVATE, SS_CODE_CLIR, 0);
    EXPECT_TRUE(ss_sim_answers().empty());
}

TEST_F(SsServices, CallWaiting) {
    Op(SS_OP_ACTIVATE, SS_CODE_CW, 11);
    SsNetAnswer r = OneResult(SS_RESULT_ACTIVATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_DATA);
    const SsData& d = r.result.result.data;
    // 11 is 8 + 3. The 8 comes with a basic service; the deactivation for all services below has
    // none and answers 3 with a count of 0.
    EXPECT_EQ(d.flags, 11);
    EXPECT_EQ(d.ss_code, SS_CODE_CW);
    // 5 is active and 4 is not; they differ in bit 0 only.
    EXPECT_EQ(d.status, 5);
    EXPECT_EQ(d.basic_service_count, 1);
    EXPECT_EQ(d.basic_service, 11);
    Op(SS_OP_INTERROGATE, SS_CODE_CW, 0);
    r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_GROUPS);
    // Waiting was activated for telephony only, so a question about all services lists that one
    // group. Once no group is active, the answer changes to the status form instead of an empty
    // list.
    ASSERT_EQ(r.result.result.groups.count, 1);
    EXPECT_EQ(r.result.result.groups.codes[0], 11);
    Op(SS_OP_DEACTIVATE, SS_CODE_CW, 0);
    r = OneResult(SS_RESULT_DEACTIVATE);
    EXPECT_EQ(r.result.result.data.flags, 3);
    EXPECT_EQ(r.result.result.data.status, 4);
    EXPECT_EQ(r.result.result.data.basic_service_count, 0);
    Op(SS_OP_INTERROGATE, SS_CODE_CW, 0);
    r = OneResult(SS_RESULT_INTERROGATE);
    EXPECT_EQ(r.result.result.form, SS_FORM_STATUS);
    EXPECT_EQ(r.result.result.status, 4);
    // Short messages alone are no group for waiting.
    Op(SS_OP_ACTIVATE, SS_CODE_CW, 16);
    OneError(SS_ERROR_NO_GROUP);
}

TEST_F(SsServices, BarringMasksAndPassword) {
    // Before any registration every password passes.
    Op(SS_OP_ACTIVATE, SS_CODE_BAOC, 0, "9999");
    EXPECT_FALSE(OneResult(SS_RESULT_ACTIVATE).has_record);
    // Barring includes short messages, so all services give the full 0x1F, where forwarding stops
    // at 0x1B.
    EXPECT_EQ(ss_sim_state().barring_all_outgoing, 0x1F);
    Op(SS_OP_ACTIVATE, SS_CODE_BOIC, 11, nullptr);
    OneResult(SS_RESULT_ACTIVATE);
    // Barring international calls for telephony takes telephony out of the barring of all outgoing
    // calls: 0x1F becomes 0x1E. In this sequence the newer barring replaces the older one for the
    // group.
    EXPECT_EQ(ss_sim_state().barring_all_outgoing, 0x1E);
    EXPECT_EQ(ss_sim_state().barring_international, 0x01);
    Op(SS_OP_ACTIVATE, SS_CODE_BIC_ROAM, 0, "0000");
    Op(SS_OP_ACTIVATE, SS_CODE_BAIC, 13, "0000");
    answers();
    // The incoming pair behaves alike: roaming barring was set to 0x1F, then barring all incoming
    // calls for facsimile moved 0x02 over and left 0x1D.
    EXPECT_EQ(ss_sim_state().barring_incoming_roaming, 0x1D);
    EXPECT_EQ(ss_sim_state().barring_all_incoming, 0x02);
    Op(SS_OP_INTERROGATE, SS_CODE_BIC_ROAM, 0);
    SsNetAnswer r = OneResult(SS_RESULT_INTERROGATE);
    ASSERT_EQ(r.result.result.form, SS_FORM_GROUPS);
    // 0x1D read bit by bit is 0x01, 0x04, 0x08 and 0x10, which are the codes 11, 16, 24 and 25;
    // the missing 0x02 is 13.
    EXPECT_EQ(Bytes(r.result.result.groups.codes, r.result.result.groups.codes + r.result.result.groups.count),
              (Bytes{11, 16, 24, 25}));

    // A new password: the old one is still anything.
    ss_sim_password_register(330, password("0000"), password("1234"), password("1234"));
    r = OneResult(SS_RESULT_PASSWORD);
    EXPECT_EQ(r.result.kind, SS_KIND_PASSWORD);
    // The four digits have no terminator inside the field, so the length is given; the end byte
    // after them is checked by itself.
    EXPECT_EQ(std::string(r.result.password.password, 4), "1234");
    EXPECT_EQ(r.result.password.end, 0);
    // Now it is checked.
    Op(SS_OP_ACTIVATE, SS_CODE_BAOC, 11, "9999");
    OneError(SS_ERROR_PASSWORD);
    Op(SS_OP_ACTIVATE, SS_CODE_BAOC, 11, nullptr);
    // A missing password passed before the registration and must be refused now, just like a wrong
    // one.
    OneError(SS_ERROR_PASSWORD);
    Op(SS_OP_DEACTIVATE, SS_CODE_ALL_BARRING, 0, "1235");
    OneError(SS_ERROR_PASSWORD);
    ss_sim_password_register(330, password("0000"), password("5555"), password("5555"));
    // "0000" was accepted as the old password a few steps earlier, when none had been registered.
    // Now only "1234" counts, and two matching new ones don't help.
    OneError(SS_ERROR_PASSWORD);
    // Two new passwords that differ: error 19, the password stays.
    ss_sim_password_register(330, password("1234"), password("5555"), password("5556"));
    OneError(SS_ERROR_PASSWORD);
    EXPECT_EQ(std::string(ss_sim_state().password, 4), "1234");
    // All outgoing barring off with the right password.
    Op(SS_OP_DEACTIVATE, SS_CODE_OUTGOING_BARRING, 0, "1234");
    EXPECT_FALSE(OneResult(SS_RESULT_DEACTIVATE).has_record);
    EXPECT_EQ(ss_sim_state().barring_all_outgoing | ss_sim_state().barring_international, 0);
    // The code for outgoing barring clears both outgoing masks but must leave the incoming ones
    // alone; the code for all barring below clears those.
    EXPECT_EQ(ss_sim_state().barring_all_incoming, 0x02);
    Op(SS_OP_DEACTIVATE, SS_CODE_ALL_BARRING, 0, "1234");
    OneResult(SS_RESULT_DEACTIVATE);
    EXPECT_EQ(ss_sim_state().barring_all_incoming | ss_sim_state().barring_incoming_roaming, 0);
    Op(SS_OP_DEACTIVATE, SS_CODE_BAOC, 42, "1234");
    // The password is right, so the refusal comes from the basic service 42, which belongs to no
    // group.
    OneError(SS_ERROR_NO_GROUP);
}

// The information text goes before every answer but errors: the fixed
// text's first two characters and then the rest.
TEST_F(SsServices, InformationTextBeforeEachAnswer) {
    Op(SS_OP_INTERROGATE, SS_CODE_CLIP, 0);
    // Read straight from the log, because answers() removes the information texts this test is
    // about.
    const std::vector<SsNetAnswer> log = ss_sim_answers();
    ASSERT_EQ(log.size(), 2u);
    ASSERT_EQ(log[0].call, SsNetCall::Info);
    EXPECT_EQ(log[1].call, SsNetCall::Result);
    std::string expected;
    for (int i = 0; i < 25; ++i) expected += "1234567890";
    expected += "ABCDE";
    EXPECT_EQ(std::string(log[0].data.begin(), log[0].data.end()), expected);
    // As the SS server shows it: {second byte 50, first byte - 1 = 48, ...}.
    EXPECT_EQ(log[0].data[1], 50);
    EXPECT_EQ(log[0].data[0] - 1, 48);
}

TEST_F(SsServices, TheNetworksNotificationsAndTheCallNetworksView) {
    kavo_ss_notify_cfu();
    kavo_ussd_network_notify();
    unsigned infos = 0;
    const std::vector<SsNetAnswer> a = answers(&infos);
    // Nobody asked for these two, and the information text goes only before answers to requests.
    EXPECT_EQ(infos, 0u);
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].call, SsNetCall::Notify);
    EXPECT_EQ(a[0].notify.present, 3u);
    EXPECT_EQ(a[0].notify.ss_code, 21);
    EXPECT_EQ(a[0].notify.ss_status, 7);
    // The three fields are joined with OR so that one comparison shows that none of them is set.
    EXPECT_EQ(a[0].notify.notification | a[0].notify.cug_index | a[0].notify.name_indicator, 0);
    EXPECT_EQ(a[1].call, SsNetCall::Ussd);
    EXPECT_EQ(a[1].ussd.dcs, 0x0F);
    EXPECT_EQ(a[1].ussd.type, USSD_TYPE_NOTIFY);
    EXPECT_EQ(unpacked(a[1].data), "USSD notification received");

    // What the call network's alerting reads.
    for (std::uint16_t code : {SS_CODE_CFU, SS_CODE_CFB, SS_CODE_CFNRY, SS_CODE_CFNRC, SS_CODE_CW, SS_CODE_ALL_FORWARDING})
        EXPECT_EQ(ss_sim_forwarding_active(code), 0) << code;
    Register(SS_CODE_CFNRC, kHome, 24);
    Register(SS_CODE_CFU, kHome, 11);
    // Service 24 is bit 3, so 0x08. It is registered before unconditional forwarding, which covers
    // telephony only and would not have held it back anyway.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFNRC), 0x08);
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_CFU), 0x01);
    // The collective code is no forwarding type of its own and gives 0, although two types are
    // active at this point. A caller has to ask for each type separately.
    EXPECT_EQ(ss_sim_forwarding_active(SS_CODE_ALL_FORWARDING), 0);
}

// Every text and record handed in is freed; every record handed out is the
// SS server's (the stand-in frees them): nothing stays behind.
TEST_F(SsServices, NothingStaysBehind) {
    // Counts the blocks allocated in the block sets plus the allocations on the heap, so a leak
    // shows wherever the memory came from. The number is only compared with itself, before and
    // after, because other code may hold memory all along.
    auto live = [] {
        std::uint32_t n = 0;
        for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
        return n + os_heap_statistics_get().allocations;
    };
    const std::uint32_t before = live();
    Register(SS_CODE_CFU, kHome, 0);
    Register(SS_CODE_CFB, kHome, 11);                                          // error
    Op(SS_OP_ACTIVATE, SS_CODE_BAOC, 0, "1111");
    Op(SS_OP_ERASE, SS_CODE_CW, 11, "1111");                                  // no answer
    // The new passwords differ, which ends in an error; the three blocks handed in have to be
    // freed on that path too.
    ss_sim_password_register(330, password("0000"), password("1111"), password("2222"));
    // A registration with neither number nor subaddress: there is nothing to free, and null must
    // be coped with.
    ss_sim_register(SS_CODE_CFU, nullptr, 0, nullptr, 0, 0, 11);
    // The first four strings go once through the menu and out again, since test codes would count
    // as menu inputs while it is open. The rest take the other ways out: an error, no answer, an
    // answer without a record, a text with one code to a byte, and the usage text.
    for (const char* s : {"*702#", "1", "B", "E", "*#1231", "*7097#", "*7073#", "*#1234", "?"}) ussd(s);
    ussd_sim_request(0, nullptr, 0, 0x0F);
    ss_sim_answers_clear();
    EXPECT_EQ(live(), before);
}

// ---- USSD ----

TEST_F(Ussd, MenuDialogue) {
    // State 0 is no dialogue, 1 the main menu, and 2 to 4 the three items, so input "2" leads to
    // state 3. A wrong input answers with the valid choices and leaves the state as it was; "11"
    // shows that the whole input has to match, not just its first character.
    const struct {
        const char* input;
        const char* answer;
        std::uint8_t type, state;
    } steps[] = {
        {"*702#", "Menu: 1-Item 2-Item 3-Item", USSD_TYPE_REQUEST, 1},
        {"2", "Item2: B-back E-exit", USSD_TYPE_REQUEST, 3},
        {"x", "Choose one of B,E !", USSD_TYPE_REQUEST, 3},
        {"B", "Menu: 1-Item 2-Item 3-Item", USSD_TYPE_REQUEST, 1},
        {"7", "Choose one of 1,2,3 !", USSD_TYPE_REQUEST, 1},
        {"", "Choose one of 1,2,3 !", USSD_TYPE_REQUEST, 1},
        {"*701#", "Choose one of 1,2,3 !", USSD_TYPE_REQUEST, 1},  // test codes are inputs now
        {"3", "Item3: B-back E-exit", USSD_TYPE_REQUEST, 4},
        {"E", "Bye!", USSD_TYPE_FINAL, 0},
        {"*701#", "USSD NOTIFY", USSD_TYPE_NOTIFY, 0},  // a test code again
        {"*702#", "Menu: 1-Item 2-Item 3-Item", USSD_TYPE_REQUEST, 1},
        {"1", "Item1: B-back E-exit", USSD_TYPE_REQUEST, 2},
        {"11", "Choose one of B,E !", USSD_TYPE_REQUEST, 2},
        {"E", "Bye!", USSD_TYPE_FINAL, 0},
    };
    // The coding scheme changes with each step, so an answer that carried a fixed value or the
    // previous request's one would be caught. The text is packed with either value.
    std::uint8_t dcs = 0x0F;
    for (const auto& s : steps) {
        ussd(s.input, dcs);
        const SsNetAnswer a = OneUssd();
        ASSERT_TRUE(a.has_record) << s.input;
        EXPECT_EQ(a.ussd.dcs, dcs) << s.input;  // the request's coding scheme
        EXPECT_EQ(a.ussd.type, s.type) << s.input;
        EXPECT_EQ(unpacked(a.data), s.answer) << s.input;
        EXPECT_EQ(ss_sim_state().ussd_state, s.state) << s.input;
        dcs = dcs == 0x0F ? 0x44 : 0x0F;
    }
}

TEST_F(Ussd, TestCodes) {
    std::string usage =
        "USSD usage - *32202# to receive ussd error, *7097# for timeout, *7073# - for empty, *701# for notify, "
        "*702# for request, *703# for reply.";
    const std::string sent = "USSD string sent from network";
    const struct {
        // The scheme expected in the answer. The requests are all sent with 0x0F, so 0x40 and 0x44
        // come from the network's own entries, unlike in the menu, which repeats the request's
        // scheme.
        const char* input;
        std::uint8_t dcs, type;
        std::string text;  // packed answers: the text; one to a byte: the codes' text
        bool packed;
    } cases[] = {
        {"*701#", 0x0F, USSD_TYPE_NOTIFY, "USSD NOTIFY", true},
        {"*703#1234", 0x0F, USSD_TYPE_FINAL, "USSD MO REPLY", true},
        {"*#123#", 0x44, USSD_TYPE_FINAL, "", false},  // the data as it stands
        {"*#1232", 0x40, USSD_TYPE_FINAL, sent, true},
        {"*#1233", 0x0F, USSD_TYPE_FINAL, sent, true},
        {"*#1234", 0x44, USSD_TYPE_NOTIFY, sent, false},
        {"*#123", 0x44, USSD_TYPE_NOTIFY, usage, false},
        {"*#1235", 0x44, USSD_TYPE_NOTIFY, usage, false},
        {"*#12", 0x44, USSD_TYPE_NOTIFY, usage, false},
        {"*100#", 0x44, USSD_TYPE_NOTIFY, usage, false},
    };
    // "*703#1234" is answered like *703#, so what follows that code doesn't matter. "*#123" and
    // "*#1235" come close to "*#123#" but don't match it, and like other unknown strings they get
    // the usage text.
    for (const auto& c : cases) {
        ussd(c.input);
        const SsNetAnswer a = OneUssd();
        ASSERT_TRUE(a.has_record) << c.input;
        EXPECT_EQ(a.ussd.dcs, c.dcs) << c.input;
        EXPECT_EQ(a.ussd.type, c.type) << c.input;
        EXPECT_EQ(a.ussd.length, a.data.size());
        // Three ways to read the data: unpack septets, convert GSM codes that stand one to a byte,
        // or, for the row with an empty text, compare the bytes without any conversion.
        if (c.packed) EXPECT_EQ(unpacked(a.data), c.text) << c.input;
        else if (!c.text.empty()) EXPECT_EQ(unconverted(a.data), c.text) << c.input;
        else EXPECT_EQ(std::string(a.data.begin(), a.data.end()), "USSD reply from network");
    }
    // The coded entries carry 26 octets of 29 septets.
    ussd("*#1232");
    // 29 septets are 203 bits, which take 25 octets and 3 bits more, so 26. Unpacking counts 26 *
    // 8 / 7 = 29 again, and no spare character appears.
    EXPECT_EQ(OneUssd().data.size(), 26u);

    // Errors, the time-out and the empty answer.
    for (const char* input : {"*32202#", "*32202#9", "*#1231"}) {
        ussd(input);
        OneError(SS_ERROR_USSD);
    }
    ussd("*7097#");
    // The time-out code is silent altogether: not even the information text may be in the log, so
    // this check doesn't use answers().
    EXPECT_TRUE(ss_sim_answers().empty());
    ussd("*7073#");
    // The empty answer is still an answer: the receiver is called, after an information text, but
    // with a null record. That is what sets it apart from the time-out above.
    EXPECT_FALSE(OneUssd().has_record);
    // No string at all: the usage text.
    ussd_sim_request(0, nullptr, 0, 0x0F);
    EXPECT_EQ(unconverted(OneUssd().data), usage);
}

TEST_F(Ussd, SupportSwitchedOffAnswersErrors) {
    ussd("*702#");
    answers();
    kavo_ussd_support_toggle();
    EXPECT_EQ(ss_sim_state().ussd_support, 0);
    // With support off the check comes before the test codes: "*7097#" and "*7073#", otherwise
    // silent and empty, answer the error like the rest.
    for (const char* input : {"1", "*701#", "*7097#", "*7073#"}) {
        ussd(input);
        OneError(SS_ERROR_USSD);
    }
    EXPECT_EQ(ss_sim_state().ussd_state, 1);  // the dialogue did not move
    kavo_ussd_support_toggle();
    ussd("1");
    // The menu is still open after support is back, so "1" is taken as a choice and leads to the
    // first item.
    EXPECT_EQ(unpacked(OneUssd().data), "Item1: B-back E-exit");
}

TEST_F(Ussd, PackingAddsACarriageReturnWhereTheLastSeptetWouldBeTakenForAText) {
    const struct {
        // A receiver counts octets * 8 / 7 characters. Seven characters take 49 bits of seven
        // octets, leaving seven zero bits that would read as an eighth character, '@'; a carriage
        // return fills them. Eight characters use all 56 bits and need none. The same happens at
        // 15 (105 of 112 bits) and 16.
        const char* text;
        std::size_t octets;
        bool cr;
    } cases[] = {{"", 0, false},        {"A", 1, false},         {"ABCDEF", 6, false},
                 {"ABCDEFG", 7, true},  {"ABCDEFGH", 7, false},  {"ABCDEFGHI", 8, false},
                 {"ABCDEFGHIJKLMNO", 14, true}, {"ABCDEFGHIJKLMNOP", 14, false}};
    for (const auto& c : cases) {
        const Bytes p = packed(c.text);
        ASSERT_EQ(p.size(), c.octets) << c.text;
        if (p.empty()) continue;
        // The upper seven bits of the last octet are its last septet: the carriage return 0x0D
        // shifted up by one is 0x1A. Bit 0 still belongs to the septet before and is masked out.
        EXPECT_EQ((p.back() & 0xFE) == 0x1A, c.cr) << c.text;
        // The text comes back, the carriage return dropped.
        EXPECT_EQ(unpacked(p), c.text);
    }
}

// n octets carry n + n / 7 septets: seven octets of "1" and zeros are "1"
// followed by seven '@', no row's input.
TEST_F(Ussd, SevenOctetRequestsCarryEightSeptets) {
    ussd("*702#");
    answers();
    const Bytes one_and_zeros = {0x31, 0, 0, 0, 0, 0, 0};
    ussd_sim_request(0, block_of(one_and_zeros.data(), one_and_zeros.size()), 7, 0x0F);
    // Eight characters are no valid choice, so the menu asks again and stays in its state; the
    // proper "1" below needs that.
    EXPECT_EQ(unpacked(OneUssd().data), "Choose one of 1,2,3 !");
    const Bytes one = packed("1");
    // One octet carries 1 + 1 / 7 = 1 septet, so the input is exactly "1".
    ussd_sim_request(0, block_of(one.data(), one.size()), 1, 0x0F);
    EXPECT_EQ(unpacked(OneUssd().data), "Item1: B-back E-exit");
}

// Runs without the SsNetwork fixture, so it has to load the alphabet itself and reset the network
// at the end, or the state left by the seeds would outlast the test.
TEST(UssdFuzz, SeedsReplay) {
    alphabet_load();
    const std::vector<Bytes> seeds = {
        {},
        {0x0F, 0},
        {0x0F, 1, 0xAA, 0x98, 0x6C, 0x46, 0x02},
        {0x44, 3, 0x2A, 0x9B, 0x4D, 0x06},
        {0x0F, 2, 0x31},
        Bytes(258, 0xFF),
        {0x0F, 0, 0x0D, 0x1A, 0x0D, 0x1A, 0x0D, 0x1A, 0x1B},
    };
    // Seven seeds are given and the replay must return six: one of them is expected not to count.
    EXPECT_EQ(fuzz_seeds_replay(seeds, "ussd_sim", ussd_sim_fuzz_one), seeds.size() - 1);
    ss_sim_reset();
}

}  // namespace
}  // namespace ss_test
