// VViewer: its events, messages and states.
#include "v_viewer.h"

#include <cstring>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cont_disp.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "panel.h"
#include "rzx_mem_ujx.h"
#include "srvvxx.h"
#include "text.h"
#include "vcs_cal_msg.h"
#include "zn.h"

namespace {

VViewer g_app;

constexpr std::uint16_t kBrowserApplication = 0x56;
constexpr std::uint16_t kBrowserGainFocus = 0x421B;
constexpr std::uint32_t kTextAttr = 0x3004;
constexpr std::uint32_t kEmptyCardFlags = 0x100;

const PANEL_DEFINITION kNoteStandard = {nullptr, nullptr, 0x180};
const PANEL_DEFINITION kNoteThird = {nullptr, nullptr, 0x182};

VViewer* A(void* o) { return static_cast<VViewer*>(o); }

void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

void ToBrowser(std::uint16_t event) {
    void* object = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kBrowserApplication));
    if (!object) return;
    if (!CL_IsProxy(object))
        ooc_send0(object, event);
    else
        ooc_send0(object, CL_RELEASE);
}

void Note(VViewer* a, const PANEL_DEFINITION* type, std::uint16_t text) {
    static AttrWord params[4];
    params[0] = 3;
    params[1] = attr_long(kTextAttr);
    params[2] = ooc_ptr(TEXT_ID(text));
    params[3] = 0;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(type), ooc_ptr(params), 0);
}

// ---- Held data ----

void FreeList(VViewer* a) {
    if (a->list) os_block_dealloc(a->list);
    a->list = nullptr;
}

void FreeConfirm(VViewer* a) {
    if (a->confirm) os_block_dealloc(a->confirm);
    a->confirm = nullptr;
    if (a->replaceText) os_block_dealloc(a->replaceText);
    a->replaceText = nullptr;
}

void FreeAll(VViewer* a) {
    if (a->object) os_block_dealloc(a->object);
    a->object = nullptr;
    a->objectLength = 0;
    FreeList(a);
    FreeConfirm(a);
    pb_entry_data_free(&a->cards);
    PbCard_Free(a->entry);
    a->entry = nullptr;
    a->cardCount = 0;
    a->current = 0;
    a->location = -1;
}

// The field sequence of card n.
const kmf_sb_node* Card(const VViewer* a, unsigned n) {
    const kmf_sb_node* c = a->cards ? a->cards->sequence : nullptr;
    while (c && n--) c = c->next;
    return c;
}

// Whether a card has fields besides its name.
bool HasFields(const kmf_sb_node* card) {
    if (!card) return false;
    for (const kmf_sb_node* e = kmf_sb_seq_first(card); e; e = e->next)
        switch (kmf_sb_id(e)) {
        case PB_FT_NUMBER:
        case PB_FT_EMAIL:
        case PB_FT_POSTAL_ADDRESS:
        case PB_FT_NOTE:
        case PB_FT_URL: return true;
        default: break;
        }
    return false;
}

// The vCard to parse, with the object's bytes.
std::uint8_t* ParseRequest(const VViewer* a) {
    if (a->objectLength > 0xFFFF) return nullptr;
    PbEntryData r{};
    pb_entry_data_length_set(&r, static_cast<std::uint16_t>(a->objectLength));
    r.data = a->object;  // stays the viewer's
    return pb_entry_data_pack(PB_ENTRY_DATA_VCARD, &r);
}

// The vCalendar to store as the versit server's data message, with the
// object's bytes; null for an object longer than a message carries.
std::uint8_t* StoreRequest(const VViewer* a) {
    if (a->objectLength > SRVVCS_PAYLOAD_MAX - SRVVCS_DATA_HEAD_SIZE) return nullptr;
    SrvvcsData d{};
    d.length = static_cast<std::uint16_t>(a->objectLength);
    d.data = a->objectLength ? a->object : nullptr;  // stays the viewer's
    return srvvcs_data_msg_pack(SRVVCS_DATA_STORE, &d);
}

bool Send(VViewer* a, std::uint8_t resource, std::uint8_t* m) {
    if (!m) return false;
    CM_ComMgr_SendToResource(resource, a, m);
    return true;
}

// ---- Screens ----

OptListDelegStart* NewList() {
    auto* r = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (r) std::memset(r, 0, sizeof *r);
    return r;
}

void Show(VViewer* a) {
    a->listDialog = opt_delegApplication_create(0, a);
    if (a->listDialog) ooc_send1(a->listDialog, OPT_DELEG_START, ooc_ptr(a->list));
}

// The list of the current card's fields; false when it cannot be built.
bool CardList(VViewer* a) {
    FreeList(a);
    if (!a->entry || !PbCard_FromSequence(a->entry, Card(a, a->current))) return false;
    OptListDelegStart* r = NewList();
    if (!r) return false;
    const PbCard& e = *a->entry;
    unsigned n = 0;
    for (unsigned i = 0; i < e.numberCount && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i, ++n) {
        r->items[n] = e.numbers[i].text;
        r->icons[n] = VViewer_NumberIcon(e.numbers[i].type);
    }
    for (unsigned i = 0; i < e.textCount && n < OPT_DELEG_ITEMS_MAX_COUNT; ++i, ++n) {
        r->items[n] = e.texts[i].text;
        r->icons[n] = VViewer_TextIcon(e.texts[i].type);
    }
    if (n == 0) {
        r->items[0] = TEXT_ID(VVIEWER_TXT_EMPTY_CARD);
        r->icons[0] = 1;
        r->flags = kEmptyCardFlags;
        r->item_flags[0] = 2;
        n = 1;
    }
    r->count = static_cast<std::uint8_t>(n);
    r->title = e.name.text && e.name.text[0] ? e.name.text : TEXT_ID(VVIEWER_TXT_NO_NAME);
    r->texts[0] = TEXT_ID(a->cardCount > 1 ? VVIEWER_TXT_OPTIONS : VVIEWER_TXT_SAVE_KEY);
    r->texts[1] = TEXT_ID(VVIEWER_TXT_BACK);
    a->list = r;
    return true;
}

void OptionsList(VViewer* a) {
    FreeList(a);
    OptListDelegStart* r = NewList();
    if (!r) return;
    unsigned n = 0;
    r->items[n++] = TEXT_ID(VVIEWER_TXT_SAVE);
    if (a->current + 1 < a->cardCount) r->items[n++] = TEXT_ID(VVIEWER_TXT_NEXT);
    if (a->current > 0) r->items[n++] = TEXT_ID(VVIEWER_TXT_PREVIOUS);
    for (unsigned i = 0; i < n; ++i) r->icons[i] = 1;
    r->count = static_cast<std::uint8_t>(n);
    r->texts[0] = TEXT_ID(VVIEWER_TXT_SELECT);
    r->texts[1] = TEXT_ID(VVIEWER_TXT_BACK);
    a->list = r;
    Show(a);
}

void AskReplace(VViewer* a) {
    FreeConfirm(a);
    const ucs2_char* name = a->entry && a->entry->name.text ? a->entry->name.text : TEXT_ID(VVIEWER_TXT_NO_NAME);
    const ucs2_char* question = text_format(TEXT_ID(VVIEWER_TXT_REPLACE_QUESTION), name);
    const std::uint32_t units = question ? ucs2_strlen(question) + 1 : 1;
    a->replaceText = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    a->confirm = static_cast<ConfqDelegStart*>(os_block_alloc(sizeof(ConfqDelegStart)));
    if (!a->replaceText || !a->confirm) {
        FreeConfirm(a);
        return;
    }
    static const ucs2_char kNone[] = {0};
    std::memcpy(a->replaceText, question ? question : kNone, units * sizeof(ucs2_char));
    std::memset(a->confirm, 0, sizeof *a->confirm);
    a->confirm->message = a->replaceText;
    a->confirm->first = TEXT_ID(VVIEWER_TXT_YES);
    a->confirm->second = TEXT_ID(VVIEWER_TXT_NO);
    a->confirm->flag = 1;
    if (void* query = confq_delegApplication_create(0, a)) ooc_send1(query, CONFQ_DELEG_START, ooc_ptr(a->confirm));
}

// ---- Received objects ----

void Received(VViewer* a, const std::uint8_t* data, std::uint32_t length, std::uint8_t type) {
    if (a->state != VVIEWER_IDLE) return;  // busy: dropped
    if (type != VVIEWER_BINARY_VCALENDAR && type != VVIEWER_BINARY_VCARD) {
        Unexpected(__LINE__);
        return;
    }
    FreeAll(a);
    a->object = static_cast<std::uint8_t*>(os_block_alloc(length + 1));
    if (!a->object) return;
    if (length) std::memcpy(a->object, data, length);
    a->object[length] = 0;
    a->objectLength = length;
    VViewer_Go(a, type == VVIEWER_BINARY_VCALENDAR ? VVIEWER_VCALENDAR : VVIEWER_PARSE);
}

void Dispatched(VViewer* a, const std::uint8_t* p) {
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(p);
    if (!ind) {
        Unexpected(__LINE__);
        return;
    }
    static const std::uint8_t kVcard = VVIEWER_BINARY_VCARD, kVcalendar = VVIEWER_BINARY_VCALENDAR;
    std::uint8_t type = 0;
    if (ContDisp_ContentTypeMatches(ind, VVIEWER_VCARD_TYPE, &kVcard, 1))
        type = kVcard;
    else if (ContDisp_ContentTypeMatches(ind, VVIEWER_VCALENDAR_TYPE, &kVcalendar, 1))
        type = kVcalendar;
    const bool take = type && ind->contentFlag && ind->recordKind == 2 && ind->recordSize != 0 && ind->name;
    if (take) Received(a, ind->data, ind->data ? ind->dataLength : 0, type);
    ContDisp_DispatchResp(a, ind->key, take ? CONT_DISP_SUCCESS : CONT_DISP_UNSPECIFIED_FAILURE);
    ContDisp_FreeDispatchInd(ind);
}

void CardsParsed(VViewer* a, const std::uint8_t* p) {
    if (a->state != VVIEWER_PARSE) {
        Unexpected(__LINE__);
        return;
    }
    PbEntryData* data = pb_entry_data_new();
    // A run that does not read (a sequence past the message's end, or fewer
    // than it counts) is not parsed.
    if (!data || !pb_entry_data_unpack(p, data) || data->byte2 != 0) {
        pb_entry_data_free(&data);
        VViewer_Go(a, VVIEWER_CARD_FAILED);
        return;
    }
    a->cards = data;
    a->entry = PbCard_New();
    unsigned count = 0;
    for (const kmf_sb_node* s = data->sequence; s; s = s->next) ++count;
    a->cardCount = static_cast<std::uint8_t>(count);
    a->current = 0;
    VViewer_Go(a, VVIEWER_CARD);
}

void Found(VViewer* a, const std::uint8_t* p) {
    if (a->state != VVIEWER_FIND) {
        Unexpected(__LINE__);
        return;
    }
    std::uint16_t location = 0;
    if (PbAnswer_Has(p, PB_SB_STATUS) || !PbAnswer_Location(p, &location)) {
        a->location = -1;
        VViewer_Go(a, VVIEWER_WRITE);
        return;
    }
    a->location = location;
    Note(a, &kNoteStandard, VVIEWER_TXT_NAME_EXISTS);
    VViewer_Go(a, VVIEWER_NAME_NOTE);
}

void Written(VViewer* a, const std::uint8_t* p) {
    if (a->state != VVIEWER_WRITE) {
        Unexpected(__LINE__);
        return;
    }
    if (PbAnswer_Has(p, PB_SB_STATUS) || PbAnswer_Has(p, PB_SB_WRITE_FAILED)) {
        if (HasFields(Card(a, 0)))
            Note(a, &kNoteThird, VVIEWER_TXT_MEMORY_FULL);
        else
            Note(a, &kNoteStandard, VVIEWER_TXT_NOT_SAVED);
    } else {
        Note(a, &kNoteStandard, a->location == -1 ? VVIEWER_TXT_SAVED : VVIEWER_TXT_REPLACED);
    }
    VViewer_Go(a, VVIEWER_SAVED_NOTE);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&VViewer_Class, o, id, a1, a2, a3);
    VViewer* a = A(o);
    a->object = nullptr;
    a->objectLength = 0;
    a->list = nullptr;
    a->listDialog = nullptr;
    a->replaceText = nullptr;
    a->confirm = nullptr;
    a->cards = nullptr;
    a->entry = nullptr;
    a->blankScreen = nullptr;
    a->location = -1;
    a->cardCount = 0;
    a->current = 0;
    a->state = VVIEWER_IDLE;
    return 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreeAll(A(o));
    return ooc_send_super(&VViewer_Class, o, id, a1, a2, a3);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&VViewer_Class, o, id, a1, a2, a3);
    if (a1 == 0) {
        static const std::uint8_t kVcard = VVIEWER_BINARY_VCARD, kVcalendar = VVIEWER_BINARY_VCALENDAR;
        ContDisp_SubscribeReq(VVIEWER_TID_VCARD, o, VVIEWER_VCARD_TYPE, &kVcard, 1);
        ContDisp_SubscribeReq(VVIEWER_TID_VCALENDAR, o, VVIEWER_VCALENDAR_TYPE, &kVcalendar, 1);
    }
    return r;
}

OocWord ShowObject(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* data = ooc_as<std::uint8_t>(a1);
    Received(A(o), data, data ? static_cast<std::uint32_t>(a2) : 0, static_cast<std::uint8_t>(a3));
    if (data) RZ_Mem_Free(data);
    return 1;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    VViewer* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p) return 0;
    switch (key) {
        case CONTDISP_DISPATCH_IND: Dispatched(a, p); break;
        case PB_ENTRY_DATA_KEY_PARSED: CardsParsed(a, p); break;
        case SRVVCS_KEY_NOTE_RECEIVED:
        case SRVVCS_KEY_DATA_STORE_ANSWER:
            if (a->state == VVIEWER_VCALENDAR) {
                const bool failed = kmf_payload_available(p) < SRVVCS_STATUS_MSG_SIZE || p[2] != 0;
                VViewer_Go(a, failed ? VVIEWER_VCALENDAR_FAILED : VVIEWER_CLOSE);
            } else {
                Unexpected(__LINE__);
            }
            break;
        case PB_KEY_READ_RESP: Found(a, p); break;
        case PB_KEY_WRITE_RESP: Written(a, p); break;
        default:
            if ((key >> 8) == CONTDISP_RESOURCE || (key >> 8) == VERSIT_RESOURCE ||
                (key >> 8) == PHONEBOOK_RESOURCE)
                break;  // subscription answers and acknowledgements: nothing to do
            return ooc_send_super(&VViewer_Class, o, id, a1, a2, a3);
    }
    CM_KMFMes_Free(p);
    return 0;
}

OocWord OptionChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    VViewer* a = A(o);
    a->listDialog = nullptr;
    const auto index = static_cast<std::uint32_t>(a1);
    if (a->state == VVIEWER_CARD) {
        VViewer_Go(a, a->cardCount > 1 ? VVIEWER_OPTIONS : VVIEWER_FIND);
        return 0;
    }
    if (a->state != VVIEWER_OPTIONS) {
        Unexpected(__LINE__);
        return 0;
    }
    if (index == 0) {
        VViewer_Go(a, VVIEWER_FIND);
        return 0;
    }
    if (a->current == 0)
        ++a->current;
    else if (a->current + 1 >= a->cardCount)
        --a->current;
    else if (index == 1)
        ++a->current;
    else
        --a->current;
    VViewer_Go(a, VVIEWER_CARD);
    return 0;
}

OocWord ListLeft(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    VViewer* a = A(o);
    a->listDialog = nullptr;
    VViewer_Go(a, a->state == VVIEWER_OPTIONS ? VVIEWER_CARD : VVIEWER_CLOSE);
    return 0;
}

OocWord ListKey(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->listDialog = nullptr;
    VViewer_Go(A(o), VVIEWER_CLOSE);
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

// The blank screen ends itself after its answer: only forgotten.
OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->blankScreen = nullptr;
    return 0;
}

OocWord Answered(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    VViewer* a = A(o);
    FreeConfirm(a);
    if (a1 == VVIEWER_REPLACE_YES)
        VViewer_Go(a, VVIEWER_WRITE);
    else if (a1 == VVIEWER_REPLACE_BACK)
        VViewer_Go(a, VVIEWER_CARD);
    else
        VViewer_Go(a, VVIEWER_CLOSE);
    return 0;
}

OocWord Notified(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    VViewer* a = A(o);
    if ((a1 & 0xFFFF) == VVIEWER_NTF_NOTE_CLOSED) {
        if (a->state == VVIEWER_NAME_NOTE) VViewer_Go(a, VVIEWER_ASK_REPLACE);
        else if (a->state == VVIEWER_SAVED_NOTE) VViewer_Go(a, VVIEWER_CARD);
        return 0;
    }
    return ooc_send_super(&VViewer_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {CL_LIFECYCLE, Lifecycle},
    {VVIEWER_SHOW, ShowObject},
    {CL_MESSAGE_IN, MessageIn},
    {OPT_DELEG_CHOSEN, OptionChosen},
    {OPT_DELEG_BACK, ListLeft},
    {OPT_DELEG_KEY, ListKey},
    {OPT_DELEG_GONE, Ignored},
    {BLANK_DELEG_LEFT, BlankEnded},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_RIGHT, BlankEnded},
    {BLANK_DELEG_BACK, BlankEnded},
    {CONFQ_DELEG_ANSWER, Answered},
    {PANELAPP_NOTIFIED, Notified},
    {0, nullptr},
};

}  // namespace

const OocClass VViewer_Class = {&VViewer_Class, &PanelApp_Class, kEvents, 15, sizeof(VViewer), "VViewer"};

std::uint32_t VViewer_NumberIcon(std::uint8_t type) {
    switch (type) {
        case 2: return 0x80000099;
        case 3: return 0x8000009B;
        case 4: return 0x80000097;
        case 6:
        case 7: return 0x800000A0;
        default: return 0x8000009E;
    }
}

std::uint32_t VViewer_TextIcon(std::uint8_t type) {
    switch (type) {
        case 2: return 0x80000096;
        case 3: return 0x80000085;
        case 4: return 0x80000093;
        default: return 0x8000009D;
    }
}

void VViewer_Go(VViewer* a, std::uint8_t state) {
    a->state = state;
    switch (state) {
        case VVIEWER_PARSE:
            if (!Send(a, VERSIT_RESOURCE, ParseRequest(a)))
                VViewer_Go(a, VVIEWER_CARD_FAILED);
            return;
        case VVIEWER_CARD:
            if (!CardList(a)) {
                VViewer_Go(a, VVIEWER_CARD_FAILED);
                return;
            }
            if (!a->blankScreen) {
                a->blankScreen = blank_delegApplication_create(0, a);
                if (a->blankScreen) ooc_send(a->blankScreen, BLANK_DELEG_START, 0, 0, 1);
            }
            Show(a);
            return;
        case VVIEWER_OPTIONS: OptionsList(a); return;
        case VVIEWER_WRITE: {
            const auto location = a->location < 0 ? PB_LOCATION_NEW : static_cast<std::uint16_t>(a->location);
            if (!Send(a, PHONEBOOK_RESOURCE, PbCard_WriteReqPack(0, a->entry, location))) VViewer_Go(a, VVIEWER_CARD);
            return;
        }
        case VVIEWER_FIND:
            if (!Send(a, PHONEBOOK_RESOURCE, PbCard_FindReqPack(0, a->entry ? a->entry->name.text : nullptr)))
                VViewer_Go(a, VVIEWER_CARD);
            return;
        case VVIEWER_CARD_FAILED:
            Note(a, &kNoteStandard, VVIEWER_TXT_VCARD_FAILED);
            VViewer_Go(a, VVIEWER_CLOSE);
            return;
        case VVIEWER_ASK_REPLACE: AskReplace(a); return;
        case VVIEWER_VCALENDAR:
            if (!Send(a, VERSIT_RESOURCE, StoreRequest(a)))
                VViewer_Go(a, VVIEWER_VCALENDAR_FAILED);
            return;
        case VVIEWER_CLOSE:
            if (a->blankScreen) ooc_send0(a->blankScreen, DLG_TERMINATE);
            a->blankScreen = nullptr;
            FreeAll(a);
            ToBrowser(kBrowserGainFocus);
            a->state = VVIEWER_IDLE;
            return;
        case VVIEWER_VCALENDAR_FAILED:
            Note(a, &kNoteStandard, VVIEWER_TXT_VCALENDAR_FAILED);
            VViewer_Go(a, VVIEWER_CLOSE);
            return;
        default: return;
    }
}

void VViewer_Create(std::uint16_t object) {
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    ooc_send(const_cast<OocClass*>(&VViewer_Class), OOC_NEW, ooc_ptr(&g_app), object, 0);
    CM_ComMgr_Register(&g_app, object, 0);
}

VViewer* VViewer_Instance() { return &g_app; }
