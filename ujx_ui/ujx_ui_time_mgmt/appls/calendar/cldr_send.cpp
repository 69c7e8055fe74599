// cldr_sendApplication: the options list, the message centre number and
// the recipient, the versit request with its wait panel and outcome notes,
// or the plain text in the text message editor.
#include "cldr_send.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "cldr_icon.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "sms_editor.h"
#include "text.h"
#include "time_text.h"

namespace {

using App = cldr_sendApplication;
// The cast holds only while g is the first member of App.
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// kKind hands out this flag's address, and cldr_send_exists answers from it.
bool g_single = false;

// Internal events beside the public ones.
enum : std::uint16_t { kEvWait = 1, kEvVersitReply, kEvAborted, kEvPanel };

constexpr std::uint16_t kNoteTypeBirthday = 4, kNoteTypeMeeting = 1, kNoteTypeUndated = 0x80;
constexpr std::uint8_t kNoTime = 0xFF;

void Trace(const char* what) { std::fprintf(stderr, "CLDR_SEND : %s\n", what); }

// Counts characters up to the terminator; a null string counts as 0, so an unset number can be
// measured.
std::uint32_t Units(const ucs2_char* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Takes the pointer by reference and nulls it, so a second release does nothing. FreeHeld relies
// on this, since both Report and Freeing run it on the same instance.
void FreeText(ucs2_char*& t) {
    if (t) os_block_dealloc(t);
    t = nullptr;
}

void FreeHeld(App* a) {
    FreeText(a->recipient);
    FreeText(a->centre);
    FreeText(a->plain);
}

// The result to the owner, once.
void Report(App* a) {
    // An instance that has already reported, as when the user left the wait panel of a text
    // message, only ends here and the owner hears nothing more.
    if (a->reported) return GenApp_End(&a->g);
    a->reported = 1;
    const std::uint32_t result = a->result;
    FreeHeld(a);
    GenApp_Finish(&a->g, CLDR_SEND_RESULT, result);
}
void End(App* a, std::uint32_t result) {
    a->result = result;
    Report(a);
}

// A text id of 0 shows a note with an empty string. The attributes are kept in the instance
// because the panel is given their address.
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    a->note_attrs = text_param_make(text ? TEXT_ID(text) : nullptr);
    if (!text) {
        static const ucs2_char kEmpty[] = {0};
        a->note_attrs = text_param_make(kEmpty);
    }
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(&a->note_attrs), 0);
}
// The state is set before the note goes out because Panel accepts a note's end only in the two
// note states. An end that arrived in another state would be dropped and the instance would never
// report.
void FailureNote(App* a, std::uint8_t state) {
    a->g.state = state;
    Note(a, &NOTE_WARNING, CLDR_SEND_TXT_FAILED);
}

// ---- The options list ----

void ShowOptions(App* a) {
    OptListDelegStart* p = &a->options;
    // The list is shown again after each dialog the user backs out of, so the block is cleared and
    // the items beyond the count stay null.
    std::memset(p, 0, sizeof *p);
    a->option_count = cldr_send_options(a->note->category, a->option_ids);
    for (unsigned i = 0; i < a->option_count; ++i) p->items[i] = TEXT_ID(a->option_ids[i]);
    p->title = TEXT_ID(CLDR_SEND_TXT_TITLE);
    p->texts[0] = TEXT_ID(CLDR_SEND_TXT_SELECT);
    p->texts[1] = TEXT_ID(CLDR_SEND_TXT_BACK);
    p->count = a->option_count;
    // Keeps the highlight on the last chosen way when the user returns to the list; a position
    // past the end falls back to the first item.
    p->selected = a->selected < a->option_count ? a->selected : 0;
    a->opt_deleg = opt_delegApplication_create(0, a);
    if (!a->opt_deleg) {
        Trace("no options list");
        return End(a, CLDR_SEND_LEAVE);
    }
    a->g.state = CLDR_SEND_S_LIST;
    ooc_send(a->opt_deleg, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

// ---- The versit request ----

void SendNote(App* a, std::uint8_t transport) {
    // Copies the note into a versit request for infrared or text message and sends it. The reply
    // arrives as kEvVersitReply and is accepted only in the state set here; when no request goes
    // out, the refusal note takes over that state.
    const CldrNote* n = a->note;
    SrvvcsNote* r = srvvcs_note_msg_new();
    a->g.state = CLDR_SEND_S_VERSIT_REPLY;
    if (!r) {
        Trace("no memory for the versit request");
        return FailureNote(a, CLDR_SEND_S_REFUSED_NOTE);
    }
    r->tid = 1;
    r->id = SRVVCS_NOTE_SEND;
    r->kind = transport;
    r->todo = n->category;
    // The cast keeps the bits, so a lead of 0xFFFFFFFF, which cldr_send_plain_text treats as no
    // alarm, travels as -1.
    r->alarm = static_cast<std::int32_t>(n->alarm_lead);
    r->category = n->icon;
    r->alarm_tone = n->alarm_option;
    r->start_year = n->start_year, r->start_month = n->start_month, r->start_day = n->start_day;
    r->start_hour = n->start_hour, r->start_minute = n->start_minute;
    r->end_year = n->end_year, r->end_month = n->end_month, r->end_day = n->end_day;
    r->end_hour = n->end_hour, r->end_minute = n->end_minute;
    r->repeat = n->repeat;
    r->birth_year = n->birth_year;
    r->priority = n->priority;
    r->todo_status = n->todo_state;
    // A length counts only together with its text: a null subject with a length of 5 left in the
    // note is sent as length 0.
    r->length1 = n->text1 ? n->text1_length : 0;
    r->length2 = n->subject ? n->subject_length : 0;
    r->length3 = n->number ? n->number_length : 0;
    r->note_type = n->type;
    r->text1 = n->text1, r->text2 = n->subject, r->text3 = n->number;
    if (transport == SRVVCS_KIND_SMS) {
        std::memset(&a->address, 0, sizeof a->address);
        const std::uint32_t centre = Units(a->centre);
        // No terminator is copied, so the zeros from the memset end the number. CentreNumber has
        // already turned away a number longer than CLDR_SEND_CENTRE_MAX, which keeps this copy
        // inside the block.
        std::memcpy(a->address.number, a->centre, centre * sizeof(ucs2_char));
        // The length is in bytes, not characters: a recipient of 12 digits gives 24.
        a->address.recipient_length = static_cast<std::uint8_t>(Units(a->recipient) * sizeof(ucs2_char));
        a->address.recipient = a->recipient;
        r->block = 1;
        r->sms = &a->address;
    }
    std::uint8_t* m = srvvcs_note_msg_pack(SRVVCS_NOTE_SEND, r);
    // The record only borrowed the note's texts and the numbers.
    r->text1 = r->text2 = r->text3 = nullptr;
    r->sms = nullptr;
    srvvcs_obj_msg_free(&r);
    if (!m || CM_ComMgr_SendToResource(SRVVCS_RESOURCE, a, m) != 0) {
        Trace("the note could not be given to the versit server");
        FailureNote(a, CLDR_SEND_S_REFUSED_NOTE);
    }
}

// Closes the wait panel and asks the versit server to cancel. The state passed in decides what the
// answer leads to: CLDR_SEND_S_ABORT_END ends the instance, CLDR_SEND_S_ABORT_NOTE shows the
// failure note first.
void Abort(App* a, std::uint8_t state) {
    GenApp_ReleasePanel(&a->g);
    a->g.state = state;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) m[1] = SRVVCS_NOTE_CANCEL;
    if (!m || CM_ComMgr_SendToResource(SRVVCS_RESOURCE, a, m) != 0) {
        // No answer comes without the request.
        Trace("the abort could not be sent");
        if (state == CLDR_SEND_S_ABORT_END) return End(a, CLDR_SEND_LEAVE);
        FailureNote(a, CLDR_SEND_S_RESULT_NOTE);
    }
}

// Only requests the panel; Fill supplies its icon, text and button from the values Chosen
// prepared.
void WaitPanel(App* a) {
    a->g.state = CLDR_SEND_S_WAIT_PANEL;
    GenApp_RequestPanel(&a->g, SM_REQUEST_OPEN, CLDR_SEND_PANEL_WAIT, &cldr_send_wait_panel, 0);
}

void VersitReply(App* a, const std::uint8_t* payload) {
    // A reply that cannot be unpacked counts as a refusal, so the user still gets a note and the
    // instance does not stay waiting.
    if (!srvvcs_status_msg_unpack(payload, &a->status)) a->status.status = SRVVCS_STATUS_FAILED;
    if (a->status.status == SRVVCS_STATUS_OK) return WaitPanel(a);
    FailureNote(a, CLDR_SEND_S_REFUSED_NOTE);
}

void TransferResult(App* a, const SrvvcsStatus* s) {
    const std::uint8_t state = a->g.state;
    // A result that comes after an abort was requested is dropped here, and the abort's own answer
    // finishes the sending.
    if (state != CLDR_SEND_S_WAIT_PANEL && state != CLDR_SEND_S_AWAIT_RESULT) return;
    a->transfer = s ? *s : SrvvcsStatus{0, SRVVCS_NOTE_SEND_RESULT, SRVVCS_STATUS_FAILED};
    // In CLDR_SEND_S_AWAIT_RESULT the panel was already released when the user left it, so it is
    // released only in the other state.
    if (state == CLDR_SEND_S_WAIT_PANEL) GenApp_ReleasePanel(&a->g);
    a->g.state = CLDR_SEND_S_RESULT_NOTE;
    if (a->transfer.status == SRVVCS_STATUS_OK) Note(a, &NOTE_WAIT, a->confirm_text);
    else Note(a, &NOTE_WARNING, CLDR_SEND_TXT_FAILED);
}

// ---- The ways ----

void AskCentre(App* a) {
    a->centre_request = ScnumRequest{};
    FreeText(a->centre);
    a->centre_deleg = scnumApplication_create(0, a);
    if (!a->centre_deleg) return ShowOptions(a);
    a->g.state = CLDR_SEND_S_CENTRE;
    ooc_send(a->centre_deleg, SCNUM_START, ooc_ptr(&a->centre_request), 0, 0);
}

void AskRecipient(App* a) {
    QueryParams* q = &a->query;
    std::memset(static_cast<void*>(q), 0, sizeof *q);
    // The buffer is allocated once in Start and reused, so it is emptied here to keep an earlier
    // recipient out of the new question.
    std::memset(a->recipient, 0, CLDR_SEND_RECIPIENT_UNITS * sizeof(ucs2_char));
    q->prompt = TEXT_ID(CLDR_SEND_TXT_RECIPIENT);
    q->header = TEXT_ID(CLDR_SEND_TXT_QUERY_2);
    q->second_label = TEXT_ID(CLDR_SEND_TXT_QUERY_3);
    // The dialog works directly on the instance's buffer. QUERY_DELEG_WORD therefore needs no
    // argument, and the buffer must outlive the dialog.
    q->buffer = a->recipient;
    q->max_length = CLDR_SEND_RECIPIENT_MAX;
    q->number_flag = 1;
    q->editor_kind = QUERY_EDITOR_NUMBER;
    q->input_mode = QUERY_INPUT_NUMBER;
    q->empty_opens_phonebook = 1;
    q->fetch_mode = QUERY_FETCH_ANSWER;
    a->query_deleg = query_delegApplication_create(0, a);
    if (!a->query_deleg) return ShowOptions(a);
    a->g.state = CLDR_SEND_S_RECIPIENT;
    ooc_send(a->query_deleg, QUERY_DELEG_START, ooc_ptr(q), 0, 0);
}

// Takes over the number block: it is either kept in a->centre or freed on the way back to the
// options list. A null or empty number counts as none given.
void CentreNumber(App* a, ucs2_char* number) {
    a->centre_deleg = nullptr;
    FreeText(a->centre);
    a->centre = number;
    if (!number || !number[0]) {
        FreeText(a->centre);
        return ShowOptions(a);
    }
    // The address block holds 19 characters: a longer number cut short
    // would name another centre, so the note does not go that way.
    if (Units(number) > CLDR_SEND_CENTRE_MAX) {
        Trace("a message centre number longer than the address block holds: not used");
        FreeText(a->centre);
        // The list's state replaces the current one right after this, so Panel ignores the end of
        // this note and the list carries on.
        Note(a, &NOTE_WARNING, CLDR_SEND_TXT_FAILED);
        return ShowOptions(a);
    }
    AskRecipient(a);
}

// The text stays with the instance while the editor runs and is freed when the editor reports its
// end, or at once if there is no editor.
void PlainText(App* a) {
    FreeText(a->plain);
    a->plain = cldr_send_plain_text(a->note, &a->dates);
    a->editor = a->plain ? smsmoApplication_create(0, a) : nullptr;
    if (!a->editor) {
        FreeText(a->plain);
        return ShowOptions(a);
    }
    a->g.state = CLDR_SEND_S_EDITOR;
    ooc_send(a->editor, SMSMO_WRITE_TEXT, ooc_ptr(a->plain), 0, 0);
}

void Chosen(App* a) {
    // A position outside the list gives 0, which matches no way and ends the instance as if the
    // user had gone back.
    const std::uint16_t option = a->selected < a->option_count ? a->option_ids[a->selected] : 0;
    const bool infrared = option == CLDR_SEND_TXT_INFRARED;
    const CldrNote* n = a->note;
    // The wait panel's contents.
    if (n->category == 0) {
        a->wait_text = CLDR_SEND_TXT_NOTE_WAIT, a->confirm_text = CLDR_SEND_TXT_NOTE_SENT;
    } else if (n->category != 2) {
        a->wait_text = CLDR_SEND_TXT_TODO_WAIT, a->confirm_text = CLDR_SEND_TXT_TODO_SENT;
    } else {
        // With 0 here Fill sends the wait panel an empty text, and Note shows an empty
        // confirmation.
        a->wait_text = a->confirm_text = 0;
    }
    a->icon = cldr_send_icon(n);
    // Only infrared gets a cancel button, matching Panel, where a button press aborts an infrared
    // transfer but just opens the wait panel again for a text message.
    a->button = infrared ? TEXT_ID(CLDR_SEND_TXT_CANCEL) : nullptr;
    switch (option) {
    case CLDR_SEND_TXT_INFRARED:
        a->method = CLDR_SEND_BY_INFRARED;
        return SendNote(a, SRVVCS_KIND_INFRARED);
    case CLDR_SEND_TXT_SMS: a->method = CLDR_SEND_BY_SMS; return AskCentre(a);
    case CLDR_SEND_TXT_PLAIN: a->method = CLDR_SEND_AS_TEXT; return PlainText(a);
    default: return End(a, CLDR_SEND_BACK);
    }
}

// The list's key and choice events only record the outcome in the state; the next step waits until
// the list reports that it is gone, so no other dialog is started while it still exists.
void ListGone(App* a) {
    a->opt_deleg = nullptr;
    switch (a->g.state) {
    case CLDR_SEND_S_LIST_BACK: return End(a, CLDR_SEND_BACK);
    case CLDR_SEND_S_LIST_CHOSEN: return Chosen(a);
    case CLDR_SEND_S_LIST:  // gone without an outcome: as left
    case CLDR_SEND_S_LIST_LEFT: return End(a, CLDR_SEND_LEAVE);
    default: return;
    }
}

// ---- Dispatch ----

void Start(App* a, CldrNote* note, const CldrSendDateBlock* dates) {
    if (!note) {
        Trace("start without a note: ignored");
        return;
    }
    // The note is borrowed, not copied, so the owner must keep it until the result arrives. The
    // date block is copied, and without one the note's own dates are used.
    a->note = note;
    a->dates = dates ? *dates : CldrSendDateBlock{255, 0, note->start_year, note->start_month, note->start_day,
                                                  note->end_year, note->end_month, note->end_day};
    // Success is preset; the paths that leave or go back overwrite it.
    a->result = CLDR_SEND_DONE;
    a->recipient = SM_AllocZeroed<ucs2_char>(CLDR_SEND_RECIPIENT_UNITS);
    if (!a->recipient) return End(a, CLDR_SEND_LEAVE);
    ShowOptions(a);
}

void Panel(App* a, std::uint16_t code, OocWord v1, OocWord v2) {
    const std::uint8_t s = a->g.state;
    if (code == CLDR_SEND_NTF_NOTE_END) {
        if (s != CLDR_SEND_S_REFUSED_NOTE && s != CLDR_SEND_S_RESULT_NOTE) return;
        a->note_end[0] = static_cast<std::uint8_t>(v1);
        a->note_end[1] = static_cast<std::uint8_t>(v2);
        // Only this pair of values keeps the result as it stands; any other end of the note turns
        // it into a leave.
        if (!(v1 == 2 && v2 == 0)) a->result = CLDR_SEND_LEAVE;
        return Report(a);
    }
    if (s != CLDR_SEND_S_WAIT_PANEL) return;
    const bool infrared = a->method == CLDR_SEND_BY_INFRARED;
    if (code == CLDR_SEND_NTF_LEAVE) {
        if (infrared) return Abort(a, CLDR_SEND_S_ABORT_END);
        GenApp_ReleasePanel(&a->g);
        a->g.state = CLDR_SEND_S_AWAIT_RESULT;
        // The owner hears now; the transfer's outcome still shows later.
        a->result = CLDR_SEND_LEAVE;
        // Marks the report as made, so the end of the later outcome note closes the instance
        // without a second result. Nothing on that remaining path reads a->note.
        a->reported = 1;
        if (a->g.owner) ooc_send(a->g.owner, CLDR_SEND_RESULT, CLDR_SEND_LEAVE, 0, 0);
        return;
    }
    if (code == CLDR_SEND_NTF_BUTTON) {
        if (infrared) return Abort(a, CLDR_SEND_S_ABORT_NOTE);
        GenApp_ReleasePanel(&a->g);
        WaitPanel(a);
    }
}

// Most cases check the state first, so an event from a dialog already finished with, or one that
// comes twice, has no effect.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    App* a = Self(g);
    const std::uint8_t s = g->state;
    switch (event) {
    case kEvWait: g->state = CLDR_SEND_S_WAIT_NOTE; return;
    case CLDR_SEND_START:
        if (s == CLDR_SEND_S_WAIT_NOTE) Start(a, ooc_as<CldrNote>(x1), ooc_as<const CldrSendDateBlock>(x2));
        return;
    case OPT_DELEG_BACK:
        if (s == CLDR_SEND_S_LIST) g->state = CLDR_SEND_S_LIST_BACK;
        return;
    case OPT_DELEG_KEY:
        if (s == CLDR_SEND_S_LIST) g->state = CLDR_SEND_S_LIST_LEFT;
        return;
    case OPT_DELEG_CHOSEN:
        if (s != CLDR_SEND_S_LIST) return;
        a->selected = static_cast<std::uint8_t>(x1);
        g->state = CLDR_SEND_S_LIST_CHOSEN;
        return;
    case OPT_DELEG_GONE:
        // The range check relies on the four list states being numbered in a row, from
        // CLDR_SEND_S_LIST to CLDR_SEND_S_LIST_CHOSEN.
        if (s >= CLDR_SEND_S_LIST && s <= CLDR_SEND_S_LIST_CHOSEN) ListGone(a);
        return;
    case SCNUM_NUMBER:
        if (s == CLDR_SEND_S_CENTRE) return CentreNumber(a, ooc_as<ucs2_char>(x1));
        // An unexpected number still belongs to this instance and would leak if it were merely
        // ignored.
        if (x1) os_block_dealloc(ooc_as<void>(x1));
        return;
    case SCNUM_BACK:
    case SCNUM_CANCEL:
        if (s != CLDR_SEND_S_CENTRE) return;
        a->centre_deleg = nullptr;
        if (event == SCNUM_BACK) return ShowOptions(a);
        return End(a, CLDR_SEND_LEAVE);
    case QUERY_DELEG_WORD:
        if (s != CLDR_SEND_S_RECIPIENT) return;
        a->query_deleg = nullptr;
        return SendNote(a, SRVVCS_KIND_SMS);
    case QUERY_DELEG_NO_WORD:
        if (s != CLDR_SEND_S_RECIPIENT) return;
        a->query_deleg = nullptr;
        a->query_result = static_cast<std::uint8_t>(x1);
        if (x1 == QUERY_LEFT) return End(a, CLDR_SEND_LEAVE);
        return ShowOptions(a);
    case SMSMO_RESULT:
    case SMSMO_EXIT:
    case SMSMO_BACK:
        if (s != CLDR_SEND_S_EDITOR) return;
        a->editor = nullptr;
        // The editor was given this text, so it is freed only now that the editor has reported its
        // end.
        FreeText(a->plain);
        if (event == SMSMO_RESULT) return End(a, CLDR_SEND_DONE);
        if (event == SMSMO_EXIT) return End(a, CLDR_SEND_LEAVE);
        return ShowOptions(a);
    case kEvVersitReply:
        if (s == CLDR_SEND_S_VERSIT_REPLY) VersitReply(a, ooc_as<const std::uint8_t>(x1));
        return;
    case CLDR_SEND_TRANSFER_RESULT: return TransferResult(a, ooc_as<const SrvvcsStatus>(x1));
    case kEvAborted:
        if (s == CLDR_SEND_S_ABORT_END) return End(a, CLDR_SEND_LEAVE);
        if (s == CLDR_SEND_S_ABORT_NOTE) FailureNote(a, CLDR_SEND_S_RESULT_NOTE);
        return;
    case kEvPanel: return Panel(a, static_cast<std::uint16_t>(x1), x2, x3);
    default: return;
    }
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(GenApp_Of(o), id, a1, a2, a3);
    return 0;
}

// The versit server's messages: the reply and the abort's answer in the
// states that wait for them, the transfer result re-sent as an own event.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp* g = GenApp_Of(o);
    const auto key = static_cast<std::uint16_t>(a3);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    if (key == SRVVCS_KEY_NOTE_SEND_ANSWER) {
        GenApp_Dispatch(g, kEvVersitReply, ooc_ptr(p));
    } else if (key == SRVVCS_KEY_NOTE_CANCELLED) {
        GenApp_Dispatch(g, kEvAborted);
    } else if (key == SRVVCS_KEY_NOTE_SEND_RESULT) {
        SrvvcsStatus s{};
        if (!srvvcs_status_msg_unpack(p, &s)) s.status = SRVVCS_STATUS_FAILED;
        // The status lies on this function's stack, and TransferResult copies it into the instance
        // before using it.
        ooc_send(o, CLDR_SEND_TRANSFER_RESULT, ooc_ptr(&s), 0, 0);
    }
    // The base class gets the message as well, whether or not its key was handled above.
    return ooc_send_super(&cldr_sendApplication_Class, o, id, a1, a2, a3);
}

// Every notification reaches the dispatcher: the notes' end whatever the
// panel, the wait panel's keys.
OocWord PanelNotified(void* o, std::uint16_t, OocWord code, OocWord v1, OocWord v2) {
    GenApp_Dispatch(GenApp_Of(o), kEvPanel, code, v1, v2);
    return 0;
}

void Fill(GenApp* g, std::uint8_t content) {
    if (content != CLDR_SEND_PANEL_WAIT) return;
    App* a = Self(g);
    static const ucs2_char kNone[] = {0};
    PanelApp_SendPanelCommand(g, CLDR_SEND_CMD_ICON, a->icon, 0, 0);
    PanelApp_SendPanelCommand(g, CLDR_SEND_CMD_TEXT, ooc_ptr(a->wait_text ? TEXT_ID(a->wait_text) : kNone), 0, 0);
    PanelApp_SendPanelCommand(g, CLDR_SEND_CMD_BUTTON, ooc_ptr(a->button ? a->button : kNone), 0, 0);
}

void Freeing(GenApp* g) {
    App* a = Self(g);
    // Dialogs still running for this instance end with it, told first that
    // nobody hears their end any more.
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
    // The text message editor hears nobody once ended.
    if (a->editor) ooc_send(a->editor, SMSMO_DELETE, 0, 0, 0);
    a->opt_deleg = a->query_deleg = a->centre_deleg = nullptr;
    a->editor = nullptr;
    a->note = nullptr;
    // Comes after the dialogs were told to end, because the recipient dialog and the editor were
    // given these buffers.
    FreeHeld(a);
}

const std::uint16_t kNoEvents[] = {0};
// Of the three keys MessageIn handles, only the transfer result is listed here; it arrives on its
// own, some time after the reply to the request.
const std::uint16_t kIndications[] = {0xFFFF, SRVVCS_KEY_NOTE_SEND_RESULT, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const GenAppKind kKind = {&cldr_sendApplication_Class,
                          &g_single,
                          offsetof(App, stack),
                          3,
                          /*timer=*/false,
                          kSubscriptions,
                          kEvWait,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          Fill,
                          nullptr,
                          nullptr,
                          Freeing};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind, a1, a2, a3);
}

// An event sent to the object reaches Dispatch only through a row here, so a new public case needs
// both. The kEv events go straight to GenApp_Dispatch and need no row.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {CLDR_SEND_START, Event},
    {CLDR_SEND_TRANSFER_RESULT, Event},
    {OPT_DELEG_BACK, Event},
    {OPT_DELEG_KEY, Event},
    {OPT_DELEG_CHOSEN, Event},
    {OPT_DELEG_GONE, Event},
    {SCNUM_BACK, Event},
    {SCNUM_CANCEL, Event},
    {SCNUM_NUMBER, Event},
    {QUERY_DELEG_NO_WORD, Event},
    {QUERY_DELEG_WORD, Event},
    {SMSMO_BACK, Event},
    {SMSMO_EXIT, Event},
    {SMSMO_RESULT, Event},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {0, nullptr},
};

// ---- The plain text ----

// Appends within the buffer's room, always terminated.
struct Writer {
    // Must hold room + 1 characters, because the terminator is written at buffer[used] even when
    // used equals room.
    ucs2_char* buffer;
    std::uint32_t room;  // characters
    std::uint32_t used = 0;
    void put(const ucs2_char* s) {
        for (; s && *s && used < room; ++s) buffer[used++] = *s;
        buffer[used] = 0;
    }
    // Stops at n characters or at a terminator, whichever comes first, so a length larger than the
    // real text does no harm.
    void put(const ucs2_char* s, std::uint32_t n) {
        for (std::uint32_t i = 0; s && i < n && s[i] && used < room; ++i) buffer[used++] = s[i];
        buffer[used] = 0;
    }
    void put(char c) {
        if (used < room) buffer[used++] = static_cast<ucs2_char>(c);
        buffer[used] = 0;
    }
    void text(std::uint16_t id) {
        // Takes at most 63 characters of the text, leaving the last place for the terminator.
        ucs2_char copy[64] = {};
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        for (unsigned i = 0; t && t[i] && i + 1 < std::size(copy); ++i) copy[i] = t[i];
        put(copy);
    }
};

// Year in the low 16 bits, then month, then day in the top byte: 15 March 2024 becomes 0x0F0307E8.
std::uint32_t PackDate(std::uint16_t y, std::uint8_t m, std::uint8_t d) {
    return y | static_cast<std::uint32_t>(m) << 16 | static_cast<std::uint32_t>(d) << 24;
}

}  // namespace

// The count leaves out the table's closing empty row.
const OocClass cldr_sendApplication_Class = {&cldr_sendApplication_Class, &PanelApp_Class, kEvents,
                                             static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                             sizeof(cldr_sendApplication), "cldr_sendApplication"};

void* cldr_sendApplication_create(unsigned long object, void* owner) {
    return GenApp_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}

bool cldr_send_exists() { return g_single; }

// Fills ids in screen order and returns their count, so ids needs room for three. Category 2 has
// no text message item and gets two; Chosen maps the selected position back through the same
// array.
std::uint8_t cldr_send_options(std::uint8_t note_class, std::uint16_t* ids) {
    std::uint8_t n = 0;
    ids[n++] = CLDR_SEND_TXT_INFRARED;
    if (note_class != 2) ids[n++] = CLDR_SEND_TXT_SMS;
    ids[n++] = CLDR_SEND_TXT_PLAIN;
    return n;
}

// Category 0 uses the note's own icon and category 2 has none. The others go by priority, with one
// icon for every value not named: category 1 with priority 0x20 gives 0x80000091.
std::uint32_t cldr_send_icon(const CldrNote* note) {
    if (note->category == 0) return note->icon;
    if (note->category == 2) return 0;
    if (note->priority == 0x10) return 0x80000090;
    if (note->priority == 0x30) return 0x8000008F;
    return 0x80000091;
}

// Builds the note as one line of text, its parts separated by spaces, and returns a block the
// caller must free, or null without memory.
ucs2_char* cldr_send_plain_text(const CldrNote* n, const CldrSendDateBlock* dates) {
    const std::uint32_t subject = n->subject ? n->subject_length : 0;
    const std::uint32_t number = n->number ? n->number_length : 0;
    // Both texts plus a fixed allowance for the name, dates, times and spaces: a subject of 20 and
    // a number of 10 give 101 characters in a block of 102. Writer cuts whatever goes beyond.
    const std::uint32_t room = subject + number + 71;
    auto* buffer = static_cast<ucs2_char*>(os_block_alloc((room + 1) * sizeof(ucs2_char)));
    if (!buffer) return nullptr;
    buffer[0] = 0;
    Writer w{buffer, room};
    std::uint8_t format[3];
    // Formats to fall back on when the setting cannot be read; the first is for times, the other
    // two for dates.
    if (time_format_setting_read(format) != 0) format[0] = 1, format[1] = 3, format[2] = 3;
    const std::uint8_t cls = n->category;
    // The type's name.
    if (cls == 0) {
        srvcldr_icon_table_build();
        for (unsigned i = 0; cldr_icon_table && i < CLDR_MAX_ICON_ENTRY_IDX; ++i)
            if (cldr_icon_table[i].type == n->type) {
                // The first entry with the note's type gives the name; without a match the text
                // starts with no name.
                w.text(cldr_icon_table[i].text_id_alt);
                break;
            }
    } else if (cls == 1) {
        w.text(CLDR_SEND_TXT_TODO);
    }
    std::uint8_t flags[SRVVCS_FIELD_FLAGS];
    // The flags say which parts this type shows. As used below: 0 the number after the subject, 1
    // the years since birth, 2 the time, 3 the end time, 5 the time only if an alarm is set, 7 the
    // end date.
    srvvcs_msg_fields_init(n->type, flags);
    ucs2_char piece[TIME_TEXT_UNITS + 1];
    const auto date = [&](std::uint16_t y, std::uint8_t m, std::uint8_t d) {
        // Emptied first, so a formatter that writes nothing adds only the space and not the
        // previous piece again.
        piece[0] = 0;
        date_text_format(PackDate(y, m, d), piece, format[1], format[2]);
        w.put(' ');
        w.put(piece);
    };
    const auto time = [&](std::uint8_t h, std::uint8_t m) {
        piece[0] = 0;
        // The hour goes in the low byte and the minute in the next: 14:30 is passed as 0x1E0E.
        time_text_format(h | static_cast<std::uint32_t>(m) << 8, piece, format[0], false, true);
        w.put(' ');
        w.put(piece);
    };
    // One unset field is enough to make the note undated: 2024, 5 and a day of 0xFF gives false.
    const bool dated = n->start_year != 0xFFFF && n->start_month != 0xFF && n->start_day != 0xFF;
    if (n->type == kNoteTypeBirthday || dated) {
        if (cls == 0) {
            // Category 0 takes its dates from the block given at the start, which may differ from
            // those in the note; the other categories show the note's own end date.
            date(dates->start_year, dates->start_month, dates->start_day);
            if (flags[7]) {
                // The separator text carries its leading space (the
                // viewer shows it after the start as it is).
                w.text(CLDR_SEND_TXT_UNTIL);
                date(dates->end_year, dates->end_month, dates->end_day);
            }
        } else if (n->type != kNoteTypeUndated) {
            date(n->end_year, n->end_month, n->end_day);
        }
    }
    if (n->start_hour != kNoTime && n->start_minute != kNoTime && flags[2] &&
        (!flags[5] || n->alarm_lead != 0xFFFFFFFFu)) {
        // Other categories skip the start time and the separator, and show just the end time if
        // flag 3 is set.
        if (cls == 0) time(n->start_hour, n->start_minute);
        if (flags[3]) {
            if (cls == 0) w.text(CLDR_SEND_TXT_UNTIL);
            time(n->end_hour, n->end_minute);
        }
    }
    // A meeting has its number before the subject; flag 0 places it after the subject.
    if (n->type == kNoteTypeMeeting && number) {
        w.put(' ');
        w.put(n->number, number);
    }
    if (subject) {
        w.put(' ');
        w.put(n->subject, subject);
    }
    if (flags[0] && number) {
        w.put(' ');
        w.put(n->number, number);
    }
    if (flags[1] && n->birth_year != 0xFFFF) {
        w.put(' ');
        const std::uint16_t year = dates->start_year;
        // The sign is written separately because the difference is unsigned: born 1990 and shown
        // for 2024 gives 34, shown for 1985 gives -5.
        if (year < n->birth_year) w.put('-');
        const unsigned years = year < n->birth_year ? n->birth_year - year : year - n->birth_year;
        ucs2_char digits[12] = {};
        text_number_format(years, digits);
        w.put(digits);
    }
    // An exactly sized copy.
    auto* out = static_cast<ucs2_char*>(os_block_alloc((w.used + 1) * sizeof(ucs2_char)));
    // The extra character is the terminator. If the copy cannot be allocated, the working buffer
    // is still freed and the caller gets null.
    if (out) std::memcpy(out, buffer, (w.used + 1) * sizeof(ucs2_char));
    os_block_dealloc(buffer);
    return out;
}
