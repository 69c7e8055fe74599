// alsApplication: the alternate line service. Its flows push a return
// point before they wait for the SIM, the settings store, the security
// server or a panel, and the answer that ends the wait pops it to choose
// the next step (a stack of three).
#include "als_app.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "editor_app.h"
#include "indicator_app.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "sec_msg.h"
#include "text.h"
#include "wgt_anim.h"
#include "wgt_label.h"

namespace {
// The line panel, over the idle screen while the line menu is served: it
// shows nothing; '#' held switches the line (notification 0x92), the '#'
// itself having gone to the idle editor as the one character typed.
const PanelActionWord kSwitchKey[] = {pa_head(PA_NOTIFY, ALS_NOTIFY_SWITCH_KEY, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kLineKeyMap[] = {
    {static_cast<std::uint16_t>('#' | UI_KEY_PRESS), UI_KIND_KEY_LONG | PANEL_MAP_LAST, kSwitchKey},
    {0, 0, nullptr},
};

// The lock confirmation panel: the question over "OK" (the left soft key,
// notification 0x91) and "Back" (the right soft key, 0x93); the other keys
// stay with it.
constexpr std::uint16_t kConfirmLayout = 0x1C0;
const PanelActionWord kConfirmed[] = {pa_head(PA_NOTIFY, ALS_NOTIFY_CONFIRMED, PA_LAST | PA_NONE)};
const PanelActionWord kBack[] = {pa_head(PA_NOTIFY, ALS_NOTIFY_BACK, PA_LAST | PA_NONE)};
const PANEL_MAP_ENTRY kConfirmMap[] = {
    {static_cast<std::uint16_t>(0xE003 | UI_KEY_PRESS), UI_KIND_EVENT, kConfirmed},
    {static_cast<std::uint16_t>(0xE004 | UI_KEY_PRESS), UI_KIND_EVENT | PANEL_MAP_LAST, kBack},
    {0, 0, nullptr},
};
const ucs2_char kQuestion[] = {'P', 'I', 'N', '2', ' ', 'n', 'e', 'e', 'd', 'e', 'd', 0};
const ucs2_char kOk[] = {'O', 'K', 0};
const ucs2_char kBackText[] = {'B', 'a', 'c', 'k', 0};
const AttrWord kQuestionAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kQuestion)};
const AttrWord kOkAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kOk)};
const AttrWord kBackAttrs[] = {3, attr_long(ATTR_TEXT), ooc_ptr(kBackText)};
const PANEL_CHILD_ENTRY kConfirmChildren[] = {
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kQuestionAttrs, nullptr, 0},
    {21, 0, &LabelWidget_Class.base, 21, 0, kOkAttrs, nullptr, 0},
    {25, 0, &LabelWidget_Class.base, 25 | PANEL_ZONE_LAST, 0, kBackAttrs, nullptr, 0},
};
}  // namespace

const PANEL_DEFINITION LINE_CONFIRM_PANEL = {kConfirmChildren, kConfirmMap, kConfirmLayout};
const PANEL_DEFINITION LINE_KEY_PANEL = {nullptr, kLineKeyMap, 0};

const PANEL_CHILD_ENTRY* LINE_INDICATOR() { return indicator_descriptor(4); }

namespace {

using A = alsApplication;

// A message's key holds the resource in its high byte; MessageIn sorts by it.
constexpr std::uint8_t kSimResource = 9, kStoreResource = 0x7A, kInfoResource = 0x1B, kToneResource = 0x1F,
                       kRestoreResource = 0x30;
// SIM requests and their sub-types.
constexpr std::uint8_t kSimItemReq = 0x29, kSimItemResp = 0x2A, kSimCphsReq = 0x2F, kSimCphsResp = 0x30,
                       kSimCspReq = 0x31, kSimCspResp = 0x32, kSimCardReq = 0x3B, kSimCardResp = 0x3C;
// Reading and writing the line and the lock share one request id and one answer id. The state
// tells which answer is awaited, and the handlers that use the content compare byte 2 with the
// sub-type.
constexpr std::uint8_t kSubLineRead = 0x35, kSubLineWrite = 0x36, kSubLockRead = 0x37, kSubLockWrite = 0x38,
                       kSubCphs = 0x3F, kSubCsp = 0x3B, kSubSameCard = 0xFA;
// Expected values of byte 3 in a SIM answer: one for a read, one for a write, one for the card
// comparison.
constexpr std::uint8_t kSimRead = 0x01, kSimWritten = 0xFF, kSimSameCard = 0x2A;
// Settings store messages.
constexpr std::uint8_t kStoreChanged = 0x01, kStoreRead = 0x02, kStoreReadResp = 0x03, kStoreWrite = 0x04,
                       kStoreWriteResp = 0x05;
constexpr std::uint8_t kInfoRead = 0x02, kInfoReadResp = 0x03, kInfoEntry = 0x47;

// Return points.
enum : std::uint16_t {
    // The first four mark a line switch in progress. The SIM points wait for the SIM's line item,
    // the SWITCHED points for the store's write, and below either lies the point that tells where
    // the switch began.
    RP_SWITCHED_LINE1 = 1,
    RP_SIM_LINE1 = 2,
    RP_SWITCHED_LINE2 = 3,
    RP_SIM_LINE2 = 4,
    // Waits for the stored line after the key; the two points that follow replace it once the
    // target line is known.
    RP_KEY_SWITCH = 5,
    RP_KEY_TO_LINE1 = 6,
    RP_KEY_TO_LINE2 = 7,
    // Why the confirmation panel is up: the menu was opened while locked, or the lock is to be
    // switched on.
    RP_MENU_LOCKED = 8,
    RP_LOCK = 9,
    RP_MENU_TO_LINE1 = 10,
    RP_MENU_TO_LINE2 = 11,
    RP_LOCK_ON = 12,
    RP_LOCK_OFF = 13,
    RP_CHANGED_LINE1 = 14,
    RP_CHANGED_LINE2 = 15,
    RP_SIM_CHECK = 16,
    RP_START = 17,
    RP_LOCK_READ = 18,
    RP_SAME_SIM = 19,
    RP_SIM_LINE = 20,
    RP_INFO = 21,
    // From here to RP_LINE2_STORED these are start-up steps, each resumed by WriteDone when its
    // store write is answered.
    RP_PHONE_LINE = 22,
    RP_SIM_LINE_IS_2 = 23,
    RP_SIM_LINE_IS_1 = 24,
    RP_NO_SERVICE = 25,
    RP_NEW_SIM = 26,
    RP_DORMANT = 27,
    RP_LINE2_STORED = 28,
    RP_SHOWN_LINE1 = 29,
    RP_SHOWN_LINE2 = 30,
};

alsApplication g_app;
bool g_created = false;

A* Self(void* o) { return static_cast<A*>(o); }

void Trace(const char* text) { std::fprintf(stderr, "ALS : %s\n", text); }

// Depth is limited to three. A switch by key uses two, for example RP_KEY_TO_LINE1 with
// RP_SIM_LINE1 above it, and a line change reported meanwhile puts its own point on top for a
// moment. A new flow must keep within that and pop what it pushes.
void Push(A* a, std::uint16_t point) { SM_StatePush(a->stack.stack(), point); }
std::uint16_t Pop(A* a) { return SM_StatePop(a->stack.stack()); }

// Copied with memcpy since the word need not be aligned in the message. Callers check the length
// first.
std::uint32_t Word(const std::uint8_t* p, std::uint32_t at) {
    std::uint32_t w;
    std::memcpy(&w, p + at, sizeof w);
    return w;
}

// ENTER(n): what the previous state received is forgotten.
void Enter(A* a, std::uint8_t state) {
    // SIM handlers get a pointer into this very buffer, so they must finish reading their answer
    // before they call Enter, or Store, which calls it; afterwards they would read zeros.
    std::memset(a->answer, 0, sizeof a->answer);
    a->state = state;
}

// Failures are traced and not reported to the caller. A null message means that its allocation
// failed.
void Send(A* a, std::uint8_t resource, std::uint8_t* m) {
    if (!m) {
        Trace("no memory for a request");
        return;
    }
    if (CM_ComMgr_SendToResource(resource, a, m) < 0) Trace("a request found no server");
}

// `length` is the message's size and may be larger than the list, as in the SIM reads with three
// bytes listed and a length of 4.
void SendBytes(A* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes, std::uint32_t length) {
    if (CM_ComMgr_SendBytesToResource(resource, a, bytes, length) < 0) Trace("a request was not sent");
}

// The value goes at offset 4, the place where the read answers carry theirs.
void SimItemWrite(A* a, std::uint8_t sub, std::uint32_t word) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) {
        Trace("no memory for a request");
        return;
    }
    std::memset(m, 0, 8);
    m[1] = kSimItemReq;
    m[2] = sub;
    std::memcpy(m + 4, &word, sizeof word);
    Send(a, kSimResource, m);
}

// ---- Menu, indicator, notes, panels ----

void MenuText(A* a, std::uint16_t item, std::uint8_t line, std::uint16_t text) {
    Send(a, MENU_SERVER_RESOURCE, MenuServer_item_value_request(item, line, TEXT_ID(text)));
}

// Item numbers travel high byte first: 0x1234 is sent as 0x12, 0x34. MenuSelected puts them
// together the same way.
void MenuHide(A* a, std::uint16_t item) {
    SendBytes(a, MENU_SERVER_RESOURCE,
              {0, 0x05, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item), 1}, 8);
}

void MenuMark(A* a, std::uint16_t item) {
    SendBytes(a, MENU_SERVER_RESOURCE,
              {0, MENU_REQ_CURRENT, static_cast<std::uint8_t>(item >> 8), static_cast<std::uint8_t>(item)}, 8);
}

// The notes' and the indicator's parameters are constant records: a note
// queued behind another keeps its own text.
const text_param* NoteParam(std::uint16_t text) {
    // Static, because Note passes on only the address and a waiting note reads it later. A text
    // number without a record of its own gets the "not allowed" one.
    static const text_param kLine1 = text_param_make(TEXT_ID(ALS_TXT_LINE1_NOTE));
    static const text_param kLine2 = text_param_make(TEXT_ID(ALS_TXT_LINE2_NOTE));
    static const text_param kLocked = text_param_make(TEXT_ID(ALS_TXT_LOCKED));
    static const text_param kUnlocked = text_param_make(TEXT_ID(ALS_TXT_UNLOCKED));
    static const text_param kNotAllowed = text_param_make(TEXT_ID(ALS_TXT_NOT_ALLOWED));
    switch (text) {
    case ALS_TXT_LINE1_NOTE: return &kLine1;
    case ALS_TXT_LINE2_NOTE: return &kLine2;
    case ALS_TXT_LOCKED: return &kLocked;
    case ALS_TXT_UNLOCKED: return &kUnlocked;
    default: return &kNotAllowed;
    }
}

void Note(A* a, const PANEL_DEFINITION* note, std::uint16_t text) {
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(note), ooc_ptr(NoteParam(text)), 0);
}

const text_param kLine1Graphic = {3, attr_long(ATTR_ANIM_ID), ALS_GRAPHIC_LINE1};
const text_param kLine2Graphic = {3, attr_long(ATTR_ANIM_ID), ALS_GRAPHIC_LINE2};

void IndicatorShow(A* a, std::uint32_t graphic) {
    const text_param* p = graphic == ALS_GRAPHIC_LINE1 ? &kLine1Graphic : &kLine2Graphic;
    ooc_send(a, PANELAPP_INDICATOR_1, ooc_ptr(LINE_INDICATOR()), ooc_ptr(p), 0);
}
void IndicatorRemove(A* a) { ooc_send(a, PANELAPP_INDICATOR_3, ooc_ptr(LINE_INDICATOR()), 0, 0); }

// `owner` is the state the panel belongs to. Notified compares panel_owner with it before it acts
// on a key, and the callers compare it to avoid asking for a panel they already have.
void PanelRequest(A* a, const PANEL_DEFINITION* panel, std::uint8_t owner) {
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, owner, &a->panel_state, const_cast<PANEL_DEFINITION*>(panel), 0,
                    &a->pending_descriptor, &a->pending_argument, &a->panel_owner);
}

void PanelClose(A* a) {
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_argument, &a->panel_owner);
}

// ---- Common steps ----

void Confirm(A* a) {
    Enter(a, ALS_LOCK_CONFIRM);
    // Asked for only if the panel is not this state's already, so entering the state again does
    // not open it twice.
    if (a->panel_owner != ALS_LOCK_CONFIRM) PanelRequest(a, &LINE_CONFIRM_PANEL, ALS_LOCK_CONFIRM);
    // MenuSelected acts only while the gate is ALS_LINE_READY, so menu choices are ignored from
    // here until LineUi opens it again.
    a->menu_gate = ALS_LOCK_CONFIRM;
}

// The resting state: the key panel is requested and the menu gate opened. Flows that closed the
// confirmation panel come back through here to get both.
void LineUi(A* a) {
    Enter(a, ALS_LINE_READY);
    if (a->panel_owner != ALS_LINE_READY) PanelRequest(a, &LINE_KEY_PANEL, ALS_LINE_READY);
    a->menu_gate = ALS_LINE_READY;
}

// STORE(s): the write selector names the item and the value.
void Store(A* a, std::uint16_t selector) {
    // The caller pushes its return point first, because WriteDone pops one to find out what
    // follows. Selectors 0 and 1 store the line, as value 0 or 1; selectors 2, 6 and 3 store the
    // service as 0, 1 or 2. Both bytes stay in `store` so that the answer can be matched to the
    // item.
    a->write_selector = selector;
    switch (selector) {
    case 0: a->store[0] = ALS_STORE_LINE, a->store[1] = 0; break;
    case 1: a->store[0] = ALS_STORE_LINE, a->store[1] = 1; break;
    case 2: a->store[0] = ALS_STORE_SERVICE, a->store[1] = 0; break;
    case 3: a->store[0] = ALS_STORE_SERVICE, a->store[1] = 2; break;
    case 6: a->store[0] = ALS_STORE_SERVICE, a->store[1] = 1; break;
    // 4 and 5 end here as well: LockWrite uses them for the SIM's lock, which does not go to the
    // store. Nothing is sent and the state stays as it was.
    default: Trace("no store write for the selector"); return;
    }
    SendBytes(a, kStoreResource, {0, kStoreWrite, a->store[0], a->store[1]}, 4);
    Enter(a, ALS_STORING);
}

// The answer reaches LineRead only while the state is ALS_LINE_FETCH. The caller's return point
// decides what the line is wanted for.
void ReadLine(A* a) {
    Enter(a, ALS_LINE_FETCH);
    std::memset(a->line_read, 0, sizeof a->line_read);
    SendBytes(a, kStoreResource, {0, kStoreRead, ALS_STORE_LINE}, 3);
}

void ShowLine1(A* a) {
    IndicatorRemove(a);
    if (a->service_flag == 1) IndicatorShow(a, ALS_GRAPHIC_LINE1);
    MenuText(a, ALS_ITEM_MENU, 1, ALS_TXT_LINE1_SELECTED_ITEM);
    MenuMark(a, ALS_ITEM_LINE1);
}

void ShowLine2(A* a) {
    if (a->service_flag == 1) IndicatorRemove(a);
    IndicatorShow(a, ALS_GRAPHIC_LINE2);
    MenuText(a, ALS_ITEM_MENU, 1, ALS_TXT_LINE2_SELECTED_ITEM);
    MenuMark(a, ALS_ITEM_LINE2);
}

// Begins with a read, although a write is wanted: the line item has a second flag that must
// survive, so SimLineForSwitch needs the present word first.
void SimWrite(A* a) {
    Enter(a, ALS_SIM_LINE_FETCH);
    SendBytes(a, kSimResource, {0, kSimItemReq, kSubLineRead}, 4);
}

void ToLine1(A* a) {
    if (a->service_flag == 1) {
        Push(a, RP_SIM_LINE1);
        a->write_selector = 0;
        a->line_bit_value = 1;
        SimWrite(a);
    } else {
        Push(a, RP_SWITCHED_LINE1);
        Store(a, 0);
    }
}

// The mirror of ToLine1: bit value 0 for the SIM, value 1 for the store.
void ToLine2(A* a) {
    if (a->service_flag == 1) {
        Push(a, RP_SIM_LINE2);
        a->write_selector = 1;
        a->line_bit_value = 0;
        SimWrite(a);
    } else {
        Push(a, RP_SWITCHED_LINE2);
        Store(a, 1);
    }
}

// After the SIM's line (written or not) the phone's copy follows.
void SimWriteDone(A* a) {
    // The SIM point is replaced by the SWITCHED point of the same line, so the depth does not grow
    // and the point below, which tells where the switch began, stays in place for AfterSwitch.
    switch (Pop(a)) {
    case RP_SIM_LINE1: Push(a, RP_SWITCHED_LINE1); Store(a, 0); break;
    case RP_SIM_LINE2: Push(a, RP_SWITCHED_LINE2); Store(a, 1); break;
    default: break;
    }
}

// The wanted value waits in lock_value; lock_flag changes only when LockWritten sees the SIM's
// confirmation.
void LockWrite(A* a, std::uint8_t value) {
    SM_MenuNotify(a, ALS_ITEM_MENU);
    a->lock_value = value;
    a->write_selector = value ? 4 : 5;
    Enter(a, ALS_LOCK_WRITING);
    SimItemWrite(a, kSubLockWrite, value & 1u);
}

void NoService(A* a) {
    MenuHide(a, ALS_ITEM_MENU);
    Push(a, RP_NO_SERVICE);
    Store(a, 2);
}

// Asks for the entry that als_product_entry_on looks for in the answer.
void SendInfoRequest(A* a) {
    SendBytes(a, kInfoResource, {0, kInfoRead, 0, 1, kInfoEntry, 8, 1, 1, 1, 0}, 12);
}

// ---- Start-up ----

void CphsAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Both low bits of the word at offset 12 must be set: 3 or 7 passes, 1 or 2 does not. On this
    // path RP_START stays on the stack and ProfileAnswer pops it.
    if (n >= 16 && p[2] == kSubCphs && p[3] == kSimRead && (Word(p, 12) & 3u) == 3u) {
        Enter(a, ALS_PROFILE_CHECK);
        SendBytes(a, kSimResource, {0, kSimCspReq, kSubCsp, 0, 0}, 5);
        return;
    }
    // Without that answer the SIM is asked neither for the lock nor for the line. The lock item is
    // hidden and the product information decides whether the phone offers the lines by itself.
    Pop(a);
    a->lock_flag = 0;
    a->service_flag = 0;
    MenuHide(a, ALS_ITEM_LOCK);
    Push(a, RP_INFO);
    Enter(a, ALS_INFO_CHECK);
    SendInfoRequest(a);
}

// Continues only if bit 0 of the word at offset 28 is set, which is why 32 bytes are required. Any
// other answer ends in NoService.
void ProfileAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    Pop(a);
    if (n >= 32 && p[2] == kSubCsp && p[3] == kSimRead && (Word(p, 28) & 1u)) {
        Push(a, RP_LOCK_READ);
        Enter(a, ALS_LOCK_CHECK);
        SendBytes(a, kSimResource, {0, kSimItemReq, kSubLockRead}, 4);
        return;
    }
    NoService(a);
}

// Here the phone keeps the line without the SIM: service value 2 is stored and service_flag
// remains 0, so later switches write the store only.
void InfoAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    Pop(a);
    if (als_product_entry_on(p, n)) {
        Push(a, RP_PHONE_LINE);
        Store(a, 3);
        return;
    }
    NoService(a);
}

// The menu offers the opposite of the present state: "unlock" when locked. A lock that cannot be
// read counts as open and its item is hidden. Start-up goes on to the SIM's line in both cases.
void LockAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 8 && p[2] == kSubLockRead && p[3] == kSimRead) {
        a->lock_flag = Word(p, 4) & 1u;
        MenuText(a, ALS_ITEM_LOCK, 0, a->lock_flag ? ALS_TXT_UNLOCK : ALS_TXT_LOCK);
    } else {
        a->lock_flag = 0;
        MenuHide(a, ALS_ITEM_LOCK);
    }
    Pop(a);
    Push(a, RP_SIM_LINE);
    Enter(a, ALS_SIM_LINE_CHECK);
    SendBytes(a, kSimResource, {0, kSimItemReq, kSubLineRead}, 4);
}

void SimLineAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    Pop(a);
    if (n >= 8 && p[2] == kSubLineRead && p[3] == kSimRead) {
        a->service_flag = 1;
        Push(a, (Word(p, 4) & 1u) ? RP_SIM_LINE_IS_1 : RP_SIM_LINE_IS_2);
        Store(a, 6);
        return;
    }
    a->service_flag = 0;
    Push(a, RP_PHONE_LINE);
    Store(a, 3);
}

void SimCheckAnswer(A* a, const std::uint8_t* p, std::uint32_t n) {
    Pop(a);
    if (n >= 4 && p[2] == kSubSameCard && p[3] == kSimSameCard) {
        Push(a, RP_SAME_SIM);
        ReadLine(a);
    } else {
        Push(a, RP_NEW_SIM);
        Store(a, 0);
    }
}

// ---- Write answers ----

void AfterSwitch(A* a) {
    // Pops the second point of a switch, the one that tells where it began. After the key, the
    // typed '#' is removed from the idle editor. A switch from the menu needs nothing more, but
    // its point has to come off the stack as well.
    switch (Pop(a)) {
    case RP_KEY_TO_LINE1:
    case RP_KEY_TO_LINE2:
        if (void* editor = EditorApp_object()) ooc_send1(editor, EDITOR_CLEAR_TEXT, 0);
        break;
    default: break;
    }
}

void WriteDone(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Worked out before `store` is cleared, since it compares the answer with the item written. It
    // decides only whether a line note appears; the flow goes on after a failed write too.
    const bool done = n >= 4 && p[2] == a->store[0] && p[3] == 0;
    std::memset(a->store, 0, sizeof a->store);
    switch (Pop(a)) {
    case RP_SWITCHED_LINE1:
        if (done) Note(a, &NOTE_WAIT, ALS_TXT_LINE1_NOTE);
        AfterSwitch(a);
        break;
    case RP_SWITCHED_LINE2:
        if (done) Note(a, &NOTE_WAIT, ALS_TXT_LINE2_NOTE);
        AfterSwitch(a);
        break;
    case RP_PHONE_LINE:
        Push(a, RP_SIM_CHECK);
        Enter(a, ALS_SIM_CHECK);
        SendBytes(a, kSimResource, {0, kSimCardReq, kSubSameCard}, 4);
        break;
    // The service value is stored, and now the SIM's line is copied to the store. For a SIM word
    // of 2 the sequence is service 1, then line value 1, then LineUi at RP_LINE2_STORED.
    case RP_SIM_LINE_IS_2: Push(a, RP_LINE2_STORED); Store(a, 1); break;
    case RP_SIM_LINE_IS_1: Push(a, RP_NEW_SIM); Store(a, 0); break;
    case RP_NO_SERVICE: Push(a, RP_DORMANT); Store(a, 0); break;
    case RP_NEW_SIM:
    case RP_LINE2_STORED: LineUi(a); break;
    case RP_DORMANT: Enter(a, ALS_DORMANT); break;
    default: break;
    }
}

// ---- Switching and locking ----

void LineRead(A* a, const std::uint8_t* p, std::uint32_t n) {
    // An answer that is short, for another item or with a status other than 0 only takes its
    // return point off the stack.
    if (n < 5 || p[2] != ALS_STORE_LINE || p[3] != 0) {
        Pop(a);
        return;
    }
    // Item, status and value are kept, from bytes 2 to 4 of the answer.
    std::memcpy(a->line_read, p + 2, 3);
    const bool line2 = p[4] == 1;
    switch (Pop(a)) {
    case RP_SAME_SIM:
        Push(a, line2 ? RP_SHOWN_LINE2 : RP_SHOWN_LINE1);
        line2 ? ShowLine2(a) : ShowLine1(a);
        Pop(a);
        LineUi(a);
        break;
    // The key toggles: the line just read is the present one, so the other becomes the target.
    // RP_KEY_SWITCH has been popped, which leaves room for the two points of the switch.
    case RP_KEY_SWITCH:
        if (line2) {
            Push(a, RP_KEY_TO_LINE1);
            ToLine1(a);
        } else {
            Push(a, RP_KEY_TO_LINE2);
            ToLine2(a);
        }
        break;
    default: break;
    }
}

void SwitchKey(A* a) {
    std::memset(a->editor_text, 0, sizeof a->editor_text);
    OocWord n = 0;
    if (void* editor = EditorApp_object())
        n = ooc_send(editor, EDITOR_GET_TEXT, 0, ooc_ptr(a->editor_text), EDITOR_APP_TEXT_MAX);
    // A count above the buffer's size is treated as no text.
    if (n > EDITOR_APP_TEXT_MAX) n = 0;
    // Exactly one character is expected, the '#' that was held. With digits typed before it the
    // count is higher, and the key does not switch the line.
    if (n != 1) {
        LineUi(a);
        return;
    }
    // Goes out before the lock is checked, so a refused switch sends it too.
    SendBytes(a, kToneResource, {0, 0x04, 0, 0, 24}, 5);
    if (a->lock_flag == 1) {
        Note(a, &NOTE_PLAIN, ALS_TXT_NOT_ALLOWED);
        LineUi(a);
        return;
    }
    Push(a, RP_KEY_SWITCH);
    ReadLine(a);
}

// The gate value lets MenuChange set pin2_flag during the query, so the flag is cleared beforehand
// and tells only about this query.
void Pin2Query(A* a) {
    Enter(a, ALS_PIN2_QUERY);
    a->pin2_flag = 0;
    const sec_code_get_req r{0, SEC_CODE_GET_REQ, SEC_CODE_PIN2, 0};
    Send(a, ZN_SECURITY, sec_code_get_req_pack(SEC_CODE_GET_REQ, &r));
    a->menu_gate = ALS_PIN2_QUERY;
}

// For the locked menu a correct code just brings back the line panel and opens the menu gate;
// lock_flag stays set. When the lock is being switched on, the write to the SIM follows.
void Pin2Done(A* a) {
    PanelClose(a);
    switch (Pop(a)) {
    case RP_MENU_LOCKED: LineUi(a); break;
    case RP_LOCK: Push(a, RP_LOCK_ON); LockWrite(a, 1); break;
    default: break;
    }
}

void Pin2Error(A* a) {
    PanelClose(a);
    switch (Pop(a)) {
    case RP_MENU_LOCKED:
        // Only if MenuChange noted nothing during the query; with pin2_flag set the menu is not
        // notified.
        if (a->pin2_flag == 0) SM_MenuNotify(a, ALS_ITEM_MENU);
        LineUi(a);
        break;
    case RP_LOCK: LineUi(a); break;
    default: break;
    }
}

// "Back" on the lock confirmation: nothing asked, the line panel again.
void ConfirmLeft(A* a) {
    PanelClose(a);
    const std::uint16_t point = Pop(a);
    if (point == RP_MENU_LOCKED || point == RP_LOCK) LineUi(a);
}

void LockWritten(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Flag, menu text and note follow only a confirmed write. After a failed one the old state
    // stands, and LineUi follows in both cases.
    if (n >= 4 && p[2] == kSubLockWrite && p[3] == kSimWritten) {
        a->lock_flag = a->lock_value ? 1 : 0;
        MenuText(a, ALS_ITEM_LOCK, 0, a->lock_flag ? ALS_TXT_UNLOCK : ALS_TXT_LOCK);
        Note(a, &NOTE_WAIT, a->lock_flag ? ALS_TXT_LOCKED : ALS_TXT_UNLOCKED);
    }
    const std::uint16_t point = Pop(a);
    if (point == RP_LOCK_ON || point == RP_LOCK_OFF) LineUi(a);
}

void SimLineForSwitch(A* a, const std::uint8_t* p, std::uint32_t n) {
    if (n >= 8 && p[2] == kSubLineRead && p[3] == kSimRead) {
        a->sim_line_flags = (a->line_bit_value & 1u) | (Word(p, 4) & 2u);
        Enter(a, ALS_SIM_LINE_WRITING);
        SimItemWrite(a, kSubLineWrite, a->sim_line_flags);
        return;
    }
    // If the item cannot be read it is not written either, and the switch goes on with the phone's
    // copy.
    SimWriteDone(a);
}

void MenuSelected(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Choices are ignored while a confirmation or a PIN2 query is up. Five bytes are needed
    // because the slot is byte 4.
    if (a->menu_gate != ALS_LINE_READY || n < 5) return;
    const auto item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    const std::uint8_t slot = p[4];
    // Item and slot must both fit, here and in the other cases; a mismatch does nothing.
    if (item == ALS_ITEM_MENU && slot == ALS_SLOT_MENU) {
        if (a->lock_flag) {
            Push(a, RP_MENU_LOCKED);
            Confirm(a);
        } else {
            LineUi(a);
        }
    } else if (item == ALS_ITEM_LINE1 && slot == ALS_SLOT_LINE1) {
        SM_MenuNotify(a, ALS_ITEM_MENU);
        Push(a, RP_MENU_TO_LINE1);
        ToLine1(a);
    } else if (item == ALS_ITEM_LINE2 && slot == ALS_SLOT_LINE2) {
        SM_MenuNotify(a, ALS_ITEM_MENU);
        Push(a, RP_MENU_TO_LINE2);
        ToLine2(a);
    } else if (item == ALS_ITEM_LOCK && slot == ALS_SLOT_LOCK) {
        // Unlocking writes to the SIM directly, whereas locking first goes through the
        // confirmation panel and the PIN2 query.
        if (a->lock_flag) {
            Push(a, RP_LOCK_OFF);
            LockWrite(a, 0);
        } else {
            Push(a, RP_LOCK);
            Confirm(a);
        }
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&alsApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // Clears only what this class adds, because the base part has just been set up by the super
    // call. The stack is built after this, or the wipe would undo it.
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->stack = SM_StateStackN<3>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // The list ends with 0. Store write answers are among the indications, so WriteAnswer has to
    // tell by the state whether one is awaited.
    static const std::uint16_t kIndications[] = {0xFFFF, kRestoreResource << 8 | 0x01,
                                                 kStoreResource << 8 | kStoreChanged,
                                                 kStoreResource << 8 | kStoreWriteResp, 0};
    static const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    a->state = ALS_CONSTRUCTED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&alsApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    // A second start does not run the sequence again, since the state is then past
    // ALS_CONSTRUCTED.
    if (a->state != ALS_CONSTRUCTED) return r;
    Push(a, RP_START);
    Enter(a, ALS_CPHS_CHECK);
    SendBytes(a, kSimResource, {0, kSimCphsReq, kSubCphs}, 4);
    return r;
}

// A SIM answer copied into the answer buffer, `size` bytes at most.
std::uint32_t Copied(A* a, const std::uint8_t* p, std::uint32_t n, std::uint32_t size) {
    // The returned count is what was really copied, and the handlers test that against the length
    // they need. Shorter answers thus fail their check instead of exposing leftover bytes.
    const std::uint32_t k = n < size ? n : size;
    std::memcpy(a->answer, p, k);
    return k;
}

void SimIn(A* a, const std::uint8_t* p, std::uint32_t n) {
    switch (p[1]) {
    case kSimItemResp:
        // One answer id serves five waits, and the state selects the handler. An answer that
        // arrives in any other state is dropped.
        switch (a->state) {
        case ALS_LOCK_CHECK: LockAnswer(a, a->answer, Copied(a, p, n, 8)); break;
        case ALS_SIM_LINE_CHECK: SimLineAnswer(a, a->answer, Copied(a, p, n, 8)); break;
        case ALS_LOCK_WRITING: LockWritten(a, a->answer, Copied(a, p, n, 4)); break;
        case ALS_SIM_LINE_FETCH: SimLineForSwitch(a, a->answer, Copied(a, p, n, 8)); break;
        // The result of the write is not looked at; the phone's copy follows in any case.
        case ALS_SIM_LINE_WRITING: Copied(a, p, n, 4); SimWriteDone(a); break;
        default: break;
        }
        break;
    case kSimCphsResp:
        if (a->state == ALS_CPHS_CHECK) CphsAnswer(a, a->answer, Copied(a, p, n, 16));
        break;
    case kSimCspResp:
        if (a->state == ALS_PROFILE_CHECK) ProfileAnswer(a, a->answer, Copied(a, p, n, 48));
        break;
    case kSimCardResp:
        if (a->state == ALS_SIM_CHECK) SimCheckAnswer(a, a->answer, Copied(a, p, n, 4));
        break;
    default: break;
    }
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t n = p ? kmf_payload_available(p) : 0;
    // Byte 1, the message id, is read in all branches, so shorter messages go to the base class
    // only. Handlers must not free the payload, because it is passed on to the base class at the
    // end.
    if (p && n >= 2) {
        switch (key >> 8) {
        case ZN_SECURITY:
            if (a->state != ALS_PIN2_QUERY) break;
            if (p[1] == SEC_CODE_GET_DONE_RESP) Pin2Done(a);
            else if (p[1] == SEC_CODE_GET_ERROR_RESP) Pin2Error(a);
            break;
        case kSimResource:
            if (n >= 4) SimIn(a, p, n);
            else Trace("a SIM answer too short, dropped");
            break;
        case MENU_SERVER_RESOURCE:
            if (p[1] == MENU_OWNER_ACTIVATED) {
                MenuSelected(a, p, n);
            } else if (p[1] == MENU_OWNER_REQUEST) {
                if (n >= 6 && p[5] == 1) ooc_send(o, ALS_EV_MENU_REQUEST, static_cast<std::uint16_t>(p[2] << 8 | p[3]), a2, 0);
            } else if (p[1] == MENU_OWNER_CLOSED && n >= 4) {
                ooc_send(o, ALS_EV_MENU_CHANGE, static_cast<std::uint16_t>(p[2] << 8 | p[3]), a2, 0);
            }
            break;
        case kInfoResource:
            if (p[1] == kInfoReadResp && a->state == ALS_INFO_CHECK) InfoAnswer(a, p, n);
            break;
        case kRestoreResource:
            if (p[1] == 0x01) ooc_send0(o, ALS_EV_RESTORED);
            break;
        case kStoreResource:
            if (p[1] == kStoreChanged && n >= 4) {
                // Lives on the stack, so it is valid during this call only; LineChanged copies it
                // into the object.
                std::uint8_t copy[4];
                std::memcpy(copy, p, 4);
                ooc_send1(o, ALS_EV_LINE_CHANGED, ooc_ptr(copy));
            } else if (p[1] == kStoreReadResp && a->state == ALS_LINE_FETCH) {
                LineRead(a, p, n);
            } else if (p[1] == kStoreWriteResp) {
                ooc_send1(o, ALS_EV_WRITE_ANSWER, a2);
            }
            break;
        default: break;
        }
    }
    return ooc_send_super(&alsApplication_Class, o, id, a1, a2, a3);
}

OocWord WriteAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Once dormant, the application takes no notice of store answers.
    if (!p || a->state == ALS_DORMANT) return 0;
    if (a->state == ALS_STORING) {
        WriteDone(a, p, kmf_payload_available(p));
    } else {
        std::memset(a->store, 0, sizeof a->store);  // WRITE_OTHER
    }
    return 0;
}

OocWord Restored(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state == ALS_DORMANT || a->state == ALS_CONSTRUCTED) return 0;
    if (a->service_flag != 1) SendBytes(a, kStoreResource, {0, kStoreWrite, ALS_STORE_LINE, 0}, 4);
    return 0;
}

OocWord LineChanged(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto* c = ooc_as<const std::uint8_t>(a1);
    if (!c || a->state == ALS_DORMANT) return 0;
    std::memcpy(a->change, c, sizeof a->change);
    if (a->change[2] == ALS_STORE_LINE) {
        if (a->change[3] == 1) {
            Push(a, RP_CHANGED_LINE2);
            ShowLine2(a);
        } else {
            Push(a, RP_CHANGED_LINE1);
            ShowLine1(a);
        }
        Pop(a);
    }
    std::memset(a->change, 0, sizeof a->change);
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1);
    // The panel's owner is checked along with the code, so a key that belongs to another panel
    // than the present one has no effect.
    if (code == ALS_NOTIFY_CONFIRMED && a->panel_owner == ALS_LOCK_CONFIRM) Pin2Query(a);
    else if (code == ALS_NOTIFY_BACK && a->panel_owner == ALS_LOCK_CONFIRM) ConfirmLeft(a);
    else if (code == ALS_NOTIFY_SWITCH_KEY && a->panel_owner == ALS_LINE_READY) SwitchKey(a);
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // Both panels are made of constant tables and need nothing filled in, so an opened one is
    // marked as replaceable straight away.
    if (SM_PanelOpened(a, &a->panel_state) == SM_Next::fill &&
        (a->panel_owner == ALS_LOCK_CONFIRM || a->panel_owner == ALS_LINE_READY))
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    return 0;
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_argument);
    return 0;
}

OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord MenuChange(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    // Byte 5 with the value 8 during a PIN2 query sets the flag that Pin2Error reads. Outside a
    // query the event changes nothing.
    if (p && a->menu_gate == ALS_PIN2_QUERY && kmf_payload_available(p) >= 6 && p[5] == 8) a->pin2_flag = 1;
    return 0;
}

// The last row is the end mark; the class counts the rows without it.
const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn},
    {ALS_EV_WRITE_ANSWER, WriteAnswer},
    {ALS_EV_RESTORED, Restored},
    {ALS_EV_LINE_CHANGED, LineChanged},
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {PANELAPP_OPENED, Opened},
    {ALS_EV_MENU_REQUEST, Nothing},
    {ALS_EV_MENU_CHANGE, MenuChange},
    {0, nullptr},
};

}  // namespace

bool als_product_entry_on(const std::uint8_t* p, std::uint32_t n) {
    // Byte 2 must be 0, and byte 3 is the number of entries.
    if (!p || n < 4 || p[2] != 0) return false;
    std::uint32_t at = 4;
    // Entries begin at offset 4, and each gives its own length in byte 1: if the first is 8 long,
    // the next starts at 12. Six bytes must remain, since bytes 4 and 5 of an entry are compared.
    // A length of 0 ends the walk, as it could not advance.
    for (unsigned i = 0; i < p[3] && at + 6 <= n; ++i) {
        if (p[at] == kInfoEntry && p[at + 4] == 0x01 && p[at + 5] == 0x01) return true;
        if (p[at + 1] == 0) break;
        at += p[at + 1];
    }
    return false;
}

const OocClass alsApplication_Class = {&alsApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(alsApplication),
                                       "alsApplication"};

void alsApplication_create(std::uint16_t object) {
    // Creating it again is harmless while the object is registered; once it is no longer
    // registered, it is built anew in the same storage.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    // Set after the wipe and before construction, so the object counts as unregistered when
    // Construct registers it.
    g_app.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&alsApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

alsApplication* alsApplication_get() { return g_created ? &g_app : nullptr; }

void alsApplication_destroy() {
    if (!g_created) return;
    // It may have been unregistered by other means, so this is checked first. The storage is
    // static and is not freed.
    if (CM_ComMgr_Record(&g_app)) CM_ComMgr_Unregister(&g_app);
    g_created = false;
}
