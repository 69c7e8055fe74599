// The SIM toolkit's questions on the booted phone with the simulated card:
// GET INPUT, GET INKEY, SELECT ITEM and PLAY TONE queued on the card, keys
// on the keyboard matrix, the LCD against golden frames, the answers read
// from the capture of the card's APDUs (tshark decodes the texts), the tone
// server stand-in's requests with the phone's clock at each.
#include "srvtone.h"
#include "srvtone_tunecontrol.h"
#include "os_hw.h"
#include "sim_apdu_capture.h"
#include "simatk_app.h"
#include "simatk_input_routines.h"
#include "simatk_window_support.h"
#include "window_harness.h"

namespace simatk_window_input_test {

namespace {

using namespace window_test;
using namespace simatk_window;

// A step the rest of the scenario builds on: when it fails, the failure is
// noted and the scenario ends (the window closes, the child reports).
#define REQUIRE_THAT(cond, what)     \
    do {                             \
        if (!(cond)) {               \
            CHECK_THAT(false, what); \
            return;                  \
        }                            \
    } while (0)

constexpr std::uint16_t kLeftSoftKey = 0xE003;
constexpr std::uint16_t kClearKey = 0xE006;
constexpr std::uint16_t kDownKey = 0xE008;

std::uint8_t DialogState() { return static_cast<std::uint8_t>(InPhone(ToolkitDialogStates)); }

// The toolkit application's editor is up (GET INKEY, GET INPUT: panel
// states 11 and 12 take turns).
bool EditorUp() {
    return PumpUntil([] {
        const std::uint16_t s = InPhone(ToolkitDialogStates);
        const std::uint8_t panel = static_cast<std::uint8_t>(s >> 8);
        return (s & 0xFF) == SIMATK_ST_DIALOG_ACTIVE && (panel == 11 || panel == 12);
    });
}

// The phone on its idle screen leaves the display to the toolkit: the
// screen reports carry the toolkit's display focus (byte 40).
PhoneView* ToolkitUpWithTheDisplay() {
    PhoneView* view = ToolkitUp();
    CHECK_THAT(PumpUntil([] { return (InPhone(ToolkitDisplayBits) & SIMATK_DS_FOCUS) != 0; }),
               "the toolkit has the display focus");
    return view;
}

// GET INPUT of digits, 2 to 4, with the prompt "Code"; `qualifier` asks
// the coding of the answer.
Bytes GetInput(std::uint8_t number, std::uint8_t qualifier) {
    return {0xD0, 0x14, 0x81, 0x03, number, 0x23, qualifier, 0x82, 0x02, 0x81, 0x82,
            0x8D, 0x05, 0x04, 'C',  'o',  'd',  'e',  0x91, 0x02, 0x02, 0x04};
}

// The TERMINAL RESPONSEs' command types, results, text codings and texts
// as tshark's etsi_cat dissector reads them.
std::vector<std::vector<std::string>> DecodedResponses() {
    const auto rows = sim_apdu::tshark_fields(
        CaptureFile(), {"gsm_sim.apdu.ins", "etsi_cat.comp_tlv.cmd_nr", "etsi_cat.comp_tlv.cmd_type",
                        "etsi_cat.comp_tlv.result", "etsi_cat.comp_tlv.text_encoding", "etsi_cat.comp_tlv.text",
                        "_ws.malformed"});
    std::vector<std::vector<std::string>> out;
    if (!rows) return out;
    for (const auto& r : *rows)
        if (!r.empty() && r[0] == "0x14") out.emplace_back(r.begin() + 1, r.end());
    return out;
}

std::string Rows(const std::vector<std::vector<std::string>>& rows) {
    std::string s;
    for (const auto& r : rows) {
        s += "\n ";
        for (const auto& f : r) s += " [" + f + "]";
    }
    return s;
}

// GET INPUT digits, minimum 2, maximum 4: one digit and OK shows the note
// of the allowed length (text 2552 with 2 and 4) and returns to the
// editor; "1234" goes to the card in the coding each qualifier asks:
// 8-bit (0x00), packed (0x08), UCS-2 (0x02). Then GET INKEY of a digit
// stays on '*' and completes on the first other key.
TEST_F(WindowTest, GetInputAnswersInTheAskedCodingAndGetInkeyCompletesOnADigit) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUpWithTheDisplay();
        REQUIRE_THAT(Queue(GetInput(0x01, 0x00)), "GET INPUT queued");
        REQUIRE_THAT(EditorUp(), "the editor shown; the card got"
                                     << (DataOf(0x14).empty() ? " nothing" : Hex(DataOf(0x14)[0])));
        std::string shown = LcdBecomes(view, "simatk_input_editor");
        CHECK_THAT(shown.empty(), "the editor: " << shown);
        REQUIRE_THAT(MatrixKey(view, '1'), "the key 1");
        shown = LcdBecomes(view, "simatk_input_one_digit");
        CHECK_THAT(shown.empty(), "one digit typed: " << shown);
        REQUIRE_THAT(MatrixKey(view, kLeftSoftKey), "OK on one digit");
        // The note shows for 3 s: its frame is looked at while it is up.
        REQUIRE_THAT(PumpUntil([] { return DialogState() == 13; }), "the note's state, got " << int(DialogState()));
        QImage note;
        PumpUntil([view, &note] {
            note = LcdShown(view);
            return DialogState() != 13 || GoldenMismatch(note, "simatk_input_length_note", false).empty();
        });
        shown = GoldenMismatch(note, "simatk_input_length_note");
        CHECK_THAT(shown.empty(), "the note of 2 to 4 characters: " << shown);
        CHECK_THAT(DataOf(0x14).empty(), "no answer to the card on one digit");
        REQUIRE_THAT(EditorUp(), "the editor again after the note");
        shown = LcdBecomes(view, "simatk_input_one_digit");
        CHECK_THAT(shown.empty(), "the editor again with its digit: " << shown);
        REQUIRE_THAT(TypeOnTheMatrix(view, "234"), "the keys 2, 3, 4");
        REQUIRE_THAT(MatrixKey(view, kLeftSoftKey), "OK on four digits");
        CHECK_THAT(UntilData(0x14, 1).size() == 1, "the first answer");

        for (const std::uint8_t qualifier : {std::uint8_t{0x08}, std::uint8_t{0x02}}) {
            const std::size_t before = DataOf(0x14).size();
            REQUIRE_THAT(PumpUntil([] { return DialogState() == SIMATK_ST_IDLE; }), "the application idle again");
            REQUIRE_THAT(Queue(GetInput(static_cast<std::uint8_t>(before + 1), qualifier)), "GET INPUT queued");
            REQUIRE_THAT(EditorUp(), "the editor shown");
            REQUIRE_THAT(TypeOnTheMatrix(view, "1234"), "the keys 1 to 4");
            REQUIRE_THAT(MatrixKey(view, kLeftSoftKey), "OK");
            CHECK_THAT(UntilData(0x14, before + 1).size() == before + 1, "the answer to qualifier " << int(qualifier));
        }
        const auto data = DataOf(0x14);
        const std::vector<Bytes> expected = {
            {0x81, 0x03, 0x01, 0x23, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x0D, 0x05, 0x04, '1', '2', '3', '4'},
            {0x81, 0x03, 0x02, 0x23, 0x08, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x0D, 0x05, 0x00, 0x31, 0xD9, 0x8C,
             0x06},
            {0x81, 0x03, 0x03, 0x23, 0x02, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x0D, 0x09, 0x08, 0x00, '1', 0x00,
             '2', 0x00, '3', 0x00, '4'},
        };
        CHECK_THAT(data == expected, "the answers, got " << data.size() << ":"
                                                         << (data.size() > 0 ? Hex(data[0]) : "") << " /"
                                                         << (data.size() > 1 ? Hex(data[1]) : "") << " /"
                                                         << (data.size() > 2 ? Hex(data[2]) : ""));
        if (sim_apdu::tshark_available()) {
            const auto decoded = DecodedResponses();
            const std::vector<std::vector<std::string>> want = {
                {"0x01", "0x23", "0x00", "0x04", "1234", ""},
                {"0x02", "0x23", "0x00", "0x00", "1234", ""},
                {"0x03", "0x23", "0x00", "0x08", "1234", ""},
            };
            CHECK_THAT(decoded == want, "tshark reads" << Rows(decoded));
        }

        // GET INKEY of a digit: '*' leaves the editor up, the clear key
        // takes it back, 5 completes.
        REQUIRE_THAT(PumpUntil([] { return DialogState() == SIMATK_ST_IDLE; }), "the application idle again");
        REQUIRE_THAT(Queue({0xD0, 0x0F, 0x81, 0x03, 0x04, 0x22, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8D, 0x04, 0x04, 'K', 'e',
                          'y'}),
                   "GET INKEY queued");
        REQUIRE_THAT(EditorUp(), "the GET INKEY editor shown");
        shown = LcdBecomes(view, "simatk_input_inkey");
        CHECK_THAT(shown.empty(), "the GET INKEY editor: " << shown);
        REQUIRE_THAT(MatrixKey(view, '*'), "the key *");
        CHECK_THAT(UiAtRest(), "the UI at rest after *");
        CHECK_THAT(InPhone(ToolkitEditorText) == (1 << 8 | '*'),
                   "the editor reported *, got " << InPhone(ToolkitEditorText));
        CHECK_THAT(DataOf(0x14).size() == 3, "no answer on *");
        CHECK_THAT(DialogState() == SIMATK_ST_DIALOG_ACTIVE, "the editor stays on *, state " << int(DialogState()));
        REQUIRE_THAT(MatrixKey(view, kClearKey), "the clear key");
        REQUIRE_THAT(MatrixKey(view, '5'), "the key 5");
        const auto inkey = UntilData(0x14, 4);
        const Bytes want = {0x81, 0x03, 0x04, 0x22, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03,
                            0x01, 0x00, 0x0D, 0x02, 0x04, '5'};
        CHECK_THAT(inkey.size() == 4 && inkey[3] == want,
                   "GET INKEY answered 5, got " << (inkey.size() == 4 ? Hex(inkey[3]) : "none"));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

// SELECT ITEM of items 3, 5, 7 with default item 5 opens on index 1; the
// choice of the next item answers its identifier 7; 30 items are listed,
// 31 answer 0x30.
// PLAY TONE of card tone 0x10 without a duration: the tone server gets the
// play request of tone 13 and its stop 600 ticks later (the phone's clock
// at both), then the card 0x00.
TEST_F(WindowTest, SelectItemOpensOnTheDefaultAndPlayToneStopsAfter600Ticks) {
    EXPECT_EXIT(PowerOnChild([] {
        PhoneView* view = ToolkitUpWithTheDisplay();
        REQUIRE_THAT(Queue({0xD0, 0x23, 0x81, 0x03, 0x01, 0x24, 0x00, 0x82, 0x02, 0x81, 0x82, 0x8F, 0x06,
                            0x03, 'T',  'h',  'r',  'e',  'e',  0x8F, 0x05, 0x05, 'F',  'i',  'v',  'e',
                            0x8F, 0x06, 0x07, 'S',  'e',  'v',  'e',  'n',  0x90, 0x01, 0x05}),
                   "SELECT ITEM queued");
        std::string shown = LcdBecomes(view, "simatk_input_select_default");
        CHECK_THAT(shown.empty(), "the list on its default: " << shown);
        REQUIRE_THAT(MatrixKey(view, kDownKey), "down");
        REQUIRE_THAT(MatrixKey(view, kLeftSoftKey), "the choice");
        auto data = UntilData(0x14, 1);
        const Bytes chosen = {0x81, 0x03, 0x01, 0x24, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x10, 0x01, 0x07};
        CHECK_THAT(data.size() == 1 && data[0] == chosen,
                   "item 7 answered, got " << (data.empty() ? "none" : Hex(data[0])));

        // 30 items fill the list: the first is chosen; 31 are beyond the
        // terminal's capabilities.
        const auto items = [](std::uint8_t number, std::uint8_t count) {
            Bytes c = {0xD0, 0x81, 0x00, 0x81, 0x03, number, 0x24, 0x00, 0x82, 0x02, 0x81, 0x82};
            for (std::uint8_t id = 1; id <= count; ++id)
                for (std::uint8_t b : {std::uint8_t{0x8F}, std::uint8_t{0x02}, id, std::uint8_t{'A'}}) c.push_back(b);
            c[2] = static_cast<std::uint8_t>(c.size() - 3);  // above 127: the length in two bytes
            return c;
        };
        REQUIRE_THAT(PumpUntil([] { return DialogState() == SIMATK_ST_IDLE; }), "the application idle again");
        REQUIRE_THAT(Queue(items(0x02, 30)), "SELECT ITEM of 30 items queued");
        REQUIRE_THAT(PumpUntil([] { return DialogState() == 52; }), "the list of 30 items");
        REQUIRE_THAT(MatrixKey(view, kLeftSoftKey), "the first of 30 chosen");
        data = UntilData(0x14, 2);
        const Bytes first = {0x81, 0x03, 0x02, 0x24, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00, 0x10, 0x01, 0x01};
        CHECK_THAT(data.size() == 2 && data[1] == first,
                   "item 1 of 30 answered, got " << (data.size() < 2 ? "none" : Hex(data[1])));
        REQUIRE_THAT(PumpUntil([] { return DialogState() == SIMATK_ST_IDLE; }), "the application idle again");
        REQUIRE_THAT(Queue(items(0x03, 31)), "SELECT ITEM of 31 items queued");
        data = UntilData(0x14, 3);
        const Bytes beyond = {0x81, 0x03, 0x03, 0x24, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x30};
        CHECK_THAT(data.size() == 3 && data[2] == beyond,
                   "31 items answered 0x30, got " << (data.size() < 3 ? "none" : Hex(data[2])));

        // PLAY TONE 0x10 to the earpiece, no duration.
        REQUIRE_THAT(PumpUntil([] { return DialogState() == SIMATK_ST_IDLE; }), "the application idle again");
        const std::size_t earlier = srvtone_tunecontrol_requests().size();
        REQUIRE_THAT(Queue({0xD0, 0x0C, 0x81, 0x03, 0x04, 0x20, 0x00, 0x82, 0x02, 0x81, 0x03, 0x8E, 0x01, 0x10}),
                   "PLAY TONE queued");
        REQUIRE_THAT(PumpUntil([earlier] { return srvtone_tunecontrol_requests().size() >= earlier + 1; }),
                   "the play request");
        CHECK_THAT(InPhone(ToolkitToneTicks) == 600, "600 ticks to play, got " << InPhone(ToolkitToneTicks));
        CHECK_THAT(DataOf(0x14).size() == 3, "no answer while the tone plays");
        REQUIRE_THAT(PumpUntil([earlier] { return srvtone_tunecontrol_requests().size() >= earlier + 2; }),
                   "the stop request");
        const auto requests = srvtone_tunecontrol_requests();
        const auto at = srvtone_tunecontrol_request_ms();
        const Bytes play = {0, 0x01, 0, 13, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
        const Bytes stop = {0, 0x04, 0, 13, 0, 0, 0, 0};
        CHECK_THAT(requests.size() == earlier + 2 && requests[earlier] == play && requests[earlier + 1] == stop,
                   "play and stop of tone 13, got " << (requests.size() > earlier ? Hex(requests[earlier]) : "none")
                                                    << " /"
                                                    << (requests.size() > earlier + 1 ? Hex(requests[earlier + 1])
                                                                                      : ""));
        if (at.size() == earlier + 2) {
            const std::uint32_t ticks = (at[earlier + 1] - at[earlier]) / OS_TICK_MS;
            // The application starts its 600-tick timer as it sends the
            // play request (its period is read above), and the timer never
            // runs out early. The stamps are taken as the tone server's task
            // takes the requests: how much later than their sending that is
            // depends on when the host gives the tone task and the UI task
            // the processor (771 ticks seen on a loaded machine), not on the
            // application, so only the lower end is the phone's.
            CHECK_THAT(ticks >= 598, "the stop 600 ticks after the play, not before, got " << ticks);
        }
        data = UntilData(0x14, 4);
        const Bytes played = {0x81, 0x03, 0x04, 0x20, 0x00, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, 0x00};
        CHECK_THAT(data.size() == 4 && data[3] == played,
                   "PLAY TONE answered 0x00, got " << (data.size() < 4 ? "none" : Hex(data[3])));
    }, true),
                ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace simatk_window_input_test

#undef REQUIRE_THAT
