// bcardrecApplication: received business cards, announced, queued, shown
// in the entry view and saved into the phone memory.
#include <cstring>
#include <iterator>

#include "NumberChooser.h"
#include "SimTrace.h"
#include "srvtone.h"
#include "bcardrec.h"
#include "blank_app.h"
#include "cm_commgr.h"
#include "confq_deleg.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_notes.h"
#include "pb_protocol.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "wgt_label.h"

namespace {

using App = bcardrecApplication;
// The cast relies on the GenApp part sitting at the very start of the application block, so
// another member must not be placed in front of it.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

constexpr std::uint8_t kVersitResource = 0x5D;

enum : std::uint16_t { EV_START = 1, EV_READ, EV_WRITTEN };
// Panel owner states.
enum : std::uint8_t { kContentWait = 1, kContentEditor = 2, kContentReplace = 3 };

// The one instance lives in static storage and is never freed itself. g_made tells whether it has
// been created, and what its pointers own has to be released by bcardrecApplication_forget.
App g_block;
bool g_made = false;

// ---- Waiting cards: a ring of five for the class ----
struct Slot {
    kmf_sb_node* card;
    std::uint8_t mode;
};
// write is the slot for the next card and read the oldest waiting one. The two are equal both when
// the ring is empty and when it is full, so count decides which it is.
struct Ring {
    Slot slots[BCARDREC_QUEUE_SLOTS];
    std::uint8_t count, write, read;
};
Ring g_ring;

// Frees the cards still waiting and marks each slot with a null card and mode 0xFF. The static
// ring starts zeroed, so the first call finds nothing to free.
void RingEmpty() {
    for (Slot& s : g_ring.slots) {
        if (s.card) kmf_sb_seq_free(s.card);
        s = Slot{nullptr, 0xFF};
    }
    g_ring.count = g_ring.write = g_ring.read = 0;
}
// On success the ring owns the card. On false the ring is unchanged and the caller still owns it,
// which is why Arrived frees the card itself.
bool RingPut(kmf_sb_node* card, std::uint8_t mode) {
    if (g_ring.count >= BCARDREC_QUEUE_SLOTS) return false;
    g_ring.slots[g_ring.write] = Slot{card, mode};
    g_ring.write = static_cast<std::uint8_t>((g_ring.write + 1) % BCARDREC_QUEUE_SLOTS);
    ++g_ring.count;
    return true;
}
// Hands the oldest card and its ownership to the caller. With an empty ring the two outputs are
// left untouched, so the caller's earlier values stand.
bool RingTake(kmf_sb_node** card, std::uint8_t* mode) {
    if (!g_ring.count) return false;
    Slot& s = g_ring.slots[g_ring.read];
    *card = s.card;
    *mode = s.mode;
    // The slot must forget the card, or RingEmpty would free it a second time. With five slots, a
    // read index of 4 moves on to (4 + 1) % 5 = 0.
    s = Slot{nullptr, 0xFF};
    g_ring.read = static_cast<std::uint8_t>((g_ring.read + 1) % BCARDREC_QUEUE_SLOTS);
    --g_ring.count;
    return true;
}

// ---- The name editor and the replace panel: labels for the texts, the
// selection key gives the text (or the replacement), back and the end key
// go back and leave. ----
constexpr std::uint16_t kLayout = 557;
// Makes a one-action list that sets the text of the given child from the command's operand. The
// child numbers have to match the ids in the children tables below.
#define SET_FROM_B(name, child) \
    const PanelActionWord name[] = {pa_head(child, WGT_SET_ATTRIBUTE, PA_LAST | PA_TWO | PA_FROM_B), ATTR_TEXT, 0};
SET_FROM_B(kPrompt, 1)
SET_FROM_B(kText, 2)
SET_FROM_B(kFound, 3)
SET_FROM_B(kSoftKey, 8)
SET_FROM_B(kBackKey, 9)
#undef SET_FROM_B
#define NOTIFY(name, code) const PanelActionWord name[] = {pa_head(PA_NOTIFY, code, PA_LAST | PA_NONE)};
NOTIFY(kName, BCARDREC_NTF_NAME)
NOTIFY(kReplace, BCARDREC_NTF_REPLACE)
NOTIFY(kBack, BCARDREC_NTF_BACK)
NOTIFY(kLeave, BCARDREC_NTF_LEAVE)
#undef NOTIFY
const PANEL_MAP_ENTRY kEditorMap[] = {
    {246, UI_KIND_COMMAND, kPrompt},
    {249, UI_KIND_COMMAND, kText},
    {257, UI_KIND_COMMAND, kSoftKey},
    {252, UI_KIND_COMMAND, kBackKey},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kName},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kName},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
// Code 249 reaches label 1 here but label 2 in the editor's map. Fill therefore sends the question
// with 249 for this panel and the name for the editor, and the found name goes with 290 to label
// 3.
const PANEL_MAP_ENTRY kReplaceMap[] = {
    {249, UI_KIND_COMMAND, kPrompt},
    {290, UI_KIND_COMMAND, kFound},
    {257, UI_KIND_COMMAND, kSoftKey},
    {252, UI_KIND_COMMAND, kBackKey},
    {0xE009 | UI_KEY_PRESS, UI_KIND_EVENT, kReplace},
    {0xE003 | UI_KEY_PRESS, UI_KIND_EVENT, kReplace},
    {0xE004 | UI_KEY_PRESS, UI_KIND_EVENT, kBack},
    {0xE002 | UI_KEY_RELEASE, UI_KIND_EVENT | PANEL_MAP_LAST, kLeave},
    {0, 0, nullptr},
};
const ucs2_char kEmpty[] = {0};
const AttrWord kLabelAttrs[] = {2, attr_long(ATTR_TEXT), ooc_ptr(kEmpty)};
const AttrWord kSoftKeyAttrs[] = {4, attr_long(ATTR_TEXT), ooc_ptr(kEmpty), attr_short(ATTR_SHOWN, 1)};
// The ids 1, 2, 8 and 9 are the targets named by the action lists above. Changing an id here
// without its action list leaves that text unset.
const PANEL_CHILD_ENTRY kEditorChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kLabelAttrs, nullptr, 0},
    {2, 0, &LabelWidget_Class.base, 0x02, 0, kLabelAttrs, nullptr, 0},
    {8, 0, &ButtonWidget_Class.base, 25, 0, kSoftKeyAttrs, nullptr, 0},
    {9, 0, &ButtonWidget_Class.base, 26 | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};
const PANEL_CHILD_ENTRY kReplaceChildren[] = {
    {1, 0, &LabelWidget_Class.base, 0x01, 0, kLabelAttrs, nullptr, 0},
    {3, 0, &LabelWidget_Class.base, 0x02, 0, kLabelAttrs, nullptr, 0},
    {8, 0, &ButtonWidget_Class.base, 25, 0, kSoftKeyAttrs, nullptr, 0},
    {9, 0, &ButtonWidget_Class.base, 26 | PANEL_ZONE_LAST, 0, kSoftKeyAttrs, nullptr, 0},
};
const PANEL_DEFINITION kEditorPanel = {kEditorChildren, kEditorMap, kLayout};
const PANEL_DEFINITION kReplacePanel = {kReplaceChildren, kReplaceMap, kLayout};

// Showing, hiding and the check in Notified compare or pass this same descriptor pointer, so all
// of them must ask for it with the same priority.
const PANEL_DEFINITION* SoftNotification() { return soft_notif_descriptor(BCARDREC_SOFT_NOTIF_PRIORITY); }

// Both copies of the state change together. The handlers here test app_state, so a state written
// to g.state alone would go unnoticed by them.
void Enter(App* a, std::uint8_t s) { a->g.state = a->app_state = s; }

// ---- Buffers ----

ucs2_char* Units(ucs2_char** slot, unsigned units) {
    if (!*slot) {
        *slot = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
        if (*slot) std::memset(*slot, 0, units * sizeof(ucs2_char));
    }
    return *slot;
}
void FreeNames(App* a) {
    SM_Free(a->edit_name);
    SM_Free(a->found_name);
}

// The card's first field of `id` as text into `out` (`cap` units with the
// terminator); its length.
unsigned FieldText(kmf_sb_node* card, std::uint8_t id, unsigned at, ucs2_char* out, unsigned cap) {
    // The text is ended before the search, so a missing card or field gives an empty string and
    // not what a reused buffer held before.
    out[0] = 0;
    kmf_sb_node* f = card ? kmf_sb_seq_find(card, id) : nullptr;
    return f ? CFrame_FieldText(f, at, id, out, cap) : 0;
}

// ---- Messages out ----

void AnswerVersit(App* a, std::uint8_t status) {
    std::memset(&a->answer, 0, sizeof a->answer);
    a->answer.tid = a->announce.tid;
    a->answer.byte2 = status;
    if (std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_RECEIVED_ANSWER, &a->answer))
        CM_ComMgr_SendToResource(kVersitResource, a, m);
}

void TonePlay(App* a) {
    TonePlayReq r{};
    r.tone_type = 3;
    r.volume = 255;
    if (std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
}
// The last argument repeats the tone type that TonePlay asks for, so the two have to be changed
// together.
void ToneStop(App* a) {
    if (std::uint8_t* m = srvtone_kmf_tone_stop_req_pack(0, 0, 3)) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
}

void NotifShow(App* a) {
    a->notif_attrs[0] = 3;
    a->notif_attrs[1] = attr_long(ATTR_TEXT);
    a->notif_attrs[2] = ooc_ptr(TEXT_ID(BCARDREC_TXT_RECEIVED));
    a->notif_attrs[3] = 0;
    a->notif_shown = 1;
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(SoftNotification()), ooc_ptr(a->notif_attrs), 0);
}
void NotifHide(App* a) {
    a->notif_shown = 0;
    ooc_send(a, PANELAPP_SOFT_NOTIF_3, ooc_ptr(SoftNotification()), 0, 0);
}

// The text goes into the object's own attribute array, not into a local one, so it outlives this
// call. The state is entered before the note is sent, so a notification raised during the send is
// already judged in the new state.
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text, std::uint8_t state) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    Enter(a, state);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attrs), 0);
}
// Like Note, but with two further attribute words ahead of the text, so it needs five words of
// note_attrs. Both states it is called with lead to Next when the note ends.
void DiscardedNote(App* a, std::uint8_t state) {
    a->note_attrs[0] = 5;
    a->note_attrs[1] = 0x30180002;
    a->note_attrs[2] = 0x800000B7;
    a->note_attrs[3] = attr_long(ATTR_TEXT);
    a->note_attrs[4] = ooc_ptr(TEXT_ID(BCARDREC_TXT_DISCARDED));
    Enter(a, state);
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&NOTE_WAIT), ooc_ptr(a->note_attrs), 0);
}

void WaitPanel(App* a, std::uint8_t state) {
    Enter(a, state);
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, kContentWait, &blank_deleg_panel, 0);
}

// ---- Presenting, showing and the next card ----

void Show(App* a);

// Starts a card from the beginning, whether it is new, comes from the ring or was put aside.
// tone_on becomes 1 even for a card shown at once, which plays no tone, so Arrived also tests the
// state before it stops one.
void Present(App* a) {
    a->tone_on = 1;
    if (a->card_mode == PB_ENTRY_DATA_SHOW_AT_ONCE) return Show(a);
    NotifShow(a);
    if (a->tone_on) TonePlay(a);
    Enter(a, BCARDREC_S_ANNOUNCED);
}

// Ends the current card and picks the following one: first the card put aside, then the oldest in
// the ring, else idle. With A aside and B, C waiting, the order is A, B, C. Show may call back
// here when memory is short, but each round frees a card, so this comes to an end.
void Next(App* a) {
    // The pointer is cleared as well as freed: with nothing left to take, RingTake leaves it
    // alone, and a stale pointer would be freed again later.
    if (a->card) kmf_sb_seq_free(a->card), a->card = nullptr;
    SM_Free(a->title);
    GenApp_CancelPanel(&a->g);
    if (a->aside) {
        a->card = a->aside;
        a->card_mode = a->aside_mode;
        a->aside = nullptr;
        a->aside_mode = 0xFF;
        return Present(a);
    }
    if (RingTake(&a->card, &a->card_mode)) return Present(a);
    Enter(a, BCARDREC_S_IDLE);
}

// The card's name for the discard query: at most 20 characters, or text
// 929 without a name.
ucs2_char* Title(App* a) {
    ucs2_char* title = Units(&a->title, BCARDREC_TITLE_UNITS);
    if (title && !FieldText(a->card, PB_FT_NAME, 6, title, BCARDREC_TITLE_UNITS)) {
        const ucs2_char* t = text_get(TEXT_ID(BCARDREC_TXT_NO_NAME), text_current_language);
        // A text as long as the buffer may be copied without its terminator, so the last unit is
        // set by hand.
        ucs2_strncpy(title, t, BCARDREC_TITLE_UNITS - 1);
        title[BCARDREC_TITLE_UNITS - 1] = 0;
    }
    return title;
}

// Cleans the numbers inside the card itself, so the entry view and a later save both get the
// cleaned form. It runs again for the same card after a kept discard query or a failed save, which
// is harmless because a cleaned number comes out unchanged.
void Show(App* a) {
    kmf_sb_node* card = a->card;
    // The numbers as the phonebook takes them.
    for (kmf_sb_node* f = kmf_sb_seq_first(card); f; f = f->next) {
        if (kmf_sb_id(f) != PB_FT_NUMBER) continue;
        std::uint8_t* b = kmf_sb_bytes(f);
        std::uint16_t length = 0;
        std::memcpy(&length, b + 2, 2);
        const unsigned size = kmf_sb_table_size(PB_FT_NUMBER);
        // A length of zero or one beyond the table size is replaced by the table size. A length up
        // to 10 covers only the bytes before the text, so such a field is skipped.
        if (length == 0 || length > size) length = static_cast<std::uint16_t>(size);
        if (length <= 10) continue;
        // The units in place (the node's bytes need not be aligned).
        ucs2_char text[64] = {0};
        // At most 63 units are taken, which leaves room for the terminator in text. A length of 24
        // gives (24 - 10) / 2 = 7 units.
        const unsigned units = (length - 10) / 2 < 63 ? (length - 10) / 2 : 63;
        std::memcpy(text, b + 10, units * 2);
        text[units] = 0;
        const unsigned left = bcardrec_clean_number(text, units + 1);
        // All the old units are cleared before the shorter text goes back, since the length field
        // is not changed. For example, the 7 units "12-34,5" become the 6 units "1234p5": 14 bytes
        // are cleared, 12 written, and the last unit stays zero.
        std::memset(b + 10, 0, units * 2);
        std::memcpy(b + 10, text, left * 2);
    }
    Title(a);
    auto* p = static_cast<AdmStart*>(os_block_alloc(sizeof(AdmStart)));
    if (!p) {
        SimTraceWrite("bcardrec: no memory for the entry view\n");
        return Next(a);
    }
    std::memset(p, 0, sizeof *p);
    // The start block only points at the card. It remains a->card, because Save still reads it
    // after the view has answered and Next frees it.
    p->fields = card;
    p->text_1 = ooc_ptr(TEXT_ID(BCARDREC_TXT_VIEW_1));
    p->text_2 = ooc_ptr(TEXT_ID(BCARDREC_TXT_VIEW_2));
    p->mode = BCARDREC_VIEW_MODE;
    p->entry_kind = 1;
    a->adm_deleg = admApplication_create(0, a);
    if (!a->adm_deleg) {
        // No entry view: the card waits in its announcement, without tone.
        SimTraceWrite("bcardrec: no entry view\n");
        os_block_dealloc(p);
        // Without this, the answer to the silent announcement would send a stop for a tone that
        // was not started.
        a->tone_on = 0;
        NotifShow(a);
        return Enter(a, BCARDREC_S_ANNOUNCED);
    }
    a->adm_params = p;  // the entry view's from now on
    // The state comes before the request because Dispatch accepts the view's answer only while
    // viewing. An answer arriving in another state is freed unused.
    Enter(a, BCARDREC_S_VIEWING);
    ooc_send1(a->adm_deleg, ADM_START_REQ, ooc_ptr(p));
}

// ---- The discard query ----

void Ask(App* a, bool from_announcement) {
    a->asked_from_announcement = from_announcement ? 1 : 0;
    auto* q = static_cast<ConfqDelegQuestion*>(os_block_alloc(sizeof(ConfqDelegQuestion)));
    // The query is created only once its block exists, so on failure the block is the one thing
    // that may have to be freed.
    void* d = q ? confq_delegApplication_create(0, a) : nullptr;
    if (!d) {
        SimTraceWrite("bcardrec: no query\n");
        if (q) os_block_dealloc(q);
        return from_announcement ? (void)(NotifShow(a), Enter(a, BCARDREC_S_ANNOUNCED)) : Show(a);
    }
    std::memset(q, 0, sizeof *q);
    q->question = TEXT_ID(BCARDREC_TXT_DISCARD_Q);
    // Asked from the announcement the card has not been shown yet: its name
    // is taken here as well.
    q->zero = ooc_ptr(Title(a));
    // "OK" on the key that answers yes (it discards the card), "Back" on the
    // one that keeps it.
    q->first = TEXT_ID(BCARDREC_TXT_OK);
    q->second = TEXT_ID(BCARDREC_TXT_BACK);
    // Unlike the entry view's start block, this one stays with the application: Answered frees it,
    // or Arrived when the card is put aside. The title it points to must live as long, and is
    // freed no earlier than the card is left.
    a->confq_params = q;
    a->confq_deleg = d;
    Enter(a, BCARDREC_S_DISCARD_QUERY);
    ooc_send(d, CONFQ_DELEG_QUESTION, ooc_ptr(q), 0, 0);
}

// Yes discards the card with a note, and the end key moves on to the next card without one. Every
// other answer keeps the card and returns to the silent announcement or to the entry view,
// whichever asked.
void Answered(App* a, OocWord answer) {
    a->confq_deleg = nullptr;
    SM_Free(a->confq_params);
    a->confq_answer = static_cast<std::uint8_t>(answer);
    const bool announced = a->asked_from_announcement;
    if (answer == CONFQ_QUESTION_YES)
        return DiscardedNote(a, announced ? BCARDREC_S_DISCARDED_NOTE : BCARDREC_S_DONE_NOTE);
    if (answer == CONFQ_END_KEY) return Next(a);
    if (announced) {
        a->tone_on = 0;
        NotifShow(a);
        return Enter(a, BCARDREC_S_ANNOUNCED);
    }
    Show(a);
}

// ---- Saving ----

void Send(App* a, kmf_msg_node* n) {
    std::uint8_t* m = nullptr;
    if (n) {
        kmf_msg_build(n, &m);
        kmf_msg_node_free(n);
    }
    a->pb_req = m;
    if (m) CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
    a->pb_req = nullptr;
}

void ReadByName(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    if (n) {
        n->header[0] = 1;
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = 2;
        n->header[PB_READ_HDR_OPTIONS] = 0;
        n->header[PB_READ_HDR_WANTED] = 1;
        n->header[6] = 2;
        n->header[PB_READ_HDR_MEMORY] = BCARDREC_MEMORY;
        const std::uint16_t none = PB_LOCATION_ANY;
        // The location is copied bytewise because the header is a byte array and gives no
        // alignment for a 16-bit value.
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &none, 2);
        pb_sb_name_to_msg(a->edit_name, 0, n);
    }
    // The state must be set before the request leaves, since the route for the read reply names
    // this state. Write keeps the same order.
    WaitPanel(a, BCARDREC_S_CHECKING_NAME);
    Send(a, n);
}

// Works on copies because the card has to survive the write: after an error note it can be shown
// and saved again. A copy that could not be appended still belongs to this function and is freed
// here.
void AddCopies(kmf_sb_node* seq, kmf_sb_node* card, std::uint8_t id) {
    for (kmf_sb_node* f = kmf_sb_seq_first(card); f; f = f->next) {
        if (kmf_sb_id(f) != id) continue;
        kmf_sb_node* c = kmf_sb_copy(f);
        if (!c) continue;
        kmf_sb_bytes(c)[4] = 0x80;
        if (!kmf_sb_seq_append(seq, c)) kmf_sb_free(c);
    }
}

// Builds the record from the edited name and copies of the card's other fields. The name is left
// out of the list below because the user may have changed it, so the card's own would be the wrong
// one.
void Write(App* a) {
    kmf_msg_node* n = kmf_msg_node_new(PB_WRITE_REQ);
    kmf_sb_node* seq = n ? kmf_sb_seq_new() : nullptr;
    if (seq) {
        n->header[0] = 0;
        std::uint8_t* h = kmf_sb_bytes(seq);
        h[4] = 2;
        h[PB_REC_MEMORY] = BCARDREC_MEMORY;
        // PB_LOCATION_ANY stands here for a new entry. After a match by name it is that entry's
        // location, which makes the write replace it.
        std::memcpy(h + PB_REC_LOCATION, &a->location, 2);
        if (a->edit_name && a->edit_name[0]) pb_sb_name_to_seq(a->edit_name, seq, 0x80);
        for (std::uint8_t id : {PB_FT_NUMBER, PB_FT_EMAIL, PB_FT_POSTAL_ADDRESS, PB_FT_NOTE, PB_FT_URL})
            AddCopies(seq, a->card, id);
        if (!kmf_sb_append(n, seq)) kmf_sb_seq_free(seq);
    } else if (n) {
        kmf_msg_node_free(n);
        n = nullptr;
    }
    WaitPanel(a, BCARDREC_S_SAVING);
    Send(a, n);
}

void EditorPanel(App* a) {
    Enter(a, BCARDREC_S_NAME_EDITOR);
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, kContentEditor, &kEditorPanel, 0);
}

// Prepares both name buffers before anything is sent, so that ReadReply can fill found_name
// without a check. A card with a name is first looked up in the phonebook, and one without goes to
// the name editor. If memory is short the card is shown again.
void Save(App* a) {
    ucs2_char* name = Units(&a->edit_name, BCARDREC_NAME_UNITS);
    Units(&a->found_name, BCARDREC_NAME_UNITS);
    if (!name || !a->found_name) {
        FreeNames(a);
        return Show(a);
    }
    FieldText(a->card, PB_FT_NAME, 6, name, BCARDREC_NAME_UNITS);
    a->no_number = kmf_sb_seq_find(a->card, PB_FT_NUMBER) ? 0 : 1;
    a->location = PB_LOCATION_ANY;
    if (!name[0]) return EditorPanel(a);
    ReadByName(a);
}

// The read by name's reply: an entry with that name, or none (an error
// counts as none).
void ReadReply(App* a, const std::uint8_t* p) {
    kmf_msg_node* n = nullptr;
    const bool parsed = p && kmf_msg_parse(p, &n) && n;
    kmf_sb_node* entry = parsed && !kmf_sb_find(n, PB_SB_STATUS, nullptr) ? kmf_sb_find(n, KMF_SB_SEQUENCE, nullptr)
                                                                          : nullptr;
    // A location from an earlier read must not survive. Suppose one name was found at location 12,
    // the user went back and typed another that is not found: without this reset, Write would
    // replace entry 12 with the new card.
    a->location = PB_LOCATION_ANY;
    if (entry) {
        std::memcpy(&a->location, kmf_sb_bytes(entry) + PB_REC_LOCATION, 2);
        FieldText(entry, PB_FT_NAME, 6, a->found_name, BCARDREC_NAME_UNITS);
    }
    // The entry lies inside the parsed message, so its location and name are copied out first.
    // After this the pointer is only tested, no longer read.
    if (n) kmf_msg_node_free(n);
    if (!entry) return Write(a);
    Note(a, &NOTE_WARNING, BCARDREC_TXT_NAME_EXISTS, BCARDREC_S_NAME_EXISTS_NOTE);
}

const text_param kFullText = text_param_make(TEXT_ID(BCARDREC_TXT_FULL));

// A status block gives the cause, and a readable reply without one counts as success. On success
// the names are freed at once; on failure they stay until NoteEnded has the user's choice. Cause
// 47 also passes the full text to the note.
void WriteReply(App* a, const std::uint8_t* p) {
    kmf_msg_node* n = nullptr;
    const bool parsed = p && kmf_msg_parse(p, &n) && n;
    kmf_sb_node* status = parsed ? kmf_sb_find(n, PB_SB_STATUS, nullptr) : nullptr;
    // A reply that cannot be read is taken as a failure.
    const std::uint8_t cause = status ? kmf_sb_bytes(status)[4] : parsed ? 0 : 35;
    if (n) kmf_msg_node_free(n);
    if (!cause) {
        FreeNames(a);
        return Note(a, &NOTE_WAIT, BCARDREC_TXT_SAVED, BCARDREC_S_DONE_NOTE);
    }
    Enter(a, BCARDREC_S_ERROR_NOTE);
    pb_status_note_show(a, cause, cause == 47 ? &kFullText : nullptr);
}

// ---- Taking a card ----

void Arrived(App* a, PbEntryData* r) {
    if (!r) return;
    std::memset(&a->announce, 0, sizeof a->announce);
    // Copies only the part before the sequence, so announce holds no second pointer to a card that
    // it does not own. An announcement without a sequence continues with an empty card.
    std::memcpy(&a->announce, r, offsetof(PbEntryData, sequence));
    kmf_sb_node* card = r->sequence ? r->sequence : kmf_sb_seq_new();
    r->sequence = nullptr;  // the card's from now on
    const std::uint8_t mode = a->announce.byte2;
    if (!card) {
        a->accepted = 0;
        return AnswerVersit(a, PB_ENTRY_DATA_REFUSED);
    }
    if (a->app_state == BCARDREC_S_IDLE) {
        a->card = card;
        a->card_mode = mode;
        a->accepted = 1;
        AnswerVersit(a, PB_ENTRY_DATA_TAKEN);
        return Present(a);
    }
    // A card to show at once puts the current one aside (only one is put
    // aside; with one aside already the card waits as any other).
    if (mode == PB_ENTRY_DATA_SHOW_AT_ONCE && !a->aside && a->card) {
        // The current card and its mode are saved before the new one overwrites them. Next brings
        // the card back ahead of those in the ring.
        a->aside = a->card;
        a->aside_mode = a->card_mode;
        a->card = card;
        a->card_mode = mode;
        // What was under way for the card put aside ends here; it is
        // presented anew when it comes back.
        if (a->tone_on && a->app_state == BCARDREC_S_ANNOUNCED) ToneStop(a);
        if (void* d = a->adm_deleg) {
            a->adm_deleg = nullptr;
            // Only forgotten, since the entry view owns its start block. The query's block below
            // belongs to the application and is freed.
            a->adm_params = nullptr;
            ooc_send0(d, ADM_CANCEL_REQ);
        }
        if (void* d = a->confq_deleg) {
            a->confq_deleg = nullptr;
            ooc_send0(d, CONFQ_DELEG_TERMINATE);
        }
        SM_Free(a->confq_params);
        FreeNames(a);
        SM_Free(a->title);
        GenApp_CancelPanel(&a->g);
        NotifHide(a);
        a->accepted = 1;
        AnswerVersit(a, PB_ENTRY_DATA_TAKEN);
        return Present(a);
    }
    if (!RingPut(card, mode)) {
        kmf_sb_seq_free(card);
        a->accepted = 0;
        return AnswerVersit(a, PB_ENTRY_DATA_REFUSED);
    }
    a->accepted = 1;
    AnswerVersit(a, PB_ENTRY_DATA_TAKEN);
}

// ---- Results and notifications ----

void Viewed(App* a, AdmResult* r) {
    a->adm_deleg = nullptr;
    a->adm_params = nullptr;
    a->adm_result = r;
    const std::uint8_t outcome = r ? r->outcome : 0;
    adm_result_free(r);
    a->adm_result = nullptr;
    if (outcome == BCARDREC_ADM_DONE) return Next(a);
    if (outcome == BCARDREC_ADM_SAVE) return Save(a);
    Ask(a, false);
}

// The notification has ended by itself, so only the flag is cleared and no hide request is sent.
// Notified lets three codes through, so what remains after the first two tests is the wish to
// discard.
void AnnounceNotified(App* a, std::uint16_t code) {
    if (a->tone_on) ToneStop(a);
    a->notif_shown = 0;
    if (code == BCARDREC_NTF_DROP) return Next(a);
    if (code == BCARDREC_NTF_SHOW) return Show(a);
    Ask(a, true);
}

// A value of 1 gives the card up after the name or error note. Otherwise the user goes on, to the
// replace choice or back to the card. The discarded and done notes lead to the next card whatever
// the value is.
void NoteEnded(App* a, OocWord v1) {
    a->note_end = static_cast<std::uint8_t>(v1);
    switch (a->app_state) {
        case BCARDREC_S_NAME_EXISTS_NOTE:
            if (v1 == 1) {
                FreeNames(a);
                return Next(a);
            }
            Enter(a, BCARDREC_S_REPLACE_CHOICE);
            return GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, kContentReplace, &kReplacePanel, 0);
        case BCARDREC_S_ERROR_NOTE:
            FreeNames(a);
            if (v1 == 1) return Next(a);
            GenApp_CancelPanel(&a->g);
            return Show(a);
        case BCARDREC_S_DISCARDED_NOTE:
        case BCARDREC_S_DONE_NOTE: return Next(a);
        default: return;
    }
}

void EditorNotified(App* a, std::uint16_t code, OocWord v1) {
    // The editor is opened as releasable, so it has to be given up here before another panel or
    // note follows.
    GenApp_ReleasePanel(&a->g);
    if (code == BCARDREC_NTF_NAME) {
        // The edited text, when the panel gives one; else the text shown.
        if (const auto* t = ooc_as<const ucs2_char>(v1); t && a->edit_name) {
            ucs2_strncpy(a->edit_name, t, BCARDREC_NAME_UNITS - 1);
            a->edit_name[BCARDREC_NAME_UNITS - 1] = 0;
        }
        // With no name there is nothing to look up, so the card is written directly. The location
        // is reset because it may still be that of an entry found for an earlier name.
        if (!a->edit_name || !a->edit_name[0]) {
            a->location = PB_LOCATION_ANY;
            return Write(a);
        }
        return ReadByName(a);
    }
    FreeNames(a);
    if (code == BCARDREC_NTF_BACK) return Show(a);
    Next(a);
}

void ReplaceNotified(App* a, std::uint16_t code) {
    GenApp_ReleasePanel(&a->g);
    // Write uses the location that ReadReply stored and so overwrites the entry found. Going back
    // keeps the name buffers, so the editor opens with the text used for the search.
    if (code == BCARDREC_NTF_REPLACE) return Write(a);
    if (code == BCARDREC_NTF_BACK) return EditorPanel(a);
    FreeNames(a);
    Next(a);
}

void Start(App* a) {
    RingEmpty();
    a->card = a->aside = nullptr;
    a->aside_mode = 0xFF;
    Enter(a, BCARDREC_S_IDLE);
    GenApp_CancelPanel(&a->g);
}

// Steers the events by kind, while the handlers decide by state. pb_reply points at a reply only
// while it is being handled. The entry view's result comes in the second argument, the query's
// answer in the first.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    switch (event) {
        case EV_START: return Start(a);
        case BCARDREC_CARD_ARRIVED: return Arrived(a, ooc_as<PbEntryData>(x1));
        case EV_READ:
            a->pb_reply = ooc_as<std::uint8_t>(x1);
            ReadReply(a, a->pb_reply);
            a->pb_reply = nullptr;
            return;
        case EV_WRITTEN:
            a->pb_reply = ooc_as<std::uint8_t>(x1);
            WriteReply(a, a->pb_reply);
            a->pb_reply = nullptr;
            return;
        case ADM_ANSWER:
            if (a->app_state == BCARDREC_S_VIEWING) return Viewed(a, ooc_as<AdmResult>(x2));
            // A result that comes too late is not used, but it is still owned here and has to be
            // freed.
            adm_result_free(ooc_as<AdmResult>(x2));
            return;
        case CONFQ_DELEG_ANSWER:
            if (a->app_state == BCARDREC_S_DISCARD_QUERY) Answered(a, x1);
            return;
        default: return;
    }
}

// Message 4 is read into a record of its own that the card's event takes
// its sequence from; one that cannot be read is dropped.
void Message(GenApp* g, std::uint16_t key, const std::uint8_t* p, std::uint32_t) {
    if (key != PB_ENTRY_DATA_KEY_RECEIVED) return;
    PbEntryData* r = pb_entry_data_new();
    if (!r) return;
    if (!pb_entry_data_unpack(p, r) || r->id != PB_ENTRY_DATA_RECEIVED) {
        SimTraceWrite("bcardrec: a received card that cannot be read dropped\n");
        pb_entry_data_free(&r);
        return;
    }
    ooc_send1(g, BCARDREC_CARD_ARRIVED, ooc_ptr(r));
    // Arrived has cleared the sequence in the record when it took the card, so this frees the
    // record without the card. Anything else the handler wants to keep must have been copied by
    // now.
    pb_entry_data_free(&r);
}

// Sends the texts once a panel needs its contents; the wait panel has none to fill. Each text goes
// out as both arguments of the command, so the map's action finds it in the operand it reads.
void Fill(GenApp* g, std::uint8_t owner) {
    App* a = Self(g);
    const auto text = [a](std::uint16_t code, OocWord t) { PanelApp_SendPanelCommand2(a, code, t, t); };
    if (owner == kContentEditor) {
        // This is the same limit that EditorNotified copies with, leaving one unit of edit_name
        // for the terminator.
        PanelApp_SendPanelCommand1(a, 253, BCARDREC_NAME_UNITS - 1);
        text(249, ooc_ptr(a->edit_name ? a->edit_name : kEmpty));
        text(257, ooc_ptr(TEXT_ID(BCARDREC_TXT_BACK)));
        text(252, ooc_ptr(TEXT_ID(BCARDREC_TXT_OK)));
        text(246, ooc_ptr(TEXT_ID(BCARDREC_TXT_NAME_PROMPT)));
        if (!a->no_number) text(245, ooc_ptr(TEXT_ID(BCARDREC_TXT_OK)));
        PanelApp_SendPanelCommand1(a, 248, 3);
    } else if (owner == kContentReplace) {
        text(249, ooc_ptr(TEXT_ID(BCARDREC_TXT_REPLACE_Q)));
        text(257, ooc_ptr(TEXT_ID(BCARDREC_TXT_BACK)));
        text(252, ooc_ptr(TEXT_ID(BCARDREC_TXT_OK)));
        text(290, ooc_ptr(a->found_name ? a->found_name : kEmpty));
        PanelApp_SendPanelCommand1(a, 294, 3);
        PanelApp_SendPanelCommand1(a, 287, 1);
    }
}

const std::uint16_t kNoLocal[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, PB_ENTRY_DATA_KEY_RECEIVED, 0};
const std::uint16_t* const kSubscriptions[] = {kNoLocal, kIndications, nullptr};

// Each row ties a phonebook reply to the state entered before its request and to the event that
// Dispatch receives for it. A new request needs a row here as well as its own waiting state.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), BCARDREC_S_CHECKING_NAME, EV_READ},
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_WRITE_RESP), BCARDREC_S_SAVING, EV_WRITTEN},
    {0, 0, 0},
};

const ContactsFrameKind kKind = {
    {&bcardrecApplication_Class, nullptr, offsetof(bcardrecApplication, stack), 4, false, kSubscriptions, 0,
     SM_PANEL_OPEN_RELEASABLE, Dispatch, Fill, nullptr, nullptr, nullptr},
    kRoutes, EV_START, Message};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = GenApp_Construct(o, &kKind.gen, a1, a2, a3);
    auto* a = static_cast<App*>(o);
    // Set after the common construction, so that nothing done there can overwrite the mark for no
    // card put aside.
    a->aside_mode = 0xFF;
    return r;
}

// The wait panel is replaced or closed by the next request; the editor and
// the replace panel are given up by their notifications.
OocWord Opened(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* a = static_cast<App*>(o);
    GenApp_PanelOpened(o, id, a1, a2, a3);
    if (a->g.panel_owner == kContentWait && a->g.panel_state == SM_PANEL_OPEN_RELEASABLE)
        a->g.panel_state = SM_PANEL_OPEN_REPLACEABLE;
    // Copied after the adjustment above, so these two show the state the panel really has now.
    a->panel_req = a->g.panel_state;
    a->panel_content = a->g.panel_owner;
    return 0;
}

// Filters by state, so a key or note end that belongs to an earlier step is dropped. For the two
// panels the owner is checked too: the state is entered when the panel is requested, and until it
// opens the keys may still come from the previous one.
OocWord Notified(void* o, std::uint16_t, OocWord code_word, OocWord v1, OocWord) {
    auto* a = static_cast<App*>(o);
    const auto code = static_cast<std::uint16_t>(code_word & 0xFFFF);
    switch (a->app_state) {
        case BCARDREC_S_ANNOUNCED:
            if ((code == BCARDREC_NTF_DROP || code == BCARDREC_NTF_SHOW || code == BCARDREC_NTF_DISCARD) &&
                v1 == ooc_ptr(SoftNotification()))
                AnnounceNotified(a, code);
            return 0;
        case BCARDREC_S_NAME_EXISTS_NOTE:
        case BCARDREC_S_ERROR_NOTE:
        case BCARDREC_S_DISCARDED_NOTE:
        case BCARDREC_S_DONE_NOTE:
            if (code == BCARDREC_NTF_NOTE_END) NoteEnded(a, v1);
            return 0;
        case BCARDREC_S_NAME_EDITOR:
            if (a->g.panel_owner == kContentEditor &&
                (code == BCARDREC_NTF_LEAVE || code == BCARDREC_NTF_BACK || code == BCARDREC_NTF_NAME))
                EditorNotified(a, code, v1);
            return 0;
        case BCARDREC_S_REPLACE_CHOICE:
            if (a->g.panel_owner == kContentReplace &&
                (code == BCARDREC_NTF_LEAVE || code == BCARDREC_NTF_BACK || code == BCARDREC_NTF_REPLACE))
                ReplaceNotified(a, code);
            return 0;
        default: return 0;
    }
}

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {ADM_ANSWER, CFrame_Event},
    {CONFQ_DELEG_ANSWER, CFrame_Event},
    {BCARDREC_CARD_ARRIVED, CFrame_Event},
    {OOC_CONSTRUCT, Construct},
    {CL_START, CFrame_Start},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, Opened},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing null entry, so the ten rows of the table give 9 events.
const OocClass bcardrecApplication_Class = {&bcardrecApplication_Class, &PanelApp_Class, kEvents,
                                            static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                            sizeof(bcardrecApplication), "bcardrecApplication"};

void bcardrecApplication_create(std::uint16_t object) {
    CFrame_CreateStatic(&kKind, &g_block, object);
    g_made = true;
}
bcardrecApplication* bcardrecApplication_instance() { return g_made ? &g_block : nullptr; }
// Releases the cards, texts and query block the object owns, then the ring, before the frame
// forgets the object. The pointers are cleared because the static block stays and may be created
// again.
void bcardrecApplication_forget() {
    if (g_made) {
        App* a = &g_block;
        if (a->card) kmf_sb_seq_free(a->card);
        if (a->aside) kmf_sb_seq_free(a->aside);
        a->card = a->aside = nullptr;
        SM_Free(a->title);
        FreeNames(a);
        SM_Free(a->confq_params);
        RingEmpty();
    }
    CFrame_ForgetStatic(&kKind, &g_block);
    g_made = false;
}

unsigned bcardrec_queue_count() { return g_ring.count; }
// Index 0 is the oldest waiting card. With read at 4 and three cards, indices 0, 1 and 2 lie in
// slots 4, 0 and 1, and an index from count upwards gives 0xFF.
std::uint8_t bcardrec_queue_mode(unsigned i) {
    return i < g_ring.count ? g_ring.slots[(g_ring.read + i) % BCARDREC_QUEUE_SLOTS].mode : 0xFF;
}
// Counts in the same order as bcardrec_queue_mode and gives null past the end. The ring keeps the
// card, so the pointer is good only until that card is taken or the ring emptied.
const kmf_sb_node* bcardrec_queue_card(unsigned i) {
    return i < g_ring.count ? g_ring.slots[(g_ring.read + i) % BCARDREC_QUEUE_SLOTS].card : nullptr;
}
