// meoApplication: erasing one entry, or one field of an entry.
#include <cstring>
#include <iterator>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "mea_deleg.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_protocol.h"
#include "sm_runtime.h"
#include "text.h"
#include "ui_types.h"
#include "wgt_phonenum.h"

namespace {

using App = meoApplication;
// Valid only while g stays the first member of meoApplication.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

bool g_single = false;

// kEvEraseReply serves the entry erase and the field erase alike, while the memory status has two
// events, one for the entry's own memory and one for the other memory.
enum : std::uint16_t {
    kEvWait = 1,
    kEvEraseReply = 2,
    kEvMemStat = 3,
    kEvSetting = 4,
    kEvOtherMemStat = 5,
    kEvNoteEnded = 6,
};

constexpr std::uint16_t kTxtEraseEntry = 1876, kTxtEraseNumber = 1878, kTxtEraseOther = 2822;
constexpr std::uint16_t kTxtFailed = 928, kTxtErased = 1745;
constexpr OocWord kAnimDone = 0x800000B7;
constexpr std::uint16_t ATTR_TEXT_STYLE = 0x3006;
constexpr OocWord kStandardTextStyle = 0;

void Send(App* a, std::uint8_t* msg) {
    if (msg) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, msg);
}

// Clearing the pointer lets Report and Freeing both call this for one instance without freeing the
// block twice.
void FreeTexts(App* a) {
    if (a->entry_text) os_block_dealloc(a->entry_text);
    a->entry_text = nullptr;
}

// Frees the text first, so it may run only when neither the question nor a note still uses
// entry_text; query_params and note_attrs2 hold that same pointer.
void Report(App* a) {
    FreeTexts(a);
    GenApp_Finish(&a->g, MEO_RESULT, 0, a->result, a->emptied);
}

void Start(App* a, const MeoStart* s) {
    // Set before the record is tested, so that a null record or a kind of 4 and above still
    // reports defined values: MEO_RESULT_NONE and MEO_EMPTIED_UNKNOWN.
    a->result = static_cast<std::uint8_t>(MEO_RESULT_NONE);
    a->emptied = MEO_EMPTIED_UNKNOWN;
    a->field_type = 11;
    a->note_value = 0;
    a->params = s;
    if (!s || s->kind >= 4) return Report(a);
    a->kind = s->kind;
    a->logmem = s->memory;
    a->location = s->location;
    a->field_type = s->field_type;
    if (s->kind == 1) a->field_index = s->field_index;
    // The text is copied because the question and the final note show it from the instance; the
    // copy is freed in FreeTexts.
    if (s->text) {
        const std::uint32_t size = ucs2_strsize(s->text);
        a->entry_text = static_cast<ucs2_char*>(os_block_alloc(size));
        std::memcpy(a->entry_text, s->text, size);
    }
    std::memset(&a->query_params, 0, sizeof a->query_params);
    // Kinds 1 and 3 keep this question. Kind 0 keeps it for the fixed dialling numbers (7) and
    // asks 1876 for any other memory; kind 2 asks 2822.
    std::uint16_t question = kTxtEraseNumber;
    if (s->kind == 0) question = s->memory == PB_MEM_FDN ? kTxtEraseNumber : kTxtEraseEntry;
    if (s->kind == 2) question = kTxtEraseOther;
    a->query_params.question = TEXT_ID(question);
    a->query_params.argument = a->entry_text;
    // Field type 11, a number, gives style 0 and anything else style 1. FinalNote makes the same
    // distinction when it shows the text again.
    a->query_params.style = a->field_type != 11 ? 1 : 0;
    a->query_deleg = confq_delegApplication_create(0, a);
    a->g.state = MEO_CONFIRMING;
    // Without a delegate nobody can confirm, so nothing is erased and the result stays
    // MEO_RESULT_NONE.
    if (!a->query_deleg) return Report(a);
    ooc_send(a->query_deleg, CONFQ_DELEG_ARG_QUESTION, ooc_ptr(&a->query_params), 0, 0);
}

void Answer(App* a, OocWord answer) {
    a->query_deleg = nullptr;
    a->answer = static_cast<std::uint8_t>(answer);
    // The query with the entry's name answers its own yes and no: key A
    // (the left soft key, "OK") is the yes of this form, key B ("Back") the
    // no; taking 1 for the yes erased the entry on "Back" and kept it on
    // "OK".
    if (answer == CONFQ_ARG_QUESTION_YES) {
        // Only kind 1 erases a field; 0, 2 and 3 erase the whole entry. The two states differ
        // because each waits for its own response in kRoutes.
        if (a->kind == 1) {
            a->g.state = MEO_ERASING_FIELD;
            return Send(a, MEA_CreateFieldEraseReq(a->logmem, a->location, a->field_type, a->field_index));
        }
        a->g.state = MEO_ERASING;
        return Send(a, MEA_CreateEraseOneReq(a->logmem, a->location));
    }
    // An answer that is neither the no nor 5 leaves the MEO_RESULT_NONE set by Start.
    if (answer == CONFQ_ARG_QUESTION_NO) a->result = static_cast<std::uint8_t>(MEO_RESULT_NO);
    if (answer == 5) a->result = static_cast<std::uint8_t>(MEO_RESULT_EXIT);
    Report(a);
}

// Shows the last note after a successful erase. Only MEO_EMPTIED_YES gives the text about the
// whole memory; MEO_EMPTIED_NO and MEO_EMPTIED_UNKNOWN name the erased entry in a second text.
void FinalNote(App* a) {
    a->g.state = MEO_NOTE;
    if (a->emptied == MEO_EMPTIED_YES) {
        std::uint16_t text = 2377;
        // MemStat may have switched logmem between phone and SIM by now. That doesn't change the
        // note, as both take the default 2377.
        switch (a->logmem) {
        case 1: text = 2187; break;
        case 2: text = 2250; break;
        case 3: text = 2435; break;
        case 7: text = 1895; break;
        default: break;
        }
        const AttrWord list[] = {6, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(text)), attr_long(0x3018), kAnimDone,
                                 0xC0100002};
        // Six words fill note_attrs exactly, and the eight of the second list below fill
        // note_attrs2; the first word of each list is its own count.
        std::memcpy(a->note_attrs, list, sizeof list);
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind('A')), ooc_ptr(a->note_attrs), 0);
        return;
    }
    const AttrWord list[] = {6, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtErased)), attr_long(0x3018), kAnimDone,
                             0xC0100002};
    std::memcpy(a->note_attrs, list, sizeof list);
    const bool number = a->field_type == 11;
    const AttrWord second[] = {8,
                               attr_long(ATTR_TEXT),
                               ooc_ptr(a->entry_text),
                               number ? 0xC0060002u : 0xC0060001u,
                               number ? 0xC01C0001u : 0xC01C0000u,
                               attr_long(ATTR_TEXT_STYLE),
                               kStandardTextStyle,
                               0xC0170000u};
    std::memcpy(a->note_attrs2, second, sizeof second);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind('D')), ooc_ptr(a->note_attrs), ooc_ptr(a->note_attrs2));
}

void EraseReply(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    // A malformed reply counts as a failure too, so success is claimed only for a reply that was
    // parsed and carries no status. emptied keeps the MEO_EMPTIED_UNKNOWN from Start.
    if (!r.parsed || r.has_status) {
        a->result = static_cast<std::uint8_t>(MEO_RESULT_FAILED);
        a->g.state = MEO_NOTE;
        const AttrWord list[] = {3, attr_long(ATTR_TEXT), ooc_ptr(TEXT_ID(kTxtFailed))};
        std::memcpy(a->note_attrs, list, sizeof list);
        ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(mea_note_kind('C')), ooc_ptr(a->note_attrs), 0);
        return;
    }
    a->result = static_cast<std::uint8_t>(MEO_RESULT_ERASED);
    // Erasing one field skips the memory check, so the owner gets MEO_EMPTIED_UNKNOWN with the
    // result.
    if (a->kind == 1) return FinalNote(a);
    a->g.state = MEO_CHECKING_MEMORY;
    Send(a, MEA_CreateMemStatReq(a->logmem));
}

// Works out `emptied` for the entry's own memory. Only a count of 0 without a status is taken as
// empty; a status or a reply without a count ends as MEO_EMPTIED_NO.
void MemStat(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    a->emptied = MEO_EMPTIED_UNKNOWN;
    if (r.has_used && r.used == 0 && !r.has_status) {
        a->emptied = MEO_EMPTIED_YES;
        if (a->logmem == PB_MEM_PHONE || a->logmem == PB_MEM_SIM) {
            // From here logmem names the other memory, the one OtherMemStat will judge. For
            // example, the last phone entry goes: 5 becomes 6, and if the setting says both are in
            // use, 6 is queried; used 3 there turns the answer into MEO_EMPTIED_NO, used 0 keeps
            // it at yes.
            a->logmem = a->logmem == PB_MEM_PHONE ? PB_MEM_SIM : PB_MEM_PHONE;
            a->g.state = MEO_READING_SETTING;
            return Send(a, MEA_CreateSettingReq());
        }
        return FinalNote(a);
    }
    a->emptied = MEO_EMPTIED_NO;
    FinalNote(a);
}

// With one memory in use, or no setting in the reply, the MEO_EMPTIED_YES from MemStat stands and
// the other memory isn't asked.
void Setting(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    if (r.has_setting && r.setting == PB_MEM_PHONE_AND_SIM) {
        a->g.state = MEO_CHECKING_OTHER;
        return Send(a, MEA_CreateMemStatReq(a->logmem));
    }
    FinalNote(a);
}

void OtherMemStat(App* a, const std::uint8_t* payload) {
    const MeaReply r = MEA_ReadReply(payload);
    // Overwrites the yes for the first memory, so both must be empty. A reply with a status or
    // without a count is taken as not empty.
    a->emptied = r.has_used && !r.has_status && r.used == 0 ? MEO_EMPTIED_YES : MEO_EMPTIED_NO;
    FinalNote(a);
}

// Reply events need no state check here because kRoutes passes each one on in a single state, or
// in the two erasing states for kEvEraseReply. The start, the answer and the note's end are
// checked.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord, OocWord) {
    App* a = Self(g);
    const auto* payload = ooc_as<const std::uint8_t>(x1);
    switch (event) {
    case kEvWait: g->state = MEO_CREATED; return;
    case MEO_START:
        if (g->state == MEO_CREATED) Start(a, ooc_as<const MeoStart>(x1));
        return;
    case CONFQ_DELEG_ANSWER:
        if (g->state == MEO_CONFIRMING) Answer(a, x1);
        return;
    case kEvEraseReply: return EraseReply(a, payload);
    case kEvMemStat: return MemStat(a, payload);
    case kEvSetting: return Setting(a, payload);
    case kEvOtherMemStat: return OtherMemStat(a, payload);
    case kEvNoteEnded:
        if (g->state != MEO_NOTE) return;
        a->note_value = static_cast<std::uint8_t>(x1);
        // Leaving during the note replaces the outcome, a failure as well as a success, but
        // `emptied` is reported unchanged.
        if (a->note_value == 1) a->result = static_cast<std::uint8_t>(MEO_RESULT_EXIT);
        return Report(a);
    default: return;
    }
}

OocWord PanelNotified(void* o, std::uint16_t id, OocWord code, OocWord v1, OocWord v2) {
    if (static_cast<std::uint16_t>(code) == MEA_NTF_NOTE_ENDED) {
        // A 1 in either value is passed on as 1, which the dispatcher turns into MEO_RESULT_EXIT;
        // otherwise v1 goes through as it is.
        GenApp_Dispatch(GenApp_Of(o), kEvNoteEnded, v1 == 1 || v2 == 1 ? 1 : v1);
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, v1, v2);
}

// Releases the text copy of an instance that goes away without passing through Report; after
// Report there is nothing left to free.
void Freeing(GenApp* g) { FreeTexts(Self(g)); }

// The memory status response appears twice, and the state alone tells the first query's reply from
// the second's. A new query of the same kind therefore needs a state of its own.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_ERASE_RESP), MEO_ERASING, kEvEraseReply},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_FIELD_ERASE_RESP), MEO_ERASING_FIELD, kEvEraseReply},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_MEMORY_STATUS_RESP), MEO_CHECKING_MEMORY, kEvMemStat},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_MEMORY_STATUS_RESP), MEO_CHECKING_OTHER, kEvOtherMemStat},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_PROPERTY_GET_RESP), MEO_READING_SETTING, kEvSetting},
    {0, 0, 0},
};

// The fill and notification slots are null because this delegate requests no panel of its own; it
// shows notes and the question's delegate. The last slot is the freeing hook.
const ContactsFrameKind kKind = {
    {&meoApplication_Class, &g_single, 0, 0, /*timer=*/false, nullptr, kEvWait, SM_PANEL_OPEN_REPLACEABLE, Dispatch,
     nullptr, nullptr, nullptr, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {MEO_START, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {0, nullptr},
};

}  // namespace

// Nine rows, eight events: the closing zero row isn't counted.
const OocClass meoApplication_Class = {&meoApplication_Class, &PanelApp_Class, kEvents,
                                       static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(meoApplication),
                                       "meoApplication"};

void* meoApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}
