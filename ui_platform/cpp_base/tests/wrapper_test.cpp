// The widget and panel wrappers without a running phone: packed attribute
// lists, the entries of a dynamic panel as children are inserted, removed
// and replaced, texts kept for a widget not yet created, closing a panel
// that never opened and copies of dynamic panels.
#include <gtest/gtest.h>

#include <vector>

#include "cl_application.h"
#include "cl_synctask.h"
#include "kmf_msg.h"
#include "opl_dialog.h"
#include "opl_widget.h"
#include "panel.h"
#include "pnl_list.h"

namespace {

const OocClass kLabel = {&kLabel, &Object_Class, nullptr, 0, 8, "Label"};

std::vector<AttrWord> Words(const AttrWord* packed) {
    if (!packed) return {};
    return std::vector<AttrWord>(packed, packed + packed[0]);
}

TEST(AttributeLists, PackReplaceInPlaceAndAppend) {
    C_TextRef text;
    text.Set(ATTR_TEXT, 0x1234);
    EXPECT_EQ(Words(text.GetPacked()), (std::vector<AttrWord>{3, attr_long(ATTR_TEXT), 0x1234}));
    text.Set(ATTR_TEXT, 0x5678);
    EXPECT_EQ(Words(text.GetPacked()), (std::vector<AttrWord>{3, attr_long(ATTR_TEXT), 0x5678}));
    const C_TextRef copy(text);
    EXPECT_NE(copy.GetPacked(), text.GetPacked()) << "copies own their arrays";
    EXPECT_EQ(Words(copy.GetPacked()), Words(text.GetPacked()));

    C_AttributeList list(0xC065, 1);
    list.Set(0x3008, 7);
    list.Set(0xC029, 0);
    EXPECT_EQ(Words(list.GetPacked()),
              (std::vector<AttrWord>{5, attr_short(0xC065, 1), attr_long(0x3008), 7, attr_short(0xC029, 0)}));
    // The same ids again: replaced where they stand.
    list.Set(0x3008, 9);
    list.Set(0xC065, 0);
    EXPECT_EQ(Words(list.GetPacked()),
              (std::vector<AttrWord>{5, attr_short(0xC065, 0), attr_long(0x3008), 9, attr_short(0xC029, 0)}));
    const C_AttributeList pair(C_AttributePair{3, 0xC005});
    EXPECT_EQ(Words(pair.GetPacked()), (std::vector<AttrWord>{2, attr_short(0xC005, 3)}));
}

// The ids and the last-entry marks of a dynamic panel's entries.
struct Entry {
    std::uint16_t id;
    bool last;
    bool operator==(const Entry&) const = default;
};
std::vector<Entry> Entries(const C_IPCPanel& p) {
    std::vector<Entry> out;
    for (unsigned i = 0; i < p.m_Children; ++i)
        out.push_back({p.Entries()[i].id, (p.Entries()[i].zone & PANEL_ZONE_LAST) != 0});
    return out;
}

TEST(DynamicPanels, InsertRemoveAndReplaceChildren) {
    C_IPCPanel panel(nullptr, static_cast<const PANEL_DEFINITION*>(nullptr));
    panel.MakeDynamic(nullptr, 7);
    ASSERT_NE(panel.m_PnlDescriptor, nullptr);
    EXPECT_EQ(panel.m_PnlDescriptor->layout_id, 7);
    EXPECT_EQ(panel.m_Creation.cls, &Panel_Class.base);
    EXPECT_EQ(panel.m_Creation.definition, panel.m_PnlDescriptor);

    C_IPCWidget a(10, &kLabel, 61, nullptr), b(20, &kLabel, 62, nullptr), c(0, &kLabel, 63, nullptr);
    panel.InsertChild(-1, &a);
    panel.InsertChild(-1, &b);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{10, false}, {20, true}}));
    // Creation id 0 becomes m_Children + 1 at insertion, in the widget too.
    panel.InsertChild(0, &c);
    EXPECT_EQ(c.m_Creation.id, 3);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{3, false}, {10, false}, {20, true}}));
    EXPECT_EQ(c.m_ParentPnl, &panel);
    EXPECT_EQ(panel.Entries()[0].slot, ooc_ptr(&c)) << "the entry names its wrapper";
    EXPECT_EQ(panel.Entries()[0].zone & 0x7FFF, 63);
    // Removing the last child moves the mark.
    panel.RemoveChild(2);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{3, false}, {10, true}}));
    panel.RemoveChild(0);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{10, true}}));

    // SetChildren stops at the entry with bit 15 or before the entry with id 0.
    PANEL_CHILD_ENTRY marked[4] = {};
    PANEL_CHILD_ENTRY ended[4] = {};
    for (int i = 0; i < 4; ++i) {
        marked[i].id = ended[i].id = static_cast<std::uint16_t>(i + 1);
        marked[i].cls = ended[i].cls = &kLabel;
    }
    marked[2].zone = PANEL_ZONE_LAST;
    ended[2].id = 0;
    panel.SetChildren(marked);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{1, false}, {2, false}, {3, true}}));
    panel.SetChildren(ended);
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{1, false}, {2, true}}));
}

TEST(DynamicPanels, RefusalsLeaveThePanelAsItWas) {
    // A fixed descriptor is constant data: no children are inserted.
    const PANEL_DEFINITION fixed = {nullptr, nullptr, 5};
    C_IPCPanel panel(nullptr, &fixed);
    C_IPCWidget w(1, &kLabel, 1, nullptr);
    panel.InsertChild(-1, &w);
    EXPECT_EQ(panel.m_Children, 0);
    EXPECT_EQ(panel.m_PnlDescriptor, &fixed);
    // Not in state 0 or 5: refused.
    C_IPCPanel dynamic(nullptr, static_cast<const PANEL_DEFINITION*>(nullptr));
    dynamic.MakeDynamic(nullptr, 7);
    dynamic.m_State = IPCPNL_STATE_OPEN;
    dynamic.InsertChild(-1, &w);
    EXPECT_EQ(dynamic.m_Children, 0);
    dynamic.m_State = IPCPNL_STATE_STOPPED;
    dynamic.InsertChild(-1, &w);
    EXPECT_EQ(dynamic.m_Children, 1);
    dynamic.RemoveChild(5);
    EXPECT_EQ(dynamic.m_Children, 1);
}

TEST(DynamicPanels, CloneGetsItsOwnDescriptorRecord) {
    C_IPCPanel panel(nullptr, static_cast<const PANEL_DEFINITION*>(nullptr));
    panel.MakeDynamic(nullptr, 9);
    C_IPCWidget a(1, &kLabel, 1, nullptr), b(2, &kLabel, 2, nullptr);
    panel.InsertChild(-1, &a);
    panel.InsertChild(-1, &b);
    C_IPCWidget* copy = panel.Clone();
    auto* clone = static_cast<C_IPCPanel*>(copy);
    ASSERT_NE(clone->m_PnlDescriptor, nullptr);
    EXPECT_NE(clone->m_PnlDescriptor, panel.m_PnlDescriptor);
    EXPECT_NE(clone->Entries(), panel.Entries());
    EXPECT_EQ(clone->m_PnlDescriptor->layout_id, 9);
    EXPECT_EQ(Entries(*clone), Entries(panel));
    EXPECT_EQ(clone->m_Creation.definition, clone->m_PnlDescriptor);
    delete copy;  // frees its own record and entries only
    EXPECT_EQ(Entries(panel), (std::vector<Entry>{{1, false}, {2, true}}));
}

TEST(Wrappers, TextsBeforeCreationAndClosingANeverOpenedPanel) {
    C_IPCWidget label(5, &kLabel, 15, nullptr);
    label.SetText(C_String("one"));
    label.SetText(C_String("two"));
    ASSERT_NE(label.m_Pending, nullptr);
    const std::vector<AttrWord> w = Words(label.m_Pending->GetPacked());
    ASSERT_EQ(w.size(), 5u);
    EXPECT_EQ(w[1], attr_long(ATTR_TEXT));
    EXPECT_EQ(w[3], attr_long(ATTR_TEXT)) << "two text attributes are pending";
    // A copy has a list of its own.
    C_IPCWidget copy(label);
    EXPECT_NE(copy.m_Pending, label.m_Pending);
    EXPECT_EQ(Words(copy.m_Pending->GetPacked()), w);

    C_PanelApp app(0, false);
    const PANEL_DEFINITION fixed = {nullptr, nullptr, 5};
    C_IPCPanel panel(&app, &fixed);
    EXPECT_FALSE(panel.Close());
    EXPECT_EQ(panel.m_State, IPCPNL_STATE_INITIAL);
    EXPECT_EQ(app.PanelCount(), 0);
    // A closed wrapper is not created; its lookups find nothing.
    EXPECT_FALSE(panel.IsCreated());
}

// A widget that records the events sent to it and answers attribute reads
// with id + 1.
struct EventSeen {
    std::uint16_t event;
    OocWord a1, a2, a3;
};
std::vector<EventSeen> g_widget_events;
OocWord RecordEvent(void*, std::uint16_t event, OocWord a1, OocWord a2, OocWord a3) {
    g_widget_events.push_back({event, a1, a2, a3});
    return event == WGT_GET_ATTRIBUTE ? a1 + 1 : 0;
}
const OocEvent kRecorderEvents[] = {{WGT_SET_ATTRIBUTE, RecordEvent}, {WGT_GET_ATTRIBUTE, RecordEvent}, {0, nullptr}};
const OocClass kRecorder = {&kRecorder, &Object_Class, kRecorderEvents, 2, sizeof(OocObject), "Recorder"};

TEST(Wrappers, AttributesGoToTheWidgetWithTheirExtraWord) {
    OocObject core{&kRecorder};
    C_IPCWidget widget(nullptr, &core, 9);
    g_widget_events.clear();
    widget.SetAttribute(0x300B, 4, 0x55);
    widget.SetAttribute(0x3008, 7);
    ASSERT_EQ(g_widget_events.size(), 2u);
    EXPECT_EQ(g_widget_events[0].event, WGT_SET_ATTRIBUTE);
    EXPECT_EQ(g_widget_events[0].a1, 0x300Bu);
    EXPECT_EQ(g_widget_events[0].a2, 4u);
    EXPECT_EQ(g_widget_events[0].a3, 0x55u);
    EXPECT_EQ(g_widget_events[1].a3, 0u);
    EXPECT_EQ(widget.GetAttribute(0x3008), 0x3009u);
}

TEST(Wrappers, ListCountAndFocusBeforeTheListExists) {
    C_PanelApp app(0, false);
    const ucs2_char one[] = {'1', 0}, two[] = {'2', 0}, three[] = {'3', 0};
    const ucs2_char* texts[] = {one, two, three, nullptr};
    C_ListDialog list(&app, texts, 2);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetFocus(), 2);
    const ucs2_char* none[] = {nullptr};
    C_ListDialog empty(&app, none, 0);
    EXPECT_EQ(empty.GetCount(), 0);
    C_IPCPanel panel(&app, static_cast<const PANEL_DEFINITION*>(nullptr));
    EXPECT_EQ(panel.GetHandle(), 0u);
    EXPECT_EQ(panel.GetState(), IPCPNL_STATE_INITIAL);
}

TEST(DelegatedCalls, RequestRecordMessageAndKey) {
    const DelegRPC r = DelegRPC_Request(0x4300, 11, 22, 33);
    EXPECT_EQ(r.event, 0x4300);
    EXPECT_EQ(r.arg1, 11u);
    EXPECT_EQ(r.arg2, 22u);
    EXPECT_EQ(r.arg3, 33u);
    EXPECT_EQ(r.kind, DELEGRPC_KIND_NEW);
    EXPECT_EQ(r.Instance, nullptr);
    EXPECT_EQ(r.result, 0u);
    EXPECT_EQ(r.create, nullptr);

    DelegRPCMessage* m = DelegRPC_MessageNew(DELEGRPC_MSG_REPLY, DELEGRPC_MARKER, DELEGRPC_FORM_INLINE);
    ASSERT_NE(m, nullptr);
    auto* payload = reinterpret_cast<std::uint8_t*>(m);
    EXPECT_EQ(payload[0], 0);
    EXPECT_EQ(payload[1], DELEGRPC_MSG_REPLY);
    EXPECT_EQ(m->marker, DELEGRPC_MARKER);
    EXPECT_EQ(m->form, DELEGRPC_FORM_INLINE);
    EXPECT_EQ(zn_resource(payload - KMF_HEADER_SIZE), DELEGRPC_RESOURCE);
    EXPECT_EQ(cpp_msg_key(payload), 0xE105);
    const DelegRPC* inside = DelegRPC_Of(payload);
    ASSERT_EQ(inside, &m->rpc.record);
    EXPECT_EQ(inside->event, 0);
    EXPECT_EQ(inside->kind, 0u) << "the record is zeroed";
    cpp_msg_free(payload);
    cpp_msg_free(nullptr);

    // Another server's answer: its resource and message id.
    std::uint8_t* answer = cpp_msg_alloc(4);
    ASSERT_NE(answer, nullptr);
    zn_resource_set(answer - KMF_HEADER_SIZE, 0x43);
    answer[1] = 0x06;
    EXPECT_EQ(cpp_msg_key(answer), 0x4306);
    cpp_msg_free(answer);
}

TEST(Wrappers, TimerMilliseconds) {
    EXPECT_EQ(C_Timer::Ticks(12), 2);
    EXPECT_EQ(C_Timer::Ticks(4), 0);
    EXPECT_EQ(C_Timer::Ticks(15), 3);
}

}  // namespace
