// The SIM toolkit's SEND SS, SEND USSD and SET UP CALL on the booted phone
// with the simulated card and the simulated network: the card's proactive
// commands queued from the PC side, the confirmations taken on the keyboard
// matrix, the LCD against golden frames, what the card gets read from the
// capture of its APDUs, what the network simulation is handed read at the
// call server's network operations, the redial's wait in the phone's own
// time.
#include "simatk_call_routines.h"
#include "simatk_window_routines.h"
#include "simatk_window_support.h"
#include "window_harness.h"

namespace simatk_window_call_test {

namespace {

using namespace window_test;
using namespace simatk_window;

constexpr std::uint16_t kLeftSoftKey = 0xE003, kRightSoftKey = 0xE004;
constexpr std::uint8_t kTerminalResponse = 0x14;
constexpr std::uint8_t kCallCreateInitiatedInd = 0x53, kCallAlertingInd = 0x02, kCallConnectedInd = 0x03,
                       kCallTerminatedResp = 0x04;
// The application's state while it waits to redial.
constexpr std::uint16_t kRedialWait = 29;

// A proactive command numbered `number` (each of a boot its own) of `type`
// and `qualifier` from the card to the network, its objects after the
// device identities.
Bytes Command(std::uint8_t number, std::uint8_t type, std::uint8_t qualifier, const Bytes& objects) {
    Bytes b = {0xD0, 0, 0x81, 0x03, number, type, qualifier, 0x82, 0x02, 0x81, 0x83};
    b.insert(b.end(), objects.begin(), objects.end());
    b[1] = static_cast<std::uint8_t>(b.size() - 2);
    return b;
}

Bytes Alpha(const std::string& text) {
    Bytes b = {0x85, static_cast<std::uint8_t>(text.size())};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The TERMINAL RESPONSE the card expects for the command (tags without the
// comprehension bit, as the phone sends them): its details, the device
// identities, the result bytes, then `more`.
Bytes Response(std::uint8_t number, std::uint8_t type, std::uint8_t qualifier, const Bytes& result,
               const Bytes& more = {}) {
    Bytes b = {0x81, 0x03, number, type, qualifier, 0x02, 0x02, 0x82, 0x81, 0x03, static_cast<std::uint8_t>(result.size())};
    b.insert(b.end(), result.begin(), result.end());
    return b + more;
}

std::string HexOr(const std::vector<Bytes>& got, std::size_t i) { return got.size() > i ? Hex(got[i]) : "none"; }

std::string Numbers(const std::vector<NetworkSetup>& setups) {
    std::string out;
    for (const NetworkSetup& s : setups)
        out += " \"" + s.number + "\" (presentation " + std::to_string(s.presentation) + ")";
    return out.empty() ? " none" : out;
}

// Waits (a minute at most) for the `count`th call set-up the network
// simulation is handed.
std::vector<NetworkSetup> UntilSetups(std::size_t count) {
    std::vector<NetworkSetup> got;
    PumpUntil([&] {
        got = NetworkSetups();
        return got.size() >= count;
    });
    return got;
}

bool ToolkitIdle() { return InPhone(ToolkitState) == 2; }

// The phone with the toolkit up and the call server taking calls, its
// network operations watched.
PhoneView* CallsUp() {
    PhoneView* view = ToolkitUp();
    CHECK_THAT(PumpUntil([] { return InPhone(CallServerReady) == 1; }), "the call server takes calls");
    CHECK_THAT(InPhone(WatchCallSetups) == 1, "the call set-ups watched");
    return view;
}

// The confirmation and the alpha of a call the card sets up, each shown
// and the confirmation taken with the left soft key.
void ConfirmTheCall(PhoneView* view) {
    std::string shown = LcdBecomes(view, "simatk_call_confirm");
    CHECK_THAT(shown.empty(), "the call's confirmation: " << shown);
    CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key on the confirmation");
    shown = LcdBecomes(view, "simatk_call_alpha");
    CHECK_THAT(shown.empty(), "the card's alpha \"Call\" while the call is made: " << shown);
}

// The network's keys 12 (alerting) and 11 (connected) for the current call,
// each heard by the test's subscriber.
void NetworkConnects(std::size_t from) {
    CHECK_THAT(NetworkKey(12), "network key 12");
    CHECK_THAT(!InCallHears(kCallAlertingInd, from).empty(), "CALL_ALERTING_IND");
    CHECK_THAT(NetworkKey(11), "network key 11");
    CHECK_THAT(!InCallHears(kCallConnectedInd, from).empty(), "CALL_CONNECTED_IND");
}

// The network releases the current call (key 15, cause 1); the in-call
// screen hears CALL_TERMINATED_RESP.
Bytes NetworkReleases(std::size_t from) {
    CHECK_THAT(NetworkKey(15), "network key 15");
    return InCallHears(kCallTerminatedResp, from);
}

// The card's first SEND SS after power-on, "*#21#" with the alpha "SS",
// asks first: the application reads its confirmation setting only at the
// end of the first session and takes it as on until then. The question
// (golden) declined with the right soft key sends nothing to the SS server
// and the card gets 0x20 with 0x00. The same SEND SS again, accepted: the
// alpha shows for its time, the request goes to the SS module as the
// toolkit's own (0x0F, no second call control) and the SS server's first
// answer, the network's information text (0x03), reaches the card as the
// TERMINAL RESPONSE performed. SEND USSD "*703#" (packed, coding scheme
// 0x0F) with the alpha "USSD": the confirmation (the setting is on for a
// new phone) taken with the left soft key, the USSD dialogue sends the
// decoded string through the SS module to the network, whose reply "USSD
// MO REPLY" it shows (golden; the user was asked, so the dialogue is not
// silent); leaving it with the right soft key sends the reply to the card
// as the text string. SEND USSD in coding scheme 0x48 answers 0x30 at
// once, without a dialogue.
TEST_F(WindowTest, SendSsAndSendUssdGoThroughTheirServersAndTheAnswersReachTheCard) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        // "*#21#" in BCD: * = A, # = B.
        const Bytes ss = Alpha("SS") + Bytes{0x89, 0x04, 0x81, 0xBA, 0x12, 0xFB};
        CHECK_THAT(Queue(Command(1, 0x11, 0x00, ss)), "the first SEND SS queued");
        std::string shown = LcdBecomes(view, "simatk_call_ss_confirm");
        CHECK_THAT(shown.empty(), "the first SEND SS asks: " << shown);
        CHECK_THAT(UiAtRest(), "the UI task at rest on the question");
        CHECK_THAT(SsRequestsServed().empty(), "nothing sent while the question waits");
        CHECK_THAT(DataOf(kTerminalResponse).empty(), "no answer while the question waits");
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "the right soft key declines");
        auto responses = UntilData(kTerminalResponse, 1);
        CHECK_THAT(responses.size() == 1 && responses[0] == Response(1, 0x11, 0x00, {0x20, 0x00}),
                   "declined: 0x20 with 0x00, got " << HexOr(responses, 0));
        CHECK_THAT(UiAtRest(), "the UI task at rest after the refusal");
        CHECK_THAT(SsRequestsServed().empty(), "nothing sent to the network after the refusal");
        CHECK_THAT(PumpUntil(ToolkitIdle), "the application idle after the refusal");

        CHECK_THAT(Queue(Command(2, 0x11, 0x00, ss)), "SEND SS queued again");
        shown = LcdBecomes(view, "simatk_call_ss_confirm");
        CHECK_THAT(shown.empty(), "SEND SS asks again: " << shown);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key accepts");
        shown = LcdBecomes(view, "simatk_call_ss_alpha");
        CHECK_THAT(shown.empty(), "SEND SS's alpha: " << shown);
        responses = UntilData(kTerminalResponse, 2);
        // Performed: the first answer of the SS server is the network's
        // information text, its raw result ({length + 1, operation byte,
        // data} of the test text "1234567890..."), whose operation byte and
        // 48 bytes of data are the additional information; the interrogation's
        // result after it finds the application done.
        Bytes ss_info = {0x00, '2'};
        for (unsigned i = 2; i < 50; ++i) ss_info.push_back(static_cast<std::uint8_t>('0' + (i + 1) % 10));
        const Bytes ss_done = Response(2, 0x11, 0x00, ss_info);
        CHECK_THAT(responses.size() == 2 && responses[1] == ss_done,
                   "SEND SS performed, got " << HexOr(responses, 1));
        const auto served = SsRequestsServed();
        // The SS module takes the toolkit's request (0x0F) past call control
        // and hands it to the SS server as its service request (0x01): the
        // card is asked no call control (no ENVELOPE D4).
        CHECK_THAT(served.size() == 1 && served[0].key == 0x0601,
                   "one SS request served, got " << served.size() << ": key "
                                                 << (served.empty() ? 0 : served[0].key));
        bool call_control = false;
        for (const Bytes& e : DataOf(0xC2)) call_control = call_control || (!e.empty() && e[0] == 0xD4);
        CHECK_THAT(!call_control, "no call control asked of the card");
        CHECK_THAT(UiAtRest(), "the UI task at rest after SEND SS");

        CHECK_THAT(PumpUntil(ToolkitIdle), "the application idle after SEND SS");
        // "*703#" packed in the default alphabet (scheme 0x0F).
        std::size_t ussd_served = 0;
        for (const auto& s : SsRequestsServed()) ussd_served += s.key == 0x0605;
        CHECK_THAT(Queue(Command(3, 0x12, 0x00, Alpha("USSD") + Bytes{0x8A, 0x06, 0x0F, 0xAA, 0x1B, 0x6C, 0x36, 0x02})),
                   "SEND USSD queued");
        shown = LcdBecomes(view, "simatk_call_ussd_confirm");
        CHECK_THAT(shown.empty(), "SEND USSD's confirmation: " << shown);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key on SEND USSD's confirmation");
        CHECK_THAT(PumpUntil([] { return InPhone(UssdViewerShown) == 1; }),
                   "the network's reply shown in the USSD dialogue");
        shown = LcdBecomes(view, "simatk_call_ussd_reply");
        CHECK_THAT(shown.empty(), "the USSD dialogue's viewer: " << shown);
        const UssdDialogueSeen seen = UssdSeen();
        CHECK_THAT(seen.seen && seen.text == "*703#" && seen.dcs == 0x0F && seen.shown == "USSD MO REPLY",
                   "the USSD dialogue started with \"*703#\" of scheme 0x0F shows the reply, got \""
                       << seen.text << "\" " << int(seen.dcs) << " \"" << seen.shown << "\"");
        CHECK_THAT(DataOf(kTerminalResponse).size() == 2, "no answer while the reply is shown");
        CHECK_THAT(MatrixKey(view, kRightSoftKey), "the right soft key leaves the reply");
        responses = UntilData(kTerminalResponse, 3);
        // The text string: "USSD MO REPLY" in the packed default alphabet
        // (scheme 0).
        const Bytes ussd_done = Response(3, 0x12, 0x00, {0x00},
                                         {0x0D, 0x0D, 0x00, 0xD5, 0xE9, 0x94, 0x08, 0x6A, 0x3E, 0x41, 0xD2, 0x22, 0x94,
                                          0x99, 0x05});
        CHECK_THAT(responses.size() == 3 && responses[2] == ussd_done,
                   "SEND USSD performed with the network's reply, got " << HexOr(responses, 2));
        std::size_t ussd_served_now = 0;
        for (const auto& s : SsRequestsServed()) ussd_served_now += s.key == 0x0605;
        CHECK_THAT(ussd_served_now == ussd_served + 1, "one USSD request reached the network");
        CHECK_THAT(UiAtRest(), "the UI task at rest after SEND USSD");

        CHECK_THAT(PumpUntil(ToolkitIdle), "the application idle after SEND USSD");
        CHECK_THAT(PumpUntil([] { return InPhone(UssdDialogueExists) == 0; }),
                   "the USSD dialogue gone");
        CHECK_THAT(Queue(Command(4, 0x12, 0x00, Bytes{0x8A, 0x06, 0x48, '*', '1', '0', '0', '#'})),
                   "SEND USSD of scheme 0x48 queued");
        responses = UntilData(kTerminalResponse, 4);
        CHECK_THAT(responses.size() == 4 && responses[3].size() >= 12 && responses[3][11] == 0x30,
                   "scheme 0x48: beyond the phone's capabilities (0x30), got " << HexOr(responses, 3));
        CHECK_THAT(InPhone(UssdDialogueExists) == 0, "no USSD dialogue for scheme 0x48");
        std::size_t ussd_served_last = 0;
        for (const auto& s : SsRequestsServed()) ussd_served_last += s.key == 0x0605;
        CHECK_THAT(ussd_served_last == ussd_served_now, "nothing reached the network for scheme 0x48");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// SET UP CALL "*31#123" with the alpha "Call", only while no other call is
// busy: the confirmation, the alpha, and CALL_CREATE_NO_CC_REQ for 123 in
// mode 12 (the test's subscriber hears the toolkit call's
// CALL_CREATE_INITIATED_IND) with presentation 4 (the network is handed
// 123, the identity shown); key 11 connects and the card gets 0x00. A
// second SET UP CALL of command byte 0 during that call answers 0x20, 0x02
// at once. "12", 0x0C, "34": the call to 12, and once it is connected the
// call server sends "p34" (a pause, then the tones 3 and 4).
TEST_F(WindowTest, SetUpCallConfirmedCallsConnectsAndSendsTheDtmfAfterThePause) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = CallsUp();
        std::size_t before = InCallHeard().size();
        // "*31#123" in BCD: * = A, # = B.
        CHECK_THAT(Queue(Command(1, 0x10, 0x00, Alpha("Call") + Bytes{0x86, 0x05, 0x81, 0x3A, 0xB1, 0x21, 0xF3})),
                   "SET UP CALL queued");
        ConfirmTheCall(view);
        const Bytes initiated = InCallHears(kCallCreateInitiatedInd, before);
        CHECK_THAT(initiated.size() > 3 && initiated[3] == 12,
                   "CALL_CREATE_INITIATED_IND of the toolkit's mode 12, heard " << Hex(initiated));
        auto setups = UntilSetups(1);
        CHECK_THAT(setups.size() == 1 && setups[0].number == "123" && setups[0].presentation == 1,
                   "the network handed 123 with the identity shown, got" << Numbers(setups));
        if (initiated.empty()) return;  // no call: the rest would only wait
        CHECK_THAT(DataOf(kTerminalResponse).empty(), "no answer before the connection");
        NetworkConnects(before);
        auto responses = UntilData(kTerminalResponse, 1);
        CHECK_THAT(responses.size() == 1 && responses[0] == Response(1, 0x10, 0x00, {0x00}),
                   "SET UP CALL performed, got " << HexOr(responses, 0));

        // Command byte 0 while that call is connected.
        CHECK_THAT(PumpUntil(ToolkitIdle), "the application idle after the call");
        CHECK_THAT(Queue(Command(2, 0x10, 0x00, Alpha("Call") + Bytes{0x86, 0x02, 0x81, 0xF9})), "a second SET UP CALL");
        responses = UntilData(kTerminalResponse, 2);
        CHECK_THAT(responses.size() == 2 && responses[1] == Response(2, 0x10, 0x00, {0x20, 0x02}),
                   "busy on another call (0x20, 0x02), got " << HexOr(responses, 1));
        CHECK_THAT(UntilSetups(1).size() == 1, "no second call made");
        before = InCallHeard().size();
        const Bytes released = NetworkReleases(before);
        CHECK_THAT(!released.empty(), "the first call released");
        CHECK_THAT(UiAtRest(), "the UI task at rest after the call");

        // "12", pause, "34".
        CHECK_THAT(PumpUntil(ToolkitIdle), "the application idle after the refusal");
        before = InCallHeard().size();
        CHECK_THAT(Queue(Command(3, 0x10, 0x00, Alpha("Call") + Bytes{0x86, 0x04, 0x81, 0x21, 0x3C, 0xF4})),
                   "SET UP CALL of 12 with DTMF queued");
        ConfirmTheCall(view);
        setups = UntilSetups(2);
        CHECK_THAT(setups.size() == 2 && setups[1].number == "12",
                   "the network handed 12, got" << Numbers(setups));
        CHECK_THAT(NetworkTones().empty(), "no tone before the connection");
        const std::uint32_t connecting_ms = PhoneMs();
        NetworkConnects(before);
        responses = UntilData(kTerminalResponse, 3);
        CHECK_THAT(responses.size() == 3 && responses[2] == Response(3, 0x10, 0x00, {0x00}),
                   "SET UP CALL of 12 performed, got " << HexOr(responses, 2));
        // Once connected the call server is given "p34": the pause, then
        // the tones of 3 and 4 asked of the network in order.
        std::vector<NetworkTone> tones;
        PumpUntil([&] {
            tones = NetworkTones();
            return tones.size() >= 2;
        });
        std::string digits;
        for (const NetworkTone& t : tones) digits += t.digit;
        CHECK_THAT(digits == "34" && tones[0].given == "p34",
                   "the tones 3 and 4 of \"p34\", got \"" << digits << "\" of \""
                                                         << (tones.empty() ? "" : tones[0].given) << "\"");
        CHECK_THAT(!tones.empty() && tones[0].at_ms >= connecting_ms, "the tones after the connection");
        CHECK_THAT(!NetworkReleases(InCallHeard().size()).empty(), "the call to 12 released");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// SET UP CALL of command byte 1 (redial allowed) with a duration of 12 s:
// the network releases the call within the duration (cause type 0x65,
// cause 1); the application waits and calls again no earlier than 5500 ms
// of the phone's time after it heard the release. The duration runs out
// during the wait: the wait goes on unchanged. The redialled call connects
// and the card gets 0x00.
//
// The phone's timers are not waited for against the window's clock: they
// count 5 ms ticks of the kernel's timer lists, which fall behind the
// phone's millisecond clock (the host's) on a busy machine: the simulated
// MCU timer runs out only in the idle task's wait, so its interrupt comes
// as late as the idle thread gets the processor back, and the kernel counts
// the timers behind the one that expired from that late interrupt on (the
// framework's lists likewise); each reprogramming of the MCU timer also
// drops the milliseconds short of a tick. Under stress-ng --cpu 30 the
// call's duration ran at 0.4 to 0.9 of the window's clock, and the wait for
// 3 s of it left ran out of its minute on a busier machine. So the
// call server's 5 s guard of the network release and the duration are
// stepped to their ends from inside the phone (each the next of the UI
// task's list to expire), and the redial's own wait of 100 steps of 55 ms
// is waited for as long as its steps go on.
TEST_F(WindowTest, SetUpCallRedialsANetworkReleaseAfterItsWait) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = CallsUp();
        const std::size_t before = InCallHeard().size();
        CHECK_THAT(Queue(Command(1, 0x10, 0x01, Alpha("Call") + Bytes{0x86, 0x02, 0x81, 0x55, 0x84, 0x02, 0x01, 12})),
                   "SET UP CALL with redial queued");
        ConfirmTheCall(view);
        auto setups = UntilSetups(1);
        CHECK_THAT(setups.size() == 1 && setups[0].number == "55", "the network handed 55, got" << Numbers(setups));
        if (setups.empty()) return;
        const std::uint16_t left = InPhone(CallDurationLeft);
        CHECK_THAT(left != 0 && left <= 12000, "the duration runs when the call is made, left " << left);

        // The network releases the call; the call server holds the release
        // under its guard (5 s), stepped to its end here.
        CHECK_THAT(NetworkKey(15), "network key 15");
        CHECK_THAT(PumpUntil([] { return InPhone(ReleaseGuardTicks) != 0; }), "the release under the call server's guard");
        CHECK_THAT(InPhone(StepReleaseGuard) == 1, "the guard stepped to its end");
        const Bytes terminated = InCallHears(kCallTerminatedResp, before);
        CHECK_THAT(terminated.size() > 4 && terminated[3] == 0x65 && terminated[4] == 1,
                   "CALL_TERMINATED_RESP of the network with cause 1, heard " << Hex(terminated));
        std::uint32_t release_ms = 0;
        for (const CallIndication& i : CallIndications())
            if (i.id == kCallTerminatedResp) release_ms = i.at_ms;
        CHECK_THAT(release_ms != 0, "the release's time in the phone");

        // Released within the duration: the wait runs with time of the
        // duration left, which is stepped to its end during the wait.
        CHECK_THAT(PumpUntil([] { return InPhone(ToolkitState) == kRedialWait; }), "the redial's wait");
        const std::uint16_t left_in_wait = InPhone(CallDurationLeft);
        CHECK_THAT(left_in_wait != 0 && left_in_wait < left,
                   "the duration runs on in the wait, " << left_in_wait << " ms left of " << left);
        CHECK_THAT(InPhone(StepDurationInTheRedialWait) == 1, "the duration stepped to its end during the wait");
        CHECK_THAT(PumpUntil([] { return InPhone(CallDurationLeft) == 0; }), "the duration run out");
        const std::uint16_t wait = InPhone(RedialWaitState);
        const std::size_t setups_then = NetworkSetups().size();
        CHECK_THAT(wait >> 8 == kRedialWait && (wait & 0xFF) < 100 && setups_then == 1,
                   "still waiting when the duration ran out: state " << (wait >> 8) << " after " << (wait & 0xFF)
                                                                     << " steps, " << setups_then << " set-ups");

        // The wait's steps (a framework timer of 11 ticks, run again at
        // each) are waited for as long as they go on.
        std::uint16_t steps = wait & 0xFF;
        bool stalled = false;
        while (NetworkSetups().size() < 2 && !stalled) {
            stalled = !PumpUntil([&] {
                if (NetworkSetups().size() >= 2) return true;
                const std::uint16_t now = InPhone(RedialWaitState);
                if ((now & 0xFF) == steps) return false;
                steps = now & 0xFF;
                return true;
            });
        }
        setups = NetworkSetups();
        CHECK_THAT(setups.size() == 2 && setups[1].number == "55",
                   "the call made again, got" << Numbers(setups) << " (the wait stopped after " << steps
                                              << " steps, the card answered " << HexOr(DataOf(kTerminalResponse), 0)
                                              << ")");
        if (setups.size() < 2) return;
        CHECK_THAT(setups[1].at_ms - release_ms >= 5500,
                   "redialled " << setups[1].at_ms - release_ms << " ms of the phone's time after the release, not before 5500");
        CHECK_THAT(DataOf(kTerminalResponse).empty(), "no answer to the card during the redial");
        NetworkConnects(before);
        const auto responses = UntilData(kTerminalResponse, 1);
        CHECK_THAT(responses.size() == 1 && responses[0] == Response(1, 0x10, 0x01, {0x00}),
                   "the redialled call performed, got " << HexOr(responses, 0));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace simatk_window_call_test
