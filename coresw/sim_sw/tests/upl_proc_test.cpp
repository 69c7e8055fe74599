// The upper layer's card procedures against a card of the test's own
// (upl_card_fake.h) behind the real link layer and character driver, on a
// kernel of the test's own, each group of cases in a process of its own:
// the card holder verifications with the status words the link layer maps
// (98 04 wrong value, 98 40 blocked, 98 08 in contradiction with the CHV
// status, 98 02 no CHV, 63 Cx not known to GSM 11.11), the call meters,
// ACMmax and PUCT, the PLMN selector, the GSM algorithm, the ADN
// initialisation and the extension usage scans, and the traces of all of
// them, which hold no code and no ciphering key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "gsm_lib.h"
#include "language_pack.h"
#include "mon_trace_capture.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_card_fake.h"
#include "upl_files.h"
#include "upl_proc.h"
#include "upl_service.h"
#include "upl_task.h"

namespace fake {
// Declared in namespace fake so that gtest finds it by argument-dependent lookup when it prints a
// failed comparison of event lists. The id and both arguments come out in hexadecimal, the form
// the event constants are easiest to compare in, and std::dec at the end puts the stream back to
// decimal for whatever gtest prints next.
std::ostream& operator<<(std::ostream& o, const Event& e) {
    return o << "{0x" << std::hex << e.id << ", 0x" << e.a1 << ", 0x" << e.a2 << std::dec << "}";
}
}  // namespace fake

namespace upl_proc_test {

namespace {

using fake::Bytes;
using fake::Event;

// Builds an expected event. An event given with one argument expects zero as its second, so a
// procedure that begins to pass something in a2 shows up as a difference.
Event E(std::uint16_t id, std::uintptr_t a1, std::uintptr_t a2 = 0) { return {id, a1, a2}; }
// This and the next two share the id SIM_EV_CARD and differ in their first argument alone. The
// cases expect it in front of the event that answers the request, so the rights are reported as
// gone before the user hears why.
const Event kRightsLost = E(SIM_EV_CARD, SIMUPL_PIN_RIGHTS_LOST_I);
const Event kRightsGranted = E(SIM_EV_CARD, SIMUPL_PIN_RIGHTS_GRANTED_I);
const Event kStartupOk = E(SIM_EV_CARD, SIMUPL_INIT_STATUS_OK);
// The service data read ends with the fixed-dialling state (off on these
// cards).
const Event kFdnOff = E(SIM_EV_FDN_DISABLE, UI_SIM_FDN_DEACTIVATE_OK);


// The service table bytes of the fake card (services 1, 2, 5, 7, 10).
const std::uint8_t kSst[12] = {0x0F, 0x33, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
// Two bits stand for each service, service n in byte (n-1)/4 at bit 2*((n-1)%4). The first byte
// 0x0F holds services 1 and 2, and 0x0C leaves service 2 alone. Service 10 is the 0x0C of the
// third byte, since 9/4 is 2 and 9%4 is 1.
const std::uint8_t kSstWithout1[12] = {0x0C, 0x33, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};

// A session in which the mandatory files were read (level 1), as the task
// loop leaves it once the card runs.
void Session(std::uint8_t chv1, bool ready, const std::uint8_t* sst = kSst) {
    // A fresh UplSession clears what the case before left: the remembered CHV1, the idle,
    // re-verification and enable-to-verify flags, and the pending mark. A case that needs one of
    // these must therefore set it after this call.
    upl_session() = UplSession{};
    // At level 1 a successful verification, change or unblocking stops after the code command.
    // Cases that want the service data read afterwards put the level back to 0 once the session is
    // set up.
    upl_session().init_level = 1;
    upl_session().df_gsm = UPL_DF_GSM;
    upl_chv1_state_set(chv1);
    upl_chv2_state_set(UPL_CHV2_REQUIRED);
    upl_card_ready_set(ready);
    upl_card_active_set(true);
    // The reset has to come before the service table is filled in, as it would otherwise throw the
    // table away again. The procedures decide from the cached table whether a service exists, for
    // example service 1 before disabling CHV1.
    sim_cache_reset();
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
    *upl_files_state() = UplFilesState{};
    upl_selection_reset();
}

// Converts the session's character array up to its terminating zero, so that a case compares text
// and not pointers. An emptied CHV1 compares equal to "".
std::string Remembered() { return upl_session().chv1; }

// Asks only whether an instruction went to the card at all; the order and the number of commands
// are left to Find and Count.
bool Sent(const std::vector<fake::Apdu>& commands, std::uint8_t ins) {
    return std::any_of(commands.begin(), commands.end(), [ins](const fake::Apdu& a) { return a.ins() == ins; });
}
// Gives the first command with this instruction, or null if none was sent. The pointer leads into
// the vector passed in and is good only as long as that vector lives and is not changed.
const fake::Apdu* Find(const std::vector<fake::Apdu>& commands, std::uint8_t ins) {
    for (const fake::Apdu& a : commands)
        if (a.ins() == ins) return &a;
    return nullptr;
}
// The form in which a code travels to the card: its characters, filled up with 0xFF to 8 bytes.
// Four digits give four ASCII bytes followed by four bytes of FF. The resize would also cut a
// longer text down to 8.
Bytes Padded(const std::string& code) {
    Bytes b(code.begin(), code.end());
    b.resize(8, 0xFF);
    return b;
}

// ---- Card holder verification ----

constexpr int kAny = -1;

// One row of a CHV table. The rows are aggregate initialisers, so the fields are filled by
// position: a row that checks a late field must write kAny or nullptr for those it skips, and a
// row may stop early because everything after the events has a default meaning "not checked".
struct ChvCase {
    const char* what;
    std::function<void()> setup;  // after the card's and the session's reset
    // Returns the procedure's own result code. It runs once per row, between the clearing of the
    // recorders and the checks.
    std::function<std::uint16_t()> call;
    std::uint16_t result;
    // The whole list in its order. An event too many, one missing or two swapped fail the case,
    // and an empty list demands silence.
    std::vector<Event> events;
    // An int, so that kAny (-1) lies outside the unsigned 8-bit values a CHV state can take.
    int chv1 = kAny;  // the CHV1 state afterwards
    int chv2 = kAny;
    // Three-valued: 0 expects the card not ready, 1 expects it ready, kAny looks at neither.
    int ready = kAny;  // card ready afterwards
    // Null leaves the remembered value unchecked, while "" demands that it is empty, as after a
    // wrong value.
    const char* remembered = nullptr;  // the remembered CHV1 afterwards
    const char* card_code = nullptr;   // the card's CHV1 (CHV2 for the CHV2 cases) afterwards
    std::function<void(const std::vector<fake::Apdu>&)> check = nullptr;
};

// Makes the fake card answer one instruction with the given status words, whatever the codes and
// counters on the card would have led to. It selects by instruction alone, not by CHV number, and
// belongs in a case's setup, which runs after the card's reset.
void Force(std::uint8_t ins, std::uint8_t sw1, std::uint8_t sw2) { fake::force(ins, {sw1, sw2}); }
// CHV1 still to be given: the session is not ready and the card has no code presented yet.
void Required() { Session(UPL_CHV1_REQUIRED, false); }
// Both sides must agree. The session's state alone would not do, since the card keeps its own
// verified flag and refuses protected access without it, as the algorithm test shows before its
// first verification.
void Verified() {
    Session(UPL_CHV1_VERIFIED, true);
    fake::card().chv1.verified = true;
}
// A card with CHV1 switched off is ready without any code. Session and card are both set, so that
// VERIFY and CHANGE meet a card that answers 98 08.
void Disabled() {
    Session(UPL_CHV1_DISABLED, true);
    fake::card().chv1_enabled = false;
}

// Runs the rows one after the other in the same process, each from a newly reset card. The flag
// says whose code card_code is compared with: the card's CHV2 if true, its CHV1 if false.
void RunChvCases(const std::vector<ChvCase>& cases, bool chv2) {
    for (const ChvCase& c : cases) {
        // Puts the row's text into each failure message below; without it a failure would point at
        // this loop and not at the case.
        SCOPED_TRACE(c.what);
        fake::card_reset();
        c.setup();
        // What the setup itself caused is taken and dropped here, events and commands alike, so
        // that the checks see the effects of the call alone.
        fake::events_take();
        fake::commands_take();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(fake::events_take(), c.events);
        if (c.chv1 != kAny) EXPECT_EQ(upl_chv1_state(), c.chv1);
        if (c.chv2 != kAny) {
            EXPECT_EQ(upl_chv2_state(), c.chv2);
            // For CHV2 the value is not enough: it must also be marked as held in the cache, since
            // a state without its validity bit would count as unknown.
            EXPECT_TRUE(sim_cache_control()->valid_a & SIM_VA_CHV2);
        }
        if (c.ready != kAny) EXPECT_EQ(upl_card_ready(), c.ready != 0);
        if (c.remembered) EXPECT_EQ(Remembered(), c.remembered);
        if (c.card_code) EXPECT_EQ(chv2 ? fake::card().chv2.code : fake::card().chv1.code, c.card_code);
        // Taken once, even when the row has no check, and handed over complete: the list includes
        // the STATUS, selection and reading commands the procedure sent besides the code command.
        const std::vector<fake::Apdu> commands = fake::commands_take();
        if (c.check) c.check(commands);
    }
}

// Five tables, one per CHV1 procedure. They report differently: verify, change and unblock tell
// the outcomes apart in their result code, whereas disable and enable return UPL_RC_DONE for right
// and wrong values alike and leave the outcome to the event. A successful unblocking is the
// reverse, a result without an answering event.
void Chv1Cases() {
    // Shared by the wrong value and the technical problem (6F 00). The two differ in the result
    // only, UPL_RC_VERIFY_WRONG against UPL_RC_VERIFY_FAILED.
    const Event wrong = E(SIM_EV_PIN_VERIFY, UI_SIM_WRONG_OLD_PIN);
    const std::vector<ChvCase> verify = {
        {"verify: right", Required, [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFIED, {kRightsGranted},
         UPL_CHV1_REQUIRED, kAny, kAny, "1234", nullptr,
         [](const std::vector<fake::Apdu>&) {
             // A right value does not move the CHV1 state to verified by itself: the row expects
             // UPL_CHV1_REQUIRED still, with verified_pending holding that something remains to be
             // done. The rows below level 1 show the mark at 0 once the service data were read and
             // still at 1 when reading them failed.
             EXPECT_EQ(upl_session().verified_pending, 1);
             // The marker goes with the remembered CHV1. It is set to this constant on success and
             // cleared to 0 when the remembered value is refused.
             EXPECT_EQ(upl_session().verified_marker, UPL_VERIFIED_MARKER);
         }},
        {"verify: right while idle: the start-up counts as done", [] { Required(); upl_session().idle = 1; },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFIED, {kRightsGranted, kStartupOk}},
        {"verify: a 10-character value goes as its first 8",
         [] {
             Required();
             // The card holds exactly the first 8 characters of what is passed in, so the
             // verification succeeds only if the last two are dropped before the command is built.
             fake::card().chv1.code = "12345678";
         },
         [] { return upl_chv1_verify("1234567890"); }, UPL_RC_VERIFIED, {kRightsGranted}, kAny, kAny, kAny,
         "12345678", nullptr,
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* v = Find(commands, SIM_INS_VERIFY_CHV);
             ASSERT_TRUE(v);
             // Class A0, VERIFY CHV (20), P1 0, P2 1 for CHV1 and P3 8, the fixed length of a
             // code. All 8 bytes are digits here, so no FF filling follows.
             EXPECT_EQ(v->header, (Bytes{0xA0, 0x20, 0x00, 0x01, 0x08}));
             EXPECT_EQ(v->data, Padded("12345678"));
         }},
        {"verify: wrong (98 04), attempts left", Required, [] { return upl_chv1_verify("0000"); },
         UPL_RC_VERIFY_WRONG, {wrong}, UPL_CHV1_REQUIRED, kAny, 0, "", nullptr,
         [](const std::vector<fake::Apdu>& commands) {
             // The card's own counter shows that the value was presented exactly once: one attempt
             // is gone, and the row's result and event say "wrong", not "blocked".
             EXPECT_EQ(fake::card().chv1.attempts, 2);
             EXPECT_TRUE(Sent(commands, SIM_INS_STATUS));  // the CHV status read again
         }},
        {"verify: a wrong value leaves the remembered CHV1",
         [] {
             Verified();
             // Copied in after Verified(), because that builds a new session and would wipe it.
             // The row then expects it unchanged: a refused entry does not cost the value that was
             // known to be right.
             std::strcpy(upl_session().chv1, "1234");
         },
         [] { return upl_chv1_verify("0000"); }, UPL_RC_VERIFY_WRONG, {wrong}, kAny, kAny, kAny, "1234"},
        {"verify: wrong on the last attempt (98 40)",
         [] {
             Required();
             // With one attempt left, the wrong value uses it up and the card answers 98 40
             // instead of 98 04. The result changes from UPL_RC_VERIFY_WRONG to
             // UPL_RC_VERIFY_FAILED, and the loss of rights is reported first.
             fake::card().chv1.attempts = 1;
         },
         [] { return upl_chv1_verify("0000"); }, UPL_RC_VERIFY_FAILED,
         {kRightsLost, E(SIM_EV_PIN_VERIFY, UI_SIM_BLOCKED)}, kAny, kAny, 0},
        {"verify: blocked card (98 40)",
         [] {
             Required();
             // The right value on a blocked card: with no attempt left the card refuses it just
             // the same, so the outcome equals that of the last wrong attempt.
             fake::card().chv1.attempts = 0;
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {kRightsLost, E(SIM_EV_PIN_VERIFY, UI_SIM_BLOCKED)}, kAny, kAny, 0},
        {"verify: permanently blocked card (98 40)",
         [] {
             Required();
             fake::card().chv1.attempts = 0;
             // With the unblocking attempts used up as well, the verification still reports
             // UI_SIM_BLOCKED. The permanent state is told apart in the unblocking, which has its
             // own event for it.
             fake::card().chv1.unblock_attempts = 0;
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {kRightsLost, E(SIM_EV_PIN_VERIFY, UI_SIM_BLOCKED)}, kAny, kAny, 0},
        {"verify: 98 04 with STATUS showing no attempt left: blocked",
         [] {
             Required();
             fake::card().chv1.attempts = 0;
             // The answer and the card's counter are made to disagree. The result code follows the
             // answer 98 04, whereas the CHV1 state and the events follow the CHV status read back
             // afterwards, which shows no attempt left.
             Force(SIM_INS_VERIFY_CHV, 0x98, 0x04);
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_WRONG,
         {kRightsLost, E(SIM_EV_PIN_VERIFY, UI_SIM_BLOCKED)}, UPL_CHV1_BLOCKED, kAny, 0},
        {"verify: CHV1 disabled (98 08)", Disabled, [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {E(SIM_EV_PIN_VERIFY, UI_SIM_PIN_DISABLED)}},
        {"verify: 63 C2 is no GSM answer: communication error",
         [] {
             Required();
             Force(SIM_INS_VERIFY_CHV, 0x63, 0xC2);
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {E(SIM_EV_PIN_VERIFY, UI_SIM_COMMUNICATION_ERROR)}, kAny, kAny, kAny, "", nullptr,
         [](const std::vector<fake::Apdu>& commands) {
             // Never presented twice: a code command is not repeated.
             EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                     [](const fake::Apdu& a) { return a.ins() == SIM_INS_VERIFY_CHV; }),
                       1);
         }},
        {"verify: no CHV on the card (98 02)",
         [] {
             Required();
             Force(SIM_INS_VERIFY_CHV, 0x98, 0x02);
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {E(SIM_EV_PIN_VERIFY, UI_SIM_COMMUNICATION_ERROR)}},
        {"verify: technical problem (6F 00)",
         [] {
             Required();
             // Reported to the user with the event of a wrong value, although the CHV status is
             // not at fault; callers can see the difference only in the result code.
             Force(SIM_INS_VERIFY_CHV, 0x6F, 0x00);
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED, {wrong}},
        {"verify: memory problem (92 40)",
         [] {
             Required();
             Force(SIM_INS_VERIFY_CHV, 0x92, 0x40);
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_FAILED,
         {E(SIM_EV_PIN_VERIFY, UI_SIM_UPDATE_IMPOSSIBLE)}},
        {"verify: the remembered CHV1 refused in the automatic re-verification",
         [] {
             Required();
             std::strcpy(upl_session().chv1, "1234");
             upl_session().verified_marker = UPL_VERIFIED_MARKER;
             // The state of a session that gives the CHV1 again on its own: the value is
             // remembered, the marker set and the flag raised. The card's code is then changed, so
             // the remembered value no longer fits.
             upl_session().auto_reverify = 1;
             fake::card().chv1.code = "4321";
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFY_WRONG,
         {E(SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED), wrong}, UPL_CHV1_REQUIRED, kAny, kAny, "", nullptr,
         [](const std::vector<fake::Apdu>&) {
             // After the refusal the value, the marker and the flag are all gone, so the same
             // stale code cannot be presented again and use up attempts. The initialisation event
             // comes before the answer, asking for a new entry.
             EXPECT_EQ(upl_session().verified_marker, 0u);
             EXPECT_EQ(upl_session().auto_reverify, 0);
         }},
        {"verify: with the enable-to-verify flag, ENABLE then DISABLE",
         [] {
             Disabled();
             // Disabled() has set the session to disabled; the state is put back to required so
             // that session and card differ on purpose, the card having CHV1 switched off while
             // the phone still asks for it.
             upl_chv1_state_set(UPL_CHV1_REQUIRED);
             upl_session().enable_to_verify = 1;
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFIED,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_PIN_DISABLE_OK), kRightsGranted}, UPL_CHV1_DISABLED, kAny, kAny, "1234",
         nullptr,
         [](const std::vector<fake::Apdu>& commands) {
             // VERIFY on a card with CHV1 disabled would be answered 98 08 and prove nothing.
             // ENABLE checks the value, and the DISABLE after it puts the card back as it was,
             // which is why the disabling event is expected although the caller asked for a
             // verification.
             EXPECT_TRUE(Sent(commands, SIM_INS_ENABLE_CHV));
             EXPECT_TRUE(Sent(commands, SIM_INS_DISABLE_CHV));
             EXPECT_FALSE(Sent(commands, SIM_INS_VERIFY_CHV));
             EXPECT_FALSE(fake::card().chv1_enabled);
             // The flag counts for one verification; left set, the next one would go through
             // ENABLE and DISABLE again.
             EXPECT_EQ(upl_session().enable_to_verify, 0);
         }},
        {"verify below level 1: the service data are read",
         [] {
             Required();
             // At level 0 the verification goes on to read the service data. The fixed-dialling
             // event closes the list of events, and the pending mark is back at 0.
             upl_session().init_level = 0;
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_VERIFIED, {kRightsGranted, kFdnOff}, kAny, kAny, kAny,
         "1234", nullptr, [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_session().verified_pending, 0); }},
        {"verify below level 1: the service data cannot be read",
         [] {
             Required();
             upl_session().init_level = 0;
             // Taking this file away makes the read after the verification fail. The code itself
             // was right, so the rights are granted and the value is remembered, but the result is
             // UPL_RC_REJECTED and the pending mark stays at 1.
             fake::card().efs.erase({0x7F20, 0x6F07});
         },
         [] { return upl_chv1_verify("1234"); }, UPL_RC_REJECTED, {kRightsGranted}, kAny, kAny, kAny, "1234",
         nullptr, [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_session().verified_pending, 1); }},
    };
    RunChvCases(verify, false);

    // The same reason as for a verification, under the event id of the change: the UI tells by the
    // id which request is being answered.
    const Event change_wrong = E(SIM_EV_PIN_CHANGE, UI_SIM_WRONG_OLD_PIN);
    const std::vector<ChvCase> change = {
        {"change: right", Verified, [] { return upl_chv1_change("1234", "4321"); }, UPL_RC_CHV1_CHANGED,
         {E(SIM_EV_PIN_CHANGE, UI_SIM_PIN_CHANGE_OK)}, UPL_CHV1_VERIFIED, kAny, 1, "4321", "4321",
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* c = Find(commands, SIM_INS_CHANGE_CHV);
             ASSERT_TRUE(c);
             // CHANGE CHV carries both codes in one block of 16 bytes, the old one in bytes 0 to 7
             // and the new one in bytes 8 to 15, each filled up with FF on its own. Swapped halves
             // would present the new value as the old one and cost an attempt.
             Bytes data = Padded("1234");
             const Bytes second = Padded("4321");
             data.insert(data.end(), second.begin(), second.end());
             EXPECT_EQ(c->data, data);
             EXPECT_EQ(upl_session().established, 1);
         }},
        {"change: wrong old value, the card still usable", Verified, [] { return upl_chv1_change("0000", "4321"); },
         UPL_RC_CHANGE_FAILED, {change_wrong}, UPL_CHV1_VERIFIED, kAny, 1, nullptr, "1234"},
        {"change: wrong old value on a card no longer usable",
         [] {
             Verified();
             // Without this file the card no longer counts as usable when the procedure tests it
             // after the wrong value. The row above keeps its verified session after the same
             // mistake; this one loses it.
             fake::card().efs.erase({0x7F20, 0x6F74});
         },
         [] { return upl_chv1_change("0000", "4321"); }, UPL_RC_VERIFY_REQUIRED, {kRightsLost, change_wrong},
         UPL_CHV1_REQUIRED, kAny, 0, nullptr, nullptr,
         [](const std::vector<fake::Apdu>&) {
             // The session falls back to its beginning: level 0, idle, not ready, CHV1 required.
             // The next right value then has to bring the service data in again.
             EXPECT_EQ(upl_session().init_level, 0);
             EXPECT_EQ(upl_session().idle, 1);
         }},
        {"change: wrong on the last attempt (98 40)",
         [] {
             Verified();
             fake::card().chv1.attempts = 1;
         },
         [] { return upl_chv1_change("0000", "4321"); }, UPL_RC_CHANGE_FAILED,
         {kRightsLost, E(SIM_EV_PIN_CHANGE, UI_SIM_BLOCKED)}, UPL_CHV1_BLOCKED, kAny, 0},
        {"change: CHV1 disabled (98 08)", Disabled, [] { return upl_chv1_change("1234", "4321"); },
         UPL_RC_CHANGE_FAILED, {E(SIM_EV_PIN_CHANGE, UI_SIM_PIN_DISABLED)}, UPL_CHV1_DISABLED, kAny, 1},
        {"change: 63 C1",
         [] {
             Verified();
             Force(SIM_INS_CHANGE_CHV, 0x63, 0xC1);
         },
         [] { return upl_chv1_change("1234", "4321"); }, UPL_RC_CHANGE_FAILED,
         {E(SIM_EV_PIN_CHANGE, UI_SIM_COMMUNICATION_ERROR)}},
        {"change: no CHV on the card (98 02)",
         [] {
             Verified();
             // Unlike in the verification, where the state is not looked at, the change must leave
             // UPL_CHV1_NO_CODE behind, so that the phone knows the card has no such code.
             Force(SIM_INS_CHANGE_CHV, 0x98, 0x02);
         },
         [] { return upl_chv1_change("1234", "4321"); }, UPL_RC_CHANGE_FAILED,
         {E(SIM_EV_PIN_CHANGE, UI_SIM_COMMUNICATION_ERROR)}, UPL_CHV1_NO_CODE},
        {"change below level 1: the service data are read",
         [] {
             Verified();
             // Below level 1 the change does the work of a first verification too: the rights are
             // granted, the service data read, and the change answered last. The result is then
             // UPL_RC_DONE, not UPL_RC_CHV1_CHANGED.
             upl_session().init_level = 0;
         },
         [] { return upl_chv1_change("1234", "4321"); }, UPL_RC_DONE,
         {kRightsGranted, kFdnOff, E(SIM_EV_PIN_CHANGE, UI_SIM_PIN_CHANGE_OK)}, UPL_CHV1_VERIFIED, kAny, 1, "4321"},
    };
    RunChvCases(change, false);

    const std::vector<ChvCase> disable = {
        {"disable: not allowed without service 1",
         [] {
             // Verified() is not used because it would install the full service table. Service 1
             // is the permission to disable CHV1, and the procedure finds it missing in the cached
             // table, so the row expects the refusal without a single command to the card.
             Session(UPL_CHV1_VERIFIED, true, kSstWithout1);
             fake::card().chv1.verified = true;
         },
         [] { return upl_chv1_disable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_PIN_DISABLING_NOT_ALLOW)}, UPL_CHV1_VERIFIED, kAny, kAny, nullptr, nullptr,
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"disable: right", Verified, [] { return upl_chv1_disable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_PIN_DISABLE_OK)}, UPL_CHV1_DISABLED, kAny, kAny, nullptr, nullptr,
         [](const std::vector<fake::Apdu>&) { EXPECT_FALSE(fake::card().chv1_enabled); }},
        {"disable: already disabled (98 08)", Disabled, [] { return upl_chv1_disable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_PIN_DISABLE_OK)}, UPL_CHV1_DISABLED},
        {"disable: wrong, the card still usable", Verified, [] { return upl_chv1_disable("0000"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_WRONG_OLD_PIN)}, UPL_CHV1_VERIFIED, kAny, 1},
        {"disable: wrong on a card no longer usable",
         [] {
             Verified();
             // As for the change, the usability test after the wrong value fails. The order of the
             // three events is fixed: the request for a new verification, the loss of the rights,
             // then the answer to the disabling.
             fake::card().efs.erase({0x7F20, 0x6F74});
         },
         [] { return upl_chv1_disable("0000"); }, UPL_RC_DONE,
         {E(SIM_EV_INIT, UI_SIM_PIN_VERIFY_REQUIRED), kRightsLost, E(SIM_EV_PIN_DISABLE, UI_SIM_WRONG_OLD_PIN)},
         kAny, kAny, 0, nullptr, nullptr,
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_session().init_level, 0); }},
        {"disable: wrong on the last attempt (98 40)",
         [] {
             Verified();
             fake::card().chv1.attempts = 1;
         },
         [] { return upl_chv1_disable("0000"); }, UPL_RC_DONE,
         {kRightsLost, E(SIM_EV_PIN_DISABLE, UI_SIM_BLOCKED)}, UPL_CHV1_BLOCKED, kAny, 0},
        {"disable: 63 C0",
         [] {
             Verified();
             // The status 63 C0 counts as an unknown answer, not as a blocked card: the CHV1 state
             // stays verified, and the user gets a communication error.
             Force(SIM_INS_DISABLE_CHV, 0x63, 0xC0);
         },
         [] { return upl_chv1_disable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_DISABLE, UI_SIM_COMMUNICATION_ERROR)}, UPL_CHV1_VERIFIED},
    };
    RunChvCases(disable, false);

    // A right ENABLE leaves CHV1 verified and remembered, since the user has just proved to know
    // it. An answer of 98 08 means that the card already is in the wanted state and is reported as
    // success, the same way the disabling treats it.
    const std::vector<ChvCase> enable = {
        {"enable: right", Disabled, [] { return upl_chv1_enable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK)}, UPL_CHV1_VERIFIED, kAny, kAny, "1234", nullptr,
         [](const std::vector<fake::Apdu>&) { EXPECT_TRUE(fake::card().chv1_enabled); }},
        {"enable: already enabled (98 08)", Verified, [] { return upl_chv1_enable("1234"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_ENABLE, UI_SIM_PIN_ENABLE_OK)}, UPL_CHV1_VERIFIED},
        {"enable: wrong, the card still usable", Disabled, [] { return upl_chv1_enable("0000"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_ENABLE, UI_SIM_WRONG_OLD_PIN)}, kAny, kAny, kAny, ""},
        {"enable: wrong on the last attempt (98 40)",
         [] {
             Disabled();
             // The wrong value takes the last attempt, so even a card that needed no code until
             // now becomes blocked and not ready.
             fake::card().chv1.attempts = 1;
         },
         [] { return upl_chv1_enable("0000"); }, UPL_RC_DONE, {kRightsLost, E(SIM_EV_PIN_ENABLE, UI_SIM_BLOCKED)},
         UPL_CHV1_BLOCKED, kAny, 0},
        {"enable: 63 C0",
         [] {
             Disabled();
             Force(SIM_INS_ENABLE_CHV, 0x63, 0xC0);
         },
         [] { return upl_chv1_enable("1234"); }, UPL_RC_DONE, {E(SIM_EV_PIN_ENABLE, UI_SIM_COMMUNICATION_ERROR)}},
        {"enable: another answer is the result, and still answered",
         [] {
             Disabled();
             // An answer outside the known ones is handed through as the result. The event is
             // still sent, since a request without any answer would leave the UI waiting.
             Force(SIM_INS_ENABLE_CHV, 0x6F, 0x00);
         },
         [] { return upl_chv1_enable("1234"); }, SIM_ANS_TECHNICAL,
         {E(SIM_EV_PIN_ENABLE, UI_SIM_COMMUNICATION_ERROR)}},
    };
    RunChvCases(enable, false);

    const std::vector<ChvCase> unblock = {
        {"unblock: right on a blocked card",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             // Session and card are blocked separately: the session's state is what the phone
             // believes, the counter at 0 is what makes the card refuse the old value.
             fake::card().chv1.attempts = 0;
         },
         [] { return upl_chv1_unblock("12345678", "4321"); }, UPL_RC_UNBLOCKED, {}, UPL_CHV1_VERIFIED, kAny, kAny,
         "4321", "4321",
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* u = Find(commands, SIM_INS_UNBLOCK_CHV);
             ASSERT_TRUE(u);
             // UNBLOCK CHV (2C) names CHV1 with P2 0, not 1 as VERIFY and CHANGE do; CHV2 is 2 in
             // all of them. P3 is 0x10 for the unblocking key and the new value, 8 bytes each.
             EXPECT_EQ(u->header, (Bytes{0xA0, 0x2C, 0x00, 0x00, 0x10}));
             EXPECT_TRUE(Sent(commands, SIM_INS_STATUS));
             // The card usable: no further presentation of the new value.
             EXPECT_FALSE(Sent(commands, SIM_INS_ENABLE_CHV));
             EXPECT_FALSE(Sent(commands, SIM_INS_VERIFY_CHV));
         }},
        {"unblock: a card showing CHV1 disabled gets ENABLE with the new value",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             fake::card().chv1.attempts = 0;
             // The card comes out of the unblocking with CHV1 still switched off. One ENABLE with
             // the new value then both checks it and switches CHV1 on, so phone and card agree on
             // a verified CHV1.
             fake::card().chv1_enabled = false;
         },
         [] { return upl_chv1_unblock("12345678", "4321"); }, UPL_RC_UNBLOCKED, {}, UPL_CHV1_VERIFIED, kAny, kAny,
         "4321", "4321",
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* e = Find(commands, SIM_INS_ENABLE_CHV);
             ASSERT_TRUE(e);
             EXPECT_EQ(e->data, Padded("4321"));
             EXPECT_TRUE(fake::card().chv1_enabled);
         }},
        {"unblock: wrong key, CHV1 still blocked",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             fake::card().chv1.attempts = 0;
         },
         [] { return upl_chv1_unblock("00000000", "4321"); }, UPL_RC_BLOCKED,
         {E(SIM_EV_PIN_UNBLOCK, UI_SIM_WRONG_UNBLOCKING_KEY)}, UPL_CHV1_BLOCKED, kAny, kAny, nullptr, "1234",
         [](const std::vector<fake::Apdu>&) {
             // The wrong key costs one unblocking attempt, which is a counter of its own; the CHV1
             // on the card stays the old one.
             EXPECT_EQ(fake::card().chv1.unblock_attempts, 9);
             // With CHV1 still blocked the session is taken down to level 0, although the result
             // only says "blocked". The row after this one shows that a usable card gives
             // UPL_RC_DONE instead.
             EXPECT_EQ(upl_session().init_level, 0);
         }},
        {"unblock: wrong key on a card that is not blocked and still usable", Verified,
         [] { return upl_chv1_unblock("00000000", "4321"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN_UNBLOCK, UI_SIM_WRONG_UNBLOCKING_KEY)}},
        {"unblock: wrong key on the last attempt (98 40): permanently blocked",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             fake::card().chv1.attempts = 0;
             // One unblocking attempt left: the wrong key uses it up, the card answers 98 40, and
             // in this procedure that means permanently blocked, not just blocked.
             fake::card().chv1.unblock_attempts = 1;
         },
         [] { return upl_chv1_unblock("00000000", "4321"); }, UPL_RC_UNBLOCK_FAILED,
         {E(SIM_EV_PIN_UNBLOCK, UI_SIM_PERMANENTLY_BLOCKED)}, UPL_CHV1_PERM_BLOCKED},
        {"unblock: permanently blocked card",
         [] {
             Session(UPL_CHV1_PERM_BLOCKED, false);
             fake::card().chv1.attempts = 0;
             fake::card().chv1.unblock_attempts = 0;
         },
         [] { return upl_chv1_unblock("12345678", "4321"); }, UPL_RC_UNBLOCK_FAILED,
         {E(SIM_EV_PIN_UNBLOCK, UI_SIM_PERMANENTLY_BLOCKED)}, UPL_CHV1_PERM_BLOCKED, kAny, kAny, nullptr, "1234"},
        {"unblock: 63 C3",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             Force(SIM_INS_UNBLOCK_CHV, 0x63, 0xC3);
         },
         [] { return upl_chv1_unblock("12345678", "4321"); }, UPL_RC_UNBLOCK_FAILED,
         {E(SIM_EV_PIN_UNBLOCK, UI_SIM_COMMUNICATION_ERROR)}},
        {"unblock below level 1: the service data are read",
         [] {
             Session(UPL_CHV1_BLOCKED, false);
             // The unblocking doubles as the first verification here. It still sends no event of
             // its own, so the event that ends the service data read is the only one expected.
             upl_session().init_level = 0;
             fake::card().chv1.attempts = 0;
         },
         [] { return upl_chv1_unblock("12345678", "4321"); }, UPL_RC_UNBLOCKED, {kFdnOff}, UPL_CHV1_VERIFIED},
    };
    RunChvCases(unblock, false);
}

// Passes only if fake::run returns 0. The whole group shares one run, and with it the session,
// cache and file state that each case resets for itself.
TEST(SimCardProcedures, Chv1VerifyChangeDisableEnableUnblock) { EXPECT_EQ(fake::run(Chv1Cases), 0); }

// The CHV2 counterpart. A right verification sends no event and is told by its result only, and
// none of these procedures reports the rights as granted or lost: those belong to CHV1.
void Chv2Cases() {
    // CHV1 is verified in every case, so that what the card refuses is due to CHV2. The cases that
    // add to this setup capture it by value and call it first, since it builds a new session.
    auto setup = [] { Session(UPL_CHV1_VERIFIED, true); fake::card().chv1.verified = true; };
    const std::vector<ChvCase> cases = {
        {"CHV2 verify: right", setup, [] { return upl_chv2_verify("5678"); }, UPL_RC_CHV2_VERIFIED, {}},
        {"CHV2 verify: wrong (98 04)", setup, [] { return upl_chv2_verify("0000"); }, UPL_RC_CHV2_VERIFY_WRONG,
         {E(SIM_EV_PIN2_VERIFY, UI_SIM_WRONG_OLD_PIN)}, kAny, UPL_CHV2_REQUIRED},
        {"CHV2 verify: wrong on the last attempt (98 40)",
         [=] {
             setup();
             fake::card().chv2.attempts = 1;
         },
         [] { return upl_chv2_verify("0000"); }, UPL_RC_CHV2_VERIFY_FAILED, {E(SIM_EV_PIN2_VERIFY, UI_SIM_BLOCKED)},
         kAny, UPL_CHV2_BLOCKED},
        {"CHV2 verify: 98 04 with STATUS showing it blocked",
         [=] {
             setup();
             fake::card().chv2.attempts = 0;
             // As for CHV1, the answer 98 04 decides the result and the CHV status read back
             // decides state and event: wrong by the one, blocked by the other.
             Force(SIM_INS_VERIFY_CHV, 0x98, 0x04);
         },
         [] { return upl_chv2_verify("5678"); }, UPL_RC_CHV2_VERIFY_WRONG, {E(SIM_EV_PIN2_VERIFY, UI_SIM_BLOCKED)},
         kAny, UPL_CHV2_BLOCKED},
        {"CHV2 verify: no CHV2 (98 02)",
         [=] {
             setup();
             // A card without a CHV2 answers 98 02. The reason reported is the missing code, where
             // CHV1 gives a communication error, and the state becomes UPL_CHV2_NONE.
             fake::card().chv2.initialised = false;
         },
         [] { return upl_chv2_verify("5678"); }, UPL_RC_CHV2_VERIFY_FAILED,
         {E(SIM_EV_PIN2_VERIFY, UI_SIM_NO_SECRET_CODE_IN_SIM)}, kAny, UPL_CHV2_NONE},
        {"CHV2 verify: 63 C1",
         [=] {
             setup();
             Force(SIM_INS_VERIFY_CHV, 0x63, 0xC1);
         },
         [] { return upl_chv2_verify("5678"); }, UPL_RC_CHV2_VERIFY_FAILED,
         {E(SIM_EV_PIN2_VERIFY, UI_SIM_COMMUNICATION_ERROR)}},
        {"CHV2 change: right", setup, [] { return upl_chv2_change("5678", "8765"); }, UPL_RC_DONE,
         {E(SIM_EV_PIN2_CHANGE, UI_SIM_PIN_CHANGE_OK)}, kAny, UPL_CHV2_VERIFIED, kAny, nullptr, "8765",
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* c = Find(commands, SIM_INS_CHANGE_CHV);
             ASSERT_TRUE(c);
             // Byte 3 of the header is P2, the number of the CHV. A 1 here would change CHV1 with
             // the CHV2 values.
             EXPECT_EQ(c->header[3], 2);
         }},
        {"CHV2 change: wrong", setup, [] { return upl_chv2_change("0000", "8765"); }, UPL_RC_CHV2_CHANGE_FAILED,
         {E(SIM_EV_PIN2_CHANGE, UI_SIM_WRONG_OLD_PIN)}, kAny, UPL_CHV2_REQUIRED, kAny, nullptr, "5678"},
        {"CHV2 change: wrong on the last attempt",
         [=] {
             setup();
             fake::card().chv2.attempts = 1;
         },
         [] { return upl_chv2_change("0000", "8765"); }, UPL_RC_CHV2_CHANGE_FAILED,
         {E(SIM_EV_PIN2_CHANGE, UI_SIM_BLOCKED)}, kAny, UPL_CHV2_BLOCKED},
        {"CHV2 unblock: right, then verified with the new value",
         [=] {
             setup();
             fake::card().chv2.attempts = 0;
         },
         [] { return upl_chv2_unblock("87654321", "8765"); }, UPL_RC_CHV2_UNBLOCKED,
         {E(SIM_EV_PIN2_UNBLOCK, UI_SIM_UNBLOCKING_OK)}, kAny, UPL_CHV2_VERIFIED, kAny, nullptr, "8765",
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* u = Find(commands, SIM_INS_UNBLOCK_CHV);
             ASSERT_TRUE(u);
             EXPECT_EQ(u->header, (Bytes{0xA0, 0x2C, 0x00, 0x02, 0x10}));
             // The unblocking is followed by a VERIFY with the new value in every normal case,
             // whereas the CHV1 procedure leaves that out when the card is usable. This is what
             // makes the expected state UPL_CHV2_VERIFIED.
             const fake::Apdu* v = Find(commands, SIM_INS_VERIFY_CHV);
             ASSERT_TRUE(v);
             EXPECT_EQ(v->header[3], 2);
             EXPECT_EQ(v->data, Padded("8765"));
         }},
        {"CHV2 unblock: wrong key", setup, [] { return upl_chv2_unblock("00000000", "8765"); },
         UPL_RC_CHV2_UNBLOCK_WRONG, {E(SIM_EV_PIN2_UNBLOCK, UI_SIM_WRONG_UNBLOCKING_KEY)}},
        {"CHV2 unblock: wrong key on the last attempt: permanently blocked",
         [=] {
             setup();
             fake::card().chv2.unblock_attempts = 1;
         },
         [] { return upl_chv2_unblock("00000000", "8765"); }, UPL_RC_CHV2_UNBLOCK_FAILED,
         {E(SIM_EV_PIN2_UNBLOCK, UI_SIM_PERMANENTLY_BLOCKED)}, kAny, UPL_CHV2_PERM_BLOCKED},
        {"CHV2 unblock: memory problem (92 40)",
         [=] {
             setup();
             Force(SIM_INS_UNBLOCK_CHV, 0x92, 0x40);
         },
         [] { return upl_chv2_unblock("87654321", "8765"); }, UPL_RC_CHV2_UNBLOCK_FAILED,
         {E(SIM_EV_PIN2_UNBLOCK, UI_SIM_UPDATE_IMPOSSIBLE)}},
        {"CHV2 unblock: no CHV2 (98 02)",
         [=] {
             setup();
             Force(SIM_INS_UNBLOCK_CHV, 0x98, 0x02);
         },
         [] { return upl_chv2_unblock("87654321", "8765"); }, UPL_RC_CHV2_UNBLOCK_FAILED,
         {E(SIM_EV_PIN2_UNBLOCK, UI_SIM_NO_SECRET_CODE_IN_SIM)}, kAny, UPL_CHV2_NONE},
    };
    RunChvCases(cases, true);

    // The request runner takes the codes out of the message and zeroes them.
    fake::card_reset();
    setup();
    fake::events_take();
    // The message comes from the kernel's block pool and stays the caller's: the runner leaves it
    // allocated, so that it can be looked at afterwards and is given back with os_block_dealloc.
    auto* r = static_cast<sim_upl_code_change_req*>(sim_upl_alloc(SIM_UPL_PIN2_CHANGE, sizeof(sim_upl_code_change_req)));
    ASSERT_TRUE(r);
    std::strcpy(r->old_code, "5678");
    std::strcpy(r->new_code, "24681357");
    bool handled = false;
    EXPECT_EQ(upl_proc_request(r, &handled), UPL_RC_DONE);
    EXPECT_TRUE(handled);
    // The new code uses all 8 characters, so the last of them must reach the card; a copy that
    // stopped short would leave another code there.
    EXPECT_EQ(fake::card().chv2.code, "24681357");
    // The whole array is compared, not the text: a zero written to the first byte would make the
    // text empty and leave the other digits in the freed block.
    EXPECT_EQ(Bytes(r->old_code, r->old_code + sizeof r->old_code), Bytes(sizeof r->old_code, 0));
    EXPECT_EQ(Bytes(r->new_code, r->new_code + sizeof r->new_code), Bytes(sizeof r->new_code, 0));
    os_block_dealloc(r);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_PIN2_CHANGE, UI_SIM_PIN_CHANGE_OK)}));
    sim_upl_msg other{SIM_UPL_START};
    EXPECT_EQ(upl_proc_request(&other, &handled), UPL_RC_DONE);
    // The flag was true from the request before, so the runner must write false itself for a
    // message that is not one of its own. The result is UPL_RC_DONE in both cases and does not
    // tell them apart.
    EXPECT_FALSE(handled);
}

TEST(SimCardProcedures, Chv2VerifyChangeUnblock) { EXPECT_EQ(fake::run(Chv2Cases), 0); }

// ---- The other procedures: a case sets up, calls, and checks what the
// card holds afterwards ----

struct Case {
    // A row without the CHV columns: what the procedure changed in files and cache is looked at in
    // check, with the commands at hand.
    const char* what;
    std::function<void()> setup;
    std::function<std::uint16_t()> call;
    std::uint16_t result;
    std::vector<Event> events;
    std::function<void(const std::vector<fake::Apdu>&)> check = nullptr;
};

// Each row starts with CHV1 verified and the card ready. Session() does not cover the state kept
// by the procedures, the message store and the extension files, so these have resets of their own
// here; without them an ADN initialisation or a record count from one row would still hold in the
// next.
void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::card_reset();
        Session(UPL_CHV1_VERIFIED, true);
        fake::card().chv1.verified = true;
        upl_proc_reset();
        upl_sms_store_reset();
        upl_ext_reset();
        c.setup();
        fake::events_take();
        // Matters for the rows that call the procedure once in their setup: the commands of that
        // first call must not be counted against the second one.
        fake::commands_take();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(fake::events_take(), c.events);
        const std::vector<fake::Apdu> commands = fake::commands_take();
        if (c.check) c.check(commands);
    }
}

std::size_t Count(const std::vector<fake::Apdu>& commands, std::uint8_t ins) {
    return static_cast<std::size_t>(std::count_if(commands.begin(), commands.end(),
                                                  [ins](const fake::Apdu& a) { return a.ins() == ins; }));
}

// Indexing adds an empty file when the pair of DF and EF is absent, so this is for files the card
// already has; a missing file is made with erase.
Bytes& FileData(std::uint16_t df, std::uint16_t ef) { return fake::card().efs[{df, ef}].data; }
// The first record of a meter file, which in a cyclic file is the one written last. The file must
// hold at least 3 bytes.
Bytes Record1(std::uint16_t df, std::uint16_t ef) {
    const Bytes& d = FileData(df, ef);
    return Bytes(d.begin(), d.begin() + 3);
}

// ---- Advice of charge ----

void Acm(std::uint32_t value, std::uint32_t cached_valid = SIM_VA_ACM) {
    // Puts the same value on the card and into the cache, as after a normal read. The card's bytes
    // have the highest one first: 0x000100 becomes 00 01 00.
    Bytes& d = FileData(0x7F20, 0x6F39);
    d[0] = static_cast<std::uint8_t>(value >> 16);
    d[1] = static_cast<std::uint8_t>(value >> 8);
    d[2] = static_cast<std::uint8_t>(value);
    os_irq_disable();
    sim_cache_record()->items.acm1 = value;
    // Passing 0 for cached_valid writes the value but leaves it unmarked, which is how a row gets
    // a meter that is not held. Value and mark change with interrupts off, so that no other task
    // sees the one without the other.
    sim_cache_control()->valid_a |= cached_valid;
    os_irq_enable();
}

// The proprietary DF with the second meter.
void SecondMeter(std::uint32_t value) {
    // Adds a directory and a cyclic file of three 3-byte records, 9 bytes in all, with the value
    // in the first one. Called after Acm(), it gives the two meters different values, so a row can
    // see which one was changed.
    fake::card().dfs.push_back(0x7F40);
    fake::File f;
    f.structure = fake::Structure::kCyclic;
    f.record_length = 3;
    f.data = {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
              static_cast<std::uint8_t>(value), 0, 0, 0, 0, 0, 0};
    fake::card().efs[{0x7F40, 0x6F9C}] = f;
    // This flag decides whether the second meter is used. Without it, requests for the second
    // meter or for both go to the first one, as two of the rows show.
    upl_files_state()->proprietary_df = 1;
    os_irq_disable();
    sim_cache_record()->items.acm2 = value;
    sim_cache_control()->valid_a |= SIM_VA_ACM2;
    os_irq_enable();
}

// The request form of the price per unit: the structure's 8 bytes. A currency shorter than three
// letters is filled up with zeros by strncpy, and the procedure has to turn these into FF for the
// card.
Bytes Puct(const char* currency, std::uint16_t eppu, std::int8_t exponent) {
    UplPuct p{};
    std::strncpy(p.currency, currency, 3);
    p.eppu = eppu;
    p.exponent = exponent;
    Bytes b(8);
    std::memcpy(b.data(), &p, 8);
    return b;
}

// The phone's character table of the language pack, for the currency text.
void AlphabetLoad() {
    const char* home = std::getenv("R740_HOME");
    // With the environment variable unset the directory is empty, and the pack is looked for by
    // its bare name.
    SimConfigSetProperty("rundir", home ? (std::string(home) + "/").c_str() : "");
    SimConfigSetProperty("language_pack", "mos_data.ppm");
    // A pack loaded before would stay in use, so it is dropped first and the table comes from the
    // file set just above.
    ppm_unload_for_test();
    gsm_alphabet_table_load();
    ASSERT_NE(gsm_alphabet_table(), nullptr);
}

void ChargingCases() {
    // Has to run before the PUCT rows, which convert the currency text with this table.
    AlphabetLoad();
    const std::vector<Case> cases = {
        {"ACM increase", [] { Acm(0x000100); }, [] { return upl_acm_increase(UPL_ACM_FIRST, 0x20); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_INC_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* i = Find(commands, SIM_INS_INCREASE);
             ASSERT_TRUE(i);
             // The amount goes out as 3 bytes with the highest first. The card adds it itself,
             // 0x100 + 0x20 = 0x120, and the cache has to show the same sum as the new first
             // record.
             EXPECT_EQ(i->data, (Bytes{0x00, 0x00, 0x20}));
             EXPECT_EQ(sim_cache_record()->items.acm1, 0x120u);
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0x00, 0x01, 0x20}));
         }},
        {"ACM increase above ACMmax: refused, the cached value kept",
         [] {
             Acm(0x000100);
             // The limit 0x110 lies below the sum 0x120, so the card's value and the cached one
             // both stay at 0x100.
             FileData(0x7F20, 0x6F37) = {0x00, 0x01, 0x10};
         },
         [] { return upl_acm_increase(UPL_ACM_FIRST, 0x20); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_MAX_VALUE_REACHED)},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(sim_cache_record()->items.acm1, 0x100u);
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0x00, 0x01, 0x00}));
         }},
        {"ACM increase up to ACMmax itself",
         [] {
             Acm(0x000100);
             // The limit equals the sum, 0x120: reaching ACMmax is allowed, only going beyond it
             // is refused.
             FileData(0x7F20, 0x6F37) = {0x00, 0x01, 0x20};
         },
         [] { return upl_acm_increase(UPL_ACM_FIRST, 0x20); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_INC_OK)},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(sim_cache_record()->items.acm1, 0x120u); }},
        {"ACM increase: the card counts 24 bits, and so does the cache", [] { Acm(0x000100); },
         [] { return upl_acm_increase(UPL_ACM_FIRST, 0x1000020); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_INC_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Find(commands, SIM_INS_INCREASE)->data, (Bytes{0x00, 0x00, 0x20}));
             // Of 0x1000020 only the low 24 bits reach the card, 0x000020. Adding the full
             // argument would give 0x1000120 in the cache while the card holds 0x120.
             EXPECT_EQ(sim_cache_record()->items.acm1, 0x120u);
         }},
        {"ACM increase of the second meter without the proprietary DF: the first", [] { Acm(0x000100); },
         [] { return upl_acm_increase(UPL_ACM_SECOND, 5); }, UPL_RC_DONE, {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_INC_OK)},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0x00, 0x01, 0x05}));
             EXPECT_EQ(sim_cache_record()->items.acm1, 0x105u);
         }},
        {"ACM increase of the second meter",
         [] {
             Acm(0x000100);
             SecondMeter(0x10);
         },
         [] { return upl_acm_increase(UPL_ACM_SECOND, 1); }, UPL_RC_DONE, {E(SIM_EV_ACM_INCREASE, UI_SIM_ACM_INC_OK)},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Record1(0x7F40, 0x6F9C), (Bytes{0x00, 0x00, 0x11}));
             EXPECT_EQ(sim_cache_record()->items.acm2, 0x11u);
             // The first meter must stay as it was; the sum 0x10 + 1 = 0x11 belongs to the second
             // file and to acm2 alone.
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0x00, 0x01, 0x00}));
         }},
        {"ACM increase of an unknown meter",
         [] {
             Acm(0x000100);
             // With the proprietary DF present there is a real choice between meters, and a kind
             // that is neither of them is refused before a command is sent.
             SecondMeter(0x10);
         },
         [] { return upl_acm_increase(3, 1); }, UPL_RC_DONE, {E(SIM_EV_ACM_INCREASE, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"ACM increase: technical problem (6F 00)",
         [] {
             Acm(0x000100);
             Force(SIM_INS_INCREASE, 0x6F, 0x00);
         },
         [] { return upl_acm_increase(UPL_ACM_FIRST, 1); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_INCREASE, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(sim_cache_record()->items.acm1, 0x100u); }},

        {"ACM set", [] { Acm(0x000100); }, [] { return upl_acm_set(UPL_ACM_FIRST, 0x123456); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_SET, UI_SIM_ACM_SET_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* u = Find(commands, SIM_INS_UPDATE_RECORD);
             ASSERT_TRUE(u);
             // UPDATE RECORD (DC) with P2 3, the "previous" mode, the one a cyclic file is written
             // in: the oldest record is overwritten and becomes the first. P1 is 0, as no record
             // number is given.
             EXPECT_EQ(u->header, (Bytes{0xA0, 0xDC, 0x00, 0x03, 0x03}));
             EXPECT_EQ(u->data, (Bytes{0x12, 0x34, 0x56}));
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0x12, 0x34, 0x56}));
             EXPECT_EQ(sim_cache_record()->items.acm1, 0x123456u);
         }},
        {"ACM set of both meters",
         [] {
             Acm(0x000100);
             SecondMeter(0x10);
         },
         [] { return upl_acm_set(UPL_ACM_BOTH, 0); }, UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_ACM_SET_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_RECORD), 2u);
             EXPECT_EQ(Record1(0x7F20, 0x6F39), (Bytes{0, 0, 0}));
             EXPECT_EQ(Record1(0x7F40, 0x6F9C), (Bytes{0, 0, 0}));
             EXPECT_EQ(sim_cache_record()->items.acm1, 0u);
             EXPECT_EQ(sim_cache_record()->items.acm2, 0u);
         }},
        {"ACM set of both meters: a meter not held is skipped",
         [] {
             Acm(0x000100);
             SecondMeter(0x10);
             // Takes the validity mark away while file and value stay. Setting both meters then
             // writes the first only and still succeeds; it fails when no meter at all is held, as
             // a later row shows.
             sim_cache_control()->valid_a &= ~SIM_VA_ACM2;
         },
         [] { return upl_acm_set(UPL_ACM_BOTH, 7); }, UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_ACM_SET_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_RECORD), 1u);
             EXPECT_EQ(Record1(0x7F40, 0x6F9C), (Bytes{0, 0, 0x10}));
         }},
        {"ACM set of both meters without the proprietary DF: the first", [] { Acm(0x000100); },
         [] { return upl_acm_set(UPL_ACM_BOTH, 7); }, UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_ACM_SET_OK)},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_EQ(Count(commands, SIM_INS_UPDATE_RECORD), 1u); }},
        {"ACM set: no meter held", [] { Acm(0x000100, 0); }, [] { return upl_acm_set(UPL_ACM_FIRST, 7); },
         UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"ACM set refused by the card",
         [] {
             Acm(0x000100);
             Force(SIM_INS_UPDATE_RECORD, 0x98, 0x04);
         },
         [] { return upl_acm_set(UPL_ACM_FIRST, 7); }, UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(sim_cache_record()->items.acm1, 0x100u); }},
        {"ACM set of an unknown meter",
         [] {
             Acm(0x000100);
             SecondMeter(0x10);
         },
         [] { return upl_acm_set(3, 7); }, UPL_RC_DONE, {E(SIM_EV_ACM_SET, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},

        {"ACMmax set", [] {}, [] { return upl_acm_max_set(0x000500); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_MAX_SET, UI_SIM_ACM_MAX_VALUE_SET_OK)},
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* u = Find(commands, SIM_INS_UPDATE_BINARY);
             ASSERT_TRUE(u);
             // ACMmax lies in a transparent file, so it is written with UPDATE BINARY at offset 0,
             // unlike the meters themselves. 0x500 goes out as 00 05 00.
             EXPECT_EQ(u->header, (Bytes{0xA0, 0xD6, 0x00, 0x00, 0x03}));
             EXPECT_EQ(FileData(0x7F20, 0x6F37), (Bytes{0x00, 0x05, 0x00}));
             std::uint32_t max = 0;
             EXPECT_EQ(sim_cache_acm_max_get(&max), 1);
             EXPECT_EQ(max, 0x500u);
         }},
        {"ACMmax set: no EF ACMmax", [] { fake::card().efs.erase({0x7F20, 0x6F37}); },
         [] { return upl_acm_max_set(0x000500); }, UPL_RC_DONE, {E(SIM_EV_ACM_MAX_SET, UI_SIM_UPDATE_IMPOSSIBLE)}},
        {"ACMmax set: no DF GSM", [] { fake::card().dfs = {0x3F00, 0x7F10}; },
         [] { return upl_acm_max_set(0x000500); }, UPL_RC_DONE,
         {E(SIM_EV_ACM_MAX_SET, UI_SIM_COMMUNICATION_ERROR)}},

        {"PUCT set: EUR, 0.1 x 291", [] {}, [] { return upl_puct_set(Puct("EUR", 0x123, -1).data()); }, UPL_RC_DONE,
         {E(SIM_EV_PUCT_SET, UI_SIM_PUCT_SET_OK)},
         [](const std::vector<fake::Apdu>&) {
             // The two bytes after the currency pack price and exponent. 0x123 (291) gives 0x12
             // and the low half 3 of the last byte; the upper half holds the exponent's size times
             // two plus the sign bit, 1*2+1 = 3 for -1. Together 0x12 0x33.
             EXPECT_EQ(FileData(0x7F20, 0x6F41), (Bytes{'E', 'U', 'R', 0x12, 0x33}));
             Bytes cached(8);
             EXPECT_EQ(sim_cache_puct_get(cached.data()), 1);
             // The cache keeps the request form of 8 bytes, not the packed 5 bytes of the file.
             EXPECT_EQ(cached, Puct("EUR", 0x123, -1));
         }},
        {"PUCT set: a shorter currency is filled with FF", [] {},
         [] { return upl_puct_set(Puct("DM", 5, 3).data()); }, UPL_RC_DONE, {E(SIM_EV_PUCT_SET, UI_SIM_PUCT_SET_OK)},
         [](const std::vector<fake::Apdu>&) {
             // Two letters are followed by one FF. Price 5 gives 0x00 and the low half 5; the
             // exponent +3 gives 3*2+0 = 6 for the upper half, hence 0x65.
             EXPECT_EQ(FileData(0x7F20, 0x6F41), (Bytes{'D', 'M', 0xFF, 0x00, 0x65}));
         }},
        {"PUCT set: the largest price and exponent", [] {},
         [] { return upl_puct_set(Puct("CHF", 0x0FFF, -7).data()); }, UPL_RC_DONE,
         {E(SIM_EV_PUCT_SET, UI_SIM_PUCT_SET_OK)},
         [](const std::vector<fake::Apdu>&) {
             // The limits of the packing: 0x0FFF fills all 12 bits of the price, and -7 gives
             // 7*2+1 = 15, so both bytes become FF.
             EXPECT_EQ(FileData(0x7F20, 0x6F41), (Bytes{'C', 'H', 'F', 0xFF, 0xFF}));
         }},
        {"PUCT set refused by the card", [] { Force(SIM_INS_UPDATE_BINARY, 0x98, 0x04); },
         [] { return upl_puct_set(Puct("EUR", 1, 0).data()); }, UPL_RC_DONE,
         {E(SIM_EV_PUCT_SET, UI_SIM_UPDATE_IMPOSSIBLE)},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(FileData(0x7F20, 0x6F41), Bytes(5, 0xFF)); }},
    };
    RunCases(cases);
}

TEST(SimCardProcedures, CallMetersAcmMaxAndPuct) { EXPECT_EQ(fake::run(ChargingCases), 0); }

// ---- The PLMN selector ----

Bytes Plmn(std::uint8_t n) { return {0x21, 0xF3, n}; }  // MCC 123, MNC n
// An entry of three FF bytes is an unused place, in the file as well as in what the procedure
// writes.
const Bytes kFree = {0xFF, 0xFF, 0xFF};

// Joins entries of 3 bytes into the flat form that file and cache use, so that an expected list
// can be written entry by entry.
Bytes List(std::initializer_list<Bytes> entries) {
    Bytes b;
    for (const Bytes& e : entries) b.insert(b.end(), e.begin(), e.end());
    return b;
}

// The cache holds `cached`, the card's file `file`.
void Selector(const Bytes& cached, const Bytes& file) {
    // File and cache are set separately because they may differ: the cache holds the first entries
    // only, and the file may go on after them.
    FileData(0x7F20, 0x6F30) = file;
    sim_cache_fill(sim_cache_record()->items.plmn_sel, cached.data(), cached.size(), SIM_VA_PLMNSEL, 0);
    // The number of entries, not of bytes, and it must fit the data filled in above: Cached() cuts
    // its result to the count the cache gives.
    sim_cache_control()->file_sizes[SIM_FS_PLMNSEL] = static_cast<std::uint8_t>(cached.size() / 3);
}

Bytes Cached() {
    // Room for the longest list, since the copy does not tell how much it wrote; the count then
    // cuts the result to the entries held.
    Bytes b(SIM_PLMNSEL_MAX * 3);
    sim_cache_plmnsel_list(b.data());
    b.resize(sim_cache_plmnsel_count() * 3u);
    return b;
}

void PlmnCases() {
    const Bytes n = Plmn(0x99);
    // Static, so that the setup functions, which are plain lambdas without a capture, can use it.
    // It holds ten different networks and is built anew on each run of the group.
    static Bytes ten;
    ten.clear();
    for (std::uint8_t i = 0; i < 10; ++i) {
        const Bytes p = Plmn(i);
        ten.insert(ten.end(), p.begin(), p.end());
    }
    auto top = [n] { return upl_plmn_selector_top(n.data()); };
    const std::vector<Case> cases = {
        {"already the first entry: the file untouched",
         [n] { Selector(List({n, Plmn(1), Plmn(2)}), List({n, Plmn(1), Plmn(2), kFree})); }, top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>& commands) {
             EXPECT_TRUE(commands.empty());
             EXPECT_EQ(Cached(), List({n, Plmn(1), Plmn(2)}));
         }},
        {"the first entry by the PLMN rule (MNC digit 3 F and 0)",
         [] { Selector(List({{0x21, 0x03, 0x99}, Plmn(1)}), List({{0x21, 0x03, 0x99}, Plmn(1)})); }, top,
         UPL_RC_DONE, {}, [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"found at entry 5 of 10 cached: entries 0 to 4 move down, one write",
         [n] {
             Bytes cached = ten;
             // Byte 15 is entry 5, at 3 bytes each. The network wanted replaces Plmn(5) there,
             // which is why Plmn(5) does not appear in the list expected below.
             std::copy(n.begin(), n.end(), cached.begin() + 15);
             Bytes file = cached;
             file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
             Selector(cached, file);
         },
         top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>& commands) {
             // One write covers the whole rearrangement; a write per entry would leave the card
             // with a doubled or lost network if it stopped in between.
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_BINARY), 1u);
             const Bytes want = List({n, Plmn(0), Plmn(1), Plmn(2), Plmn(3), Plmn(4), Plmn(6), Plmn(7), Plmn(8),
                                      Plmn(9)});
             EXPECT_EQ(Cached(), want);
             // The two free entries after the cached ten are untouched, as the shift ends where
             // the network was found.
             Bytes file = want;
             file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
             EXPECT_EQ(FileData(0x7F20, 0x6F30), file);
         }},
        {"absent: the last cached entry takes the first free place after the cache",
         [] { Selector(List({Plmn(1), Plmn(2), Plmn(3)}), List({Plmn(1), Plmn(2), Plmn(3), kFree, kFree})); }, top,
         UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>&) {
             // The cache keeps its length of three, so Plmn(3) leaves it. It is not lost: in the
             // file it moves into the free fourth place.
             EXPECT_EQ(Cached(), List({n, Plmn(1), Plmn(2)}));
             EXPECT_EQ(FileData(0x7F20, 0x6F30), List({n, Plmn(1), Plmn(2), Plmn(3), kFree}));
         }},
        {"present in the file after the cache: the entries before it move down",
         [n] {
             Selector(List({Plmn(1), Plmn(2), Plmn(3)}), List({Plmn(1), Plmn(2), Plmn(3), Plmn(4), n, kFree}));
         },
         top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Cached(), List({n, Plmn(1), Plmn(2)}));
             // The network was at place 5 of the file, outside the cache. Everything before it
             // moves down by one and fills that very place, so no entry is lost and the free place
             // stays free.
             EXPECT_EQ(FileData(0x7F20, 0x6F30), List({n, Plmn(1), Plmn(2), Plmn(3), Plmn(4), kFree}));
         }},
        {"a later copy of the network becomes free",
         [n] { Selector(List({Plmn(1), Plmn(2), Plmn(3)}), List({Plmn(1), Plmn(2), Plmn(3), kFree, n})); }, top,
         UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>&) {
             // Plmn(3) takes the free fourth place, and the copy of the network in the fifth is
             // cleared. Otherwise the file would list the same network twice.
             EXPECT_EQ(FileData(0x7F20, 0x6F30), List({n, Plmn(1), Plmn(2), Plmn(3), kFree}));
         }},
        {"full: the file's last entry goes",
         [] {
             const Bytes all = List({Plmn(1), Plmn(2), Plmn(3), Plmn(4), Plmn(5)});
             Selector(all, all);
         },
         top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_BINARY), 1u);
             // With no free place and no copy to replace, the shift pushes Plmn(5) out of file and
             // cache.
             const Bytes want = List({n, Plmn(1), Plmn(2), Plmn(3), Plmn(4)});
             EXPECT_EQ(Cached(), want);
             EXPECT_EQ(FileData(0x7F20, 0x6F30), want);
         }},
        {"a file of 90 entries is written in two pieces",
         [] {
             Bytes file = ten;
             // 90 entries of 3 bytes make 270 bytes, more than the 255 a one-byte length can name
             // in an update, so both reading and writing take two commands.
             file.resize(270, 0xFF);
             Selector(ten, file);
         },
         top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_READ_BINARY), 2u);
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_BINARY), 2u);
             const Bytes& file = FileData(0x7F20, 0x6F30);
             EXPECT_EQ(Bytes(file.begin(), file.begin() + 3), n);
             // Byte 30 is entry 10, where the last of the ten cached networks lands after moving
             // down by one. From byte 33 on the file must still be free, across the border between
             // the two pieces.
             EXPECT_EQ(Bytes(file.begin() + 30, file.begin() + 33), Plmn(9));
             EXPECT_EQ(Bytes(file.begin() + 33, file.end()), Bytes(270 - 33, 0xFF));
         }},
        {"a file of more than 90 entries: the first 90 are read and written",
         [n] {
             Bytes file = ten;
             file.resize(270, 0xFF);
             // The network stands in entry 91, after the 90 the phone reads. The procedure treats
             // it as absent and puts it first, and this copy is neither seen nor cleared.
             file.insert(file.end(), n.begin(), n.end());
             Selector(ten, file);
         },
         top, UPL_RC_DONE, {},
         [n](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_BINARY), 2u);
             const Bytes& file = FileData(0x7F20, 0x6F30);
             EXPECT_EQ(Bytes(file.begin(), file.begin() + 3), n);
             EXPECT_EQ(Bytes(file.begin() + 270, file.end()), n);  // beyond what the phone reads
         }},
        {"a file shorter than the cache is not the one it was read from: nothing",
         [] { Selector(List({Plmn(1), Plmn(2), Plmn(3)}), List({Plmn(1), Plmn(2)})); }, top, UPL_RC_DONE, {},
         [](const std::vector<fake::Apdu>& commands) {
             // The file is read, found to be too short for the cached list, and then left alone
             // together with the cache.
             EXPECT_EQ(Count(commands, SIM_INS_UPDATE_BINARY), 0u);
             EXPECT_EQ(Cached(), List({Plmn(1), Plmn(2), Plmn(3)}));
         }},
        {"the cache not held: nothing", [] { FileData(0x7F20, 0x6F30) = List({Plmn(1), kFree}); }, top, UPL_RC_DONE,
         {}, [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"the file refuses the write: the cache stays as the card",
         [] {
             Selector(List({Plmn(1), Plmn(2)}), List({Plmn(1), Plmn(2), kFree}));
             Force(SIM_INS_UPDATE_BINARY, 0x98, 0x04);
         },
         top, UPL_RC_DONE, {},
         [](const std::vector<fake::Apdu>&) {
             // The cache is changed only after the card took the write; the other order would show
             // an order of networks that is not on the card.
             EXPECT_EQ(Cached(), List({Plmn(1), Plmn(2)}));
             EXPECT_EQ(FileData(0x7F20, 0x6F30), List({Plmn(1), Plmn(2), kFree}));
         }},
    };
    RunCases(cases);

    // The request carries the code in its bytes 2 to 4.
    fake::card_reset();
    // This part does not go through RunCases, so it sets up card and session itself.
    Session(UPL_CHV1_VERIFIED, true);
    fake::card().chv1.verified = true;
    Selector(List({Plmn(1), Plmn(2)}), List({Plmn(1), Plmn(2), kFree}));
    auto* r = static_cast<sim_upl_value_byte_req*>(sim_upl_alloc(SIM_UPL_NETWORK_VALUE, sizeof(sim_upl_value_byte_req)));
    ASSERT_TRUE(r);
    // Copied as bytes and not assigned as a number, so that the first two bytes of the code keep
    // their order in memory whatever the processor's byte order is.
    std::memcpy(&r->value, n.data(), 2);
    r->byte = n[2];
    bool handled = false;
    EXPECT_EQ(upl_proc_request(r, &handled), UPL_RC_DONE);
    EXPECT_TRUE(handled);
    os_block_dealloc(r);
    // The cache held two entries and still does: the network comes first, and Plmn(2) moves out
    // into the file's free place.
    EXPECT_EQ(Cached(), List({n, Plmn(1)}));
}

TEST(SimCardProcedures, PlmnSelectorTop) { EXPECT_EQ(fake::run(PlmnCases), 0); }

// ---- ADN and the extension files ----

UplExtFile& Ext(UplExtKind k) { return *upl_ext(k); }

// EXT1 with 5 records, `usage` marks and the records' next identifiers.
void ExtSetup(UplExtKind kind, std::uint16_t file, std::initializer_list<std::uint8_t> usage,
              std::initializer_list<std::uint8_t> next) {
    fake::File f;
    f.structure = fake::Structure::kLinear;
    f.record_length = 13;
    // Five records of 13 bytes, all FF. Those not named in `next` stay that way, which also means
    // that they have no following record.
    f.data.assign(13 * 5, 0xFF);
    std::size_t i = 0;
    for (std::uint8_t id : next) {
        f.data[13 * i] = 0x02;
        // The last of the 13 bytes holds the identifier of the record that continues this one,
        // 0xFF for none.
        f.data[13 * i + 12] = id;
        ++i;
    }
    fake::card().efs[{0x7F10, file}] = f;
    // Gives the table its 5 records and the free count 5. The marks written after it do not lower
    // that count, so the free counts in the rows show only what the scan itself has found.
    upl_ext_setup(kind, 5);
    std::uint8_t id = 1;
    // Record numbers start at 1, so index 0 of the table is not used. As the rows show, 0 is free,
    // 1 is referenced but not read yet, 2 is read and 3 is unusable.
    for (std::uint8_t u : usage) Ext(kind).usage[id++] = u;
}

// Copies the marks of records 1 to count, leaving out the unused index 0.
std::vector<std::uint8_t> Usage(UplExtKind k) {
    return std::vector<std::uint8_t>(Ext(k).usage + 1, Ext(k).usage + 1 + Ext(k).count);
}

void AdnCases() {
    const std::vector<Case> adn = {
        {"ADN initialisation with EXT1", [] {}, [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>&) {
             const UplAdnDims& d = upl_adn_dims();
             EXPECT_EQ(d.initialised, 1);
             EXPECT_EQ(d.count, 10);
             // What is left of a record after its 14 fixed bytes. 14 here means records of 28
             // bytes, and the row with records of 14 bytes gets 0.
             EXPECT_EQ(d.alpha_length, 14);
             EXPECT_EQ(d.number_size, 21);
             EXPECT_EQ(d.readable_invalidated, 0);
             // The sizes are also put into the cache record, where they have to agree with those
             // the upper layer keeps.
             const SimDialSize& s = sim_cache_record()->items.adn_size;
             EXPECT_EQ(s.count, 10);
             EXPECT_EQ(s.alpha_len, 14);
             EXPECT_EQ(s.max_number_len, 21);
             EXPECT_EQ(Ext(UPL_EXT1).available, 1);
             EXPECT_EQ(Ext(UPL_EXT1).count, 5);
             EXPECT_EQ(Ext(UPL_EXT1).free, 5);
             EXPECT_EQ(Usage(UPL_EXT1), std::vector<std::uint8_t>(5, UPL_EXT_FREE));
         }},
        {"ADN initialisation once", [] { EXPECT_EQ(upl_adn_init(), UPL_RC_ADN_INIT_OK); },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_FALSE(Sent(commands, SIM_INS_GET_RESPONSE)); }},
        {"ADN initialisation again after the card started again",
         [] {
             EXPECT_EQ(upl_adn_init(), UPL_RC_ADN_INIT_OK);
             // A new start of the card ends the earlier initialisation. The next call must ask for
             // the file information again, seen by its GET RESPONSE, while a second call without a
             // restart sends none.
             sim_card_start();
         },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(Sent(commands, SIM_INS_GET_RESPONSE)); }},
        {"ADN initialisation without service 2",
         [] {
             // The first byte 0x03 keeps service 1 and drops service 2, the abbreviated dialling
             // numbers. The procedure finds that in the cached table and sends nothing.
             const std::uint8_t sst[12] = {0x03, 0x33, 0x0C};
             sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
         },
         [] { return upl_adn_init(); }, UPL_RC_SCM_NOT_AVAIL, {},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"ADN initialisation without service 10: no EXT1",
         [] {
             // The third byte 0x00 drops service 10, the first extension. The initialisation still
             // succeeds, only without extension records, just as when the file itself is missing.
             const std::uint8_t sst[12] = {0x0F, 0x33, 0x00};
             sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
         },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(Ext(UPL_EXT1).available, 0); }},
        {"ADN initialisation without EF EXT1", [] { fake::card().efs.erase({0x7F10, 0x6F4A}); },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(Ext(UPL_EXT1).available, 0); }},
        {"ADN initialisation without EF ADN", [] { fake::card().efs.erase({0x7F10, 0x6F3A}); },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_NOT_OK, {}},
        {"ADN initialisation: records of 14 bytes have no alpha",
         [] {
             fake::File& f = fake::card().efs[{0x7F10, 0x6F3A}];
             // Exactly the fixed part of a record: valid, with room for a number but none for a
             // name.
             f.record_length = 14;
             f.data.assign(14 * 3, 0xFF);
         },
         [] { return upl_adn_init(); }, UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_adn_dims().alpha_length, 0); }},
        {"ADN initialisation: records of 13 bytes cannot hold a number",
         [] {
             fake::File& f = fake::card().efs[{0x7F10, 0x6F3A}];
             // One byte less than the fixed part. The length minus 14 would be negative, so the
             // file is refused and the dimensions stay uninitialised.
             f.record_length = 13;
             f.data.assign(13 * 3, 0xFF);
         },
         [] { return upl_adn_init(); }, UPL_RC_SCM_NOT_AVAIL, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_adn_dims().initialised, 0); }},
        {"ADN initialisation keeps EF ADN readable while invalidated",
         [] { upl_service_state()->adn_readable_invalidated = 1; }, [] { return upl_adn_init(); },
         UPL_RC_ADN_INIT_OK, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_adn_dims().readable_invalidated, 1); }},
    };
    RunCases(adn);

    // One scan step per call; a chain that leads back to a read record ends.
    const std::vector<Case> scan = {
        {"scan: nothing to read", [] { ExtSetup(UPL_EXT1, 0x6F4A, {0, 2, 3, 0, 0}, {}); },
         [] { return upl_ext_usage_scan(UPL_EXT1); }, UPL_RC_EXT1_DONE, {},
         [](const std::vector<fake::Apdu>& commands) { EXPECT_TRUE(commands.empty()); }},
        {"scan: a chain through record 3 and back to record 1",
         [] { ExtSetup(UPL_EXT1, 0x6F4A, {1, 1, 0, 0, 0}, {3, 0xFF, 1, 0xFF, 0xFF}); },
         [] {
             std::vector<std::uint16_t> steps;
             // Each call does one step. The bound of 6 ends the test if the chain were followed
             // for ever; 4 calls are expected, one for each of three records read and one that
             // finds nothing left.
             for (int i = 0; i < 6; ++i) {
                 steps.push_back(upl_ext_usage_scan(UPL_EXT1));
                 if (steps.back() != UPL_RC_EXT1_MORE) break;
             }
             EXPECT_EQ(steps, (std::vector<std::uint16_t>{UPL_RC_EXT1_MORE, UPL_RC_EXT1_MORE, UPL_RC_EXT1_MORE,
                                                          UPL_RC_EXT1_DONE}));
             return steps.back();
         },
         UPL_RC_EXT1_DONE, {},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_EQ(Count(commands, SIM_INS_READ_RECORD), 3u);
             // Records 1 and 2 begin as referenced. Reading record 1 marks record 3, and record 3
             // leads back to record 1, which already has mark 2 and is not marked again. That is
             // what ends the circle.
             EXPECT_EQ(Usage(UPL_EXT1), (std::vector<std::uint8_t>{2, 2, 2, 0, 0}));
             EXPECT_EQ(Ext(UPL_EXT1).free, 4);  // record 3 found referenced
         }},
        {"scan: a next identifier of the record itself or beyond the file marks nothing",
         [] { ExtSetup(UPL_EXT2, 0x6F4B, {1, 0, 0, 0, 0}, {1}); }, [] { return upl_ext_usage_scan(UPL_EXT2); },
         UPL_RC_EXT2_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             // Record 1 names itself as the next one. It is marked as read and the free count
             // stays at 5, since no other record was found in use.
             EXPECT_EQ(Usage(UPL_EXT2), (std::vector<std::uint8_t>{2, 0, 0, 0, 0}));
             EXPECT_EQ(Ext(UPL_EXT2).free, 5);
         }},
        {"scan: beyond the file", [] { ExtSetup(UPL_EXT2, 0x6F4B, {1, 0, 0, 0, 0}, {6}); },
         [] { return upl_ext_usage_scan(UPL_EXT2); }, UPL_RC_EXT2_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             // Identifier 6 in a file of 5 records. Marking it would write behind the records of
             // this file.
             EXPECT_EQ(Usage(UPL_EXT2), (std::vector<std::uint8_t>{2, 0, 0, 0, 0}));
         }},
        {"scan: the last record of the file is within it", [] { ExtSetup(UPL_EXT2, 0x6F4B, {1, 0, 0, 0, 0}, {5}); },
         [] { return upl_ext_usage_scan(UPL_EXT2); }, UPL_RC_EXT2_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Usage(UPL_EXT2), (std::vector<std::uint8_t>{2, 0, 0, 0, 1}));
             // Identifier 5 is still a record of the file, so it is marked for a later step and
             // leaves the free records, 5 - 1 = 4.
             EXPECT_EQ(Ext(UPL_EXT2).free, 4);
         }},
        {"scan: EXT3 keeps no free count", [] { ExtSetup(UPL_EXT3, 0x6F4C, {1, 0, 0, 0, 0}, {2}); },
         [] { return upl_ext_usage_scan(UPL_EXT3); }, UPL_RC_EXT3_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Usage(UPL_EXT3), (std::vector<std::uint8_t>{2, 1, 0, 0, 0}));
             // The mark of record 2 is set as in the other files, but the count stays at 5 for
             // this kind.
             EXPECT_EQ(Ext(UPL_EXT3).free, 5);
         }},
        {"scan: a record with a technical problem is written free",
         [] {
             ExtSetup(UPL_EXT1, 0x6F4A, {1, 0, 0, 0, 0}, {2});
             Force(SIM_INS_READ_RECORD, 0x6F, 0x00);
         },
         [] { return upl_ext_usage_scan(UPL_EXT1); }, UPL_RC_EXT1_MORE, {},
         [](const std::vector<fake::Apdu>& commands) {
             const fake::Apdu* u = Find(commands, SIM_INS_UPDATE_RECORD);
             ASSERT_TRUE(u);
             // Absolute mode (P2 4) on record 1 with 13 bytes: the record that could not be read
             // is the one overwritten with FF.
             EXPECT_EQ(u->header, (Bytes{0xA0, 0xDC, 0x01, 0x04, 0x0D}));
             EXPECT_EQ(u->data, Bytes(13, 0xFF));
             // After the write the record counts as free. Its next identifier 2 was not read, so
             // record 2 is not marked.
             EXPECT_EQ(Usage(UPL_EXT1), (std::vector<std::uint8_t>{0, 0, 0, 0, 0}));
         }},
        {"scan: ... and unusable when that write fails",
         [] {
             ExtSetup(UPL_EXT1, 0x6F4A, {1, 0, 0, 0, 0}, {2});
             Force(SIM_INS_READ_RECORD, 0x6F, 0x00);
             // Reading and writing both fail, so the record can be neither used nor given out:
             // mark 3 keeps it away from both.
             Force(SIM_INS_UPDATE_RECORD, 0x92, 0x40);
         },
         [] { return upl_ext_usage_scan(UPL_EXT1); }, UPL_RC_EXT1_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Usage(UPL_EXT1), (std::vector<std::uint8_t>{3, 0, 0, 0, 0}));
         }},
        {"scan: another answer marks the record unusable",
         [] {
             ExtSetup(UPL_EXT1, 0x6F4A, {1, 0, 0, 0, 0}, {2});
             Force(SIM_INS_READ_RECORD, 0x94, 0x02);
         },
         [] { return upl_ext_usage_scan(UPL_EXT1); }, UPL_RC_EXT1_MORE, {},
         [](const std::vector<fake::Apdu>&) {
             EXPECT_EQ(Usage(UPL_EXT1), (std::vector<std::uint8_t>{3, 0, 0, 0, 0}));
         }},
        {"scan: no extension file on the card",
         [] {
             ExtSetup(UPL_EXT2, 0x6F4B, {1, 0, 0, 0, 0}, {2});
             // Removed after ExtSetup(), which creates the file and the marks. The scan has a
             // record to read but no file, and this has a result of its own.
             fake::card().efs.erase({0x7F10, 0x6F4B});
         },
         [] { return upl_ext_usage_scan(UPL_EXT2); }, UPL_RC_EXT2_ABSENT, {}},
    };
    RunCases(scan);
}

TEST(SimCardProcedures, AdnInitialisationAndExtensionScans) { EXPECT_EQ(fake::run(AdnCases), 0); }

// ---- The short message store ----

// The fake card's services and 4 (short message storage); EF SMS with
// `size` bytes.
void SmsStore(std::size_t size) {
    // The first byte 0xCF is the usual 0x0F with the two bits of service 4 added, 0xC0. Service 4
    // gates the count: without it no command is sent.
    const std::uint8_t sst[12] = {0xCF, 0x33, 0x0C};
    sim_cache_fill(sim_cache_record()->items.sst, sst, 12, SIM_VA_SST, 0);
    fake::File f;
    f.structure = fake::Structure::kLinear;
    f.record_length = 176;
    // Whole records of 176 bytes are counted, so the size decides: 1760 bytes give 10 records, and
    // 3*176+175 = 703 bytes give 3.
    f.data.assign(size, 0xFF);
    f.needs_chv1 = true;
    fake::card().efs[{0x7F10, 0x6F3C}] = f;
}

void SmsStoreCases() {
    // Makes a check for a given number of records. The number is captured by value, since the
    // check runs long after this call has returned.
    const auto counted = [](std::uint8_t count) {
        return [count](const std::vector<fake::Apdu>&) {
            EXPECT_EQ(upl_sms_store().counted, 1);
            EXPECT_EQ(upl_sms_store().count, count);
        };
    };
    const std::vector<Case> cases = {
        {"without service 4", [] { fake::card().efs[{0x7F10, 0x6F3C}].data.assign(176 * 10, 0xFF); },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_NOT_AVAIL, {},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_TRUE(commands.empty());
             EXPECT_EQ(upl_sms_store().counted, 0);
         }},
        {"EF SMS cannot be selected",
         [] {
             SmsStore(176 * 10);
             // SmsStore() is called for its service table first; then the file goes. The selection
             // fails, and no file information is asked for.
             fake::card().efs.erase({0x7F10, 0x6F3C});
         },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_STORE_NOT_OK, {},
         [](const std::vector<fake::Apdu>& commands) {
             EXPECT_FALSE(Sent(commands, SIM_INS_GET_RESPONSE));
             EXPECT_EQ(upl_sms_store().counted, 0);
         }},
        {"no file information", [] {
             SmsStore(176 * 10);
             Force(SIM_INS_GET_RESPONSE, 0x6F, 0x00);
         },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_STORE_NOT_OK, {},
         [](const std::vector<fake::Apdu>&) { EXPECT_EQ(upl_sms_store().counted, 0); }},
        {"counted: 10 records reported to the UI's store", [] { SmsStore(176 * 10); },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_STORE_OK, {E(SIM_EV_SMS_7A, 10)}, counted(10)},
        {"a part record does not count", [] { SmsStore(176 * 3 + 175); }, [] { return upl_sms_store_count(); },
         UPL_RC_SMS_STORE_OK, {E(SIM_EV_SMS_7A, 3)}, counted(3)},
        {"already counted: nothing reported again",
         [] {
             SmsStore(176 * 10);
             // The first count is done in the setup, where its event is dropped. The call under
             // test must then answer from what it keeps, with no event and no GET RESPONSE.
             EXPECT_EQ(upl_sms_store_count(), UPL_RC_SMS_STORE_OK);
         },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_STORE_OK, {},
         [counted](const std::vector<fake::Apdu>& commands) {
             EXPECT_FALSE(Sent(commands, SIM_INS_GET_RESPONSE));
             counted(10)(commands);
         }},
        {"counted again after the reset of a stop or re-initialisation",
         [] {
             SmsStore(176 * 10);
             EXPECT_EQ(upl_sms_store_count(), UPL_RC_SMS_STORE_OK);
             // The reset forgets the count, so the file is looked at and the number reported once
             // more.
             upl_sms_store_reset();
         },
         [] { return upl_sms_store_count(); }, UPL_RC_SMS_STORE_OK, {E(SIM_EV_SMS_7A, 10)}, counted(10)},
    };
    RunCases(cases);
}

TEST(SimCardProcedures, ShortMessageStoreCount) { EXPECT_EQ(fake::run(SmsStoreCases), 0); }

// ---- The GSM algorithm, and the traces of everything ----

bool Holds(const Bytes& data, const Bytes& secret) {
    // Finds the secret as a run of neighbouring bytes anywhere in the data, not only at its start.
    // An empty secret would be found everywhere.
    return std::search(data.begin(), data.end(), secret.begin(), secret.end()) != data.end();
}
// The characters without the terminating zero; with it, a code followed by anything else in a
// trace would be missed.
Bytes Text(const char* s) { return Bytes(s, s + std::strlen(s)); }

// Goes through every code procedure in one session and then searches the traces captured on the
// way. The order counts: each step uses the code the step before has left on the card.
void AlgorithmAndTraces() {
    mon_capture_begin();
    // Switched on before the first procedure, for the whole range of components, so that the
    // search below covers each trace these can send.
    for (std::uint16_t c = 0x1F; c <= 0x28; ++c) mon_capture_component(c, true, true);
    const Bytes kc = {0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8};
    const Bytes rand(16, 0x5A);

    fake::card_reset();
    Session(UPL_CHV1_REQUIRED, false);
    fake::card().chv1.code = "9137";
    fake::card().chv1.unblock = "97531864";
    fake::card().chv2.code = "3579";
    fake::card().chv2.unblock = "86420531";
    fake::card().kc = kc;
    const std::uint8_t cksn = 0x03;
    // Puts a sequence number into the cache before the algorithm runs. The run brings a new Kc but
    // no new number, so this one must still be there at the end.
    sim_cache_fill(&sim_cache_record()->items.cksn, &cksn, 1, SIM_VA_KC, 0);
    fake::events_take();

    // Not verified yet: the card refuses the algorithm.
    EXPECT_EQ(upl_gsm_algorithm_run(rand.data()), SIM_ANS_ACCESS);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_GSM_AUTH, UI_SIM_GSM_ALGOR_FAILURE, 0)}));

    // The wrong value comes first, so that a refused code is among those searched for as well: it
    // may be a mistyped version of the right one.
    EXPECT_EQ(upl_chv1_verify("5502"), UPL_RC_VERIFY_WRONG);
    EXPECT_EQ(upl_chv1_verify("9137"), UPL_RC_VERIFIED);
    // Set by hand because the verification leaves the state at required with the pending mark, and
    // the steps from here on need a verified CHV1 and a ready card.
    upl_chv1_state_set(UPL_CHV1_VERIFIED);
    upl_card_ready_set(true);
    EXPECT_EQ(upl_chv1_change("9137", "2468"), UPL_RC_CHV1_CHANGED);
    EXPECT_EQ(upl_chv1_disable("2468"), UPL_RC_DONE);
    EXPECT_EQ(upl_chv1_enable("2468"), UPL_RC_DONE);
    EXPECT_EQ(upl_chv2_verify("3579"), UPL_RC_CHV2_VERIFIED);
    EXPECT_EQ(upl_chv2_change("3579", "7531"), UPL_RC_DONE);
    EXPECT_EQ(upl_chv2_unblock("86420531", "1357"), UPL_RC_CHV2_UNBLOCKED);
    // CHV1 is not blocked at this point; the right key sets a new value all the same, and the
    // card's code is checked because the request below presents it.
    EXPECT_EQ(upl_chv1_unblock("97531864", "8080"), UPL_RC_UNBLOCKED);
    EXPECT_EQ(fake::card().chv1.code, "8080");
    // A code request through the request runner.
    auto* r = static_cast<sim_upl_code_req*>(sim_upl_alloc(SIM_UPL_PIN_VERIFY, sizeof(sim_upl_code_req)));
    ASSERT_TRUE(r);
    std::strcpy(r->code, "8080");
    bool handled = false;
    EXPECT_EQ(upl_proc_request(r, &handled), UPL_RC_VERIFIED);
    // Here too the code must be gone from the whole array before the block goes back to the pool.
    EXPECT_EQ(Bytes(r->code, r->code + sizeof r->code), Bytes(sizeof r->code, 0));
    os_block_dealloc(r);
    fake::events_take();
    fake::commands_take();

    // The algorithm: SRES to the server, Kc into the cache, the sequence
    // number kept.
    EXPECT_EQ(upl_gsm_algorithm_run(rand.data()), UPL_RC_DONE);
    std::uint32_t sres;
    // The four bytes are taken over in memory order, as the event carries them, and not converted
    // from highest byte first.
    std::memcpy(&sres, fake::card().sres.data(), 4);
    EXPECT_EQ(fake::events_take(), (std::vector<Event>{E(SIM_EV_GSM_AUTH, 1, sres)}));
    const std::vector<fake::Apdu> commands = fake::commands_take();
    const fake::Apdu* run = Find(commands, SIM_INS_RUN_GSM_ALGORITHM);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->header, (Bytes{0xA0, 0x88, 0x00, 0x00, 0x10}));
    EXPECT_EQ(run->data, rand);
    const fake::Apdu* response = Find(commands, SIM_INS_GET_RESPONSE);
    ASSERT_TRUE(response);
    // The card offers 12 bytes after the run: 4 of SRES and 8 of Kc. SRES leaves with the event;
    // Kc is found in the cache only.
    EXPECT_EQ(response->header[4], 12);
    Bytes cached(8);
    EXPECT_EQ(sim_cache_kc_get(cached.data()), 1);
    EXPECT_EQ(cached, kc);
    std::uint8_t n = 0;
    EXPECT_EQ(sim_cache_cksn_get(&n), 1);
    EXPECT_EQ(n, cksn);

    // An unknown call meter kind is traced with its byte.
    upl_files_state()->proprietary_df = 1;
    EXPECT_EQ(upl_acm_increase(7, 1), UPL_RC_DONE);
    fake::events_take();

    const std::vector<MonCaptured> traces = mon_capture_take();
    mon_capture_end();
    bool kind_traced = false;
    for (const MonCaptured& t : traces) {
        SCOPED_TRACE(testing::Message() << std::hex << t.id);
        for (const char* code :
             {"9137", "5502", "2468", "3579", "7531", "1357", "8080", "86420531", "97531864"})
            EXPECT_FALSE(Holds(t.data, Text(code))) << code;
        // Looks for each 3 neighbouring bytes of the key, 6 windows for its 8 bytes, so that a
        // part of it in a trace is found too and not just the whole.
        for (std::size_t i = 0; i + 3 <= kc.size(); ++i)
            EXPECT_FALSE(Holds(t.data, Bytes(kc.begin() + static_cast<long>(i), kc.begin() + static_cast<long>(i + 3))));
        if (t.id == UPL_TRACE_ACM_KIND && t.data == Bytes{7}) kind_traced = true;
    }
    // Keeps the search from passing on nothing: with capturing off or hardly any traces sent, no
    // code would be found either.
    EXPECT_GT(traces.size(), 50u);
    EXPECT_TRUE(kind_traced);
}

TEST(SimCardProcedures, GsmAlgorithmAndNoCodeOrKeyInAnyTrace) { EXPECT_EQ(fake::run(AlgorithmAndTraces), 0); }

}  // namespace

}  // namespace upl_proc_test
