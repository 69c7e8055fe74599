// InboxSettings: the state machine of the inbox settings page. Every event
// sets a state whose action then runs.
#include "inbox_sett.h"

#include <cstring>

#include "inbox_lib.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel.h"
#include "rz_browser_application.h"
#include "text.h"
#include "zn.h"

namespace {

constexpr std::uint16_t kTextAttr = 0x3004;
constexpr std::uint32_t kOptionsFlags = 0x8000;
constexpr RtcDelegStart kSetClockRequest{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 1};

// The second note type.
const PANEL_DEFINITION kNoteSecond = {nullptr, nullptr, 0x181};

InboxSettings g_app;
bool g_created = false;

InboxSettings* S(void* o) { return static_cast<InboxSettings*>(o); }

// Reports an event that has no place in the present state. The macro passes the file and line of
// its place of use, so the report names the handler and not this helper.
void Unexpected(const char* file, int line) { host::assert_report("0", file, line); }
#define INBOX_SETT_UNEXPECTED() Unexpected(__FILE__, __LINE__)

// The lookup may give a proxy instead of the object itself. A proxy is only released and gets no
// open event, and a null result ends the step quietly.
void ToBrowserSett() {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, BROWSER_SETT_OBJECT));
    if (!object) return;
    if (!CL_IsProxy(object)) ooc_send1(object, BROWSER_SETT_OPEN, BROWSER_SETT_OPEN_INBOX_ITEM);
    else ooc_send0(object, CL_RELEASE);
}

void ToMenu() {
    RZ_Browser_Application* browser = RZ_Browser_Application_Get();
    if (browser && browser->menu.cls) ooc_send0(&browser->menu, INBOX_SETT_MENU_CLOSE);
}

// Packs both settings into one word, setting 1 in the low byte and setting 2 in the high one: only
// setting 2 on gives 0x0100, both on 0x0101. Changing one setting rewrites the other from memory,
// so both fields must be up to date before the call.
void Save(InboxSettings* a) { InboxSett_Write(static_cast<std::uint16_t>(a->setting1 | a->setting2 << 8)); }

// Reads the stored settings afresh at each showing, which also brings setting1 and setting2 up to
// date for the options lists and for Save. A stored value other than 1 counts as off.
void ShowList(InboxSettings* a) {
    std::uint8_t on1 = 0, on2 = 0;
    InboxSett_Read(&on1, &on2);
    a->setting1 = on1 == 1 ? 1 : 0;
    a->setting2 = on2 == 1 ? 1 : 0;
    a->items[0] = {TEXT_ID(INBOX_SETT_TXT_LABEL_1), TEXT_ID(a->setting1 ? INBOX_SETT_TXT_ON_1 : INBOX_SETT_TXT_OFF_1),
                   INBOX_SETT_ITEM_1};
    a->items[1] = {TEXT_ID(INBOX_SETT_TXT_LABEL_2), TEXT_ID(a->setting2 ? INBOX_SETT_TXT_ON_2 : INBOX_SETT_TXT_OFF_2),
                   INBOX_SETT_ITEM_2};
    a->items[2] = {nullptr, nullptr, 0};
    // The block points at a->items, so the rows live in the instance and not on the stack, where
    // they would be gone once this function returns.
    a->list = {TEXT_ID(INBOX_SETT_TXT_SELECT), TEXT_ID(INBOX_SETT_TXT_BACK), TEXT_ID(INBOX_SETT_TXT_TITLE), a->items,
               a->highlighted, 0};
    if (void* list = SettListDeleg_Create(a)) ooc_send2(list, SETTLIST_SHOW, ooc_ptr(a), ooc_ptr(&a->list));
}

// The order of the two items is a contract with Choose: index 0 is on and index 1 is off. The
// present value is preselected by the same rule, so a setting that is off gives selected = 1.
void ShowOptions(InboxSettings* a, std::uint16_t title, bool on) {
    auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!r) return;
    std::memset(r, 0, sizeof *r);
    r->items[0] = TEXT_ID(INBOX_SETT_TXT_ON_1);
    r->items[1] = TEXT_ID(INBOX_SETT_TXT_OFF_1);
    r->icons[0] = r->icons[1] = 1;
    r->title = TEXT_ID(title);
    r->texts[0] = TEXT_ID(INBOX_SETT_TXT_SELECT);
    r->texts[1] = TEXT_ID(INBOX_SETT_TXT_BACK);
    r->flags = kOptionsFlags;
    r->count = 2;
    r->selected = on ? 0 : 1;
    // The dialog copies the request.
    a->optionsDialog = opt_delegApplication_create(0, a);
    if (a->optionsDialog) ooc_send1(a->optionsDialog, OPT_DELEG_START, ooc_ptr(r));
    // Reached with or without a dialog, so the request is freed on both paths.
    os_block_dealloc(r);
}

// Shows a->noteText, which the caller sets before entering INBOX_SETT_NOTE. The parameters are
// kept in the instance, so the pointer passed on stays valid after the return. When the note
// closes, Notified goes back to the list.
void Note(InboxSettings* a) {
    a->noteParams[0] = 3;
    a->noteParams[1] = attr_long(kTextAttr);
    a->noteParams[2] = ooc_ptr(TEXT_ID(a->noteText));
    a->noteParams[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNoteSecond), ooc_ptr(a->noteParams), 0);
}

// A non-null confirmation also marks that a request is out, so a second call does nothing until
// ClockAnswer has cleared it. The instance owns the block, and ClockAnswer or Finalise frees it.
void AskClock(InboxSettings* a) {
    if (a->confirmation) return;
    a->confirmation = static_cast<RtcDelegStart*>(os_block_alloc(sizeof kSetClockRequest));
    void* dialog = a->confirmation ? rtc_delegApplication_create(0, a) : nullptr;
    if (!dialog) {
        // Without a dialog no answer will come to free the block. Clearing the pointer as well
        // lets a later attempt pass the check at the top.
        if (a->confirmation) os_block_dealloc(a->confirmation);
        a->confirmation = nullptr;
        return;
    }
    *a->confirmation = kSetClockRequest;
    ooc_send1(dialog, RTC_DELEGATE_START, ooc_ptr(a->confirmation));
}

// The state is stored before its action runs, so an event the action brings about is judged
// against the new state. Entering the present state again is allowed and simply repeats its
// action.
void Go(InboxSettings* a, std::uint16_t state) {
    a->state = state;
    switch (state) {
        case INBOX_SETT_BACK:
            // Leaving the page, here and in INBOX_SETT_LEAVE, forgets the row, so the next opening
            // starts with no item highlighted.
            a->highlighted = 0;
            ToBrowserSett();
            break;
        case INBOX_SETT_LIST: ShowList(a); break;
        case INBOX_SETT_OPTIONS_1: ShowOptions(a, INBOX_SETT_TXT_TITLE_1, a->setting1 == 1); break;
        case INBOX_SETT_OPTIONS_2: ShowOptions(a, INBOX_SETT_TXT_LABEL_2, a->setting2 == 1); break;
        case INBOX_SETT_NOTE: Note(a); break;
        case INBOX_SETT_LEAVE:
            a->highlighted = 0;
            ToMenu();
            break;
        case INBOX_SETT_CONFIRM: AskClock(a); break;
        default: break;
    }
}

// An option chosen with the key that confirms it.
void Choose(InboxSettings* a, OocWord index) {
    // Turning setting 1 on is the one choice not stored here: setting1 stays as it was until
    // ClockAnswer gets status 1. The other choices are saved at once and then confirmed by a note.
    // Callers have checked InOptions, so the else branch below means setting 2.
    if (a->state == INBOX_SETT_OPTIONS_1) {
        if (index == 0) {
            a->noteText = INBOX_SETT_TXT_SAVED_ON_1;
            Go(a, INBOX_SETT_CONFIRM);
        } else {
            a->setting1 = 0;
            Save(a);
            a->noteText = INBOX_SETT_TXT_SAVED_OFF_1;
            Go(a, INBOX_SETT_NOTE);
        }
    } else {
        a->setting2 = index == 0 ? 1 : 0;
        Save(a);
        a->noteText = index == 0 ? INBOX_SETT_TXT_SAVED_ON_2 : INBOX_SETT_TXT_SAVED_OFF_2;
        Go(a, INBOX_SETT_NOTE);
    }
}

bool InOptions(const InboxSettings* a) {
    return a->state == INBOX_SETT_OPTIONS_1 || a->state == INBOX_SETT_OPTIONS_2;
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxSettings* a = S(o);
    // The class pointer and the index are already in the object when this event arrives. They are
    // carried over the memset, which would otherwise wipe them before the superclass is called and
    // the object registered.
    const OocClass* cls = a->base.base.cls;
    const std::uint8_t index = a->base.base.app_index;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    a->base.base.app_index = index;
    return ooc_send_super(&InboxSettings_Class, o, id, a1, a2, a3);
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxSettings* a = S(o);
    // Frees the request of a clock dialog that has not answered yet.
    if (a->confirmation) os_block_dealloc(a->confirmation);
    a->confirmation = nullptr;
    return ooc_send_super(&InboxSettings_Class, o, id, a1, a2, a3);
}

OocWord Open(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Go(S(o), INBOX_SETT_LIST);
    return 0;
}

// Serves both kinds of list, and the state decides what the value means: in the list state it is
// an item id, 2 or 4, and in the options states an index, 0 for on. A null record reads as 0,
// which matches no item id.
OocWord ListAnswer(void* o, std::uint16_t, OocWord, OocWord kind, OocWord record) {
    InboxSettings* a = S(o);
    const auto* block = ooc_as<const SettListBlock>(record);
    const std::uint16_t value = block ? block->selected : 0;
    if (a->state == INBOX_SETT_LIST) {
        if (kind == SETTLIST_CHOSEN && (value == INBOX_SETT_ITEM_1 || value == INBOX_SETT_ITEM_2)) {
            // Remembered so that the list comes back with this row highlighted after the options
            // or the note.
            a->highlighted = value;
            Go(a, value == INBOX_SETT_ITEM_1 ? INBOX_SETT_OPTIONS_1 : INBOX_SETT_OPTIONS_2);
        } else if (kind == SETTLIST_BACK) {
            Go(a, INBOX_SETT_BACK);
        } else if (kind == SETTLIST_EXIT) {
            Go(a, INBOX_SETT_LEAVE);
        }
    } else if (InOptions(a)) {
        if (kind == SETTLIST_CHOSEN) Choose(a, value);
        else if (kind == SETTLIST_BACK) Go(a, INBOX_SETT_LIST);
        else if (kind == SETTLIST_EXIT) Go(a, INBOX_SETT_LEAVE);
    } else {
        INBOX_SETT_UNEXPECTED();
    }
    return 0;
}

OocWord OptionChosen(void* o, std::uint16_t, OocWord index, OocWord key, OocWord) {
    InboxSettings* a = S(o);
    // Cleared before Go, because Go may open a new options list and store its pointer in this same
    // field.
    a->optionsDialog = nullptr;
    if (!InOptions(a)) {
        INBOX_SETT_UNEXPECTED();
        return 0;
    }
    // With another key nothing is stored: entering the same state again reopens the options list
    // with the present value selected.
    if (key != OPT_DELEG_SOFTKEY_A) Go(a, a->state);
    else Choose(a, index);
    return 0;
}

OocWord OptionsLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    S(o)->optionsDialog = nullptr;
    Go(S(o), INBOX_SETT_LIST);
    return 0;
}

// Unlike OptionsLeft, which returns to the list, this leaves the settings page altogether through
// the menu.
OocWord OptionsKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    S(o)->optionsDialog = nullptr;
    Go(S(o), INBOX_SETT_LEAVE);
    return 0;
}

// Takes the events that tell a dialog has gone or ended. The state moves on the dialogs' answers
// alone, so nothing is left to do here.
OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// Only a notification that arrives in INBOX_SETT_NOTE is taken as the closing of the note; in
// other states it goes on to the superclass.
OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    InboxSettings* a = S(o);
    // The note closed.
    if (a->state == INBOX_SETT_NOTE) {
        Go(a, INBOX_SETT_LIST);
        return 0;
    }
    return ooc_send_super(&InboxSettings_Class, o, id, a1, a2, a3);
}

// Status 1 turns setting 1 on and shows the note, 2 goes back to its options, and 0 or 3 leaves
// the page; a missing result counts as 0. With setting 1 off and status 2, Save writes the
// unchanged 0 and the options reopen with off selected. A status above 3 is reported and stores
// nothing.
OocWord ClockAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    InboxSettings* a = S(o);
    const auto* result = ooc_as<const RtcDelegResultRecord>(a1);
    const std::uint32_t value = result ? result->status : 0;
    // Done before any change of state, so that a later INBOX_SETT_CONFIRM finds the pointer null
    // and can ask again.
    if (a->confirmation) os_block_dealloc(a->confirmation);
    a->confirmation = nullptr;
    if (value > 3) {
        INBOX_SETT_UNEXPECTED();
        return 0;
    }
    if (value == 1) a->setting1 = 1;
    Save(a);
    if (value == 1) {
        a->noteText = INBOX_SETT_TXT_SAVED_ON_1;
        Go(a, INBOX_SETT_NOTE);
    } else if (value == 2) {
        Go(a, INBOX_SETT_OPTIONS_1);
    } else {
        Go(a, INBOX_SETT_LEAVE);
    }
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {INBOX_SETTINGS_OPEN, Open},
    {SETTLIST_ANSWER, ListAnswer},
    {OPT_DELEG_CHOSEN, OptionChosen},
    {OPT_DELEG_BACK, OptionsLeft},
    {OPT_DELEG_KEY, OptionsKey},
    {OPT_DELEG_GONE, Ignored},
    {PANELAPP_NOTIFIED, Notified},
    {RTC_DELEGATE_RESULT, ClockAnswer},
    {RTC_DELEGATE_ENDED, Ignored},
    {0, nullptr},
};

}  // namespace

// The 11 counts the entries of kEvents without the closing {0, nullptr}, so it must change
// whenever a handler is added or removed.
const OocClass InboxSettings_Class = {&InboxSettings_Class, &PanelApp_Class, kEvents, 11, sizeof(InboxSettings),
                                      "InboxSettings"};

// Does nothing while the instance is still registered. If it has been unregistered, the same
// static object is wiped and built again. The index is set to the unregistered value before
// ooc_new, since Construct carries it over its own memset into the registration.
void InboxSettings_Create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&InboxSettings_Class, &g_app, 0, 0);
    CM_ComMgr_Register(&g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

InboxSettings* InboxSettings_Instance() { return g_created ? &g_app : nullptr; }
