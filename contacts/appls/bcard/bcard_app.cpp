// bcardApplication: the business card.
#include "bcard.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "pb_field.h"
#include "pb_protocol.h"
#include "scnum_app.h"
#include "text.h"

// Stops at the first field that settles the answer: a second PB_FT_NUMBER brings numbers to 2 and
// gives true, while names are not counted at all. A null sequence gives false, and AfterTransport
// then skips the scope question.
bool bcard_has_more(const kmf_sb_node* fields) {
    unsigned numbers = 0;
    for (kmf_sb_node* f = fields ? kmf_sb_seq_first(fields) : nullptr; f; f = f->next) {
        switch (kmf_sb_id(f)) {
        case 8: case 9: case 10: case 44: return true;
        case PB_FT_NUMBER:
            if (++numbers > 1) return true;
            break;
        default: break;
        }
    }
    return false;
}

// Rebuilds the chain in place: a field is either linked behind tail or freed, so the kept ones
// stay in their old order. Name, number, number, type 8 becomes name, number with a count of 2.
void bcard_prune(kmf_sb_node* fields) {
    if (!fields) return;
    kmf_sb_node* kept = nullptr;
    kmf_sb_node** tail = &kept;
    bool name = false, number = false;
    std::uint8_t count = 0;
    for (kmf_sb_node* f = kmf_sb_seq_first(fields); f;) {
        // The successor is read before the link is cut and the field possibly freed. The cut also
        // gives the last kept field its null end, whatever followed it before.
        kmf_sb_node* next = f->next;
        f->next = nullptr;
        const std::uint8_t id = kmf_sb_id(f);
        bool keep = false;
        if (id == PB_FT_NAME && !name) keep = name = true;
        else if (id == PB_FT_NUMBER && !number) keep = number = true;
        if (keep) {
            *tail = f;
            tail = &f->next;
            ++count;
        } else {
            kmf_sb_free(f);
        }
        f = next;
    }
    // The record stores its element count apart from the chain, so both are written together. With
    // neither a name nor a number the chain is null and the count 0.
    kmf_sb_seq_set_first(fields, kept);
    kmf_sb_bytes(fields)[PB_REC_COUNT] = count;
}

void bcard_entry_title(const kmf_sb_node* fields, ucs2_char* out) {
    // Emptied first, so that a null sequence, or one with neither a name nor a number, leaves a
    // terminated empty title.
    out[0] = 0;
    if (!fields) return;
    kmf_sb_node* seq = const_cast<kmf_sb_node*>(fields);
    if (kmf_sb_node* n = kmf_sb_seq_find(seq, PB_FT_NAME)) {
        CFrame_FieldText(n, 6, PB_FT_NAME, out, BCARD_NAME_UNITS);
        return;
    }
    if (kmf_sb_node* n = kmf_sb_seq_find(seq, PB_FT_NUMBER)) CFrame_FieldText(n, 10, PB_FT_NUMBER, out, BCARD_NAME_UNITS);
}

namespace {

using App = bcardApplication;
// The cast holds only while GenApp stays the first member of bcardApplication.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

bool g_single = false;

// Internal events beside the public ones.
enum : std::uint16_t { kEvWait = 1, kEvReadReply, kEvAccepted, kEvCancelled, kEvPanel };

// Declared ahead because the steps form a loop. A list's outcome leads through ListGone to
// AfterTransport, which may open the scope list, and backing out of a later step opens an earlier
// list again.
void ShowTransportList(App* a);
void ShowScopeList(App* a);
void AfterTransport(App* a);
void AfterScope(App* a);

// A null string counts as length 0, which lets Address work without a centre number.
std::uint32_t Units(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// The attributes sit in the instance and not on the stack, so the pointer sent stays valid after
// this returns. A second note overwrites those of the first.
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    a->note_attrs[0] = 3;
    a->note_attrs[1] = attr_long(ATTR_TEXT);
    a->note_attrs[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->note_attrs), 0);
}
// Kinds A (1.5 s), B and C (3 s).
const PANEL_DEFINITION* NoteA() { return &NOTE_WAIT; }
const PANEL_DEFINITION* NoteB() { return &NOTE_NOTICE; }
const PANEL_DEFINITION* NoteC() { return &NOTE_WARNING; }

// The centre number is an os_block allocation, unlike the SM_ buffers in FreeHeld, so it needs
// this deallocator. Clearing the pointer makes a repeated call do nothing.
void FreeCentre(App* a) {
    if (a->centre) os_block_dealloc(a->centre);
    a->centre = nullptr;
}

// Everything the instance holds but the delegates.
void FreeHeld(App* a) {
    // Used by both Finish and Freeing, so a new owned member has to be released here to be covered
    // on both ways out.
    FreeCentre(a);
    SM_Free(a->recipient);
    SM_Free(a->name);
    SM_Free(a->list_params);
    SM_Free(a->query_params);
    SM_Free(a->centre_params);
    // Send clears fields when it moves the sequence into send_req, so this frees only a sequence
    // that was never handed over.
    if (a->fields) kmf_sb_seq_free(a->fields);
    a->fields = nullptr;
    pb_entry_data_free(&a->send_req);
    pb_entry_data_free(&a->cancel_req);
}

// ---- The end (transition 18) ----

void Finish(App* a) {
    // A note ended with 1 overrides the stored outcome: a card reported as sent (0) whose note
    // ends that way reaches the owner as BCARD_EXIT (5).
    if (a->note_end == 1) a->result = BCARD_EXIT;
    const std::uint8_t result = a->result, status = a->read_status;
    FreeHeld(a);
    GenApp_Finish(&a->g, BCARD_RESULT, result, status);
}
// The way out without a closing note. Paths that show one store the result themselves and leave
// Finish to the note's end in Panel.
void End(App* a, std::uint8_t result) {
    a->result = result;
    Finish(a);
}

// ---- 2. The start and the read ----

void Start(App* a, const BcardStart* s) {
    if (!s) return End(a, BCARD_NOT_READ);
    // Kept as a pointer, not copied. ShowList reads transports from it each time the transport
    // list is built, also after the user has come back to it.
    a->start = s;
    // Running out of memory is reported like a failed read; a buffer already obtained is released
    // by FreeHeld through End.
    if (!SM_Alloc(&a->recipient, BCARD_RECIPIENT_UNITS * sizeof(ucs2_char)) ||
        !SM_Alloc(&a->name, BCARD_NAME_UNITS * sizeof(ucs2_char)))
        return End(a, BCARD_NOT_READ);
    std::memset(a->recipient, 0, BCARD_RECIPIENT_UNITS * sizeof(ucs2_char));
    std::memset(a->name, 0, BCARD_NAME_UNITS * sizeof(ucs2_char));
    kmf_msg_node* n = kmf_msg_node_new(PB_READ_REQ);
    std::uint8_t* m = nullptr;
    if (n) {
        n->header[PB_READ_HDR_WALK_MODE] = 1;
        n->header[PB_READ_HDR_ORDER_KIND] = 1;
        n->header[PB_READ_HDR_OPTIONS] = 0;
        n->header[PB_READ_HDR_WANTED] = 1;
        n->header[6] = s->read_type;
        n->header[PB_READ_HDR_MEMORY] = s->memory;
        // The header is a byte array, so the 16-bit location is copied bytewise instead of stored
        // through a possibly misaligned pointer. It keeps the processor's byte order.
        std::memcpy(n->header + PB_READ_HDR_LOCATION, &s->location, 2);
        // A failed build leaves m null just as a failed node allocation does, so one check below
        // covers both.
        if (!kmf_msg_build(n, &m)) m = nullptr;
        kmf_msg_node_free(n);
    }
    if (!m) return End(a, BCARD_NOT_READ);
    // Set before the request goes out, because kRoutes accepts the phonebook's answer in this
    // state only.
    a->g.state = BCARD_S_READING;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, BCARD_CONTENT_WAIT, &blank_deleg_panel, 0);
    CM_ComMgr_SendToResource(CFRAME_RES_PHONEBOOK, a, m);
}

// ---- 3. The read reply ----

void ReadReply(App* a, const std::uint8_t* payload) {
    kmf_msg_node* n = nullptr;
    const bool parsed = payload && kmf_msg_parse(payload, &n) && n;
    kmf_sb_node* prev = nullptr;
    // The status block is looked for first: when a reply has one, a record beside it is ignored
    // and the read counts as failed.
    kmf_sb_node* status = parsed ? kmf_sb_find(n, PB_SB_STATUS, nullptr) : nullptr;
    kmf_sb_node* seq = parsed && !status ? kmf_sb_find(n, PB_SB_RECORD, &prev) : nullptr;
    if (!seq) {
        // An error sub-block, or a reply without the entry: not read. A
        // reply the library cannot read counts as the phonebook's
        // unreadable-request cause.
        a->read_status = status ? kmf_sb_bytes(status)[PB_SB_VALUE] : PB_STATUS_BAD_REQUEST;
        if (n) kmf_msg_node_free(n);
        return End(a, BCARD_NOT_READ);
    }
    a->read_status = 1;
    // The record is taken out of the message before the message is freed, because the sequence has
    // to outlive it. No predecessor means that the record was the message's first block.
    if (prev) prev->next = seq->next;
    else n->first = seq->next;
    seq->next = nullptr;
    kmf_msg_node_free(n);
    a->fields = seq;
    a->has_more = bcard_has_more(seq) ? 1 : 0;
    bcard_entry_title(seq, a->name);
    // The transport list comes up even when a single way is offered.
    ShowTransportList(a);
}

// ---- 4. The lists ----

void ShowList(App* a, std::uint8_t kind) {
    // Serves both lists. It takes down the wait panel, fills a fresh parameter record and starts a
    // new list dialog; the record stays allocated until ListGone.
    GenApp_ReleasePanel(&a->g);
    if (!SM_Alloc(&a->list_params)) return End(a, BCARD_EXIT);
    OptListDelegStart* p = a->list_params;
    std::memset(p, 0, sizeof *p);
    a->list_kind = kind;
    if (kind == BCARD_LIST_TRANSPORT) {
        a->transport_count = 0;
        // Items and transport_values are filled in step, so that ListGone can turn an index back
        // into a way of sending. With transports 0x2, only the text message is listed: index 0
        // then stands for value 2, not for infrared.
        const std::uint32_t offered = a->start->transports;
        if (offered & BCARD_OFFER_IR) {
            p->items[a->transport_count] = TEXT_ID(BCARD_TXT_IR);
            a->transport_values[a->transport_count++] = BCARD_TRANSPORT_IR;
        }
        if (offered & BCARD_OFFER_SMS) {
            p->items[a->transport_count] = TEXT_ID(BCARD_TXT_SMS);
            a->transport_values[a->transport_count++] = BCARD_TRANSPORT_SMS;
        }
        p->count = a->transport_count;
        // Marks the earlier choice when the user comes back, or the first item when the remembered
        // index lies outside the list.
        p->selected = a->transport_index < a->transport_count ? a->transport_index : 0;
    } else {
        // The order matters: the chosen index becomes scope, and Send prunes the entry when it is
        // 0.
        p->items[0] = TEXT_ID(BCARD_TXT_NAME_NUMBER);
        p->items[1] = TEXT_ID(BCARD_TXT_WHOLE);
        p->count = 2;
        p->selected = a->scope < 2 ? a->scope : 0;
    }
    p->title = a->name;
    p->texts[0] = TEXT_ID(BCARD_TXT_SELECT);
    p->texts[1] = TEXT_ID(BCARD_TXT_BACK);
    // Without a way of sending there is nothing to choose from.
    a->opt_deleg = p->count ? opt_delegApplication_create(0, a) : nullptr;
    // Reached for an empty list as well as for a dialog that could not be created; both end with
    // BCARD_EXIT.
    if (!a->opt_deleg) {
        SM_Free(a->list_params);
        return End(a, BCARD_EXIT);
    }
    a->g.state = BCARD_S_LIST;
    ooc_send(a->opt_deleg, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}
void ShowTransportList(App* a) { ShowList(a, BCARD_LIST_TRANSPORT); }
void ShowScopeList(App* a) { ShowList(a, BCARD_LIST_SCOPE); }

// 5: the list's outcome, kept until it has gone.
void ListOutcome(App* a, std::uint8_t outcome) {
    a->list_result = outcome;
    // The choice is not acted on yet. OPT_DELEG_GONE brings it to ListGone in this state, and a
    // further outcome from the same list is ignored by Dispatch meanwhile.
    a->g.state = BCARD_S_LIST_CLOSING;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, BCARD_CONTENT_WAIT, &blank_deleg_panel, 0);
}

void AskCentre(App* a) {
    // Lack of memory does not stop the card: it goes on without a centre number, which Address
    // then leaves empty.
    if (!SM_Alloc(&a->centre_params)) return AfterTransport(a);
    a->centre_params->mode = SCNUM_MODE_STORED;
    a->centre_params->set = 1;
    FreeCentre(a);
    a->centre_deleg = scnumApplication_create(0, a);
    // Another one runs: the card goes without a centre number.
    if (!a->centre_deleg) {
        SM_Free(a->centre_params);
        return AfterTransport(a);
    }
    a->g.state = BCARD_S_CENTRE_NUMBER;
    ooc_send(a->centre_deleg, BCARD_CENTRE_START, ooc_ptr(a->centre_params), 0, 0);
}

// 6: the list has gone.
void ListGone(App* a) {
    // The dialog has ended by itself. Were the pointer kept, Freeing would send a terminate to an
    // object that is gone.
    a->opt_deleg = nullptr;
    SM_Free(a->list_params);
    const std::uint8_t r = a->list_result;
    if (a->list_kind == BCARD_LIST_TRANSPORT) {
        // Chosen indexes lie below 10, the other outcomes are 32 and 33. An outcome of 33
        // therefore falls through and ends with BCARD_BACK, 32 with BCARD_EXIT.
        if (r < 10 && r < a->transport_count) {
            a->transport = a->transport_values[r];
            a->transport_index = r;
            // A centre number already held is used again, so a user who backs out of the recipient
            // query and picks the text message once more is not asked twice.
            if (a->transport == BCARD_TRANSPORT_SMS && !a->centre) return AskCentre(a);
            return AfterTransport(a);
        }
        return End(a, r == BCARD_LIST_LEFT ? BCARD_BACK : BCARD_EXIT);
    }
    if (r < 10) {
        a->scope = r;
        return AfterScope(a);
    }
    if (r == BCARD_LIST_LEFT) {
        // Back from the scope list forgets the scope, so that list opens on its first item next
        // time.
        a->scope = 0;
        return ShowTransportList(a);
    }
    End(a, BCARD_EXIT);
}

// ---- 7 to 11: the scope, the recipient and the send ----

void Send(App* a);

void AfterTransport(App* a) {
    if (a->has_more == 1) return ShowScopeList(a);
    AfterScope(a);
}

void AfterScope(App* a) {
    // Infrared needs no recipient and is sent at once.
    if (a->transport != BCARD_TRANSPORT_SMS) return Send(a);
    if (!SM_Alloc(&a->query_params)) return End(a, BCARD_EXIT);
    QueryParams* q = a->query_params;
    std::memset(static_cast<void*>(q), 0, sizeof *q);
    // Cleared at each asking, so a number typed before the user went back does not show up again.
    std::memset(a->recipient, 0, BCARD_RECIPIENT_UNITS * sizeof(ucs2_char));
    q->prompt = TEXT_ID(BCARD_TXT_RECIPIENT);
    q->second_label = TEXT_ID(BCARD_TXT_QUERY_KEY);
    // The query works on the instance's own buffer, which Send reads after QUERY_DELEG_WORD. At
    // most 48 characters in 49 units leave room for the terminator that Address relies on.
    q->buffer = a->recipient;
    q->max_length = BCARD_RECIPIENT_MAX;
    q->number_flag = 1;
    q->editor_kind = QUERY_EDITOR_NUMBER;
    q->input_mode = QUERY_INPUT_NUMBER;
    q->empty_opens_phonebook = 1;
    q->fetch_mode = QUERY_FETCH_ANSWER;
    a->query_deleg = query_delegApplication_create(0, a);
    if (!a->query_deleg) {
        SM_Free(a->query_params);
        return End(a, BCARD_EXIT);
    }
    a->g.state = BCARD_S_RECIPIENT_QUERY;
    ooc_send(a->query_deleg, QUERY_DELEG_START, ooc_ptr(q), 0, 0);
}

// The addressing block of a text message: the centre number (empty
// without one) and the recipient with its terminator.
PbEntryAddress* Address(App* a) {
    auto* block = static_cast<PbEntryAddress*>(os_block_alloc(sizeof(PbEntryAddress)));
    if (!block) return nullptr;
    std::memset(block, 0, sizeof *block);
    const std::uint32_t centre = Units(a->centre);
    // The block was zeroed and at most BCARD_CENTRE_MAX units are copied, so the last unit stays a
    // terminator. CentreNumber has already refused anything longer.
    if (centre) std::memcpy(block->centre, a->centre, std::min<std::uint32_t>(centre, BCARD_CENTRE_MAX) * sizeof(ucs2_char));
    // Size in bytes with the terminator: 12 digits give 13 * 2 = 26. The longest recipient gives
    // 49 * 2 = 98, which still fits the 8-bit size field.
    const std::uint32_t size = (Units(a->recipient) + 1) * sizeof(ucs2_char);
    block->recipientSize = static_cast<std::uint8_t>(size);
    block->recipient = static_cast<ucs2_char*>(os_block_alloc(size));
    if (!block->recipient) {
        os_block_dealloc(block);
        return nullptr;
    }
    std::memcpy(block->recipient, a->recipient, size);
    return block;
}

void Send(App* a) {
    // Pruning has to come before the sequence moves into the request, since fields is null from
    // then on.
    if (a->scope == 0) bcard_prune(a->fields);
    PbEntryData* r = pb_entry_data_new();
    if (!r) return End(a, BCARD_REFUSED);
    // Stored at once, so that each failure below releases the request, and what was put into it,
    // through End. Otherwise it is held until Accepted.
    a->send_req = r;
    r->tid = 1;
    r->byte2 = a->transport == BCARD_TRANSPORT_SMS ? PB_ENTRY_DATA_ADDRESS_SMS : PB_ENTRY_DATA_ADDRESS_NONE;
    r->byte3 = 1;
    r->sequence = a->fields;
    a->fields = nullptr;
    if (a->transport == BCARD_TRANSPORT_SMS) {
        r->address = Address(a);
        if (r->address) r->byte3 = 2;
    }
    std::uint8_t* m = pb_entry_data_pack(PB_ENTRY_DATA_SEND, r);
    if (!m) return End(a, BCARD_REFUSED);
    a->g.state = BCARD_S_SEND_REQUESTED;
    CM_ComMgr_SendToResource(BCARD_VERSIT_RESOURCE, a, m);
}

// ---- 12 to 16: the versit server's answers ----

std::uint8_t HeadStatus(const std::uint8_t* payload) {
    // A missing or unreadable answer gives 0xFF, which Accepted treats as a refusal because only 0
    // counts as accepted. The status is copied out before the unpacked record is cleared.
    PbEntryData in{};
    if (!payload || !pb_entry_data_unpack(payload, &in)) return 0xFF;
    const std::uint8_t status = in.byte2;
    pb_entry_data_clear(&in);
    return status;
}

void Accepted(App* a, const std::uint8_t* payload) {
    const std::uint8_t status = HeadStatus(payload);
    // Whatever the answer says, the request and the centre number are no longer needed; no later
    // step reads them.
    pb_entry_data_free(&a->send_req);
    FreeCentre(a);
    if (status == 0) {
        a->g.state = BCARD_S_SENDING;
        GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN_ANEW, BCARD_CONTENT_SENDING, &bcard_sending_panel, 0);
        return;
    }
    a->result = BCARD_REFUSED;
    // The note's end brings this state to Finish, which then reports the refusal.
    a->g.state = BCARD_S_RESULT_NOTE;
    Note(a, NoteC(), BCARD_TXT_NOT_SENT);
}

void SendResult(App* a, const std::uint8_t* payload) {
    // The route lets the result through in any state, so the check is made here. It counts while
    // the panel is up or after the user left it; a result that arrives during a cancel is dropped.
    if (a->g.state != BCARD_S_SENDING && a->g.state != BCARD_S_SENDING_HIDDEN) return;
    const std::uint8_t status = HeadStatus(payload);
    if (status == 0) a->result = BCARD_SENT;
    else if (status == 1) a->result = BCARD_FAILED;
    if (a->result == BCARD_SENT || a->result == BCARD_FAILED) GenApp_ReleasePanel(&a->g);
    a->g.state = BCARD_S_RESULT_NOTE;
    if (a->result == BCARD_SENT) Note(a, NoteA(), BCARD_TXT_SENT);
    else Note(a, NoteC(), BCARD_TXT_NOT_SENT);
}

void Cancelled(App* a);

void Cancel(App* a) {
    a->note_end = 2;
    GenApp_ReleasePanel(&a->g);
    a->result = BCARD_BACK;
    a->cancel_req = pb_entry_data_new();
    std::uint8_t* m = a->cancel_req ? pb_entry_data_pack(PB_ENTRY_DATA_CANCEL, a->cancel_req) : nullptr;
    // Set before the request goes out, as the server's answer is routed in this state only.
    // Cancelled frees cancel_req on both ways.
    a->g.state = BCARD_S_CANCELLING;
    if (m) {
        CM_ComMgr_SendToResource(BCARD_VERSIT_RESOURCE, a, m);
        return;
    }
    // Without the request no answer comes: the user learns at once.
    Cancelled(a);
}

void Cancelled(App* a) {
    pb_entry_data_free(&a->cancel_req);
    // The result stays BCARD_BACK from Cancel and is reported when the note ends.
    a->g.state = BCARD_S_CANCEL_NOTE;
    Note(a, NoteB(), BCARD_TXT_CANCELLED);
}

// ---- 9: the message centre ----

void CentreNumber(App* a, ucs2_char* number) {
    a->centre_deleg = nullptr;
    SM_Free(a->centre_params);
    FreeCentre(a);
    // The instance owns the number from here on, so FreeCentre can release it on each later path.
    a->centre = number;
    if (!number || !number[0]) return ShowTransportList(a);
    // A number the addressing block cannot hold whole would name another
    // centre when cut: refused, the user chooses again.
    if (Units(number) > BCARD_CENTRE_MAX) {
        FreeCentre(a);
        Note(a, NoteC(), BCARD_TXT_NOT_SENT);
        return ShowTransportList(a);
    }
    AfterTransport(a);
}

// ---- Dispatch ----

void Panel(App* a, std::uint16_t code, OocWord v1) {
    const std::uint8_t s = a->g.state;
    if (code == BCARD_NTF_NOTE_END) {
        // Other notes must not end the application: the one CentreNumber shows for a number that
        // is too long can close while the transport list is already up.
        if (s != BCARD_S_CANCEL_NOTE && s != BCARD_S_RESULT_NOTE) return;
        // How the note ended decides in Finish whether the stored result or BCARD_EXIT is
        // reported.
        a->note_end = static_cast<std::uint8_t>(v1);
        return Finish(a);
    }
    if (s != BCARD_S_SENDING) return;
    if (code == BCARD_NTF_CANCEL) return Cancel(a);
    // Leaving only takes the panel away. The instance lives on in the hidden state, so that the
    // server's result can still bring up its note before the owner gets the report.
    if (code == BCARD_NTF_LEAVE) {
        a->note_end = 1;
        GenApp_ReleasePanel(&a->g);
        a->result = BCARD_EXIT;
        a->g.state = BCARD_S_SENDING_HIDDEN;
    }
}

// The single entry for events. Nearly each case checks the state first, so an answer or key that
// arrives after its step has passed has no effect.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const std::uint8_t s = g->state;
    switch (event) {
    case kEvWait:
        // The value 2 keeps Finish from taking an end before any note for the exit action.
        a->note_end = 2;
        g->state = BCARD_S_WAIT_START;
        GenApp_ReleasePanel(g);
        return;
    case BCARD_START:
        if (s == BCARD_S_WAIT_START) Start(a, ooc_as<const BcardStart>(x1));
        return;
    case kEvReadReply:
        if (s == BCARD_S_READING) ReadReply(a, ooc_as<const std::uint8_t>(x1));
        return;
    case OPT_DELEG_CHOSEN:
    case OPT_DELEG_BACK:
    case OPT_DELEG_KEY:
        if (s != BCARD_S_LIST) return;
        // The range is tested before the cast to 8 bits: an index of 256 would otherwise become 0
        // and choose the first item, while here it becomes BCARD_LIST_KEY.
        return ListOutcome(a, event == OPT_DELEG_CHOSEN ? static_cast<std::uint8_t>(x1 < 10 ? x1 : BCARD_LIST_KEY)
                              : event == OPT_DELEG_BACK ? BCARD_LIST_LEFT
                                                        : BCARD_LIST_KEY);
    case OPT_DELEG_GONE:
        if (s == BCARD_S_LIST) {
            // Gone without an outcome: as ended by a key.
            a->list_result = BCARD_LIST_KEY;
            return ListGone(a);
        }
        if (s == BCARD_S_LIST_CLOSING) ListGone(a);
        return;
    // Ownership of the number comes with the event, so one that arrives in another state has to be
    // freed here or it would leak.
    case BCARD_CENTRE_NUMBER:
        if (s == BCARD_S_CENTRE_NUMBER) CentreNumber(a, ooc_as<ucs2_char>(x1));
        else if (x1) os_block_dealloc(ooc_as<void>(x1));
        return;
    case BCARD_CENTRE_BACK:
    case BCARD_CENTRE_EXIT:
        if (s != BCARD_S_CENTRE_NUMBER) return;
        a->centre_deleg = nullptr;
        SM_Free(a->centre_params);
        if (event == BCARD_CENTRE_BACK) return ShowTransportList(a);
        return End(a, BCARD_EXIT);
    case QUERY_DELEG_WORD:
    case QUERY_DELEG_NO_WORD:
        if (s != BCARD_S_RECIPIENT_QUERY) return;
        a->query_deleg = nullptr;
        SM_Free(a->query_params);
        if (event == QUERY_DELEG_WORD) return Send(a);
        // Unlike BCARD_LIST_LEFT, which means back, QUERY_LEFT ends the application. Other answers
        // without a number go back to the list shown last: scope when the entry holds more, else
        // transport.
        if (x1 == QUERY_LEFT) return End(a, BCARD_EXIT);
        if (a->has_more == 1) return ShowScopeList(a);
        return ShowTransportList(a);
    case kEvAccepted:
        if (s == BCARD_S_SEND_REQUESTED) Accepted(a, ooc_as<const std::uint8_t>(x1));
        return;
    case BCARD_EV_SEND_RESULT: return SendResult(a, ooc_as<const std::uint8_t>(x1));
    case kEvCancelled:
        if (s == BCARD_S_CANCELLING) Cancelled(a);
        return;
    case kEvPanel: return Panel(a, static_cast<std::uint16_t>(x1), x2);
    default: return;
    }
}

// Every notification reaches the dispatcher: the notes' end whatever the
// panel, the sending panel's keys.
OocWord PanelNotified(void* o, std::uint16_t, OocWord code, OocWord v1, OocWord) {
    GenApp_Dispatch(GenApp_Of(o), kEvPanel, code, v1);
    return 0;
}

void Fill(GenApp* g, std::uint8_t content) {
    // The wait content needs no commands; only the sending panel gets its text and animation.
    if (content != BCARD_CONTENT_SENDING) return;
    PanelApp_SendPanelCommand(g, BCARD_CMD_TEXT, ooc_ptr(TEXT_ID(BCARD_TXT_SENDING)), 0, 0);
    PanelApp_SendPanelCommand(g, BCARD_CMD_ANIMATION, BCARD_SENDING_ANIMATION, 0, 0);
}

void Freeing(GenApp* g) {
    App* a = Self(g);
    // Dialogs still running for this instance end with it, told first that
    // nobody hears their end any more (they close their panels after the
    // instance has gone).
    if (auto* l = static_cast<opt_delegApplication*>(a->opt_deleg)) {
        l->frame.caller = nullptr;
        ooc_send(l, GEN_APP_TERMINATE, 0, 0, 0);
    }
    if (auto* q = static_cast<query_delegApplication*>(a->query_deleg)) {
        q->owner = nullptr;
        ooc_send(q, GEN_APP_TERMINATE, 0, 0, 0);
    }
    if (auto* c = static_cast<scnumApplication*>(a->centre_deleg)) {
        c->owner = nullptr;
        ooc_send(c, GEN_APP_TERMINATE, 0, 0, 0);
    }
    a->opt_deleg = a->query_deleg = a->centre_deleg = nullptr;
    FreeHeld(a);
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, PB_ENTRY_DATA_KEY_SEND_RESULT, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

// Each row turns a message key into an event for Dispatch, if the instance is in the given state.
// A request therefore has to set its state before it is sent. The zero row ends the table.
const CFrameRoute kRoutes[] = {
    {CFrameKey(CFRAME_RES_PHONEBOOK, PB_READ_RESP), BCARD_S_READING, kEvReadReply},
    {PB_ENTRY_DATA_KEY_SEND_ACCEPT, BCARD_S_SEND_REQUESTED, kEvAccepted},
    {PB_ENTRY_DATA_KEY_CANCELLED, BCARD_S_CANCELLING, kEvCancelled},
    {PB_ENTRY_DATA_KEY_SEND_RESULT, CFRAME_ANY_STATE, BCARD_EV_SEND_RESULT},
    {0, 0, 0},
};

// The 4 repeats the depth of the stack member, SM_StateStackN<4>, so the two change together.
const ContactsFrameKind kKind = {
    {&bcardApplication_Class, &g_single, offsetof(App, stack), 4, /*timer=*/false, kSubscriptions, kEvWait,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, Fill, nullptr, nullptr, Freeing},
    kRoutes, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}

// Public events need a row here to reach Dispatch. The kEv ones have none: they come from kRoutes,
// kKind or PanelNotified.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {OPT_DELEG_BACK, CFrame_Event},
    {OPT_DELEG_KEY, CFrame_Event},
    {OPT_DELEG_GONE, CFrame_Event},
    {OPT_DELEG_CHOSEN, CFrame_Event},
    {QUERY_DELEG_NO_WORD, CFrame_Event},
    {QUERY_DELEG_WORD, CFrame_Event},
    {BCARD_EV_SEND_RESULT, CFrame_Event},
    {BCARD_START, CFrame_Event},
    {BCARD_CENTRE_BACK, CFrame_Event},
    {BCARD_CENTRE_EXIT, CFrame_Event},
    {BCARD_CENTRE_NUMBER, CFrame_Event},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {0, nullptr},
};

}  // namespace

// The count leaves out the closing zero row: 18 entries give 17 events.
const OocClass bcardApplication_Class = {&bcardApplication_Class, &PanelApp_Class, kEvents,
                                         static_cast<std::uint16_t>(std::size(kEvents) - 1), sizeof(bcardApplication),
                                         "bcardApplication"};

void* bcardApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

bool bcard_exists() { return g_single; }

const ContactsFrameKind* bcard_kind() { return &kKind; }
