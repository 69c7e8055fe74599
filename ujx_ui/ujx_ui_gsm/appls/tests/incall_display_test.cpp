// The in-call display on a running UI task with the panel server: where the
// in-call panel opens, and what its call lines and their state graphics
// show for the calls the call server lists (a call server of the test's
// own on resource 0x01).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AudioServer.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "incall_app.h"
#include "panel.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {

using namespace dialog_test;
using Bytes = std::vector<std::uint8_t>;

template <class F>
auto InUiValue(F f) {
    decltype(f()) value{};
    InUi([&] { value = f(); });
    return value;
}

// A call status record: call id, number shown, status, kind, its name and
// number.
Bytes Call(std::uint8_t id, std::uint8_t status, std::uint8_t kind = 5, const std::u16string& text = u"",
           const std::u16string& text2 = u"") {
    Bytes r(CALL_SB_STATUS_LEN, 0);
    r[0] = CALL_SB_STATUS;
    r[1] = CALL_SB_STATUS_LEN;
    r[2] = id;
    r[3] = id;
    r[4] = status;
    r[7] = kind;
    r[10] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) std::memcpy(&r[12 + 2 * i], &text[i], 2);
    r[11] = static_cast<std::uint8_t>(text2.size());
    for (std::size_t i = 0; i < text2.size(); ++i) std::memcpy(&r[112 + 2 * i], &text2[i], 2);
    return r;
}

void Start() {
    InUi([] {
        ASSERT_TRUE(call_double::Create());
        ASSERT_NE(audio_server_standin_create(), nullptr);
        incall_app_create(INCALL_APP_OBJECT);
        ooc_send0(incall_app_object(), CL_START);
    });
}

// The calls, announced: the application asks the list and shows it.
void Calls(std::vector<Bytes> calls) {
    call_double::SetRecords(std::move(calls));
    InUi([] {
        const Bytes connected = {0, CALL_CONNECTED_IND, 1, 5, 0, 0};
        CM_ComMgr_SendInd(call_double::Object(), call_double::detail::Message(connected));
    });
    Settle();
    call_double::Take();
}

// A line of the open panel: its text (a text id as "#N") and its graphic.
struct Line {
    std::u16string text;
    std::uint32_t graphic;
    bool operator==(const Line&) const = default;
};
void PrintTo(const Line& l, std::ostream* os) {
    *os << "\"";
    for (char16_t c : l.text) *os << static_cast<char>(c < 0x80 ? c : '?');
    *os << "\" graphic 0x" << std::hex << l.graphic;
}
std::vector<Line> Lines() {
    return InUiValue([] {
        std::vector<Line> out;
        for (std::uint16_t n = 0; n < 3; ++n) {
            auto* label = static_cast<LabelWidget*>(ChildOf(incall_app_object(), INCALL_ITEM_LINE + n));
            auto* graphic = static_cast<AnimationWidget*>(ChildOf(incall_app_object(), INCALL_ITEM_GRAPHIC + n));
            if (!label || !graphic) return std::vector<Line>{};
            Line l{u"", graphic->animation_id};
            const ucs2_char* t = label->base.text.text;
            if (t && text_is_id(t)) {
                const std::string id = "#" + std::to_string(t - TEXT_ID(0));
                l.text.assign(id.begin(), id.end());
            } else {
                for (; t && *t; ++t) l.text += static_cast<char16_t>(*t);
            }
            out.push_back(l);
        }
        return out;
    });
}
bool Shows(const std::vector<Line>& lines) {
    return SettleUntil([&] { return Lines() == lines; });
}

// ---- Where the panel opens ----

// The in-call panel opens at the front of the call screens' panel (handle
// 11, the default parent's own child), behind every panel opened in the
// default parent after it: there the outgoing call screen shows over the
// in-call screen of the call being set up.
void InTheCallScreensPanel() {
    Start();
    Calls({Call(1, 2)});
    ASSERT_TRUE(SettleUntil([] { return InUiValue([] { return PanelOf(incall_app_object()) != nullptr; }); }));
    InUi([] {
        auto* panel = static_cast<Panel*>(PanelOf(incall_app_object()));
        void* screens = ooc_as<void>(ooc_send1(PanelServer_get(), PS_LOOK_UP, 11));
        ASSERT_NE(screens, nullptr);
        EXPECT_EQ(panel->base.core.parent, screens) << "under handle 11";
        const auto* parent = static_cast<const Panel*>(screens);
        ASSERT_GE(parent->count, 1);
        EXPECT_EQ(parent->children[0], panel) << "at its front";
    });
}
TEST(InCallDisplay, ThePanelOpensInTheCallScreensPanel) { dialog_test::Run(InTheCallScreensPanel); }

// ---- Call lines ----

void CallLines() {
    Start();
    // Three calls: a line each, the held and the waiting call marked.
    Calls({Call(1, 5, 5, u"Anna", u"0123"), Call(2, 6, 5, u"", u"0456"), Call(3, 1)});
    EXPECT_TRUE(Shows({{u"Anna", 0x80000046}, {u"0456", 0x80000049}, {u"Call 3", 0x80000047}}))
        << testing::PrintToString(Lines());
    // Two: the third line empty, without a graphic.
    Calls({Call(1, 5, 5, u"Anna"), Call(2, 6)});
    EXPECT_TRUE(Shows({{u"Anna", 0x80000046}, {u"Call 2", 0x80000049}, {u"", 0}}))
        << testing::PrintToString(Lines());
    // One: the second line names its state and has no graphic; a held data
    // call alone has none either, a held voice call its own.
    Calls({Call(1, 5)});
    EXPECT_TRUE(Shows({{u"Call 1", 0x80000046}, {u"#1784", 0}, {u"", 0}})) << testing::PrintToString(Lines());
    Calls({Call(1, 6, 1)});
    EXPECT_TRUE(Shows({{u"Call 1", 0}, {u"On hold", 0}, {u"", 0}})) << testing::PrintToString(Lines());
    Calls({Call(1, 6, 5)});
    EXPECT_TRUE(Shows({{u"Call 1", 0x80000049}, {u"On hold", 0}, {u"", 0}})) << testing::PrintToString(Lines());
    // A fax call being set up beside a held call: the changing fax graphic.
    Calls({Call(1, 7, 9), Call(2, 6)});
    EXPECT_TRUE(Shows({{u"Call 1", 0x8000004F}, {u"Call 2", 0x80000049}, {u"", 0}}))
        << testing::PrintToString(Lines());
}
TEST(InCallDisplay, EachCallLineShowsItsStateGraphic) { dialog_test::Run(CallLines); }

}  // namespace
