/*
 * Turns what the browser panel sends into calls on one phone view, through event structures or
 * direct view functions. Construction makes the view and hands it to the application's shell;
 * finalising deletes it. A key passes through several handlers that share keyPending, lastKey and
 * lastKeyChar in the view: the press offers the key to the page, a hold sends it again as an
 * access key, and the release may activate with a digit the page refused. Control keys the page
 * refuses fall back to the browser's own actions, such as the options list or going back.
 */
#include "rz_browser_viewwidget.h"

#include <cstring>

#include "cm_commgr.h"
#include "os_mem.h"
#include "panel.h"
#include "rz_browser_application.h"
#include "rz_evt.h"
#include "rz_mvc_ujxshell.h"
#include "rz_optionslist.h"
#include "rz_system_timer_ujx.h"
#include "rz_widgetif.h"
#include "text.h"

namespace {

RZ_MVC_ViewWidget* V(void* o) { return static_cast<RZ_MVC_ViewWidget*>(o); }
// Null while the widget has no view, which is so during a failed construction and once finalising
// has begun; callers test for it.
RZ_MVC_View_t* View(void* o) { return V(o)->view ? &V(o)->view->super : nullptr; }
RZ_Browser_Application* App() { return RZ_Browser_Application_Get(); }

bool IsDigit(std::uint16_t c) { return c >= '0' && c <= '9'; }

// The phone key as the view's key: a character, a control key, or -1.
struct Key {
    bool character;
    std::int32_t code;
};
// Digits, '*' and '#' keep their character code, so '5' gives {true, 0x35}. The other keys get
// small control codes, so 0xE00D gives {false, 2}. KeyPress drops a key with code -1.
Key Translate(std::uint16_t key) {
    if (IsDigit(key) || key == '*' || key == '#') return {true, key};
    switch (key) {
        case 0xE005: return {false, 0};
        case 0xE006: return {false, 1};
        case 0xE00D: return {false, 2};
        case 0xE00E: return {false, 3};
        case 0xE007: return {false, 4};
        case 0xE008: return {false, 5};
        case 0xE003: return {false, 9};
        case 0xE004: return {false, 10};
        case 0xE009: return {false, 11};
        default: return {false, -1};
    }
}

// Focus is given up before the list is shown. Draw takes it back the next time it finds the
// browser unfocused.
void OpenOptions() {
    ooc_send0(App(), RZ_BROWSER_EV_LOSE_FOCUS);
    RZ_Browser_SendEvent(OPTIONSLIST_OBJECT, OPTIONSLIST_SHOW);
}

// The clear key the page leaves alone closes the browser, as the phone's
// other screens close on it toward the idle screen (the red key's way out,
// the panel's end-key notification): its menu goes with it.
void CloseTowardIdle() { RZ_Browser_Close(0); }

// The back key's query: the first answer leaves the browser.
RZ_Word QueryAnswered(RZ_Word, RZ_Word status, RZ_Word code, RZ_Word) {
    if (status == RZ_STAT_SUCCESS && code == 1) RZ_Browser_Close(0);
    return 0;
}

// Loads from the history through the shell. A missing shell counts as a failure, and every failure
// ends in the query, out of memory after its report has been sent.
void GoBack(void* o) {
    RZ_Browser_Application* app = App();
    const RZ_Status_t status = app->shell ? RZ_MVC_Shell_HistoryLoad(&app->shell->super, 0) : RZ_STAT_UNEXPECTED_ERROR;
    if (status == RZ_STAT_SUCCESS) return;
    if (status == RZ_STAT_OUT_OF_MEMORY) RZ_MVC_ViewWidget_ReportOutOfMemory();
    const RZ_Browser_AppServices_t& services = RZ_Browser_AppServicesTable;
    if (services.showConfirm)
        services.showConfirm(o, TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_QUERY), TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_YES),
                             TEXT_ID(RZ_MVC_VIEWWIDGET_TEXT_NO), ooc_ptr(o), QueryAnswered);
}

// ---- Events ----

// A widget whose view cannot be made is not created.
OocWord New(void* desc, std::uint16_t, OocWord memory, OocWord a2, OocWord a3) {
    auto* cls = static_cast<const OocClass*>(desc);
    // Memory passed in is used as it is. A block allocated here is zeroed first and is the only
    // one freed again if construction fails.
    void* o = memory ? ooc_as<void>(memory) : os_block_alloc(cls->size);
    if (!o) return 0;
    if (!memory) std::memset(o, 0, cls->size);
    static_cast<OocObject*>(o)->cls = cls->classSelf;
    ooc_send(o, OOC_CONSTRUCT, memory, a2, a3);
    if (V(o)->view) return ooc_ptr(o);
    // The view is null here, so Finalise skips its deletion and just runs the base class's part.
    ooc_send0(o, OOC_FINALIZE);
    if (!memory) os_block_dealloc(o);
    return 0;
}

// A failed view leaves the field null but still returns the object; New reads the field to decide
// whether the widget survives.
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    DrawableWidget_ConstructFrom(&RZ_MVC_ViewWidget_Class.base, o, ooc_as<const PANEL_CHILD_ENTRY>(a2),
                                 ooc_as<const PANEL_CREATION>(a3));
    RZ_MVC_UJXView_t* view = RZ_MVC_UJXView_New(ooc_ptr(&RZ_Browser_AppServicesTable));
    V(o)->view = view;
    if (!view) return ooc_ptr(o);
    // Without a shell the view is still made and kept, but it is not attached to one here.
    if (RZ_Browser_Application* app = App(); app->shell) RZ_MVC_Shell_SetView(&app->shell->super, &view->super);
    RZ_MVC_UJXView_SetWidget(view, o);
    return ooc_ptr(o);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (RZ_MVC_UJXView_t* view = V(o)->view) {
        // The field is cleared before the deletion, so an event that reaches the widget meanwhile
        // finds no view instead of a half-deleted one.
        V(o)->view = nullptr;
        RZ_Object_Delete(view);
    }
    return ooc_send_super(&RZ_MVC_ViewWidget_Class.base, o, id, a1, a2, a3);
}

// The widget's area: x and y 8-bit, width 16-bit, height 8-bit; the 4
// pixels on the right and at the bottom hold the scroll bars.
OocWord Draw(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* area = ooc_as<const WIDGET_RECT>(a1);
    RZ_MVC_View_t* view = View(o);
    if (!view || !area) return a1;
    // Drawing is also how focus comes back, for example after the options list took it. It is
    // regained before the view draws.
    if (!RZ_Browser_IsFocused()) ooc_send0(App(), RZ_BROWSER_EV_GAIN_FOCUS);
    // An area 128 wide and 100 high gives the view 124 by 96 at the same x and y.
    const RZ_GDI_Rectangle_t bounds = {area->x, area->y, static_cast<RZ_Int16>(area->width - 4),
                                       static_cast<RZ_Int16>(area->height - 4)};
    RZ_MVC_View_SetDisplayBounds(view, &bounds);
    RZ_MVC_View_CallDraw(view);
    return a1;
}

// The argument is the address of the tree pointer, read when the event is handled, so that
// variable must still exist then. ShowBox gets the box itself.
OocWord SetBoxTree(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_MVC_View_t* view = View(o);
    auto** field = ooc_as<RZ_LMgr_Box_t*>(a1);
    if (view && field) RZ_MVC_View_CallSetBoxTree(view, *field);
    return 0;
}

OocWord ShowBox(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (RZ_MVC_View_t* view = View(o)) RZ_MVC_View_CallShowBox(view, ooc_as<RZ_LMgr_Box_t>(a1));
    return 0;
}

OocWord Activate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_MVC_View_t* view = View(o);
    if (!view) return 0;
    // The event lives on the stack and is valid for the length of the call alone.
    RZ_Evt_ActivateEvent_t event;
    RZ_Evt_ActivateEvent_Initialize(&event);
    RZ_MVC_View_CallProcessEvent(view, &event.super);
    return 0;
}

OocWord SaveToPhoneBook(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_MVC_View_t* view = View(o);
    if (!view) return 0;
    RZ_Evt_SaveToPhoneBookEvent_t event;
    RZ_Evt_SaveToPhoneBookEvent_Initialize(&event);
    RZ_MVC_View_CallProcessEvent(view, &event.super);
    return 0;
}

OocWord SelectTabItem(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (RZ_MVC_View_t* view = View(o)) RZ_MVC_View_ActivateTabItem(view, static_cast<RZ_Uint16>(a1 & 0xFFFF));
    return 0;
}

// The keys the browser panel gives its view end there: the panel fills the
// applications' area, and a key it passed on would reach the screen below.
constexpr OocWord kKeyTaken = 1;

OocWord KeyPress(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_MVC_UJXView_t* ujx = V(o)->view;
    if (!ujx) return kKeyTaken;
    RZ_MVC_View_t* view = &ujx->super;
    // Cleared before anything else, so a press that is dropped or taken cannot leave an earlier
    // digit waiting for its release.
    ujx->keyPending = 0;
    const Key key = Translate(static_cast<std::uint16_t>(a1));
    if (key.code < 0) return kKeyTaken;
    // Control codes are stored too. They run from 0 to 11, below '0' (48), so the release and
    // repeat handlers never mistake them for characters.
    ujx->lastKey = ujx->lastKeyChar = static_cast<RZ_Uint16>(key.code);
    if (key.character) {
        RZ_Evt_UnicodeKeyEvent_t event;
        RZ_Evt_UnicodeKeyEvent_Initialize(&event, static_cast<RZ_Ucs2>(key.code));
        // The page did not take the character; DigitActivate may still use it when the key is
        // released.
        if (!RZ_MVC_View_CallProcessEvent(view, &event.super.super)) ujx->keyPending = 1;
        return kKeyTaken;
    }
    RZ_Evt_ControlKeyEvent_t event;
    RZ_Evt_ControlKeyEvent_Initialize(&event, key.code);
    // The browser's own meaning of a control key applies only if the page refuses the event.
    if (RZ_MVC_View_CallProcessEvent(view, &event.super.super)) return kKeyTaken;
    switch (key.code) {
        case 0:
        case 11: {
            RZ_Evt_ActivateEvent_t activate;
            RZ_Evt_ActivateEvent_Initialize(&activate);
            // Select or call first tries to activate what the page has. The options open only if
            // nothing took that and no load is running.
            if (!RZ_MVC_View_CallDispatchEvent(view, &activate.super) && App()->state.loadDepth == 0) OpenOptions();
            break;
        }
        case 1: CloseTowardIdle(); break;
        case 9: OpenOptions(); break;
        case 10: GoBack(o); break;
        default: break;
    }
    return kKeyTaken;
}

OocWord DigitActivate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_MVC_UJXView_t* ujx = V(o)->view;
    if (!ujx) return kKeyTaken;
    // Pending means the press was refused and no repeat followed. For '4' the release activates
    // with value 0x34; if a box accepts and leaves the value in place, 0x34 is sent on as its
    // first key. A pending '*' or '#' is cleared without activating.
    if (ujx->keyPending == 1) {
        ujx->keyPending = 0;
        if (IsDigit(ujx->lastKey)) {
            RZ_Evt_ActivateEvent_t event;
            RZ_Evt_ActivateEvent_Initialize(&event);
            event.activationType = 1;
            event.value = RZ_MVC_ViewWidget_DigitKeyValue(ujx->lastKey);
            // The box that takes the key clears the value.
            if (RZ_MVC_View_CallDispatchEvent(&ujx->super, &event.super) && event.value != 0)
                RZ_MVC_ViewWidget_SendKey(static_cast<std::uint16_t>(event.value));
        }
    }
    // 0xFFFF is neither a digit nor '*' or '#', so a repeat or release without a new press does
    // nothing.
    ujx->lastKey = ujx->lastKeyChar = 0xFFFF;
    return kKeyTaken;
}

OocWord KeyRepeat(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    RZ_MVC_UJXView_t* ujx = V(o)->view;
    if (!ujx) return kKeyTaken;
    // A held key must not activate as well when it is released.
    ujx->keyPending = 0;
    const RZ_Uint16 c = ujx->lastKeyChar;
    // Taking the character away limits a hold to one access-key event; further repeats find 0xFFFF
    // and stop below.
    ujx->lastKeyChar = 0xFFFF;
    if (!IsDigit(c) && c != '#' && c != '*') return kKeyTaken;
    RZ_Evt_UnicodeKeyEvent_t event;
    RZ_Evt_UnicodeKeyEvent_Initialize(&event, c);
    event.super.flag1 = 1;  // the access-key flag: a held key
    RZ_MVC_View_CallProcessEvent(&ujx->super, &event.super.super);
    return kKeyTaken;
}

OocWord KeyRelease(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (RZ_MVC_UJXView_t* ujx = V(o)->view) ujx->keyPending = 0;
    return kKeyTaken;
}

OocWord TimerExpired(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    RZ_System_UJXTimer_Expired(static_cast<RZ_Uint8>(a1));
    return 0;
}

// The label is looked up by id among the panel's children, since the view widget is only its
// sibling. A missing parent, record or label leaves everything unchanged.
OocWord SetLabel(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* panel = static_cast<Panel*>(static_cast<CoreWidget*>(o)->parent);
    if (!panel || !a2) return 0;
    if (void* label = panel_child_by_id(panel, static_cast<std::uint16_t>(a1))) {
        ooc_send1(label, WGT_SET_ATTRIBUTES, a2);
        // Marks the label for redrawing after its attributes have changed.
        CoreWidget_SetDirty(label, 1);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_NEW, New},
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {WGT_DRAW, Draw},
    {RZ_MVC_VIEWWIDGET_SET_BOX_TREE, SetBoxTree},
    {RZ_MVC_VIEWWIDGET_SHOW_BOX, ShowBox},
    {RZ_MVC_VIEWWIDGET_ACTIVATE, Activate},
    {RZ_MVC_VIEWWIDGET_SAVE_TO_PHONEBOOK, SaveToPhoneBook},
    {RZ_MVC_VIEWWIDGET_SELECT_TAB_ITEM, SelectTabItem},
    {RZ_MVC_VIEWWIDGET_KEY_PRESS, KeyPress},
    {RZ_MVC_VIEWWIDGET_DIGIT_ACTIVATE, DigitActivate},
    {RZ_MVC_VIEWWIDGET_KEY_REPEAT, KeyRepeat},
    {RZ_MVC_VIEWWIDGET_KEY_RELEASE, KeyRelease},
    {RZ_MVC_VIEWWIDGET_TIMER, TimerExpired},
    {RZ_MVC_VIEWWIDGET_SET_LABEL, SetLabel},
    {0, nullptr},
};

}  // namespace

// The 15 counts the entries of kEvents without the closing null pair, so it must change with the
// table. Draw is entered both there and in this record.
const WidgetClass RZ_MVC_ViewWidget_Class = {
    {&RZ_MVC_ViewWidget_Class.base, &DrawableWidget_Class.base, kEvents, 15, sizeof(RZ_MVC_ViewWidget),
     "RZ_MVC_ViewWidget"},
    nullptr, Draw, 0, 4, DrawableWidget_styles};

void RZ_MVC_ViewWidget_SendKey(std::uint16_t keyValue) {
    // To the editor the box opened, which types it once it has started,
    // before the keys pressed after it. Sent round through the keyboard
    // server instead, the key came back behind the keys the server had read
    // from the keypad meanwhile: the digit that opened an empty box reached
    // its editor after the next one (4 then 2 typed "24").
    RZ_Browser_SendEvent(RZ_BROWSER_OBJECT_WIDGET_IF, RZWIDGETIF_FIRST_KEY, keyValue);
}

// Success means that a message could be made, even if sending it failed; an unsent message is
// deleted here.
RZ_Status_t RZ_MVC_ViewWidget_ReportOutOfMemory() {
    RZ_Uint16 src = 0, dst = 0;
    RZ_Msg_GetThisAddress(&src);
    RZ_Msg_GetAddress(1, &dst);
    RZ_Msg_t* msg = RZ_Msg_New(0, src, dst, RZ_BROWSER_MSG_CLOSED);
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    if (RZ_Msg_Send(msg) != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return RZ_STAT_SUCCESS;
}
