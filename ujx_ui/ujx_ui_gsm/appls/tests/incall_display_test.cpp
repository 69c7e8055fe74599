// The in-call display on a running UI task with the panel server: where the
// in-call panel opens, and what its call lines and their state graphics
// show for the calls the call server lists (a call server of the test's
// own on resource 0x01).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "audio_srv.h"
#include "call_msg.h"
#include "call_server_double.h"
#include "cm_commgr.h"
#include "dialog_harness.h"
#include "incall_app.h"
#include "indicator_app.h"
#include "service_recorder.h"
#include "soft_ind_appl.h"
#include "ui_services.h"
#include "panel.h"
#include "panel_server.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace incall_display_test {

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
        ASSERT_NE(AudioSrv_new(), nullptr);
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

// ---- Soft indications and the call indicator ----

std::uint16_t Code(const PANEL_MSG_SERVICE& m) { return static_cast<std::uint16_t>(m.code[0] << 8 | m.code[1]); }
std::string Narrow(const ucs2_char* t) {
    if (t && text_is_id(t)) return "#" + std::to_string(t - TEXT_ID(0));
    std::string out;
    for (; t && *t; ++t) out += static_cast<char>(*t < 0x80 ? *t : '?');
    return out;
}
// The soft indication requests since the last look: "add ITEM GRAPHIC
// TEXT" (a call line's), "add ITEM TEXT" (a text alone) or "remove ITEM",
// ITEM the first item of the definition.
std::vector<std::string> SoftInds() {
    return InUiValue([] {
        std::vector<std::string> out;
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_SOFT_INDICATIONS)) {
            const auto* d = ooc_as<const PANEL_CHILD_ENTRY>(m.a1);
            const std::string item = d ? std::to_string(d->id) : "?";
            if (Code(m) == SOFTIND_REMOVE) {
                out.push_back("remove " + item);
                continue;
            }
            std::string line = (Code(m) == SOFTIND_ADD ? "add " : "value ") + item;
            if (const auto* v = ooc_as<const AttrWord>(m.a2)) {
                if (v[0] == 5) {
                    char graphic[16];
                    std::snprintf(graphic, sizeof graphic, "%08X", static_cast<unsigned>(v[2]));
                    line += std::string(" ") + graphic + " " + Narrow(reinterpret_cast<const ucs2_char*>(v[4]));
                } else if (v[0] == 3) {
                    line += " " + Narrow(reinterpret_cast<const ucs2_char*>(v[2]));
                }
            }
            out.push_back(line);
        }
        return out;
    });
}
// The call indicator's requests since the last look: 1 shown, 3 removed.
std::vector<int> CallIndicator() {
    return InUiValue([] {
        std::vector<int> out;
        for (const PANEL_MSG_SERVICE& m : service_recorder::requests(UI_SERVICE_INDICATORS))
            if (m.a1 == ooc_ptr(indicator_descriptor(2))) out.push_back(Code(m));
        return out;
    });
}
void Forget() { InUi([] { service_recorder::reset(); }); }

const std::vector<std::string> kLinesRemoved = {"remove 50", "remove 52", "remove 54", "remove 56", "remove 58"};
// What a refresh and the list after it gave: the removal of every line's
// indication first, then the adds.
std::vector<std::string> Adds(const std::vector<std::string>& seen) {
    std::vector<std::string> adds;
    std::vector<std::string> removes;
    for (const std::string& s : seen) (s.rfind("remove", 0) == 0 ? removes : adds).push_back(s);
    EXPECT_GE(seen.size(), kLinesRemoved.size());
    if (seen.size() >= kLinesRemoved.size())
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5), kLinesRemoved)
            << "the lines' indications go at the refresh, before the list is shown again";
    return adds;
}

// Each line with a call shows its soft indication with its graphic and
// text: lines 1 to 3 their own with several calls (the multi-call
// graphics), a single call the single call's (a held data call alone
// without a graphic), a single call of kind 11 its own. The call
// indicator shows with the first call and goes with the last.
void LineIndications() {
    Start();
    Forget();
    const struct {
        const char* what;
        std::vector<Bytes> calls;
        std::vector<std::string> adds;
    } cases[] = {
        {"two calls", {Call(1, 5, 5, u"Anna"), Call(2, 6)}, {"add 50 80000046 Anna", "add 52 80000049 Call 2"}},
        {"three calls, data modes",
         {Call(1, 5, 1), Call(2, 6, 8), Call(3, 1, 9)},
         {"add 50 8000004A Call 1", "add 52 80000049 Call 2", "add 54 8000004E Call 3"}},
        {"one call", {Call(1, 5)}, {"add 56 80000046 Call 1"}},
        {"one held data call", {Call(1, 6, 1)}, {"add 56 00000000 Call 1"}},
        {"one held voice call", {Call(1, 6, 5)}, {"add 56 80000049 Call 1"}},
        {"one call of kind 11", {Call(1, 5, 11)}, {"add 58 80000046 Call 1"}},
    };
    bool first = true;
    for (const auto& c : cases) {
        Calls(c.calls);
        ASSERT_TRUE(SettleUntil([] { return InUiValue([] { return incall_app_view().panel_state + 1 > 1; }); }));
        EXPECT_EQ(Adds(SoftInds()), c.adds) << c.what;
        EXPECT_EQ(CallIndicator(), first ? std::vector<int>{1} : std::vector<int>{}) << c.what;
        Forget();
        first = false;
    }
    // The last call ends: the indicator goes.
    Calls({});
    EXPECT_EQ(Adds(SoftInds()), std::vector<std::string>{}) << "no line without a call";
    EXPECT_EQ(CallIndicator(), std::vector<int>{3});
    Forget();
    // A call again: shown again.
    Calls({Call(1, 5)});
    EXPECT_EQ(CallIndicator(), std::vector<int>{1});
}
TEST(InCallDisplay, EachCallLineShowsItsSoftIndicationAndTheCallIndicatorFollowsTheCalls) {
    dialog_test::Run(LineIndications);
}


}  // namespace

}  // namespace incall_display_test
