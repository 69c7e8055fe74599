// smssettApplication: the event table, the start (the SIM's capabilities,
// the set count, the set list), showing a set in the settings menu, the
// edits of its items and their writes, the notes, and the two ways of
// leaving.
#include "sms_settings.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "mfetch_deleg.h"
#include "note_panels.h"
#include "opt_app.h"
#include "os_mem.h"
#include "scnum_app.h"
#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_requests.h"
#include "sms_server_msg.h"
#include "sms_ui_params.h"
#include "text.h"
#include "sm_single.h"

namespace {

using A = smssettApplication;

A* Self(void* o) { return static_cast<A*>(o); }

// The one instance that lives, or null.
A* g_live = nullptr;

void Trace(const char* text) { std::fprintf(stderr, "SMSSETT : %s\n", text); }

constexpr std::uint8_t kSimResource = 0x09, kMenuResource = 0x18;
// Puts the resource in the high byte and the message id in the low one, the form in which
// MessageIn gets its key in a3: resource 0x18 with id 0x02 gives 0x1802. Being constexpr, it can
// serve as a case label and in the static subscription list.
constexpr std::uint16_t Key(std::uint8_t resource, std::uint8_t id) {
    return static_cast<std::uint16_t>(resource << 8 | id);
}
constexpr std::uint8_t kSimInfoReq = 0x2F, kSimInfoAnswer = 0x30, kSimServiceReq = 0x31, kSimServiceAnswer = 0x32;
constexpr std::uint8_t kSimInfo = 0x3F, kSimService = 0x3B, kSimOk = 1;
constexpr std::uint8_t kMenuSelected = 0x00, kMenuValuesWanted = 0x01, kMenuItemEvent = 0x02, kMenuLeave = 0x06,
                       kMenuRefresh = 0x11;
constexpr std::uint8_t kMenuChosen = 2, kMenuRefreshKind = 14;
constexpr std::uint8_t kValueText = 1, kValueSecond = 6;
constexpr std::uint8_t kEndKey = 1;

// Note types: errors as warnings, information as notices, confirmations
// as the short confirming note.
const PANEL_DEFINITION* ErrorNote() { return &NOTE_WARNING; }
const PANEL_DEFINITION* InformationNote() { return &NOTE_NOTICE; }
const PANEL_DEFINITION* ConfirmationNote() { return &NOTE_WAIT; }

// Counts the characters before the terminating zero; a null pointer counts as an empty string, so
// callers need no check of their own.
std::size_t Length(const ucs2_char* s) {
    std::size_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Copies at most `max` characters of `text` into `out` (room for max + 1).
void CopyInto(ucs2_char* out, const ucs2_char* text, std::size_t max) {
    // A null `out` is accepted because several callers pass a buffer whose allocation may have
    // failed. A null `text` is accepted too and leaves an empty string, which is how absent
    // numbers are cleared.
    if (!out) return;
    std::size_t n = 0;
    for (; text && text[n] && n < max; ++n) out[n] = text[n];
    out[n] = 0;
}

// A new copy of at most `max` characters; null without memory.
ucs2_char* Copy(const ucs2_char* text, std::size_t max) {
    auto* out = SM_AllocZeroed<ucs2_char>(max + 1);
    CopyInto(out, text, max);
    return out;
}

// The indicator bit outranks the value: with SMS_PARAMS_NO_PID set, whatever stands in `pid` is
// ignored and the set counts as not e-mail. Without a set the answer is false as well.
bool IsEmail(const A* a) { return a->params && !(a->params->indicators & SMS_PARAMS_NO_PID) && a->params->pid == SMSSETT_PID_EMAIL; }

// ---- The value tables ----

struct TypeEntry {
    std::uint8_t pid;
    std::uint16_t text;
    // Otherwise an index into `can`; the entry is left out of the list when that capability is 0.
    std::int8_t capability;  // -1 always shown
};
// The order here is the order of the options list. TypeList and TypeOfEntry both walk this table
// with the same skip rule, so a change of order or of the rule has to hold for both.
constexpr TypeEntry kTypes[] = {
    {SMSSETT_PID_TEXT, SMSSETT_TXT_TYPE_TEXT, -1},
    {SMSSETT_PID_EMAIL, SMSSETT_TXT_TYPE_EMAIL, SMSSETT_CAN_EMAIL},
    {SMSSETT_PID_PAGING, SMSSETT_TXT_TYPE_PAGING, SMSSETT_CAN_PAGING},
    {SMSSETT_PID_FAX, SMSSETT_TXT_TYPE_FAX, -1},
};
struct ValidityEntry {
    std::uint8_t vp;
    std::uint16_t text;
};
// The position in this table is also the index in the options list, since ValidityList shows each
// entry. The last entry is the fallback for an absent or unlisted value, so it has to stay last.
constexpr ValidityEntry kValidities[] = {
    {11, SMSSETT_TXT_VP_1H}, {71, SMSSETT_TXT_VP_6H}, {167, SMSSETT_TXT_VP_24H},
    {169, SMSSETT_TXT_VP_3D}, {173, SMSSETT_TXT_VP_1W}, {255, SMSSETT_TXT_VP_MAX},
};
constexpr std::size_t kValidityMax = std::size(kValidities) - 1;

// An absent or unlisted TP-PID is shown as the text type, so the menu and the type list have an
// entry to show whatever the set holds.
std::uint16_t TypeText(const A* a) {
    if (!a->params || (a->params->indicators & SMS_PARAMS_NO_PID)) return SMSSETT_TXT_TYPE_TEXT;
    for (const TypeEntry& t : kTypes)
        if (t.pid == a->params->pid) return t.text;
    return SMSSETT_TXT_TYPE_TEXT;
}

// Looks for an exact match: 167 gives index 2, while 100 is not in the table and gives
// kValidityMax, index 5. The stored value itself is not changed by this; it is replaced when the
// user picks an entry.
std::size_t ValidityIndex(const A* a) {
    if (!a->params || (a->params->indicators & SMS_PARAMS_NO_VALIDITY)) return kValidityMax;
    for (std::size_t i = 0; i < std::size(kValidities); ++i)
        if (kValidities[i].vp == a->params->validity) return i;
    return kValidityMax;
}

// The option byte of the common settings image: 1 on, else off (absent
// or no sub-block read: off).
bool OptionOn(const A* a, unsigned at) {
    // The image starts with the status and count bytes of the answer, and the sub-block follows
    // from byte 2. Each option has an absent bit whose number is its distance from
    // SMSSETT_COMMON_REPLY_PATH, so the reply path itself has bit 0, mask 0x01. WriteCommon uses
    // the same numbering.
    const std::uint8_t* sb = a->common + 2;
    if (sb[0] != SMSSETT_COMMON_ID) return false;
    const std::uint8_t absent_bit = static_cast<std::uint8_t>(1u << (at - SMSSETT_COMMON_REPLY_PATH));
    if (sb[SMSSETT_COMMON_INDICATORS] & absent_bit) return false;
    return sb[at] == 1;
}

// ---- Sending ----

void SendTo(A* a, std::uint8_t resource, std::uint8_t* m) {
    // A message that could not be allocated is traced and dropped. The caller's state is not
    // changed here, and no answer will follow.
    if (!m) {
        Trace("no message block");
        return;
    }
    CM_ComMgr_SendToResource(resource, a, m);
}

// A request to the SMS server whose answer is counted.
void SmsRequest(A* a, std::uint8_t* m) {
    if (!m) {
        Trace("no message block for the SMS server");
        return;
    }
    // Raised only for a message that is really sent, since Draining waits until this count is back
    // at zero. The menu held by this application is counted in the same field, see ShowSet.
    ++a->outstanding;
    CM_ComMgr_SendToResource(SMS_SRV_RESOURCE, a, m);
}

void Lower(A* a) {
    // Stops at zero instead of wrapping, so an extra close event or answer cannot make the count
    // huge and keep EndWhenDrained waiting.
    if (a->outstanding) --a->outstanding;
}

// The item number goes out high byte first, as MessageIn reads it back: item 0x1234 becomes 0x12
// in byte 2 and 0x34 in byte 3. The size check guards these writes, so a shorter message goes out
// with its id but without item and kind.
void MenuSend(A* a, std::uint8_t id, std::uint16_t item, std::uint8_t b4, std::uint32_t size) {
    std::uint8_t* m = sms_request_new(size, id);
    if (m && size >= 6) {
        m[2] = static_cast<std::uint8_t>(item >> 8);
        m[3] = static_cast<std::uint8_t>(item);
        m[4] = b4;
    }
    SendTo(a, kMenuResource, m);
}

// Has two effects beyond the message. A non-zero `refresh_item` makes BackOut wait for the menu to
// close before it ends, and clearing `menu_shown` lets MenuEvent take the next "shown again" event
// as the result of this refresh and not as the user going back.
void Refresh(A* a, std::uint16_t item) {
    MenuSend(a, kMenuRefresh, item, kMenuRefreshKind, 6);
    a->refresh_item = item;
    a->menu_shown = 0;
}

void MenuLeave(A* a) { SendTo(a, kMenuResource, sms_request_new(2, kMenuLeave)); }

// ---- Panels ----

void Panel(A* a, std::uint8_t id) {
    // Any id other than the number and name panels gets the wait panel, so SMSSETT_PANEL_WAIT and
    // SMSSETT_PANEL_REQUEST look alike and differ in the state Opened gives them.
    const PANEL_DEFINITION* d = id == SMSSETT_PANEL_NUMBER ? &smssett_number_panel
                                : id == SMSSETT_PANEL_NAME ? &smssett_name_panel
                                                           : &smssett_wait_panel;
    // Nothing is requested when the same panel is already open or on its way. A set read followed
    // by the read of its common settings asks for SMSSETT_PANEL_REQUEST twice, and the second call
    // ends here without opening the panel anew.
    if (a->panel_request == id && (a->panel_state == SM_PANEL_OPEN_REPLACEABLE ||
                                   a->panel_state == SM_PANEL_OPEN_RELEASABLE || a->panel_state == SM_PANEL_OPENING))
        return;
    if (a->panel_state == SM_PANEL_OPEN_RELEASABLE) a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    SM_PanelRequest(a, SM_REQUEST_OPEN_ANEW, id, &a->panel_state, const_cast<PANEL_DEFINITION*>(d), 0,
                    &a->pending_descriptor, &a->pending_parent, &a->panel_request);
}

void PanelGiveUp(A* a) {
    if (a->panel_state == SM_PANEL_OPEN_RELEASABLE) a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
    SM_PanelRequest(a, SM_REQUEST_GIVE_UP, 0, &a->panel_state, nullptr, 0, &a->pending_descriptor,
                    &a->pending_parent, &a->panel_request);
}

// Runs from Opened when the panel is new and from NumberEditor when it is still up, so it sends
// the complete contents each time. The prompt depends on the type held in `params`, not on a type
// change still pending in `new_pid`.
void FillNumberEditor(A* a) {
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_LIMIT, SMSSETT_NUMBER_MAX);
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_NUMBER, ooc_ptr(a->number));
    PanelApp_SendPanelCommand2(
        a, SMSSETT_CMD_PROMPT, ooc_ptr(TEXT_ID(IsEmail(a) ? SMSSETT_TXT_PROMPT_ADDRESS : SMSSETT_TXT_PROMPT_NUMBER)), 0);
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_SOFT_KEY, ooc_ptr(TEXT_ID(SMSSETT_TXT_OPTIONS)));
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_SECOND_KEY, ooc_ptr(TEXT_ID(SMSSETT_TXT_OPTIONS)));
    PanelApp_SendPanelCommand0(a, SMSSETT_CMD_SEARCH);
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_ATTRIBUTES, ooc_ptr(a->number_attributes));
}

void FillNameEditor(A* a) {
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_LIMIT, SMSSETT_NAME_MAX);
    PanelApp_SendPanelCommand2(a, SMSSETT_CMD_PROMPT, ooc_ptr(TEXT_ID(SMSSETT_TXT_PROMPT_NAME)), 0);
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_NAME, ooc_ptr(a->name));
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_ATTRIBUTES, ooc_ptr(a->number_attributes));
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_SOFT_KEY, ooc_ptr(TEXT_ID(SMSSETT_TXT_OK)));
}

// ---- Freeing ----

void FreeSetList(A* a) {
    // Also resets the count, so that no index into the freed names is accepted afterwards. The
    // list may be freed several times on the way out (BackOut, End, FreeAll), which relies on
    // SM_Free clearing the pointer it is given.
    for (auto& n : a->set_names) SM_Free(n);
    a->set_count = 0;
}

// The pointer is cleared here by hand, because SetRead, Leave, MenuEvent and FreeAll may each free
// the set in one run, and the rest of the code takes null as "no set read".
void FreeParams(A* a) {
    if (a->params) os_block_dealloc(a->params);
    a->params = nullptr;
}

void FreeNumbers(A* a) {
    SM_Free(a->number);
    SM_Free(a->centre_number);
}

// The last release, called from Free once the panel is gone. Until then the note, the options
// block and the title stay allocated, because pointers to them were handed to other objects.
void FreeAll(A* a) {
    FreeNumbers(a);
    FreeParams(a);
    FreeSetList(a);
    SM_Free(a->note);
    SM_Free(a->options_block);
    SM_Free(a->name);
    SM_Free(a->title);
    SM_Free(a->fetch_params);
    SM_Free(a->too_long_text);
    SM_Free(a->number_attributes);
}

// ---- Ending ----

void End(A* a) {
    // Starts the deletion by an event to itself. The object goes away in Delete, or later in
    // Closed if a panel still has to close.
    FreeSetList(a);
    a->state = SMSSETT_ENDED;
    ooc_send0(a, SMSSETT_DELETE);
}

// Ends once nothing is outstanding; else waits in Draining.
void EndWhenDrained(A* a) {
    // Example: the menu is held and one read is unanswered, so the count is 2. The state becomes
    // Draining, the answer lowers it to 1 through Drained, and the closing of the menu lowers it
    // to 0 in MenuEvent, which then reaches End.
    if (a->outstanding == 0) End(a);
    else a->state = SMSSETT_DRAINING;
}

// The end-key exit: 0x4102 at once.
void Leave(A* a) {
    FreeNumbers(a);
    FreeParams(a);
    a->state = SMSSETT_DRAINING;  // the owner's handler finds it leaving
    // There is no owner when the application was started through smssettApplication_start_entry,
    // so there is nobody to tell.
    if (a->owner) ooc_send0(a->owner, SMSSETT_DONE_END);
    EndWhenDrained(a);
}

// The normal exit: 0x4101, after the menu has closed when it was refreshed.
void BackOut(A* a) {
    FreeNumbers(a);
    // A refreshed menu must close first: the rest of this exit, including the message to the
    // owner, is then done by MenuEvent in the state SMSSETT_LEAVING_MENU. Without a refresh
    // everything is finished right here.
    if (a->refresh_item) {
        MenuLeave(a);
        a->state = SMSSETT_LEAVING_MENU;
        return;
    }
    FreeParams(a);
    FreeSetList(a);
    // Set before the owner is told, so that an owner's handler which calls back finds the
    // application ended, with its set and list already freed.
    a->state = SMSSETT_ENDED;
    if (a->owner) ooc_send0(a->owner, SMSSETT_DONE_BACK);
    End(a);
}

// ---- Notes ----

void Note(A* a, const PANEL_DEFINITION* type, const ucs2_char* text, std::uint8_t after) {
    // `after` names the step that NoteEnded takes when the note is gone. State and step are set
    // before the note is sent, because Notified ignores the end of a note in any state but
    // SMSSETT_NOTE.
    SM_Free(a->note);
    a->after_note = after;
    a->state = SMSSETT_NOTE;
    a->note = SM_AllocZeroed<text_param>();
    if (!a->note) {
        Trace("no memory for a note; it is left out");
        // Reports the end of the note to itself with both key values zero. NoteEnded then goes on
        // as if the user had let the note pass, so a lack of memory costs the message but not the
        // flow.
        ooc_send(a, PANELAPP_NOTIFIED, SMSSETT_NTF_NOTE_ENDED, 0, 0);
        return;
    }
    *a->note = text_param_make(text);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(type), ooc_ptr(a->note), 0);
}

// ---- The menu ----

// The value texts of the current set and its common settings.
void BuildValues(A* a) {
    // The indices are a fixed agreement with SendValues: 0 report, 1 destination label, 2 type, 3
    // reply path, 4 option C, 5 validity. The texts are only collected here; they reach the menu
    // when it asks for them or reports an item as shown.
    a->values[0] = TEXT_ID(OptionOn(a, SMSSETT_COMMON_REPORT) ? SMSSETT_TXT_REPORT_ON : SMSSETT_TXT_REPORT_OFF);
    a->values[1] = TEXT_ID(IsEmail(a) ? SMSSETT_TXT_DEST_LABEL_EMAIL : SMSSETT_TXT_DEST_LABEL);
    a->values[2] = TEXT_ID(TypeText(a));
    a->values[3] = TEXT_ID(OptionOn(a, SMSSETT_COMMON_REPLY_PATH) ? SMSSETT_TXT_REPLY_ON : SMSSETT_TXT_REPLY_OFF);
    a->values[4] = TEXT_ID(OptionOn(a, SMSSETT_COMMON_OPTION_C) ? SMSSETT_TXT_OPTC_ON : SMSSETT_TXT_OPTC_OFF);
    a->values[5] = TEXT_ID(kValidities[ValidityIndex(a)].text);
    // Copies the numbers out of the set into the buffers that the menu and the editor use. This
    // also undoes an edit that was not saved: after Back in the number editor the old destination
    // is restored from here. Without a set the buffers keep their contents.
    if (a->params) {
        if (a->number) {
            const bool none = a->params->indicators & SMS_PARAMS_NO_DESTINATION;
            CopyInto(a->number, none ? nullptr : a->params->destination, SMSSETT_NUMBER_MAX);
        }
        if (a->centre_number) {
            const bool none = a->params->indicators & SMS_PARAMS_NO_CENTRE;
            CopyInto(a->centre_number, none ? nullptr : a->params->sc_address, SMSSETT_NUMBER_MAX);
        }
    }
}

// With a set, a number that is marked absent or is empty is shown as the "none" text. Without a
// set the buffer is shown as it stands, and the "none" text replaces it only when there is no
// buffer.
const ucs2_char* NumberValue(const A* a, const ucs2_char* number, std::uint8_t absent_bit) {
    if (!a->params || !number) return number ? number : TEXT_ID(SMSSETT_TXT_NONE);
    if ((a->params->indicators & absent_bit) || number[0] == 0) return TEXT_ID(SMSSETT_TXT_NONE);
    return number;
}

// The destination item takes two values, its label as the first text and the number as the second,
// because the label changes between number and e-mail address. The other items have one each.
void SendValues(A* a) {
    sms_menu_item_attr_set(a, SMSSETT_ITEM_REPORT, kValueText, a->values[0]);
    sms_menu_item_attr_set(a, SMSSETT_ITEM_DESTINATION, kValueText, a->values[1]);
    sms_menu_item_attr_set(a, SMSSETT_ITEM_DESTINATION, kValueSecond,
                           NumberValue(a, a->number, SMS_PARAMS_NO_DESTINATION));
    sms_menu_item_attr_set(a, SMSSETT_ITEM_TYPE, kValueText, a->values[2]);
    sms_menu_item_attr_set(a, SMSSETT_ITEM_REPLY_PATH, kValueText, a->values[3]);
    sms_menu_item_attr_set(a, SMSSETT_ITEM_CENTRE, kValueText, NumberValue(a, a->centre_number, SMS_PARAMS_NO_CENTRE));
    sms_menu_item_attr_set(a, SMSSETT_ITEM_OPTION_C, kValueText, a->values[4]);
    sms_menu_item_attr_set(a, SMSSETT_ITEM_VALIDITY, kValueText, a->values[5]);
}

// The set's name for the title and the set list: text 0x0A7D with the set
// number when the name is absent or empty.
void SetName(const SmsParams* p, std::uint32_t set, ucs2_char* out) {
    // A null set is allowed: SetRead passes one when the answer could not be used, and set 3 then
    // appears under the numbered text with 3 in it. A null `out` is tolerated by CopyInto.
    if (p && p->name[0] != 0) {
        CopyInto(out, p->name, SMSSETT_NAME_MAX);
        return;
    }
    CopyInto(out, text_format(TEXT_ID(SMSSETT_TXT_SET_N), static_cast<int>(set)), SMSSETT_NAME_MAX);
}

void SendTitle(A* a) {
    // The old title is kept until the new one has been sent, so the pointer given to the menu last
    // time stays valid until it is replaced. Set 1 has a fixed title, which also serves when there
    // is no memory for a name.
    ucs2_char* previous = a->title;
    a->title = nullptr;
    const ucs2_char* title = TEXT_ID(SMSSETT_TXT_TITLE_SET_1);
    if (a->set != 1) {
        a->title = SM_AllocZeroed<ucs2_char>(SMSSETT_NAME_MAX + 1);
        if (a->title) {
            SetName(a->params, a->set, a->title);
            title = a->title;
        }
    }
    sms_menu_req0d_send(a, SMSSETT_ITEM_MENU, ooc_ptr(title));
    SM_Free(previous);
}

// Gives up the panel in front before the state changes to the menu. It does not ask for new
// values; MenuAgain adds the refresh for that.
void EnterMenu(A* a) {
    PanelGiveUp(a);
    a->state = SMSSETT_MENU;
    a->menu_state = SMSSETT_MENU;
}

// Back to the menu after an edit: the edited item refreshed.
void MenuAgain(A* a, std::uint16_t item) {
    EnterMenu(a);
    Refresh(a, item);
}

void ItemStates(A* a) {
    // The last argument is 0 for an item whose capability is present and 1 for one whose
    // capability is missing. Option C gets 0 regardless of the SIM, and the name item gets 1 for
    // set 1, whose name is a fixed text. This has to run after the capability answers and after
    // `set` is chosen.
    sms_menu_item_show(a, SMSSETT_ITEM_OPTION_C, 0);
    sms_menu_item_show(a, SMSSETT_ITEM_REPLY_PATH, a->can[SMSSETT_CAN_REPLY_PATH] ? 0 : 1);
    sms_menu_item_show(a, SMSSETT_ITEM_TYPE, a->can[SMSSETT_CAN_TYPE] ? 0 : 1);
    sms_menu_item_show(a, SMSSETT_ITEM_NAME, a->set == 1 ? 1 : 0);
    sms_menu_item_show(a, SMSSETT_ITEM_VALIDITY, a->can[SMSSETT_CAN_VALIDITY] ? 0 : 1);
    sms_menu_item_show(a, SMSSETT_ITEM_REPORT, a->can[SMSSETT_CAN_REPORT] ? 0 : 1);
}

void ReadSet(A* a, std::uint8_t purpose) {
    // `read_for` travels with the request, as the answer does not tell why it was asked: SetRead
    // uses it to choose between collecting names, showing the menu and opening an editor. For
    // names the set read is `loop`, otherwise the chosen `set`.
    a->read_for = purpose;
    a->state = SMSSETT_READ_SET;
    Panel(a, SMSSETT_PANEL_REQUEST);
    SmsRequest(a, sms_srv_req14_build(static_cast<std::uint8_t>(purpose == SMSSETT_READ_NAMES ? a->loop : a->set)));
}

void ReadCommon(A* a) {
    // Leaves `read_for` alone, so the purpose set before the call also decides what CommonRead
    // does with the answer.
    a->state = SMSSETT_READ_COMMON;
    Panel(a, SMSSETT_PANEL_REQUEST);
    SmsRequest(a, sms_srv_req1a_build(0, static_cast<std::uint8_t>(a->set)));
}

// Shows set `a->set`: item states, the menu counted, the set and its
// common settings read.
void ShowSet(A* a) {
    ItemStates(a);
    // Taken back when the menu closes, when the user returns to the set list, or when the common
    // settings could not be read. The reread after a save goes straight to ReadSet and so does not
    // count the same menu twice.
    ++a->outstanding;  // the menu this application holds
    ReadSet(a, SMSSETT_READ_SHOW);
}

void AskSetCount(A* a) {
    // Entered at the start and again each time the user returns from a menu to the set list. The
    // old names go first, while the two number buffers are allocated once and reused.
    FreeSetList(a);
    if (!a->number) a->number = SM_AllocZeroed<ucs2_char>(SMSSETT_NUMBER_MAX + 1);
    if (!a->centre_number) a->centre_number = SM_AllocZeroed<ucs2_char>(SMSSETT_NUMBER_MAX + 1);
    a->state = SMSSETT_WAIT_SET_COUNT;
    // Sent without raising `outstanding`, so leaving while this answer is awaited does not wait
    // for it. MessageIn drops the answer if the state has changed by then.
    SendTo(a, SMS_SRV_RESOURCE, sms_request_new(4, SMS_PARAMS_COUNT_REQ));
}

// ---- Options lists ----

void ShowList(A* a, std::uint8_t list, std::uint16_t title, const ucs2_char* const* items, std::uint8_t selected) {
    SM_Free(a->options_block);
    a->options_block = sms_optlist_params_new(TEXT_ID(title), items, selected, 0);
    a->list = list;
    a->options = a->options_block ? opt_delegApplication_create(0, a) : nullptr;
    if (!a->options) {
        Trace("no options list; left as by the end key");
        Leave(a);
        return;
    }
    // The key texts and the flag are put into the block before OPT_DELEG_START hands it over. The
    // block stays in `options_block` until the next list or FreeAll, as the list works on this
    // pointer.
    a->options_block->texts[0] = TEXT_ID(SMSSETT_TXT_SELECT);
    a->options_block->texts[1] = TEXT_ID(SMSSETT_TXT_BACK);
    a->options_block->flags |= OPT_FLAG_NO_GONE;
    a->state = SMSSETT_OPTIONS_LIST;
    ooc_send1(a->options, OPT_DELEG_START, ooc_ptr(a->options_block));
}

void TypeList(A* a) {
    // One element more than the table, zeroed, so the list stays null-terminated even when every
    // type is shown.
    const ucs2_char* items[std::size(kTypes) + 1] = {};
    std::uint8_t n = 0, selected = 0;
    const std::uint16_t current = TypeText(a);
    for (const TypeEntry& t : kTypes) {
        if (t.capability >= 0 && !a->can[t.capability]) continue;
        // Compared by text and not by TP-PID, so that a value missing from the table still
        // preselects the text type. If the current type is left out for lack of a capability, the
        // first entry stays selected.
        if (t.text == current) selected = n;
        items[n++] = TEXT_ID(t.text);
    }
    ShowList(a, SMSSETT_EDIT_TYPE, SMSSETT_TXT_LIST_TYPE, items, selected);
}

// The TP-PID of entry `index` of the type list as shown.
int TypeOfEntry(const A* a, std::uint32_t index) {
    // Counts only the entries that TypeList showed. With neither e-mail nor paging the list is
    // text, fax: for index 1 the text entry raises `n` to 1, the next two are skipped, and fax
    // matches. An index past the list gives -1, which Chosen turns into a return to the menu.
    std::uint32_t n = 0;
    for (const TypeEntry& t : kTypes) {
        if (t.capability >= 0 && !a->can[t.capability]) continue;
        if (n++ == index) return t.pid;
    }
    return -1;
}

void ValidityList(A* a) {
    const ucs2_char* items[std::size(kValidities) + 1] = {};
    for (std::size_t i = 0; i < std::size(kValidities); ++i) items[i] = TEXT_ID(kValidities[i].text);
    ShowList(a, SMSSETT_EDIT_VALIDITY, SMSSETT_TXT_LIST_VALIDITY, items, static_cast<std::uint8_t>(ValidityIndex(a)));
}

void OptionList(A* a) {
    std::uint16_t title = 0, on = 0, off = 0;
    unsigned at = 0;
    // Picks the texts and the byte of the common image for the edited option. CommonRead calls
    // this straight after filling the image, so the preselected entry shows the value just read.
    switch (a->edit_kind) {
    case SMSSETT_EDIT_REPLY_PATH:
        title = SMSSETT_TXT_LIST_REPLY, on = SMSSETT_TXT_REPLY_ON, off = SMSSETT_TXT_REPLY_OFF;
        at = SMSSETT_COMMON_REPLY_PATH;
        break;
    case SMSSETT_EDIT_REPORT:
        title = SMSSETT_TXT_LIST_REPORT, on = SMSSETT_TXT_REPORT_ON, off = SMSSETT_TXT_REPORT_OFF;
        at = SMSSETT_COMMON_REPORT;
        break;
    default:
        title = SMSSETT_TXT_LIST_OPTC, on = SMSSETT_TXT_OPTC_ON, off = SMSSETT_TXT_OPTC_OFF;
        at = SMSSETT_COMMON_OPTION_C;
        break;
    }
    // "On" comes first, so index 0 means on. Chosen relies on this order when it turns the index
    // into the value 1 or 0.
    const ucs2_char* items[] = {TEXT_ID(on), TEXT_ID(off), nullptr};
    ShowList(a, a->edit_kind, title, items, OptionOn(a, at) ? 0 : 1);
}

void NumberChoices(A* a) {
    const ucs2_char* items[] = {TEXT_ID(SMSSETT_TXT_SEARCH), TEXT_ID(SMSSETT_TXT_SAVE), nullptr};
    // With a number present the save entry is preselected, with an empty editor the search entry.
    // Chosen takes index 0 as search and everything else as save.
    ShowList(a, SMSSETT_EDIT_DESTINATION, IsEmail(a) ? SMSSETT_TXT_LIST_ADDRESS : SMSSETT_TXT_LIST_NUMBER, items,
             a->typed ? 1 : 0);
}

void SetList(A* a) {
    const ucs2_char* items[SMSSETT_MAX_SETS + 1] = {};
    // A name that could not be allocated leaves a null slot. It has to be replaced by a text here,
    // because a null pointer would end the list early and hide the sets behind it.
    for (std::uint8_t i = 0; i < a->set_count; ++i) items[i] = a->set_names[i] ? a->set_names[i] : TEXT_ID(SMSSETT_TXT_NONE);
    ShowList(a, SMSSETT_LIST_SETS, SMSSETT_TXT_LIST_SETS, items, static_cast<std::uint8_t>(a->selection));
}

// ---- The editors ----

void NumberEditor(A* a) {
    a->state = SMSSETT_NUMBER_EDITOR;
    a->last_value = 0;
    // The number panel is kept replaceable, so it can still be up when a list, a note or a fetch
    // comes back here. No PANELAPP_OPENED would follow in that case, so the contents are sent at
    // once; otherwise Opened does it.
    if (a->panel_request == SMSSETT_PANEL_NUMBER && a->panel_state == SM_PANEL_OPEN_REPLACEABLE) {
        FillNumberEditor(a);  // shown again with the number
        return;
    }
    Panel(a, SMSSETT_PANEL_NUMBER);
}

void NameEditor(A* a) {
    // The buffer is made on first use and kept. It is filled from the set before the panel is
    // requested, because FillNameEditor reads it once the panel has opened.
    if (!a->name) a->name = SM_AllocZeroed<ucs2_char>(SMSSETT_NAME_MAX + 1);
    CopyInto(a->name, a->params ? a->params->name : nullptr, SMSSETT_NAME_MAX);
    a->state = SMSSETT_NAME_EDITOR;
    Panel(a, SMSSETT_PANEL_NAME);
}

// ---- Writes ----

void WriteSet(A* a) {
    if (!a->params) {
        Trace("no set to write");
        Leave(a);
        return;
    }
    std::uint8_t* sb = nullptr;
    std::uint32_t length = 0;
    // The builder returns its own buffer, which is copied behind the four header bytes, where byte
    // 3 says that one sub-block follows. The buffer is freed even when the message could not be
    // allocated.
    sms_params_build(&sb, &length, a->params);
    std::uint8_t* m = sb ? sms_request_new(4 + length, SMS_PARAMS_WRITE_REQ) : nullptr;
    if (m) {
        m[3] = 1;
        std::memcpy(m + 4, sb, length);
    }
    if (sb) sms_buf_free(sb);
    a->state = SMSSETT_WRITE_SET;
    Panel(a, SMSSETT_PANEL_REQUEST);
    SmsRequest(a, m);
}

void WriteCommon(A* a, unsigned at, std::uint8_t value) {
    std::uint8_t* sb = a->common + 2;
    // When no sub-block was read, a fresh one is laid out with the three low indicator bits set,
    // meaning all three options are absent. The chosen option is then stored and its bit cleared:
    // for the reply path, bit 0, 0x07 becomes 0x06, so the other two are still marked absent in
    // the write.
    if (sb[0] != SMSSETT_COMMON_ID) {
        std::memset(sb, 0, SMSSETT_COMMON_LENGTH);
        sb[0] = SMSSETT_COMMON_ID;
        sb[1] = SMSSETT_COMMON_LENGTH;
        sb[2] = static_cast<std::uint8_t>(a->set);
        sb[SMSSETT_COMMON_INDICATORS] = 0x07;
    }
    sb[at] = value;
    sb[SMSSETT_COMMON_INDICATORS] =
        static_cast<std::uint8_t>(sb[SMSSETT_COMMON_INDICATORS] & ~(1u << (at - SMSSETT_COMMON_REPLY_PATH)));
    std::uint8_t* m = sms_request_new(4 + SMSSETT_COMMON_LENGTH, SMS_SETTING_WRITE_REQ);
    if (m) {
        m[2] = 0;
        m[3] = 1;
        std::memcpy(m + 4, sb, SMSSETT_COMMON_LENGTH);
    }
    a->state = SMSSETT_WRITE_COMMON;
    Panel(a, SMSSETT_PANEL_REQUEST);
    SmsRequest(a, m);
}

// The confirmation note of the item just written.
std::uint16_t SavedText(const A* a) {
    switch (a->edit_kind) {
    case SMSSETT_EDIT_TYPE: return SMSSETT_TXT_SAVED_TYPE;
    case SMSSETT_EDIT_VALIDITY: return SMSSETT_TXT_SAVED_VALIDITY;
    case SMSSETT_EDIT_REPLY_PATH: return SMSSETT_TXT_SAVED_REPLY;
    case SMSSETT_EDIT_REPORT: return SMSSETT_TXT_SAVED_REPORT;
    case SMSSETT_EDIT_OPTION_C: return SMSSETT_TXT_SAVED_OPTC;
    case SMSSETT_EDIT_NAME: return SMSSETT_TXT_SAVED_NAME;
    default: return IsEmail(a) ? SMSSETT_TXT_SAVED_ADDRESS : SMSSETT_TXT_SAVED_NUMBER;
    }
}

// The destination number typed or fetched, checked and written.
void SaveNumber(A* a) {
    const ucs2_char* n = a->number;
    const std::uint8_t check = sms_number_check_digits(n, SMSSETT_NUMBER_MAX);
    if (check == SMS_NUMBER_INVALID) {
        Note(a, ErrorNote(), TEXT_ID(SMSSETT_TXT_NOT_VALID), SMSSETT_AFTER_NUMBER_ERROR);
        return;
    }
    // At 21 characters the buffer is full, and that length is accepted only when the first is '+'.
    // So 20 digits pass, '+' with 20 digits passes, and 21 digits are refused. A null number has
    // length 0, so `n[0]` is not read.
    if (Length(n) == SMSSETT_NUMBER_MAX && n[0] != '+') {
        Note(a, ErrorNote(), a->too_long_text ? a->too_long_text : TEXT_ID(SMSSETT_TXT_TOO_LONG),
             SMSSETT_AFTER_NUMBER_ERROR);
        return;
    }
    if (!a->params) {
        Trace("no set to write the number into");
        Leave(a);
        return;
    }
    CopyInto(a->params->destination, n, SMSSETT_NUMBER_MAX);
    a->params->indicators = static_cast<std::uint8_t>(a->params->indicators & ~SMS_PARAMS_NO_DESTINATION);
    // A change into or out of e-mail takes effect together with its new destination. Until this
    // point `pid` in the set still holds the old type, so backing out of the editor needs no undo.
    if (a->type_change) {
        a->params->pid = a->new_pid;
        a->params->indicators = static_cast<std::uint8_t>(a->params->indicators & ~SMS_PARAMS_NO_PID);
    }
    WriteSet(a);
}

// ---- The fetch ----

void StartFetch(A* a) {
    // A retry is already scheduled, so a further request just waits for it; TimerExpired calls
    // this again. The timer is not started a second time.
    if (a->timer_state == SMSSETT_TIMER_RUNNING) {
        a->state = SMSSETT_FETCH_RETRY;
        return;
    }
    // Built once and reused by later fetches, then freed in FreeAll; the fetch works on this
    // pointer.
    if (!a->fetch_params) {
        a->fetch_params = sms_fetch_params_new(0xFFFF, 254, TEXT_ID(SMSSETT_TXT_SELECT), 0);
        if (a->fetch_params) a->fetch_params->browse_values[0] = TEXT_ID(SMSSETT_TXT_FETCH_TITLE);
    }
    a->fetch = a->fetch_params ? mfetchApplication_create(0, a) : nullptr;
    if (!a->fetch) {
        // One lives elsewhere: tried again in 2 ticks.
        a->state = SMSSETT_FETCH_RETRY;
        if (a->timer && CM_Timer_Start(a->timer, SMSSETT_FETCH_RETRY_TICKS) == 0)
            a->timer_state = SMSSETT_TIMER_RUNNING;
        else if (!a->timer) Trace("no timer for the fetch retry");
        return;
    }
    a->state = SMSSETT_FETCH_NUMBER;
    ooc_send1(a->fetch, MFETCH_START_REQ, ooc_ptr(a->fetch_params));
}

// A fetched number into the editor: longer than 20 characters it keeps its
// last 21 when the 21st from the end is '+', else its last 20.
void TakeFetched(A* a, const ucs2_char* got) {
    // Keeps the end of a long number, where the subscriber digits are. With 25 digits, `from` is 5
    // and the last 20 remain. With 22 characters and a '+' at index 1, `from` goes from 2 to 1 and
    // 21 characters remain, '+' included. The result therefore meets the length rule in
    // SaveNumber.
    const std::size_t n = Length(got);
    std::size_t from = 0;
    if (n > SMSSETT_NUMBER_MAX - 1) {
        from = n - (SMSSETT_NUMBER_MAX - 1);
        if (got[n - SMSSETT_NUMBER_MAX] == '+') from = n - SMSSETT_NUMBER_MAX;
    }
    CopyInto(a->number, got ? got + from : nullptr, SMSSETT_NUMBER_MAX);
    a->typed = a->number && a->number[0] != 0;
    PanelApp_SendPanelCommand1(a, SMSSETT_CMD_NUMBER, ooc_ptr(a->number));
}

// ---- Steps on the answers ----

void CapabilitiesA(A* a, const std::uint8_t* p, std::uint32_t n) {
    std::uint32_t word = 0;
    const bool ok = n >= 16 && p[2] == kSimInfo && p[3] == kSimOk;
    // Copied bytewise because the payload gives no promise of alignment; the word is taken in the
    // byte order of the processor.
    if (ok) std::memcpy(&word, p + 12, sizeof word);
    if (ok && (word & 3) == 3) {
        a->state = SMSSETT_WAIT_CAPABILITY_B;
        SendTo(a, kSimResource, [] {
            std::uint8_t* m = sms_request_new(5, kSimServiceReq);
            if (m) m[2] = kSimService;
            return m;
        }());
        return;
    }
    AskSetCount(a);
}

void CapabilitiesB(A* a, const std::uint8_t* p, std::uint32_t n) {
    // Capabilities are taken away here, not granted: each starts as 1 and a missing bit clears it.
    // With 0x0B in the word at byte 24, bit 0x04 is missing, so only the report capability of
    // these four is lost. A short or failed answer leaves them all at 1.
    if (n >= 44 && p[2] == kSimService && p[3] == kSimOk) {
        std::uint32_t w24 = 0, w40 = 0;
        std::memcpy(&w24, p + 24, sizeof w24);
        std::memcpy(&w40, p + 40, sizeof w40);
        if (!(w24 & 0x08)) a->can[SMSSETT_CAN_REPLY_PATH] = 0;
        if (!(w24 & 0x01)) a->can[SMSSETT_CAN_VALIDITY] = 0;
        if (!(w24 & 0x04)) a->can[SMSSETT_CAN_REPORT] = 0;
        if (!(w24 & 0x02)) a->can[SMSSETT_CAN_TYPE] = 0;
        if (!(w40 & 0x10)) a->can[SMSSETT_CAN_EMAIL] = 0;
        if (!(w40 & 0x20)) a->can[SMSSETT_CAN_PAGING] = 0;
    }
    AskSetCount(a);
}

void SetCount(A* a, const std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || p[2] != 0) return;  // the wait panel stays; only the end key leaves
    std::uint8_t count = p[3];
    // The names and the items of the set list are held in arrays sized by SMSSETT_MAX_SETS, so the
    // count is cut before it is used as a bound.
    if (count > SMSSETT_MAX_SETS) {
        Trace("more sets than the list holds; the first 30 are offered");
        count = SMSSETT_MAX_SETS;
    }
    // A count of zero is handled as one set, which leads straight to the menu of set 1 without a
    // list.
    if (count == 0) count = 1;
    a->set_count = count;
    a->set_names[0] = Copy(text_get(TEXT_ID(SMSSETT_TXT_LIST_SET_1), text_current_language), SMSSETT_NAME_MAX);
    // Preselects the set used last: `set` counts from 1, the list from 0. If set 5 was shown and
    // the card now reports 3, the first entry is selected.
    a->selection = a->set - 1 < count ? a->set - 1 : 0;
    if (count < 2) {
        a->set = 1;
        ShowSet(a);
        return;
    }
    // Set 1 already has its fixed name in slot 0, so the names are read from set 2 on, one request
    // at a time.
    a->loop = 2;
    ReadSet(a, SMSSETT_READ_NAMES);
}

// Answer 0x15: {transaction, 0x15, status, count, sub-block 0x0B from 4}.
void SetRead(A* a, const std::uint8_t* p, std::uint32_t n) {
    // `got` belongs to this function until it is either freed in the names branch or handed to
    // `a->params`. It stays null after a failed answer, and the steps below have to cope with
    // that.
    SmsParams* got = nullptr;
    if (n >= 4 && p[2] == 0) {
        got = sms_params_parse(p + 4, n - 4);
        if (!got) Trace("parameter set answer without a set dropped");
    }
    if (a->read_for == SMSSETT_READ_NAMES) {
        // The name of set `loop` goes into slot `loop - 1`. With three sets the answers for 2 and
        // 3 fill slots 1 and 2, and the list is then shown. A failed read does not stop the loop;
        // that set gets the numbered name.
        if (a->loop <= a->set_count) {
            ucs2_char* name = SM_AllocZeroed<ucs2_char>(SMSSETT_NAME_MAX + 1);
            SetName(got, a->loop, name);
            a->set_names[a->loop - 1] = name;
        }
        if (got) os_block_dealloc(got);
        if (a->loop < a->set_count) {
            ++a->loop;
            ReadSet(a, SMSSETT_READ_NAMES);
        } else {
            SetList(a);
        }
        return;
    }
    // The new set replaces the old one even if it is null, so values of an earlier set are not
    // shown for this one. The purpose then decides between the common settings and the editor of
    // the chosen item.
    FreeParams(a);
    a->params = got;
    if (a->read_for == SMSSETT_READ_SHOW) {
        ReadCommon(a);
        return;
    }
    switch (a->edit_kind) {
    case SMSSETT_EDIT_TYPE: TypeList(a); break;
    case SMSSETT_EDIT_VALIDITY: ValidityList(a); break;
    case SMSSETT_EDIT_DESTINATION:
        // A fresh edit starts without a pending type change and with the stored destination, or an
        // empty field when it is marked absent.
        a->type_change = 0;
        a->typed = 0;
        CopyInto(a->number,
                 a->params && !(a->params->indicators & SMS_PARAMS_NO_DESTINATION) ? a->params->destination : nullptr,
                 SMSSETT_NUMBER_MAX);
        NumberEditor(a);
        break;
    case SMSSETT_EDIT_NAME: NameEditor(a); break;
    default: break;
    }
}

std::uint16_t ItemOf(std::uint8_t kind);

// Answer 0x1B: {transaction, 0x1B, status, count, sub-block 0x10 from 4}.
void CommonRead(A* a, const std::uint8_t* p, std::uint32_t n) {
    const bool ok = n >= 3 && p[2] == 0;
    // Cleared before the answer is looked at, so after a failed or short answer OptionOn finds no
    // sub-block and reports every option as off, and not the values of the set read before.
    std::memset(a->common, 0, sizeof a->common);
    if (ok) {
        a->common[0] = p[2];
        a->common[1] = n >= 4 ? p[3] : 0;
        if (n >= 4 + SMSSETT_COMMON_LENGTH && p[4] == SMSSETT_COMMON_ID)
            std::memcpy(a->common + 2, p + 4, SMSSETT_COMMON_LENGTH);
    }
    const bool showing = a->read_for == SMSSETT_READ_SHOW;
    if (!ok) {
        Note(a, ErrorNote(), TEXT_ID(SMSSETT_TXT_NOT_READABLE),
             showing ? SMSSETT_AFTER_SET_UNREAD : SMSSETT_AFTER_OPTION_UNREAD);
        return;
    }
    if (showing) {
        BuildValues(a);
        SendTitle(a);
        // Set after a save: the menu is already up, so the saved item is refreshed. On the first
        // showing of a set the menu is just entered.
        if (a->reread) {
            a->reread = 0;
            MenuAgain(a, ItemOf(a->edit_kind));
        } else {
            EnterMenu(a);
        }
        return;
    }
    OptionList(a);
}

void Written(A* a, bool ok) {
    if (!ok) return;  // the wait panel stays; only the end key leaves
    // A saved destination needs no new read, as the set in memory already holds it. The other
    // edits go on to a full reread in NoteEnded. A destination entered because of a type change
    // still has the edit kind "type" and takes the second way.
    Note(a, ConfirmationNote(), TEXT_ID(SavedText(a)),
         a->edit_kind == SMSSETT_EDIT_DESTINATION ? SMSSETT_AFTER_NUMBER_SAVED : SMSSETT_AFTER_SAVED);
}

std::uint16_t ItemOf(std::uint8_t kind) {
    switch (kind) {
    case SMSSETT_EDIT_TYPE: return SMSSETT_ITEM_TYPE;
    case SMSSETT_EDIT_VALIDITY: return SMSSETT_ITEM_VALIDITY;
    case SMSSETT_EDIT_REPLY_PATH: return SMSSETT_ITEM_REPLY_PATH;
    case SMSSETT_EDIT_REPORT: return SMSSETT_ITEM_REPORT;
    case SMSSETT_EDIT_DESTINATION: return SMSSETT_ITEM_DESTINATION;
    case SMSSETT_EDIT_OPTION_C: return SMSSETT_ITEM_OPTION_C;
    case SMSSETT_EDIT_NAME: return SMSSETT_ITEM_NAME;
    default: return SMSSETT_ITEM_CENTRE;
    }
}

void StartCentre(A* a) {
    // Kept in the object and not in a local variable, because its address is passed to the other
    // application, which may use it after this function has returned.
    a->centre_request = SmssettCentreRequest{1, a->set};
    a->centre = scnumApplication_create(0, a);
    if (!a->centre) {
        // Another one runs: the menu stays.
        Trace("no centre number application; the menu stays");
        MenuAgain(a, SMSSETT_ITEM_CENTRE);
        return;
    }
    a->state = SMSSETT_CENTRE_NUMBER;
    ooc_send1(a->centre, SCNUM_START, ooc_ptr(&a->centre_request));
}

// An item not listed here returns before anything is changed. The three options live in the common
// settings and need just that read; the other edits except the centre number read the set first,
// so an edit starts from what the SMS server holds now.
void Selected(A* a, std::uint16_t item) {
    switch (item) {
    case SMSSETT_ITEM_CENTRE: a->edit_kind = SMSSETT_EDIT_CENTRE; break;
    case SMSSETT_ITEM_TYPE: a->edit_kind = SMSSETT_EDIT_TYPE; break;
    case SMSSETT_ITEM_VALIDITY: a->edit_kind = SMSSETT_EDIT_VALIDITY; break;
    case SMSSETT_ITEM_DESTINATION: a->edit_kind = SMSSETT_EDIT_DESTINATION; break;
    case SMSSETT_ITEM_REPORT: a->edit_kind = SMSSETT_EDIT_REPORT; break;
    case SMSSETT_ITEM_REPLY_PATH: a->edit_kind = SMSSETT_EDIT_REPLY_PATH; break;
    case SMSSETT_ITEM_NAME: a->edit_kind = SMSSETT_EDIT_NAME; break;
    case SMSSETT_ITEM_OPTION_C: a->edit_kind = SMSSETT_EDIT_OPTION_C; break;
    default: return;
    }
    a->type_change = 0;
    switch (a->edit_kind) {
    case SMSSETT_EDIT_CENTRE: StartCentre(a); break;
    case SMSSETT_EDIT_REPORT:
    case SMSSETT_EDIT_REPLY_PATH:
    case SMSSETT_EDIT_OPTION_C:
        // ReadCommon does not set the purpose itself. Left at "show" from the last menu build, the
        // answer would rebuild the menu instead of opening the options list.
        a->read_for = SMSSETT_READ_EDIT;
        ReadCommon(a);
        break;
    default: ReadSet(a, SMSSETT_READ_EDIT); break;
    }
}

void MenuEvent(A* a, std::uint16_t item, std::uint8_t kind) {
    // The second half of BackOut: once the refreshed menu reports that it has closed, the owner is
    // told and the application ends. Other events in this state are ignored.
    if (a->state == SMSSETT_LEAVING_MENU) {
        if (item == SMSSETT_ITEM_MESSAGES && kind == SMSSETT_MENU_CLOSED) {
            FreeSetList(a);
            FreeParams(a);
            a->state = SMSSETT_ENDED;
            if (a->owner) ooc_send0(a->owner, SMSSETT_DONE_BACK);
            End(a);
        }
        return;
    }
    // The menu counts as one outstanding thing, so its closing may be what lets the application
    // end. The owner was already told in Leave.
    if (a->state == SMSSETT_DRAINING) {
        if (item == SMSSETT_ITEM_MENU && kind == SMSSETT_MENU_CLOSED) {
            Lower(a);
            EndWhenDrained(a);
        }
        return;
    }
    if (a->state != SMSSETT_MENU) return;
    // The range test expects the item numbers from the centre item to option C to be contiguous,
    // so a new item belongs between these two.
    if (item >= SMSSETT_ITEM_CENTRE && item <= SMSSETT_ITEM_OPTION_C && kind == SMSSETT_MENU_ITEM_SHOWN) {
        SendValues(a);
        a->menu_shown = 1;
    } else if (item == SMSSETT_ITEM_MENU && kind == SMSSETT_MENU_CLOSED) {
        Lower(a);
        Leave(a);
    } else if (item == SMSSETT_ITEM_MESSAGES && kind == SMSSETT_MENU_SHOWN_AGAIN) {
        // The first such event after Refresh belongs to the refresh and merely sets the flag. With
        // the flag already set it means the user went back: out of the application with one set,
        // to the set list with several.
        if (!a->menu_shown) {
            a->menu_shown = 1;
        } else if (a->set_count < 2) {
            BackOut(a);
        } else {
            MenuLeave(a);
            // Cleared because this menu is being left now. Otherwise Back in the set list would
            // make BackOut wait for the closing of a menu that is no longer there. The menu is
            // also taken off the outstanding count here, and ShowSet adds it again for the next
            // set.
            a->refresh_item = 0;
            Lower(a);
            a->menu_state = 0;
            Panel(a, SMSSETT_PANEL_WAIT);
            AskSetCount(a);
        }
    }
}

void Chosen(A* a, std::uint32_t index) {
    // Decides by the list shown and not by the edit kind, since the number choices can also come
    // up during a type change, when the edit kind is still "type".
    switch (a->list) {
    case SMSSETT_LIST_SETS:
        if (index >= a->set_count) index = 0;
        a->selection = index;
        a->set = index + 1;
        ShowSet(a);
        break;
    case SMSSETT_EDIT_TYPE: {
        const int pid = TypeOfEntry(a, index);
        if (pid < 0 || !a->params) {
            MenuAgain(a, SMSSETT_ITEM_TYPE);
            break;
        }
        const bool was_email = IsEmail(a);
        const bool to_email = pid == SMSSETT_PID_EMAIL;
        // A phone number does not fit an e-mail set and the reverse, so crossing this line clears
        // the destination and sends the user to the number editor before anything is written. From
        // text to fax the type is written at once; from text to e-mail it waits in `new_pid` until
        // SaveNumber.
        if (was_email != to_email) {
            a->type_change = 1;
            a->new_pid = static_cast<std::uint8_t>(pid);
            a->typed = 0;
            if (a->number) a->number[0] = 0;
            Note(a, InformationNote(), TEXT_ID(to_email ? SMSSETT_TXT_NOW_EMAIL : SMSSETT_TXT_NO_LONGER_EMAIL),
                 SMSSETT_AFTER_TYPE_CHANGED);
            break;
        }
        a->params->pid = static_cast<std::uint8_t>(pid);
        a->params->indicators = static_cast<std::uint8_t>(a->params->indicators & ~SMS_PARAMS_NO_PID);
        WriteSet(a);
        break;
    }
    case SMSSETT_EDIT_VALIDITY:
        if (!a->params) {
            MenuAgain(a, SMSSETT_ITEM_VALIDITY);
            break;
        }
        // An index beyond the table falls back to the last entry. The indicator bit is cleared
        // along with it, or the stored value would still count as absent.
        a->params->validity = kValidities[index < std::size(kValidities) ? index : kValidityMax].vp;
        a->params->indicators = static_cast<std::uint8_t>(a->params->indicators & ~SMS_PARAMS_NO_VALIDITY);
        WriteSet(a);
        break;
    case SMSSETT_EDIT_REPLY_PATH: WriteCommon(a, SMSSETT_COMMON_REPLY_PATH, index == 0 ? 1 : 0); break;
    case SMSSETT_EDIT_REPORT: WriteCommon(a, SMSSETT_COMMON_REPORT, index == 0 ? 1 : 0); break;
    case SMSSETT_EDIT_OPTION_C: WriteCommon(a, SMSSETT_COMMON_OPTION_C, index == 0 ? 1 : 0); break;
    case SMSSETT_EDIT_DESTINATION:
        if (index == 0) StartFetch(a);
        else SaveNumber(a);
        break;
    default: break;
    }
}

// Back from the number choices returns to the editor, where the typed number is still in the
// buffer. Back from the set list is the normal exit, and from an edit list it leads to the menu.
void ListBack(A* a) {
    switch (a->list) {
    case SMSSETT_LIST_SETS: BackOut(a); break;
    case SMSSETT_EDIT_DESTINATION: NumberEditor(a); break;
    default: MenuAgain(a, ItemOf(a->edit_kind)); break;
    }
}

void NoteEnded(A* a, std::uint8_t first, std::uint8_t second) {
    a->note_end[0] = first;
    a->note_end[1] = second;
    SM_Free(a->note);
    // The end key in either value outranks the planned step and leaves the application.
    if (first == kEndKey || second == kEndKey) {
        Leave(a);
        return;
    }
    switch (a->after_note) {
    case SMSSETT_AFTER_NUMBER_ERROR:
    case SMSSETT_AFTER_TYPE_CHANGED: NumberEditor(a); break;
    case SMSSETT_AFTER_NUMBER_SAVED:
        // The write has succeeded and `params` holds the new number, so the menu texts are rebuilt
        // from memory without asking the SMS server again.
        a->type_change = 0;
        BuildValues(a);
        MenuAgain(a, SMSSETT_ITEM_DESTINATION);
        break;
    case SMSSETT_AFTER_OPTION_UNREAD: MenuAgain(a, ItemOf(a->edit_kind)); break;
    case SMSSETT_AFTER_SET_UNREAD:
        // ShowSet had counted a menu in advance, but the common settings could not be read, so the
        // count is taken back before the sets are asked for again.
        Lower(a);  // the menu of that set is not held
        Panel(a, SMSSETT_PANEL_WAIT);
        AskSetCount(a);
        break;
    default:
        // Another save: the set and its common settings read again, the
        // menu with fresh values.
        a->type_change = 0;
        a->reread = 1;
        ReadSet(a, SMSSETT_READ_SHOW);
        break;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class builds its part first. Everything behind the PanelApp part is then zeroed,
    // which gives the fields their starting values; the owner is saved across the clearing, and
    // the state stack gets its own initial value afterwards.
    ooc_send_super(&smssettApplication_Class, o, id, a1, a2, a3);
    A* a = Self(o);
    void* owner = a->owner;
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof(A) - sizeof(PanelApp));
    a->owner = owner;
    a->stack = SM_StateStackN<5>{};
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    // Each list ends with a zero and the outer table with a null pointer. They are static, so the
    // pointers handed to the communication manager stay valid after the constructor returns.
    static const std::uint16_t kNoEvents[] = {0};
    static const std::uint16_t kIndications[] = {
        0xFFFF,
        Key(SMS_SRV_RESOURCE, SMS_PARAMS_WRITE_RESP),
        Key(SMS_SRV_RESOURCE, SMS_PARAMS_READ_RESP),
        Key(SMS_SRV_RESOURCE, SMS_SETTING_WRITE_RESP),
        Key(SMS_SRV_RESOURCE, SMS_SETTING_READ_RESP),
        Key(kMenuResource, kMenuSelected),
        Key(kMenuResource, kMenuValuesWanted),
        Key(kMenuResource, kMenuItemEvent),
        0};
    static const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    // Created here but started only by StartFetch. A value of zero means there is no timer; the
    // fetch retry then traces this and stays waiting.
    a->timer = CM_Timer_Create(CM_TIMER_ONESHOT, 1, o);
    CM_ComMgr_SetReady(o);
    a->state = SMSSETT_CREATED;
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_CREATED) return 0;
    // Assumes that the SIM can do everything; CapabilitiesB takes away what the answer denies. If
    // the SIM gives no usable answer, all items stay available.
    for (auto& c : a->can) c = 1;
    a->edit_kind = SMSSETT_EDIT_CENTRE;
    a->set = 1;
    SM_StatePush(a->stack.stack(), 1);
    a->number_attributes = SM_AllocZeroed<OocWord>(3);
    // The formatted text with the limit of 20 is copied into memory of its own, as it is needed
    // later in SaveNumber. If the copy fails, SaveNumber falls back to the plain text.
    a->too_long_text = Copy(text_format(TEXT_ID(SMSSETT_TXT_TOO_LONG), 20), 160);
    a->state = SMSSETT_WAIT_CAPABILITY_A;
    std::uint8_t* m = sms_request_new(4, kSimInfoReq);
    if (m) m[2] = kSimInfo;
    SendTo(a, kSimResource, m);
    Panel(a, SMSSETT_PANEL_WAIT);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The fields are read only within the length found here. Two bytes are required for any
    // message, and the cases and the functions they call check for more where they need it.
    const std::uint32_t n = p ? static_cast<std::uint32_t>(kmf_payload_available(p)) : 0;
    if (p && n >= 2) {
        switch (key) {
        case Key(kSimResource, kSimInfoAnswer):
            if (a->state == SMSSETT_WAIT_CAPABILITY_A) CapabilitiesA(a, p, n);
            break;
        case Key(kSimResource, kSimServiceAnswer):
            if (a->state == SMSSETT_WAIT_CAPABILITY_B) CapabilitiesB(a, p, n);
            break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_COUNT_RESP):
            if (a->state == SMSSETT_WAIT_SET_COUNT) SetCount(a, p, n);
            break;
        // The four counted answers go on as events of this object, with payload and length. Their
        // handlers, not this switch, check the state, because such an answer must also be counted
        // in Draining.
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_READ_RESP): ooc_send(o, SMSSETT_SET_READ, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_PARAMS_WRITE_RESP): ooc_send(o, SMSSETT_SET_WRITTEN, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_SETTING_READ_RESP): ooc_send(o, SMSSETT_COMMON_READ, a2, n, 0); break;
        case Key(SMS_SRV_RESOURCE, SMS_SETTING_WRITE_RESP): ooc_send(o, SMSSETT_COMMON_WRITTEN, a2, n, 0); break;
        case Key(kMenuResource, kMenuSelected):
            if (n >= 5 && a->state == SMSSETT_MENU && p[4] == kMenuChosen)
                Selected(a, static_cast<std::uint16_t>(p[2] << 8 | p[3]));
            break;
        case Key(kMenuResource, kMenuValuesWanted):
            if (n >= 6 && p[5] == 1) ooc_send0(o, SMSSETT_VALUES_WANTED);
            break;
        case Key(kMenuResource, kMenuItemEvent):
            if (n >= 6) ooc_send(o, SMSSETT_MENU_EVENT, static_cast<std::uint16_t>(p[2] << 8 | p[3]), p[5], 0);
            break;
        default: break;
        }
    }
    // The base class gets each message too, whether or not it was handled above.
    return ooc_send_super(&smssettApplication_Class, o, id, a1, a2, a3);
}

// An SMS server answer in Draining: counted, and the end once none is left.
bool Drained(A* a) {
    // Has to come before the state check of each answer handler: while the application drains, the
    // contents no longer matter, but the answer still lowers the count and may be the last one
    // waited for.
    if (a->state != SMSSETT_DRAINING) return false;
    Lower(a);
    EndWhenDrained(a);
    return true;
}

OocWord SetReadEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (Drained(a) || a->state != SMSSETT_READ_SET) return 0;
    // Lowered before the answer is used, because SetRead can end in Leave. With this request still
    // counted, Leave would wait for an answer that has already come.
    Lower(a);
    SetRead(a, ooc_as<const std::uint8_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

OocWord SetWrittenEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (Drained(a) || a->state != SMSSETT_WRITE_SET) return 0;
    Lower(a);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // The length is tested first, so a short answer counts as a failed write and its status byte
    // is not read.
    Written(a, a2 >= 3 && p[2] == 0);
    return 0;
}

OocWord CommonReadEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (Drained(a) || a->state != SMSSETT_READ_COMMON) return 0;
    Lower(a);
    CommonRead(a, ooc_as<const std::uint8_t>(a1), static_cast<std::uint32_t>(a2));
    return 0;
}

// Answer 0x19: the status at byte 3.
OocWord CommonWrittenEvent(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    A* a = Self(o);
    if (Drained(a) || a->state != SMSSETT_WRITE_COMMON) return 0;
    Lower(a);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    Written(a, a2 >= 4 && p[3] == 0);
    return 0;
}

OocWord ValuesWanted(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state == SMSSETT_MENU) SendValues(a);
    return 0;
}

OocWord MenuEventIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MenuEvent(Self(o), static_cast<std::uint16_t>(a1), static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord ListChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_OPTIONS_LIST) return 0;
    a->options = nullptr;  // it ends with its answer
    Chosen(a, static_cast<std::uint32_t>(a1));
    return 0;
}

OocWord ListBackEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_OPTIONS_LIST) return 0;
    a->options = nullptr;
    ListBack(a);
    return 0;
}

OocWord ListEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_OPTIONS_LIST) return 0;
    a->options = nullptr;
    Leave(a);
    return 0;
}

OocWord FetchResultIn(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    auto* result = ooc_as<MfetchResult>(a1);
    // A result that comes after the application has moved on is still read, but nothing is taken
    // from it.
    if (a->state != SMSSETT_FETCH_NUMBER) {
        sms_fetch_result_read(result, nullptr, nullptr, nullptr, nullptr, nullptr);
        return 0;
    }
    a->fetch = nullptr;
    static const std::uint16_t kCodes[4] = {0, 2, 3, 1};
    ucs2_char* number = nullptr;
    const std::uint16_t code = sms_fetch_result_read(result, kCodes, nullptr, nullptr, nullptr, &number);
    // Code 3 leaves the application as the end key does. Code 0 takes the fetched number; any
    // other code returns to the editor with the number unchanged. `number` has to be freed here on
    // each way.
    if (code == 3) {
        if (number) sms_buf_free(number);
        PanelGiveUp(a);
        Leave(a);
        return 0;
    }
    a->state = SMSSETT_NUMBER_EDITOR;
    if (code == 0) TakeFetched(a, number);
    if (number) sms_buf_free(number);
    NumberEditor(a);
    return 0;
}

OocWord TimerExpired(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    // Expiries of other timers are ignored. The running mark is cleared before StartFetch, which
    // would otherwise think a retry is pending and go on waiting.
    if (a->timer_state != SMSSETT_TIMER_RUNNING || static_cast<std::uint32_t>(a1) != a->timer) return 0;
    a->timer_state = 0;
    if (a->state == SMSSETT_FETCH_RETRY) StartFetch(a);
    return 0;
}

OocWord CentreBack(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_CENTRE_NUMBER) return 0;
    a->centre = nullptr;
    MenuAgain(a, SMSSETT_ITEM_CENTRE);
    return 0;
}

OocWord CentreEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (a->state != SMSSETT_CENTRE_NUMBER) return 0;
    a->centre = nullptr;
    Leave(a);
    return 0;
}

OocWord CentreNumber(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    A* a = Self(o);
    auto* number = ooc_as<ucs2_char>(a1);
    // The new number goes into the menu buffer and into the set in memory, so the menu shows it
    // without a new read and a later WriteSet does not bring back the old one. Nothing is written
    // to the SMS server from here.
    if (a->state == SMSSETT_CENTRE_NUMBER) {
        a->centre = nullptr;
        CopyInto(a->centre_number, number, SMSSETT_NUMBER_MAX);
        if (a->params) {
            CopyInto(a->params->sc_address, number, SMSSETT_NUMBER_MAX);
            a->params->indicators = static_cast<std::uint8_t>(a->params->indicators & ~SMS_PARAMS_NO_CENTRE);
        }
        MenuAgain(a, SMSSETT_ITEM_CENTRE);
    }
    if (number) os_block_dealloc(number);  // ours
    return 0;
}

OocWord Opened(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // The contents are sent only when the panel handling asks for them. The state given here
    // matters later: the number panel stays replaceable, which NumberEditor tests in order to fill
    // it again without opening it.
    if (SM_PanelOpened(a, &a->panel_state) != SM_Next::fill) return 0;
    switch (a->panel_request) {
    case SMSSETT_PANEL_NUMBER:
        a->panel_state = SM_PANEL_OPEN_REPLACEABLE;
        FillNumberEditor(a);
        break;
    case SMSSETT_PANEL_NAME:
        a->panel_state = SM_PANEL_OPEN_RELEASABLE;
        FillNameEditor(a);
        break;
    case SMSSETT_PANEL_WAIT: a->panel_state = SM_PANEL_OPEN_REPLACEABLE; break;
    default: a->panel_state = SM_PANEL_OPEN_RELEASABLE; break;
    }
    return 0;
}

// Panel notifications: the editors' and the wait panel's keys, a note's end.
OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    A* a = Self(o);
    const auto code = static_cast<std::uint16_t>(a1 & 0xFFFF);
    // The state on entry is kept, so one notification is judged by one state even if a step below
    // changes it.
    const std::uint8_t s = a->state;
    if (code == SMSSETT_NTF_NOTE_ENDED) {
        if (s == SMSSETT_NOTE) NoteEnded(a, static_cast<std::uint8_t>(a2), static_cast<std::uint8_t>(a3));
        return 0;
    }
    if (code == SMSSETT_NTF_END_KEY) {
        // These are the states in which a panel of this application is in front. Lists, the fetch
        // and the centre number application report the end key through their own events.
        switch (s) {
        case SMSSETT_WAIT_CAPABILITY_A:
        case SMSSETT_WAIT_CAPABILITY_B:
        case SMSSETT_WAIT_SET_COUNT:
        case SMSSETT_READ_SET:
        case SMSSETT_WRITE_SET:
        case SMSSETT_READ_COMMON:
        case SMSSETT_WRITE_COMMON:
        case SMSSETT_FETCH_RETRY:
        case SMSSETT_NUMBER_EDITOR:
        case SMSSETT_NAME_EDITOR:
            PanelGiveUp(a);
            Leave(a);
            break;
        default: break;
        }
        return 0;
    }
    if (s == SMSSETT_NUMBER_EDITOR) {
        switch (code) {
        case SMSSETT_NTF_OK: {
            // Without a text in the notification the buffer keeps what it had. The choice list
            // then opens with save or search preselected, depending on whether the buffer is
            // empty.
            if (a2) CopyInto(a->number, ooc_as<const ucs2_char>(a2), SMSSETT_NUMBER_MAX);
            a->typed = a->number && a->number[0] != 0;
            a->selection = a->typed;
            NumberChoices(a);
            break;
        }
        case SMSSETT_NTF_BACK:
            PanelGiveUp(a);
            // The editor was reached through a type change, so Back leads to the type list and not
            // to the menu. The set still holds the old type, which is thus preselected again.
            if (a->edit_kind == SMSSETT_EDIT_TYPE && a->type_change) {
                a->type_change = 0;
                TypeList(a);
            } else {
                // Throws away what was typed: the buffer is filled again from the set before the
                // menu is refreshed.
                BuildValues(a);
                SendTitle(a);
                MenuAgain(a, ItemOf(a->edit_kind));
            }
            break;
        case SMSSETT_NTF_TEXT_CHANGED: PanelApp_SendPanelCommand0(a, SMSSETT_CMD_SYNC); break;
        case SMSSETT_NTF_VALUE: a->last_value = static_cast<std::uint8_t>(a2); break;
        case SMSSETT_NTF_SEARCH_1:
        case SMSSETT_NTF_SEARCH_2:
            // The search keys work while the last value reported by the panel is zero;
            // NumberEditor resets it each time the editor is entered.
            if (a->last_value == 0) {
                a->search_kind = code == SMSSETT_NTF_SEARCH_1 ? 1 : 0;
                StartFetch(a);
            }
            break;
        default: break;
        }
        return 0;
    }
    if (s == SMSSETT_NAME_EDITOR) {
        if (code == SMSSETT_NTF_TEXT_CHANGED) {
            PanelApp_SendPanelCommand0(a, SMSSETT_CMD_SYNC);  // the label shows it
        } else if (code == SMSSETT_NTF_OK) {
            // The editor is given up before WriteSet, which asks for the wait panel. The name
            // comes from the notification if it carries one, else from the buffer the editor was
            // filled with.
            PanelGiveUp(a);
            if (a->params) {
                CopyInto(a->params->name, a2 ? ooc_as<const ucs2_char>(a2) : a->name, SMSSETT_NAME_MAX);
            }
            WriteSet(a);
        } else if (code == SMSSETT_NTF_BACK) {
            PanelGiveUp(a);
            MenuAgain(a, SMSSETT_ITEM_NAME);
        }
    }
    return 0;
}

void Free(A* a) {
    // The slot is cleared first, so smssettApplication_instance no longer returns an object that
    // is being taken apart. OOC_DELETE comes last, since the steps before it still use the fields.
    if (g_live == a) g_live = nullptr;
    FreeAll(a);
    if (a->app.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(a);
    ooc_send0(a, OOC_DELETE);
}

OocWord Closed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    if (SM_PanelClosed(a, &a->panel_state, &a->pending_descriptor, &a->pending_parent) == SM_Next::end) Free(a);
    return 0;
}

OocWord Delete(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A* a = Self(o);
    // The timer goes first, so it cannot expire while a panel is still closing. If no panel is
    // open the object is freed here; otherwise Closed does it once the panel has gone.
    if (a->timer) CM_Timer_Delete(a->timer);
    a->timer = 0;
    a->timer_state = 0;
    if (SM_EndRequested(a, &a->panel_state) == SM_Next::end) Free(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {SMSSETT_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {SMSSETT_SET_READ, SetReadEvent},
    {SMSSETT_SET_WRITTEN, SetWrittenEvent},
    {SMSSETT_COMMON_READ, CommonReadEvent},
    {SMSSETT_COMMON_WRITTEN, CommonWrittenEvent},
    {SMSSETT_VALUES_WANTED, ValuesWanted},
    {SMSSETT_MENU_EVENT, MenuEventIn},
    {OPT_DELEG_CHOSEN, ListChosen},
    {OPT_DELEG_BACK, ListBackEvent},
    {OPT_DELEG_KEY, ListEnd},
    {MFETCH_RESULT, FetchResultIn},
    {CM_TIMER_EXPIRY, TimerExpired},
    {SCNUM_BACK, CentreBack},
    {SCNUM_CANCEL, CentreEnd},
    {SCNUM_NUMBER, CentreNumber},
    {PANELAPP_OPENED, Opened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, Closed},
    {SMSSETT_DELETE, Delete},
    {0, nullptr},
};

}  // namespace

// The event count leaves out the closing {0, nullptr} entry of the table, so an event can be added
// there without touching this line.
const OocClass smssettApplication_Class = {&smssettApplication_Class, &PanelApp_Class, kEvents,
                                           static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                           sizeof(smssettApplication), "smssettApplication"};

// `g_live` is the slot for the single instance; Free empties it again, after which a new one can
// be made.
void* smssettApplication_create(std::uint16_t object, void* owner) {
    return SM_CreateSingle(g_live, &smssettApplication_Class, object, owner);
}

smssettApplication* smssettApplication_instance() { return g_live; }

// Starts without an owner, which is why each exit checks `owner` before it reports that it is
// done.
void smssettApplication_start_entry(std::uint16_t object) { smssettApplication_create(object, nullptr); }
