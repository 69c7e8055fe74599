// The SIM toolkit application on the booted phone with the simulated card:
// the card's proactive commands queued from the PC side, keys on the
// keyboard matrix, the LCD against golden frames, what the card gets read
// from the capture of its APDUs.
#include "simatk_window_support.h"
#include "window_harness.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace window_test;
using namespace simatk_window;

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
        const Bytes expected = {0x81, 0x03, 0x01, 0x21, 0x81, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00};
        CHECK_THAT(responses.size() == 1 && responses[0] == expected,
                   "TERMINAL RESPONSE performed, got " << (responses.empty() ? "none" : Hex(responses[0])));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace
