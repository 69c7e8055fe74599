/*
 * Supplies the fixture and page builders that the view tests share. SetUp installs a recording
 * sink and makes a view whose services table answers the focus question from a flag; what the view
 * then sends to the options list collects in one global vector until TakeOptions empties it. The
 * vector and the flag are globals since the sink and service functions get no context argument.
 * Pages made through the fixture's Page belong to the fixture, which deletes them after the view,
 * so a test must not delete them itself.
 */
#include "mvc_test_support.h"

#include <cstdio>

#include "layout_fixture.h"
#include "rz_text.h"
#include "rz_wml1x_eventhandler.h"
#include "text.h"

#include "rz_mvc_shell_services.h"

namespace mvt {

bool g_browserFocused = true;

namespace {

// The application services the view is made with: only the focus.
RZ_Status_t HasFocus() { return g_browserFocused ? 1 : 0; }
RZ_Browser_AppServices_t MakeServices() {
    // Value-initialised, so each service other than the focus query stays null.
    RZ_Browser_AppServices_t services{};
    services.hasFocus = HasFocus;
    return services;
}
const RZ_Browser_AppServices_t kServices = MakeServices();

// Additions and changes share one vector in order of arrival, so a test can check which came
// first.
std::vector<OptionEvent> g_options;

void RecordAdd(const RZ_Ucs2* label, RZ_Int32 id, RZ_Uint8 flag) {
    OptionEvent e;
    e.add = true;
    e.label = LabelText(label);
    e.id = id;
    e.flag = flag;
    g_options.push_back(e);
}
void RecordSet(RZ_Uint16 position, RZ_Uint16 field, RZ_Word value) {
    OptionEvent e;
    e.position = position;
    e.field = field;
    e.value = value;
    // For the label field the value word is a pointer to the characters. They are copied here, so
    // the record stays readable even if the buffer changes later.
    if (field == RZ_MVC_OPTION_LABEL) e.label = LabelText(reinterpret_cast<const RZ_Ucs2*>(value));
    g_options.push_back(e);
}
const RZ_MVC_OptionsListSink_t kRecorder = {RecordAdd, RecordSet};

RZ_Status_t ListenerStatus(RZ_Object_t* listener, RZ_Status_t status) {
    // The cast holds because `core` is the first member of StatusListener; the class may be set
    // only on objects that are the start of one.
    reinterpret_cast<StatusListener*>(listener)->statuses.push_back(status);
    return RZ_STAT_SUCCESS;
}
const RZ_MVC_IViewListener_Class_t kStatusListener = {
    {{RZ_Class(&RZ_MVC_IViewListener_Class), RZ_Object_Core_QuerySecondary}, 0}, ListenerStatus};

// A link's handler: takes focus, activate, access-key and timer events,
// counting all but focus events.
struct LinkHandler {
    // Must stay first: LinkProcess casts the handler pointer back to a LinkHandler.
    RZ_LMgr_EventHandler_t super;
    RZ_Uint32* count;
};
RZ_Uint8 LinkProcess(RZ_LMgr_EventHandler_t* handler, RZ_LMgr_Box_t*, RZ_Evt_Event_t* event) {
    // Focus events leave before the count, so focusing a link while a page is shown does not
    // disturb a test's figures.
    if (RZ_Object_IsInstanceOf(event, &RZ_Evt_FocusEvent_Class)) return 1;
    if (RZ_Object_IsInstanceOf(event, &RZ_Evt_ActivateEvent_Class) ||
        RZ_Object_IsInstanceOf(event, &RZ_Evt_AccessKeyEvent_Class) ||
        RZ_Object_IsInstanceOf(event, &RZ_Evt_TimerEvent_Class)) {
        auto* h = reinterpret_cast<LinkHandler*>(handler);
        if (h->count) ++*h->count;
        return 1;
    }
    return 0;
}
// The size given here is that of LinkHandler, not of its base, so RZ_Object_New makes room for
// `count`.
const RZ_LMgr_EventHandler_Class_t kLinkHandler = {
    {{{RZ_Class(&RZ_LMgr_EventHandler_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(LinkHandler),
     nullptr,
     nullptr},
    LinkProcess};

}  // namespace

std::u16string LabelText(const RZ_Ucs2* label) {
    if (!label) return u"<null>";
    // The id test comes before the string copy because an id is held in the first unit and is not
    // read as text: a first unit of 0x0C39 gives "#0C39".
    if (text_is_id(label)) {
        char id[16];
        std::snprintf(id, sizeof id, "#%04X", static_cast<unsigned>(*label));
        return std::u16string(id, id + std::char_traits<char>::length(id));
    }
    return std::u16string(reinterpret_cast<const char16_t*>(label));
}

void InitStatusListener(StatusListener* listener) { listener->core.objClass = RZ_Class(&kStatusListener); }

void ViewTest::SetUp() {
    bt::BrowserLeakTest::SetUp();
    ASSERT_TRUE(lt::FramesStart());
    g_browserFocused = true;
    g_options.clear();
    // The sink goes in before the view is made, so whatever construction sends is recorded too.
    // The baseline follows the start of the frames and precedes the view, which puts the view and
    // the pages on the counted side.
    RZ_MVC_View_SetOptionsListSinkForTest(&kRecorder);
    TakeBaseline();
    view_ = RZ_MVC_UJXView_New(reinterpret_cast<RZ_Word>(&kServices));
    ASSERT_NE(view_, nullptr);
}

void ViewTest::TearDown() {
    // The view goes first, while its page still exists, so its root box never holds a deleted
    // tree. It is null if SetUp stopped early.
    if (view_) RZ_Object_Delete(view_);
    for (RZ_LMgr_Box_t* page : pages_) RZ_Object_Delete(page);
    pages_.clear();
    RZ_MVC_View_SetOptionsListSinkForTest(nullptr);
    lt::FramesStop();
    bt::BrowserLeakTest::TearDown();
}

RZ_LMgr_Box_t* ViewTest::Page(std::initializer_list<RZ_LMgr_Box_t*> blocks) {
    RZ_LMgr_Box_t* page = lt::Block(lt::Flow(blocks));
    pages_.push_back(page);
    return page;
}

RZ_Status_t ViewTest::Show(RZ_LMgr_Box_t* page) { return RZ_MVC_View_CallSetBoxTree(view(), page); }

RZ_Bool ViewTest::Key(RZ_Int32 code) {
    RZ_Evt_ControlKeyEvent_t key{};
    RZ_Evt_ControlKeyEvent_Initialize(&key, code);
    return RZ_MVC_View_CallProcessEvent(view(), &key.super.super);
}

std::vector<OptionEvent> ViewTest::TakeOptions() {
    std::vector<OptionEvent> out;
    // The swap leaves the global vector empty, so the next take holds later events only.
    out.swap(g_options);
    return out;
}

RZ_LMgr_Box_t* ViewTest::TabEntry(RZ_Uint16 index) {
    auto* slot = static_cast<RZ_LMgr_Box_t**>(RZ_ADT_Vector_ElementAt(view_->super.tabList, index));
    return slot ? *slot : nullptr;
}

RZ_Uint16 ViewTest::TabCount() { return RZ_ADT_Vector_GetSize(view_->super.tabList); }

RZ_LMgr_Box_t* Line(std::initializer_list<RZ_LMgr_Box_t*> children) { return lt::Block(lt::Flow(children)); }

RZ_LMgr_Box_t* LinkAround(std::initializer_list<RZ_LMgr_Box_t*> children, RZ_Uint32* count) {
    auto* handler = static_cast<LinkHandler*>(RZ_Object_New(&kLinkHandler));
    // A null `count` is allowed; LinkProcess then handles the event without counting.
    if (handler) handler->count = count;
    return lt::Link(children, handler ? &handler->super : nullptr);
}

RZ_LMgr_Box_t* LinkOf(RZ_Int32 width, RZ_Int32 height, RZ_Uint32* count) {
    return LinkAround({lt::Empty(width, height)}, count);
}

RZ_LMgr_Box_t* Spacer(RZ_Int32 width, RZ_Int32 height) { return lt::Block(lt::Empty(width, height)); }

RZ_LMgr_Box_t* Keyed(RZ_LMgr_Box_t* box, RZ_Ucs2 key, const std::u16string& label) {
    RZ_LMgr_AccessKey_t* accessKey = RZ_Wml1x_AccessKey_New();
    EXPECT_EQ(RZ_LMgr_AccessKey_AddKey(accessKey, key, false), RZ_STAT_SUCCESS);
    accessKey->label = lt::NewText(label);
    RZ_LMgr_Box_SetProperty(box, RZ_CSS_PROP_WAP_ACCESSKEY, RZ_CSS_Value_Object(RZ_CSS_ValueType_AccessKey, accessKey));
    // Handing the same box back lets the call be nested inside Line.
    return box;
}

}  // namespace mvt
