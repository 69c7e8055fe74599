// The WIM interface's operations against the simulated WIM card: start and
// stop, the PIN operations with the card's retry counters, the PIN status,
// the key identifier cache and its session close, signatures, and the
// completion of answers for unknown or dropped requests.
#include <gtest/gtest.h>

#include "host/fatal.h"
#include "wimi_wm_test_support.h"

namespace {

using namespace wmt;

// Adds nothing to Fixture and only gives the suite its name. The test bodies are plain void
// functions handed to wwp::run, which must return 0; being void, they can use ASSERT_ macros,
// which return from the function on failure.
class WimiInterfaceOps : public Fixture {};

// ---- Start and stop ----

void StartAndStop() {
    Session s;
    ASSERT_TRUE(s.Up());
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_STOPPED);
    ASSERT_EQ(wimi_start(OnStart, 7), 0);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_STARTING);
    EXPECT_EQ(wimi_start(OnStart, 8), WIMI_REFUSED) << "while starting";
    // The refused start with id 8 must leave no trace: one reader request exists, and it belongs
    // to id 7.
    ASSERT_EQ(wwp::reader_requests().size(), 1u);
    EXPECT_EQ(wwp::reader_requests()[0], 7) << "tagged with the start's request id";
    const std::uint8_t readers[] = {0xD0};
    // The test plays the reader layer here. The interface stays in STARTING until this answer
    // delivers one reader, 0xD0, under the id of the request it answers.
    wimi_readers_answer(7, 0, 1, readers);
    wwp::settle();
    // The pointer is checked with ASSERT because the next lines use it; a missing callback then
    // ends the body instead of reading through null.
    ASSERT_NE(last("start"), nullptr);
    EXPECT_EQ(last("start")->id, 7u);
    EXPECT_EQ(last("start")->status, 0);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_READY);
    for (std::uint8_t tag : wwp::sent_tags()) EXPECT_EQ(tag, 7);
    // The fixture's tables: 1 application, 2 PINs, 2 keys, 3 certificates.
    WimiSlContext* root = s.Root();
    ASSERT_NE(root, nullptr);
    std::uint8_t apps = 0;
    EXPECT_EQ(wimi_sl_app_count_get(root, &apps), 0);
    EXPECT_EQ(apps, 1);
    EXPECT_EQ(root->apps->pinCount, 2);
    EXPECT_EQ(root->apps->keyCount, 2);
    EXPECT_EQ(root->apps->certCount, 3);
    EXPECT_EQ(*wimi_card_op_list(), nullptr) << "the start's request is released";

    // Ready: 16 and nothing changes.
    const std::size_t commands = s.card.log.size();
    // A refusal alone would not show that nothing happened, so the log size, the root pointer and
    // the number of start callbacks are compared with their values from before.
    EXPECT_EQ(wimi_start(OnStart, 9), WIMI_REFUSED);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_READY);
    EXPECT_EQ(s.card.log.size(), commands);
    EXPECT_EQ(s.Root(), root);
    EXPECT_EQ(count("start"), 1u);

    // Stopped, then started again.
    wimi_stop(OnStop, reinterpret_cast<void*>(std::uintptr_t{42}));
    // There is no settle before this check, so the continuation has to run inside wimi_stop
    // itself. Its argument is a number dressed as a pointer, 42, which the callback records as its
    // id.
    ASSERT_NE(last("stop"), nullptr);
    EXPECT_EQ(last("stop")->id, 42u) << "the continuation gets its argument";
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_STOPPED);
    EXPECT_EQ(s.Root(), nullptr);
    wwp::settle();
    EXPECT_EQ(s.Start({0xD0}, 11), 0);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_READY);
    s.End();
}
TEST_F(WimiInterfaceOps, StartFillsTheTablesAndAStartWhileReadyIsRefused) { EXPECT_EQ(wwp::run(StartAndStop), 0); }

void NoWim() {
    Session s;
    ASSERT_TRUE(s.Up());
    EXPECT_EQ(s.Start({0x10}), WIMI_NO_WIM) << "no usable reader: no WIM application";
    // Finding no WIM is a finished start, not a failed one: the callback reports WIMI_NO_WIM, yet
    // the state is READY. Compare the transport error below, which ends in FAILED.
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_READY);
    // Both outputs begin with values the call must overwrite, 9 and a non-null pointer. Finding 0
    // and null afterwards proves that they are set on the error path too. The pointer value 1 is
    // never followed.
    std::uint8_t n = 9;
    WimWimListNode* list = reinterpret_cast<WimWimListNode*>(1);
    EXPECT_EQ(wimi_token_list(0, &n, &list), WIMI_NO_WIM);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(wimi_pin_verify(PinId(0), Value("1234"), 3), WIMI_NOT_FOUND) << "no application found";
    s.End();

    // A transport error during the scan: the start fails with 6.
    Session f;
    ASSERT_TRUE(f.Up());
    ASSERT_EQ(wimi_start(OnStart, 4), 0);
    // The second argument is the non-zero error, so the count is 0 and the reader list null. The
    // callback is checked without a settle: the failure is reported inside this call.
    wimi_readers_answer(4, 20, 0, nullptr);
    ASSERT_NE(last("start"), nullptr);
    EXPECT_EQ(last("start")->status, WIMI_CARD_ERROR);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_FAILED);
    EXPECT_EQ(f.Root(), nullptr);
    EXPECT_EQ(f.Start(), 0) << "a failed start may be tried again";
    f.End();
}
TEST_F(WimiInterfaceOps, NoWimApplicationGivesStatus5AndStateReady) { EXPECT_EQ(wwp::run(NoWim), 0); }

// ---- PIN operations ----

int Tries(Session& s, std::uint8_t reference) { return s.card.pin(reference)->tries; }

void PinFlows() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // The signing PIN (index 1, reference 2; its PUK "87654321").
    struct Step {
        const char* what;
        std::uint8_t status;  // the returned status
        const char* callback;
        int callbackStatus;
        int callbackValue;
        int tries;
    };
    auto verify = [&](const char* pin, std::uint32_t id) { return wimi_pin_verify(PinId(1), Value(pin), id); };
    // WIMI_STARTED only says that the request was accepted; the outcome comes later through the
    // callback. Each request has its own id so that a callback left from an earlier step cannot
    // pass for the new one.
    EXPECT_EQ(verify("5678", 20), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_verify"), nullptr);
    EXPECT_EQ(last("pin_verify")->id, 20u);
    // A verification reports in two places: status tells whether the operation ran, and value
    // holds the card's verdict on the PIN.
    EXPECT_EQ(last("pin_verify")->status, 0);
    EXPECT_EQ(last("pin_verify")->value, 0) << "right PIN";
    EXPECT_EQ(Tries(s, 2), 3);
    EXPECT_EQ(RunningTimer(), 0xFFFFu) << "the signing PIN's key identifier is not cached";

    // Three wrong values use up the counter: 3 to 2 with "0000", to 1 with "0001", to 0 with
    // "0002". The third one is reported as blocked and not as wrong, because no try is left after
    // it.
    EXPECT_EQ(verify("0000", 21), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, WIMI_WRONG_PIN);
    EXPECT_EQ(Tries(s, 2), 2) << "the card's counter down";
    EXPECT_EQ(verify("0001", 22), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, WIMI_WRONG_PIN);
    EXPECT_EQ(verify("0002", 23), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->id, 23u);
    EXPECT_EQ(last("pin_verify")->value, WIMI_PIN_BLOCKED) << "the last try";
    EXPECT_EQ(Tries(s, 2), 0);
    EXPECT_EQ(verify("5678", 24), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, WIMI_PIN_BLOCKED) << "blocked, the right PIN too";

    // Unblocking takes the PUK and a new PIN together, and puts the counter back from 0 to 3. The
    // verification that follows must therefore use "4321", not the old "5678".
    EXPECT_EQ(wimi_pin_unblock(PinId(1), Value("87654321"), Value("4321"), 25), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_unblock"), nullptr);
    EXPECT_EQ(last("pin_unblock")->id, 25u);
    EXPECT_EQ(last("pin_unblock")->status, 0);
    EXPECT_EQ(Tries(s, 2), 3);
    EXPECT_EQ(verify("4321", 26), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, 0) << "the new PIN";

    EXPECT_EQ(wimi_pin_change(PinId(1), Value("4321"), Value("8765"), 27), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_change"), nullptr);
    EXPECT_EQ(last("pin_change")->status, 0);
    EXPECT_EQ(verify("8765", 28), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, 0) << "the changed PIN";
    EXPECT_EQ(wimi_pin_change(PinId(1), Value("0000"), Value("1111"), 29), WIMI_STARTED);
    wwp::settle();
    // Unlike a verification, a change gives the wrong PIN in status; no separate value is looked
    // at.
    EXPECT_EQ(last("pin_change")->status, WIMI_WRONG_PIN) << "a change with a wrong old PIN";

    // Disable and enable: the general PIN allows it (index 0, "1234").
    EXPECT_EQ(wimi_pin_disable(PinId(0), Value("1234"), 30), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_disable"), nullptr);
    EXPECT_EQ(last("pin_disable")->status, 0);
    // Two records of the same fact have to agree: the card's own enabled flag, and bit 0x80 of the
    // flags in the interface's PIN table. The table matters because a status request for a
    // disabled PIN is answered without asking the card.
    EXPECT_FALSE(s.card.pin(1)->enabled);
    EXPECT_EQ(s.Root()->pins[0].flags & 0x80, 0);
    EXPECT_EQ(wimi_pin_enable(PinId(0), Value("1234"), 31), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_enable"), nullptr);
    EXPECT_EQ(last("pin_enable")->status, 0);
    EXPECT_TRUE(s.card.pin(1)->enabled);
    // The signing PIN may not be disabled: refused before any command.
    const std::size_t commands = s.card.log.size();
    EXPECT_NE(wimi_pin_disable(PinId(1), Value("8765"), 32), WIMI_STARTED);
    EXPECT_EQ(s.card.log.size(), commands);
    // The refused request must not stay in the operation list, where it would wait for an answer
    // that no command will bring.
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    s.End();
}
TEST_F(WimiInterfaceOps, VerifyWrongLastTryUnblockChangeDisableEnable) { EXPECT_EQ(wwp::run(PinFlows), 0); }

void PinArguments() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // 0x20 is the instruction byte of VERIFY. The count is taken after the start and later checks
    // are relative to it, so commands sent by the start do not matter.
    const std::size_t verifies = s.Count(0x20);
    // The PIN's minimum length is 4: three characters give 2, no command.
    EXPECT_EQ(wimi_pin_verify(PinId(1), Value("567"), 40), WIMI_WRONG_PIN);
    EXPECT_EQ(s.Count(0x20), verifies);
    EXPECT_EQ(wimi_pin_change(PinId(1), Value("5678"), Value("123"), 41), WIMI_WRONG_PIN) << "a short new PIN";
    EXPECT_EQ(wimi_pin_unblock(PinId(1), Value("875"), Value("1234"), 42), WIMI_WRONG_PIN);
    // 0x24 is CHANGE REFERENCE DATA and 0x2C is RESET RETRY COUNTER, the commands behind change
    // and unblock. Both counts are unsigned, so a sum of 0 means neither was sent.
    EXPECT_EQ(s.Count(0x24) + s.Count(0x2C), 0u);
    // Four characters: sent.
    EXPECT_EQ(wimi_pin_verify(PinId(1), Value("5678"), 43), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(s.Count(0x20), verifies + 1);
    // Missing arguments.
    EXPECT_EQ(wimi_pin_verify(nullptr, Value("5678"), 44), WIMI_BAD_ARGUMENT);
    EXPECT_EQ(wimi_pin_verify(PinId(1), nullptr, 45), WIMI_BAD_ARGUMENT);
    EXPECT_EQ(wimi_pin_change(PinId(1), Value("5678"), nullptr, 46), WIMI_BAD_ARGUMENT);
    EXPECT_EQ(wimi_pin_unblock(PinId(1), nullptr, Value("5678"), 47), WIMI_BAD_ARGUMENT);
    // A PIN index beyond the table.
    EXPECT_NE(wimi_pin_verify(PinId(2), Value("5678"), 48), WIMI_STARTED);
    // Longer than the stored length (8): refused, not cut.
    EXPECT_NE(wimi_pin_verify(PinId(1), Value("567800000"), 49), WIMI_STARTED);
    // Still one VERIFY above the starting count, the one for "5678": none of the refused calls
    // since then reached the card or cost a try.
    EXPECT_EQ(s.Count(0x20), verifies + 1);
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    s.End();
}
TEST_F(WimiInterfaceOps, APinOneCharacterShortGives2WithoutACommand) { EXPECT_EQ(wwp::run(PinArguments), 0); }

// What the request holds when its PIN command goes to the card.
int g_pinCommands = 0;
// Filled by OnPinCommand while the command is being sent and read by PinBytesWiped afterwards. The
// expected counts, one command and two values, rely on both globals starting empty.
std::vector<Bytes> g_heldValues;
// Send hook that looks into the request at the moment its command leaves. It finds the request by
// the command's tag and copies what the holder's first two fields, the old and the new PIN,
// contain then. Looking only after the answer would be too late, since the request is released by
// that time.
void OnPinCommand(std::uint8_t tag, const std::uint8_t* command, std::uint16_t) {
    // Only the PIN change is of interest; byte 1 of a command is its instruction.
    if (command[1] != 0x24) return;
    ++g_pinCommands;
    WimiReqNode* node = wimi_req_find(wimi_card_op_list(), tag);
    if (!node) return;
    auto* holder = static_cast<WimiOpHolder*>(node->data);
    for (int f = 0; f < 2; ++f)
        if (auto* value = static_cast<WimiSlBuffer*>(holder->fields[f]))
            g_heldValues.push_back(Bytes(value->data, value->data + value->size));
}

void PinBytesWiped() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // Installed after the start and removed once the change is done, so that only this request's
    // commands pass through the hook.
    wwp::on_send(OnPinCommand);
    std::uint8_t* oldValue = Value("5678");
    ASSERT_EQ(wimi_pin_change(PinId(1), oldValue, Value("2468"), 50), WIMI_STARTED);
    wwp::settle();
    wwp::on_send(nullptr);
    EXPECT_EQ(g_pinCommands, 1);
    ASSERT_EQ(g_heldValues.size(), 2u);
    // The copies keep their size of 4 while their bytes are zero, so the hook sees wiped buffers
    // rather than missing ones.
    EXPECT_EQ(g_heldValues[0], Bytes(4, 0)) << "the old PIN's copy is zero once the command is built";
    EXPECT_EQ(g_heldValues[1], Bytes(4, 0)) << "the new PIN's copy";
    EXPECT_EQ(Bytes(s.Root()->command, s.Root()->command + 32), Bytes(32, 0)) << "the command buffer";
    EXPECT_EQ(last("pin_change")->status, 0);
    // Proves that the wipe did not come too early: the card received the real digits. The four
    // characters are padded with 0xFF to the stored length of 8.
    EXPECT_EQ(s.card.pin(2)->value, (Bytes{'2', '4', '6', '8', 0xFF, 0xFF, 0xFF, 0xFF}));
    s.End();
}
TEST_F(WimiInterfaceOps, NoCopyOfThePinIsLeftOnceTheCommandIsSent) { EXPECT_EQ(wwp::run(PinBytesWiped), 0); }

// ---- The key identifier cache ----

std::size_t Closes(const Session& s) {
    std::size_t n = 0;
    // Counts MANAGE CHANNEL commands with P1 0x80, the close form. The size is tested first so
    // that shorter log entries are not read past their end; each match adds 1.
    for (const Bytes& c : s.card.log) n += c.size() >= 4 && c[1] == 0x70 && c[2] == 0x80;
    return n;
}

void KeyIdCache() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // The general PIN's verification caches its key identifier (the token
    // serial), with a timer.
    ASSERT_EQ(wimi_pin_verify(PinId(0), Value("1234"), 60), WIMI_STARTED);
    // Read before settle, because the identifier is cached and its timer started when the request
    // begins, not when the card answers. The request is also still at the head of the list now, so
    // its holder can be inspected.
    const unsigned timer = RunningTimer();
    ASSERT_NE(timer, 0xFFFFu);
    auto* holder = static_cast<WimiOpHolder*>((*wimi_card_op_list())->data);
    EXPECT_EQ(holder->timerOwned, 1);
    EXPECT_EQ(holder->timerId, timer);
    const std::uint32_t handle = wim_pemba_timer_handle_get(static_cast<std::uint8_t>(timer));
    // 600000 ms is longer than a WIM timer runs: it starts with its longest.
    EXPECT_EQ(CM_Timer_Started(handle), 0xFFFFu);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, 0);
    std::uint8_t cached = 0;
    // Used as a lookup: adding the same five-byte serial again must give back the timer that
    // already belongs to it, which the next line compares.
    EXPECT_EQ(wimi_keyid_cache_add(kSerial.data(), 5, 300000, &cached), 0) << "the serial is cached";
    EXPECT_EQ(cached, timer);
    EXPECT_TRUE(s.Root()->apps->channel != WIMI_SL_NO_CHANNEL);

    // The timer runs out (ended here): the session is closed.
    const std::size_t closes = Closes(s);
    // Expiry is called directly, so the test need not wait. The handle and the timer id have to be
    // a matching pair, which is why the handle was fetched from this id above.
    EXPECT_TRUE(wim_pemba_timer_expired(handle, static_cast<std::uint8_t>(timer)));
    wwp::settle();
    EXPECT_EQ(Closes(s), closes + 1) << "MANAGE CHANNEL close";
    EXPECT_EQ(s.Root()->apps->channel, WIMI_SL_NO_CHANNEL);
    EXPECT_EQ(CM_Timer_Started(handle), 0u) << "the cached identifier's timer is held";
    s.End();

    // A failed verification of the general PIN closes the session at once.
    Session f;
    ASSERT_TRUE(f.StartFixture());
    ASSERT_EQ(wimi_pin_verify(PinId(0), Value("9999"), 61), WIMI_STARTED);
    // The timer runs even for a wrong PIN until the answer arrives. Afterwards RunningTimer gives
    // 0xFFFF, its value for none, so the failure has to undo the caching as well as close the
    // channel.
    EXPECT_NE(RunningTimer(), 0xFFFFu);
    wwp::settle();
    EXPECT_EQ(last("pin_verify")->value, WIMI_WRONG_PIN);
    // An absolute count works here because this session has its own card with its own log.
    EXPECT_EQ(Closes(f), 1u);
    EXPECT_EQ(f.Root()->apps->channel, WIMI_SL_NO_CHANNEL);
    EXPECT_EQ(RunningTimer(), 0xFFFFu);
    f.End();

    // Session close by identifier: 16 when the value is not the cached one;
    // without identifier every application closes.
    Session c;
    ASSERT_TRUE(c.StartFixture());
    EXPECT_EQ(wimi_session_close(TokenId()), WIMI_REFUSED) << "nothing cached";
    EXPECT_EQ(c.Root()->apps->channel, WIMI_SL_NO_CHANNEL);
    EXPECT_EQ(wimi_session_close(nullptr), 0);
    c.End();
}
TEST_F(WimiInterfaceOps, TheGeneralPinsKeyIdentifierIsCachedAndItsExpiryClosesTheSession) {
    EXPECT_EQ(wwp::run(KeyIdCache), 0);
}

// ---- TLS-side requests waiting for a PIN request ----

std::vector<std::pair<int, int>> g_resumed;  // (continuation, status)
// Builds a waiting request by hand, with id 200 and marked inactive. For this kind timerOwned
// holds the id of the PIN request being waited for, not the 0 or 1 of a PIN verification. It is a
// byte, so the PIN ids used here stay below 256.
WimiReqNode* Waiter(std::uint8_t pinRequest) {
    WimiOpHolder* h = wimi_op_holder_new();
    h->active = 0;
    h->timerOwned = pinRequest;
    h->kind = 20;
    return wimi_req_add(wimi_card_op_list(), 200, h, nullptr);
}
// The first two continuations only record the call and leave the node alone, since the ones after
// them still need it.
void Resume0(WimiReqNode* node, std::uint8_t status) {
    if (node->requestId == 200) g_resumed.push_back({0, status});
}
void Resume1(WimiReqNode* node, std::uint8_t status) {
    if (node->requestId == 200) g_resumed.push_back({1, status});
}
// The last continuation finishes the request and so takes it off the list. Doing this in an
// earlier one would leave the later ones with a released node.
void Resume2(WimiReqNode* node, std::uint8_t status) {
    g_resumed.push_back({2, status});
    wimi_op_finish(&node);
}

void Waiters() {
    Session s;
    ASSERT_TRUE(s.Up());
    // Starts from the usual table and replaces only the three resume entries, so the PIN callbacks
    // are still recorded. It is set before the start.
    WimiCallbacks table = kTable;
    table.tls_resume[0] = Resume0;
    table.tls_resume[1] = Resume1;
    table.tls_resume[2] = Resume2;
    wimi_callbacks_set(&table);
    ASSERT_EQ(s.Start(), 0);
    // The general PIN verified: the waiter of request 120 resumes with 0,
    // through the three continuations in turn; another one stays.
    ASSERT_NE(Waiter(120), nullptr);
    WimiReqNode* other = Waiter(121);
    ASSERT_EQ(wimi_pin_verify(PinId(0), Value("1234"), 120), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(g_resumed, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 0}}));
    // Both waiters have id 200. Finding the second one shows that the first was removed and that a
    // waiter for request 121 is untouched when 120 ends. It is then finished by hand, as nothing
    // else will resume it.
    EXPECT_EQ(wimi_req_find(wimi_card_op_list(), 200), other);
    wimi_op_finish(&other);
    // A failed verification: resumed with 16.
    g_resumed.clear();
    ASSERT_NE(Waiter(122), nullptr);
    ASSERT_EQ(wimi_pin_verify(PinId(0), Value("0000"), 122), WIMI_STARTED);
    wwp::settle();
    // The waiter gets the general refusal 16, while the PIN request's own callback gets the
    // precise reason, WIMI_WRONG_PIN.
    EXPECT_EQ(g_resumed, (std::vector<std::pair<int, int>>{{0, 16}, {1, 16}, {2, 16}}));
    EXPECT_EQ(last("pin_verify")->value, WIMI_WRONG_PIN);
    s.End();
}
TEST_F(WimiInterfaceOps, WaitingTlsRequestsResumeWhenTheirPinRequestEnds) { EXPECT_EQ(wwp::run(Waiters), 0); }

// ---- PIN status ----

void PinStatus() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    const std::size_t verifies = s.Count(0x20);
    // Purpose 1, the token: the general PIN is enabled, the card is asked
    // (63C3: not verified yet) and the status is 4.
    EXPECT_EQ(wimi_pin_status(1, TokenId(), 70), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_status"), nullptr);
    EXPECT_EQ(last("pin_status")->id, 70u);
    EXPECT_EQ(last("pin_status")->state, WIMI_PIN_NEEDED);
    EXPECT_EQ(last("pin_status")->label, "General PIN");
    EXPECT_EQ(last("pin_status")->flags, 0x90);
    // The leading length does not count the type byte: 6 is the index byte plus the five bytes of
    // the serial. The type-3 block further down follows the same rule, with length 5, the type,
    // then five bytes.
    EXPECT_EQ(last("pin_status")->pinId, Cat({6, WIMI_ID_PIN_INDEX, 0}, kSerial)) << "as a type-7 identifier";
    EXPECT_EQ(s.Count(0x20), verifies + 1);

    // 63C2 and 6983 to a VERIFY without data, by purpose.
    struct Case {
        std::uint8_t purpose;
        std::uint16_t sw;
        int state;
    };
    // In 63Cx the last digit is the number of tries left, so 63C2 is open and 63C0 counts as
    // blocked just like 6983. 6300 carries no counter and is treated as open. A blocked PIN gives
    // the same state for both purposes; an open one gives WIMI_PIN_NEEDED for purpose 1 and 0 for
    // purpose 2.
    const Case cases[] = {{1, 0x63C2, WIMI_PIN_NEEDED}, {2, 0x63C2, 0}, {1, 0x6983, WIMI_PIN_BLOCKED},
                          {2, 0x6983, WIMI_PIN_BLOCKED}, {1, 0x63C0, WIMI_PIN_BLOCKED}, {2, 0x6300, 0},
                          {1, 0x6300, WIMI_PIN_NEEDED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "purpose " << int(c.purpose) << " sw " << std::hex << c.sw);
        // The scripted answer must be in place before the request, whose VERIFY will then receive
        // it instead of the card's own reply.
        s.card.script(simwim::sw(c.sw), 0x20);
        // Purpose 1 of the signing PIN by index, purpose 2 of the sign key.
        std::uint8_t* id = c.purpose == 1 ? PinId(1) : KeyId(1);
        ASSERT_EQ(wimi_pin_status(c.purpose, id, 71), WIMI_STARTED);
        wwp::settle();
        EXPECT_EQ(last("pin_status")->state, c.state);
        // Both identifiers must lead to the same PIN: purpose 1 names it by index, while purpose 2
        // names a key and the interface has to find the PIN that protects it.
        EXPECT_EQ(last("pin_status")->label, "Signing PIN");
    }
    // Purpose 3 of the signing PIN: always asked; with a server record the
    // answer goes to its slot.
    s.card.script(simwim::sw(0x9000), 0x20);
    // The card answers 9000, already verified, and the state is still WIMI_PIN_NEEDED: for purpose
    // 3 an earlier verification does not count. The record is a made-up pointer, 0x55, that comes
    // back as the callback's id.
    ASSERT_EQ(wimi_pin_status(3, PinId(1), 72, reinterpret_cast<void*>(std::uintptr_t{0x55})), WIMI_STARTED);
    wwp::settle();
    ASSERT_NE(last("pin_status_record"), nullptr);
    EXPECT_EQ(last("pin_status_record")->id, 0x55u);
    EXPECT_EQ(last("pin_status_record")->state, WIMI_PIN_NEEDED);

    // Arguments that do not fit.
    EXPECT_EQ(wimi_pin_status(2, TokenId(), 73), WIMI_BAD_ARGUMENT) << "purpose 2 with a token";
    EXPECT_EQ(wimi_pin_status(3, KeyId(1), 74), WIMI_BAD_ARGUMENT) << "purpose 3 needs a PIN index";
    EXPECT_EQ(wimi_pin_status(1, Block({5, 3, 1, 2, 3, 4, 5}), 75), WIMI_NOT_FOUND) << "type 3";
    EXPECT_EQ(wimi_pin_status(1, Block({0, 2}), 76), WIMI_NOT_FOUND) << "length 0";

    // A disabled general PIN: answered at once with status 0, no command.
    ASSERT_EQ(wimi_pin_disable(PinId(0), Value("1234"), 77), WIMI_STARTED);
    wwp::settle();
    ASSERT_EQ(last("pin_disable")->status, 0);
    // Both counts are taken after the disabling, whose own commands must not be mixed into the
    // comparison.
    const std::size_t before = s.Count(0x20);
    const std::size_t answers = count("pin_status");
    EXPECT_EQ(wimi_pin_status(1, TokenId(), 78), WIMI_OK) << "flags " << int(s.Root()->pins[0].flags);
    EXPECT_EQ(count("pin_status"), answers + 1) << "inside the call";
    EXPECT_EQ(last("pin_status")->id, 78u);
    EXPECT_EQ(last("pin_status")->status, 0);
    EXPECT_EQ(last("pin_status")->state, 0);
    // The enabled flags 0x90 without bit 0x80.
    EXPECT_EQ(last("pin_status")->flags, 0x10);
    EXPECT_EQ(s.Count(0x20), before);
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    s.End();
}
TEST_F(WimiInterfaceOps, PinStatusFromTheCardAndADisabledPinAnsweredAtOnce) { EXPECT_EQ(wwp::run(PinStatus), 0); }

// ---- Signatures ----

WimiSignContent* SignRecord(const Bytes& data, std::uint8_t* key, const char* pin) {
    auto* r = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    r->contentLength = static_cast<std::uint16_t>(data.size());
    r->keyReference = key;
    r->pin = pin ? Value(pin) : nullptr;
    r->content = Block(data);
    return r;
}

void Signature() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    // 15 bytes of header and 20 of digest make 35, well under the limit of 255 tested below.
    const Bytes data = Cat({0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14},
                           Bytes(20, 0x3C));
    ASSERT_EQ(wimi_sign(SignRecord(data, KeyId(1), "5678"), OnSignature, 80), WIMI_STARTED);
    wwp::settle();
    const Call* c = last("signature");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 80u);
    EXPECT_EQ(c->status, 0);
    EXPECT_EQ(c->value, 128);
    EXPECT_TRUE(Verifies("sign.der", data, c->data)) << "verifies with the sign key's certificate";
    // The counter-check: with the other key's certificate the same signature must fail, so a
    // signature made with the wrong key would be noticed.
    EXPECT_FALSE(Verifies("auth.der", data, c->data));

    // A wrong PIN: the verification's result, no signature.
    ASSERT_EQ(wimi_sign(SignRecord(data, KeyId(1), "0000"), OnSignature, 81), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("signature")->id, 81u);
    EXPECT_EQ(last("signature")->status, WIMI_WRONG_PIN);
    EXPECT_TRUE(last("signature")->data.empty());
    // Refused at once.
    EXPECT_EQ(wimi_sign(SignRecord(data, KeyId(1), nullptr), OnSignature, 82), WIMI_BAD_ARGUMENT);
    EXPECT_EQ(wimi_sign(SignRecord(data, TokenId(), "5678"), OnSignature, 83), WIMI_NOT_FOUND) << "a token";
    EXPECT_EQ(wimi_sign(nullptr, OnSignature, 84), WIMI_BAD_ARGUMENT);
    // Data above 255 bytes: the signing refuses it after the PIN.
    ASSERT_EQ(wimi_sign(SignRecord(Bytes(256, 1), KeyId(1), "5678"), OnSignature, 85), WIMI_STARTED);
    wwp::settle();
    EXPECT_EQ(last("signature")->id, 85u);
    EXPECT_NE(last("signature")->status, 0);
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    s.End();
}
TEST_F(WimiInterfaceOps, ASignatureAfterThePinVerifiesWithTheFixturesCertificate) { EXPECT_EQ(wwp::run(Signature), 0); }

// ---- Answers for unknown or dropped requests ----

void UnknownAndStop() {
    Session s;
    ASSERT_TRUE(s.StartFixture());
    const std::size_t before = calls().size();
    // Taken before the answer block is allocated. The count can only return to this value if
    // wimi_card_answer frees the block even though no request matches its tag. The second answer
    // covers an error without data.
    const std::uint32_t blocks = wwp::live_blocks();
    wimi_card_answer(99, 0, 2, Block({0x90, 0x00}));
    wimi_card_answer(98, 15, 0, nullptr);
    EXPECT_EQ(wwp::live_blocks(), blocks) << "the answer is freed";
    EXPECT_EQ(calls().size(), before);

    // Pending requests at the stop: none of their callbacks is called.
    ASSERT_EQ(wimi_pin_verify(PinId(1), Value("5678"), 90), WIMI_STARTED);
    ASSERT_EQ(wimi_pin_change(PinId(1), Value("5678"), Value("1111"), 91), WIMI_STARTED) << "queued behind";
    ASSERT_EQ(wimi_pin_status(2, KeyId(1), 92), WIMI_STARTED);
    ASSERT_EQ(wimi_sign(SignRecord(Bytes(20, 1), KeyId(1), "5678"), OnSignature, 93), WIMI_STARTED);
    wimi_stop(OnStop, nullptr);
    // Gives late card answers the chance to arrive after the stop; they must not reach a callback
    // either.
    wwp::settle();
    EXPECT_EQ(count("pin_verify") + count("pin_change") + count("pin_status") + count("signature"), 0u);
    EXPECT_EQ(count("stop"), 1u);
    EXPECT_EQ(*wimi_card_op_list(), nullptr);
    EXPECT_EQ(wimi_interface_state(), WIMI_STATE_STOPPED);
    // The dropped requests must leave nothing behind that would keep the interface from starting
    // again.
    EXPECT_EQ(s.Start(), 0);
    s.End();
}
TEST_F(WimiInterfaceOps, UnknownAnswersAreFreedAndStopCallsNoCallback) { EXPECT_EQ(wwp::run(UnknownAndStop), 0); }

}  // namespace
