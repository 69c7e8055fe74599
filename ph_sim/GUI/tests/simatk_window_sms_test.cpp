// SEND SHORT MESSAGE on the booted phone with the simulated card, the
// confirmation setting turned off in the phone's menu and read back by a
// second start on the same data folder, and the toolkit server's own alpha
// notification: keys on the keyboard matrix, the LCD against golden
// frames, the SMS-SUBMITs the booted phone's SMS server handed the
// simulated network (which answers each three seconds later with the
// result chosen on its command port), what the card gets from the capture
// of its APDUs.
#include "simatk_sms_routines.h"
#include "simatk_window_support.h"
#include "window_harness.h"

namespace simatk_window_sms_test {

namespace {

using namespace window_test;
using namespace simatk_window;

constexpr std::uint16_t kLeftSoftKey = 0xE003, kUp = 0xE007, kDown = 0xE008;

// SET UP MENU "Menu" with the one item "News": answered by the phone on its
// own; the session's end reads the confirmation setting.
const Bytes kSetUpMenu = {0xD0, 0x16, 0x81, 0x03, 0x01, 0x25, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x04, 'M',
                          'e',  'n',  'u',  0x8F, 0x05, 0x01, 'N',  'e',  'w',  's'};

// SEND SHORT MESSAGE without an alpha identifier: the message centre
// +447785, the SMS-SUBMIT to 123 with relative validity 0xAA and "Hi".
Bytes SendSms(std::uint8_t number) {
    return {0xD0, 0x1D, 0x81, 0x03, number, 0x13, 0x00, 0x82, 0x02, 0x81, 0x83, 0x86, 0x04, 0x91, 0x44, 0x77,
            0x58, 0x8B, 0x0C, 0x11, 0x00, 0x03, 0x81, 0x21, 0xF3, 0x00, 0x00, 0xAA, 0x02, 'H',  'i'};
}

// The SMS-SUBMIT the network gets once the application's request 0x02 has
// passed the SMS server: the card's first octet (relative validity), the
// reference the server gives, the destination 123, TP-PID and TP-DCS 0,
// the validity 0xAA and the user data "Hi" as the card gave them; the
// message centre +447785.
const Bytes kCentre = {0x91, 0x44, 0x77, 0x58};
const Bytes kAfterReference = {0x03, 0x81, 0x21, 0xF3, 0x00, 0x00, 0xAA, 0x02, 'H', 'i'};
bool Submitted(const SmsSubmitted& s) {
    return s.centre == kCentre && s.tpdu.size() == 2 + kAfterReference.size() && s.tpdu[0] == 0x11 &&
           std::equal(kAfterReference.begin(), kAfterReference.end(), s.tpdu.begin() + 2);
}
std::string Shown(const std::vector<SmsSubmitted>& submits) {
    std::string text = std::to_string(submits.size()) + ":";
    for (const SmsSubmitted& s : submits) text += " " + Hex(s.centre) + " / " + Hex(s.tpdu);
    return text;
}

// The TERMINAL RESPONSE of SEND SHORT MESSAGE `number`, the result and its
// additional information (tags as the phone sends them).
Bytes SmsResponse(std::uint8_t number, const Bytes& result) {
    Bytes b = {0x81, 0x03, number, 0x13, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, static_cast<std::uint8_t>(result.size())};
    b.insert(b.end(), result.begin(), result.end());
    return b;
}

// The golden picture `name` shown within a minute: "" or the mismatch.
// Without the golden yet, the frame the UI task comes to rest on is kept
// as <name>.actual.png.
std::string Frame(PhoneView* view, const std::string& name) {
    if (!std::filesystem::exists(std::string(R740_GOLDEN_DIR) + "/" + name + ".png")) {
        UiAtRest();
        return GoldenMismatch(LcdShown(view), name);
    }
    return LcdBecomes(view, name);
}

// The frame shown once the LCD has left `from`: see Frame.
std::string LcdLeavesFor(PhoneView* view, const QImage& from, const std::string& name) {
    PumpUntil([&] { return LcdShown(view) != from; });
    return Frame(view, name);
}

// The setting read on: a SET UP MENU's session end reads it.
bool SettingReadOn() {
    return Queue(kSetUpMenu) && UntilData(0x14, 1).size() == 1 &&
           PumpUntil([] { return InPhone(ConfirmationSettingOn) == 1; }) && UiAtRest();
}

// With the setting on (a new phone's default, read at the first session's
// end): SEND SHORT MESSAGE asks first (the confirmation, golden) and sends
// nothing until the left soft key accepts; then the message reaches the
// network as the card gave it. The network's acknowledgement (the SMS
// server's answer of kind 0) gives 0x00 and the note of text 2518
// (golden); a second message, which the network refuses for congestion
// (RP cause 42, "SMRL_ERR_CONGESTION" chosen on its command port; the
// server's answer kind 1 with cause 42), gives 0x35, 0x2A with the next
// reference.
TEST_F(WindowTest, SendSmsConfirmedThenSentOrRefusedByTheNetwork) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        SmsNetworkWatch();
        CHECK_THAT(SettingReadOn(), "the setting read on at the session's end");
        QImage before = LcdShown(view);

        CHECK_THAT(Queue(SendSms(1)), "SEND SHORT MESSAGE 1 queued");
        std::string shown = LcdLeavesFor(view, before, "simatk_sms_confirm");
        CHECK_THAT(shown.empty(), "the confirmation: " << shown);
        CHECK_THAT(UiAtRest(), "the UI at rest on the confirmation");
        CHECK_THAT(SmsSubmits().empty(), "nothing sent while the confirmation waits");
        CHECK_THAT(DataOf(0x14).size() == 1, "no answer while the confirmation waits");
        before = LcdShown(view);
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key on the confirmation");
        shown = LcdLeavesFor(view, before, "simatk_sms_sent");
        CHECK_THAT(shown.empty(), "the note of text 2518: " << shown);
        auto responses = UntilData(0x14, 2);
        CHECK_THAT(responses.size() == 2 && responses[1] == SmsResponse(1, {0x00}),
                   "TERMINAL RESPONSE sent, got " << (responses.size() < 2 ? "none" : Hex(responses[1])));
        std::vector<SmsSubmitted> submits = SmsSubmits();
        CHECK_THAT(submits.size() == 1 && Submitted(submits[0]), "the SMS-SUBMIT, got " << Shown(submits));
        CHECK_THAT(UiAtRest(), "the UI at rest after the note");

        // The network refuses the second message: congestion.
        const std::string result = SmsNetworkResultStep(4);
        CHECK_THAT(result == "SMRL_ERR_CONGESTION", "the network's result " << result);
        shown = LcdBecomes(view, "idle_registered");
        CHECK_THAT(shown.empty(), "the idle screen back after the note: " << shown);
        before = LcdShown(view);
        CHECK_THAT(Queue(SendSms(2)), "SEND SHORT MESSAGE 2 queued");
        shown = LcdLeavesFor(view, before, "simatk_sms_confirm");
        CHECK_THAT(shown.empty(), "the second confirmation: " << shown);
        CHECK_THAT(UiAtRest(), "the UI at rest on the second confirmation");
        before = LcdShown(view);
        bool noted = false;
        const auto seen = [&] {
            noted = noted || GoldenMismatch(LcdShown(view), "simatk_sms_sent", false).empty();
            return false;
        };
        CHECK_THAT(MatrixKeyUntil(kLeftSoftKey, [&] { return seen() || LcdShown(view) != before; }),
                   "the left soft key on the second confirmation");
        PumpUntil([&] { return seen() || DataOf(0x14).size() >= 3; });
        responses = UntilData(0x14, 3);
        CHECK_THAT(responses.size() == 3 && responses[2] == SmsResponse(2, {0x35, 0x2A}),
                   "TERMINAL RESPONSE 0x35 0x2A, got " << (responses.size() < 3 ? "none" : Hex(responses[2])));
        submits = SmsSubmits();
        CHECK_THAT(submits.size() == 2 && Submitted(submits[1]) &&
                       submits[1].tpdu[1] == static_cast<std::uint8_t>(submits[0].tpdu[1] + 1),
                   "the second SMS-SUBMIT with the next reference, got " << Shown(submits));
        PumpUntil([&] { return seen() || GoldenMismatch(LcdShown(view), "idle_registered", false).empty(); });
        CHECK_THAT(UiAtRest(), "the UI at rest after the refusal");
        shown = GoldenMismatch(LcdShown(view), "idle_registered");
        CHECK_THAT(shown.empty() && !noted, "the idle screen after the refusal, no note of 2518: " << shown);
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// The setting turned off in the phone's menu: the left soft key opens the
// main menu, down three times to Settings, the left soft key shows item
// 980 ("Confirmations on", text 2547) and then its choices "Off" (981) and
// "On" (982) with the highlight on the current one (on, the scroll bar at
// the bottom); up moves the highlight to "Off" (the scroll bar at the
// top) and the left soft key: the note of text 2546 (golden), item 980
// reads text 2545. SEND SHORT MESSAGE then goes without a confirmation
// and without the note (0x00), the message on the network. The same data
// folder booted a second time reads the setting off (text 2545) at its
// first session's end.
TEST_F(WindowTest, TheSettingTurnedOffInTheMenuSkipsTheConfirmationAndIsReadOffByTheNextStart) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        CHECK_THAT(SettingReadOn(), "the setting read on at the session's end");
        CHECK_THAT(MatrixKey(view, kLeftSoftKey), "the left soft key opens the main menu");
        CHECK_THAT(MatrixKey(view, kDown) && MatrixKey(view, kDown) && MatrixKey(view, kDown), "down to Settings");
        CHECK_THAT(KeyShows(view, kLeftSoftKey, "simatk_sms_setting_item"), "the left soft key on Settings");
        std::string shown = Frame(view, "simatk_sms_setting_item");
        CHECK_THAT(shown.empty(), "item 980 under Settings: " << shown);
        CHECK_THAT(KeyShows(view, kLeftSoftKey, "simatk_sms_setting_choices"), "the left soft key on item 980");
        shown = Frame(view, "simatk_sms_setting_choices");
        CHECK_THAT(shown.empty(), "the choices: " << shown);
        CHECK_THAT(UiAtRest(), "the UI at rest on the choices");
        CHECK_THAT(KeyShows(view, kUp, "simatk_sms_setting_off_focused"), "up to off");
        CHECK_THAT(KeyShows(view, kLeftSoftKey, "simatk_sms_setting_off_note"), "the left soft key on off");
        shown = GoldenMismatch(LcdShown(view), "simatk_sms_setting_off_note");
        CHECK_THAT(shown.empty(), "the note of text 2546: " << shown);
        CHECK_THAT(PumpUntil([] { return InPhone(ConfirmationSettingOff) == 1; }), "the setting off, item 980 with 2545");
        CHECK_THAT(UiAtRest(), "the UI at rest after the note");

        SmsNetworkWatch();
        const std::size_t answered = DataOf(0x14).size();
        CHECK_THAT(Queue(SendSms(3)), "SEND SHORT MESSAGE queued");
        bool asked = false;
        std::vector<Bytes> responses;
        PumpUntil([&] {
            asked = asked || GoldenMismatch(LcdShown(view), "simatk_sms_confirm", false).empty();
            responses = DataOf(0x14);
            return responses.size() > answered;
        });
        CHECK_THAT(!asked, "no confirmation");
        CHECK_THAT(responses.size() == answered + 1 && responses.back() == SmsResponse(3, {0x00}),
                   "TERMINAL RESPONSE sent, got " << (responses.size() <= answered ? "none" : Hex(responses.back())));
        const std::vector<SmsSubmitted> submits = SmsSubmits();
        CHECK_THAT(submits.size() == 1 && Submitted(submits[0]), "the SMS-SUBMIT, got " << Shown(submits));
        CHECK_THAT(UiAtRest(), "the UI at rest after the message");
        CHECK_THAT(!GoldenMismatch(LcdShown(view), "simatk_sms_sent", false).empty(), "no note of text 2518");
    }, true),
                ::testing::ExitedWithCode(0), "");

    // The second start on the same data folder.
    EXPECT_EXIT(PowerOnChild([] {
        ToolkitUp();
        CHECK_THAT(InPhone(ConfirmationSettingOn) == 0 && InPhone(ConfirmationSettingOff) == 0,
                   "the setting not read before the first session's end");
        const std::size_t answered = DataOf(0x14).size();
        CHECK_THAT(Queue(kSetUpMenu) && UntilData(0x14, answered + 1).size() == answered + 1, "SET UP MENU answered");
        CHECK_THAT(PumpUntil([] { return InPhone(ConfirmationSettingOff) == 1; }),
                   "the setting read off at the session's end, item 980 with text 2545");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// The run folder with the default card changed to offer call control by
// the SIM (service 28 of EF SST allocated and activated).
std::string CallControlRunFolder() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(std::getenv("R740_TEST_SCRATCH")) / "run_cc";
    fs::remove_all(folder);
    fs::copy(R740_RUN_DIR, folder, fs::copy_options::recursive);
    const fs::path data = folder / "sim_data.txt";
    std::ifstream in(data);
    std::ostringstream out;
    std::string line;
    bool sst = false;
    while (std::getline(in, line)) {
        if (sst && line.size() >= 14) line.replace(12, 2, "C0");
        sst = line.rfind("6F38,", 0) == 0;
        out << line << '\n';
    }
    in.close();
    std::ofstream(data, std::ios::trunc) << out.str();
    return folder.string() + "/";
}

// SEND SS "*#21#" on a card with call control: the card's reply to the
// call control ENVELOPE refuses it with the alpha "Barred", which the
// toolkit server itself notifies: the application shows the text (golden)
// for its 3000 ms (600 phone ticks of the text's timer) and then answers
// the notification with 1, which the server takes as the text shown: the
// card gets 0x39 with 0x01 (not allowed), nothing before the text's time
// is up.
TEST_F(WindowTest, TheToolkitServersAlphaNotificationShowsForItsTimeAndIsAnswered) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        CallControlReplySet({0x01, 0x08, 0x85, 0x06, 'B', 'a', 'r', 'r', 'e', 'd'});
        CHECK_THAT(InPhone(StoreCallControlReply) == 1, "the call control reply stored");
        const std::size_t answered = DataOf(0x14).size();
        CHECK_THAT(Queue({0xD0, 0x0F, 0x81, 0x03, 0x01, 0x11, 0x00, 0x82, 0x02, 0x81, 0x83, 0x89, 0x04, 0x81, 0xBA,
                          0x12, 0xFB}),
                   "SEND SS queued");
        CHECK_THAT(PumpUntil([] { return InPhone(AlphaShown) == 1; }), "the alpha shown");
        const std::uint32_t shown_at = PhoneClockRead(), left = AlphaTicksLeft();
        CHECK_THAT(left > 0 && left <= 600, "the text's timer of 600 ticks running, " << left << " left");
        CHECK_THAT(DataOf(0x14).size() == answered, "no answer while the text shows");
        const std::string shown = Frame(view, "simatk_sms_alpha_barred");
        CHECK_THAT(shown.empty(), "the alpha: " << shown);
        std::vector<Bytes> responses;
        std::uint32_t gone_at = 0;
        PumpUntil([&] {
            if (!gone_at && InPhone(AlphaShown) == 0) gone_at = PhoneClockRead();
            responses = DataOf(0x14);
            return responses.size() > answered;
        });
        CHECK_THAT(gone_at != 0, "the text closed");
        CHECK_THAT(gone_at - shown_at + 10 >= left * 5, "the text shown for its time: " << (gone_at - shown_at)
                                                                                        << " ms after " << left
                                                                                        << " ticks left");
        const Bytes expected = {0x81, 0x03, 0x01, 0x11, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x02, 0x39, 0x01};
        CHECK_THAT(responses.size() == answered + 1 && responses.back() == expected,
                   "TERMINAL RESPONSE 0x39 0x01, got " << (responses.size() <= answered ? "none" : Hex(responses.back())));
    }, true, CallControlRunFolder()),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace simatk_window_sms_test
