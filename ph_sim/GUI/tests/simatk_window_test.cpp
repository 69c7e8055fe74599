// The SIM toolkit application on the booted phone with the simulated card:
// the card's proactive commands queued from the PC side, keys on the
// keyboard matrix, the LCD against golden frames, what the card gets read
// from the capture of its APDUs.
#include "sim_apdu_capture.h"
#include "simatk_window_support.h"
#include "window_harness.h"

namespace simatk_window_test {

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace window_test;
using namespace simatk_window;

// DISPLAY TEXT "Hi!" with command number `number` and qualifier
// `qualifier` (bit 0 high priority, bit 7 wait for the user).
Bytes DisplayText(std::uint8_t number, std::uint8_t qualifier) {
    return {0xD0, 0x0F, 0x81, 0x03, number, 0x21, qualifier, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x04, 0x04, 'H', 'i', '!'};
}

// Its TERMINAL RESPONSE with `result` (the tags as the phone sends them,
// without the comprehension bit).
Bytes Answer(std::uint8_t number, std::uint8_t qualifier, const Bytes& result) {
    Bytes r = {0x81, 0x03, number, 0x21, qualifier, 0x02, 0x02, 0x82, 0x81, 0x03, static_cast<std::uint8_t>(result.size())};
    r.insert(r.end(), result.begin(), result.end());
    return r;
}

// SET UP MENU "Toolkit" with "News" (item 5) and "Games" (item 9).
const Bytes kSetUpMenu = {0xD0, 0x21, 0x81, 0x03, 0x01, 0x25, 0x00, 0x82, 0x02, 0x81, 0x82, 0x85, 0x07, 'T', 'o',
                          'o',  'l',  'k',  'i',  't',  0x8F, 0x05, 0x05, 'N',  'e',  'w',  's',  0x8F, 0x06, 0x09,
                          'G',  'a',  'm',  'e',  's'};

// DISPLAY TEXT "Hi!" of high priority that waits for the user: the text
// shows; the left soft key answers the command performed (0x00).
TEST_F(WindowTest, ADisplayTextShowsAndItsOkAnswersPerformed) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        CHECK_THAT(Queue({0xD0, 0x0F, 0x81, 0x03, 0x01, 0x21, 0x81, 0x82, 0x02, 0x81, 0x02, 0x8D, 0x04, 0x04,
                          'H', 'i', '!'}),
                   "DISPLAY TEXT queued");
        const std::string shown = LcdBecomes(view, "simatk_display_text_hi");
        CHECK_THAT(shown.empty(), "the text shown: " << shown);
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        const auto responses = UntilData(0x14, 1);
        const Bytes expected = Answer(0x01, 0x81, {0x00});
        CHECK_THAT(responses.size() == 1 && responses[0] == expected,
                   "TERMINAL RESPONSE performed, got " << (responses.empty() ? "none" : Hex(responses[0])));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// Normal priority with the idle screen in front: the idle screen leaves the
// display to the card's texts, the text shows and OK answers 0x00. Then the
// card's menu: its second item chosen on the
// keyboard matrix sends ENVELOPE D3 with the card's identifier 9 (tshark
// decodes it). In that menu session a DISPLAY TEXT of normal priority that
// waits for the user shows and the left soft key answers 0x00; the next one
// left alone answers 0x12 at the dialog's time-out: its panel's 60 s timer
// (12000 ticks, started no earlier than the command was queued, read on the
// phone's tick count) is stepped to its end from inside the phone, and the
// panel reports the time-out itself.
TEST_F(WindowTest, DisplayTextOutsideAndInsideTheCardsMenuSession) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        CHECK_THAT(Queue(DisplayText(0x01, 0x80)), "DISPLAY TEXT of normal priority queued");
        const std::string over_idle = LcdBecomes(view, "simatk_display_text_hi");
        CHECK_THAT(over_idle.empty(), "the text shown over the idle screen: " << over_idle);
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key on the text");
        auto responses = UntilData(0x14, 1);
        CHECK_THAT(responses.size() == 1 && responses[0] == Answer(0x01, 0x80, {0x00}),
                   "TERMINAL RESPONSE performed, got " << (responses.empty() ? "none" : Hex(responses[0])));
        CHECK_THAT(UiAtRest() && !ToolkitPanelOpen(), "the text gone");

        CHECK_THAT(Queue(kSetUpMenu), "SET UP MENU queued");
        CHECK_THAT(PumpUntil([] { return InPhone(CardMenuItems) == 2; }), "the card's two items installed");
        CHECK_THAT(UntilData(0x14, 2).size() == 2, "SET UP MENU answered");
        CHECK_THAT(UiAtRest(), "the UI task at rest after the install");
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key opens the main menu");
        CHECK_THAT(MatrixKey(view, 0xE007), "up to the card's entry");
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key shows the card's menu");
        CHECK_THAT(MatrixKey(view, 0xE008), "down to \"Games\"");
        CHECK_THAT(MatrixKeyUntil(0xE003, [] { return UntilData(0xC2, 1).size() == 1; }),
                   "the left soft key chooses \"Games\"");
        const auto envelopes = DataOf(0xC2);
        const Bytes selection = {0xD3, 0x07, 0x82, 0x02, 0x01, 0x81, 0x90, 0x01, 0x09};
        Bytes got = envelopes.empty() ? Bytes{} : envelopes[0];
        if (got.size() == 9) got[2] |= 0x80, got[6] |= 0x80;  // the tags with or without the comprehension bit
        CHECK_THAT(got == selection, "ENVELOPE D3 of item 9, got " << (envelopes.empty() ? "none" : Hex(envelopes[0])));
        if (sim_apdu::tshark_available()) {
            // The capture: an ENVELOPE of menu selection; its TLVs through
            // etsi_cat: device identities keypad to SIM, item identifier 9.
            const auto rows = sim_apdu::tshark_fields(CaptureFile(), {"gsm_sim.apdu.ins", "gsm_sim.cat.ber_tlv_tag"});
            std::vector<std::vector<std::string>> envelope;
            if (rows)
                for (const auto& r : *rows)
                    if (r[0] == "0xc2") envelope.push_back(r);
            CHECK_THAT(envelope == (std::vector<std::vector<std::string>>{{"0xc2", "0xd3"}}),
                       "one ENVELOPE of menu selection in the capture, " << envelope.size());
            const auto tlvs = envelopes.empty() ? std::nullopt
                                                : EtsiCatFields(envelopes[0], {"etsi_cat.comp_tlv.src_dev",
                                                                               "etsi_cat.comp_tlv.dst_dev",
                                                                               "etsi_cat.comp_tlv"});
            const std::vector<std::vector<std::string>> decoded = {{"0x01", "0x81", "0181"}, {"", "", "09"}};
            std::string seen;
            if (tlvs)
                for (const auto& r : *tlvs) seen += " [" + r[0] + " " + r[1] + " " + r[2] + "]";
            CHECK_THAT(tlvs && *tlvs == decoded, "etsi_cat's decoding of the ENVELOPE's TLVs:" << seen);
        }

        CHECK_THAT(Queue(DisplayText(0x02, 0x80)), "DISPLAY TEXT of normal priority in the menu session");
        std::string mismatch = LcdBecomes(view, "simatk_display_text_hi");
        CHECK_THAT(mismatch.empty(), "the text shown: " << mismatch);
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key");
        responses = UntilData(0x14, 3);
        CHECK_THAT(responses.size() == 3 && responses[2] == Answer(0x02, 0x80, {0x00}),
                   "TERMINAL RESPONSE performed, got " << (responses.size() < 3 ? "none" : Hex(responses[2])));

        const std::uint16_t queued = PhoneTicks();
        CHECK_THAT(Queue(DisplayText(0x03, 0x80)), "the next DISPLAY TEXT");
        mismatch = LcdBecomes(view, "simatk_display_text_hi");
        CHECK_THAT(mismatch.empty(), "the next text shown: " << mismatch);
        CHECK_THAT(PumpUntil([] { return ToolkitState() == 44 && DialogTimeOutTicks() != 0; }),
                   "its dialog running with its time-out, state " << ToolkitState());
        const unsigned left = DialogTimeOutTicks();
        const unsigned gone = static_cast<std::uint16_t>(PhoneTicks() - queued);
        CHECK_THAT(left <= 12000 && left + gone >= 12000,
                   "the panel's time-out of 60 s: " << left << " ticks left, " << gone << " gone since the command");
        CHECK_THAT(DataOf(0x14).size() == 3, "no answer before the time-out");
        CHECK_THAT(ExpireDialogTimeOut(), "the panel's time-out stepped to its end");
        responses = UntilData(0x14, 4);
        CHECK_THAT(responses.size() == 4 && responses[3] == Answer(0x03, 0x80, {0x12}),
                   "TERMINAL RESPONSE no response from the user, got "
                       << (responses.size() < 4 ? "none" : Hex(responses[3])));
        CHECK_THAT(DialogTimeOutTicks() == 0, "no time-out of the panel left running after the answer");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// Normal priority while another application has the display (the main menu
// in front, no menu session of the card): 0x20 with additional information
// 0x01, and nothing shown: the main menu stays as it was.
TEST_F(WindowTest, ADisplayTextOfNormalPriorityWhileTheMainMenuIsInFrontAnswersScreenBusy) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUp();
        CHECK_THAT(MatrixKey(view, 0xE003), "the left soft key opens the main menu");
        CHECK_THAT(UiAtRest(), "the UI task at rest on the main menu");
        const QImage menu = LcdShown(view);
        CHECK_THAT(Queue(DisplayText(0x01, 0x80)), "DISPLAY TEXT of normal priority queued");
        const auto responses = UntilData(0x14, 1);
        CHECK_THAT(responses.size() == 1 && responses[0] == Answer(0x01, 0x80, {0x20, 0x01}),
                   "TERMINAL RESPONSE screen busy, got " << (responses.empty() ? "none" : Hex(responses[0])));
        CHECK_THAT(UiAtRest() && !ToolkitPanelOpen(), "nothing shown: no panel of the application");
        CHECK_THAT(LcdShown(view) == menu, "the main menu as it was");
    }, true),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace simatk_window_test
