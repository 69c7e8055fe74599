// vcalreceiveApplication: received calendar objects acknowledged, queued,
// announced, shown in the note viewer and saved through the note editor.
#include "cldr_vcalrx.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "srvtone.h"
#include "cldr_datetime.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "soft_notif_appl.h"
#include "text.h"
#include "time_text.h"

namespace {

using App = vcalreceiveApplication;
App* Self(GenApp* g) { return reinterpret_cast<App*>(g); }

// Null while no application exists. Creation refuses to replace it, and both Freeing and
// vcalreceiveApplication_forget clear it.
App* g_instance = nullptr;

// Private event numbers for Dispatch: kEvStart is named in kKind, and kEvPanel is put by
// PanelNotified in front of a panel notification's own code.
enum : std::uint16_t { kEvStart = 1, kEvPanel };

constexpr std::uint16_t kTypeMeeting = 1, kTypeCall = 2, kTypeBirthday = 4, kTypeMemo = 8, kTypeReminder = 0x200;
constexpr std::uint32_t kNoLead = 0xFFFFFFFFu;
constexpr std::uint16_t kAttrText = 0x3004;

void Trace(const char* what) { std::fprintf(stderr, "VCALRX : %s\n", what); }

// Announce opens the notification with this pointer and Notified compares against it, so both must
// get it here with the same priority.
const PANEL_DEFINITION* SoftNotification() { return soft_notif_descriptor(VCALRX_SOFT_NOTIF_PRIORITY); }
static_assert(VCALRX_NTF_SHOW == SOFTNOTIF_RECEPTION_VIEW && VCALRX_NTF_DISCARD == SOFTNOTIF_RECEPTION_DISCARD &&
              VCALRX_NTF_DROP == SOFTNOTIF_RECEPTION_DROP);

// Without a note in hand the class counts as 0, which selects the calendar texts.
std::uint8_t NoteClass(const App* a) { return a->note ? a->note->category : 0; }
const VcalrxTexts& Texts(const App* a) { return vcalrx_texts(NoteClass(a)); }

// ---- Messages out ----

void Acknowledge(App* a, std::uint8_t status) {
    // A failed send is only traced: the queue and the state stay as the caller set them.
    a->ack = SrvvcsStatus{0, SRVVCS_NOTE_RECEIVED_ANSWER, status};
    std::uint8_t* m = srvvcs_status_msg_pack(SRVVCS_NOTE_RECEIVED_ANSWER, &a->ack);
    if (!m || CM_ComMgr_SendToResource(SRVVCS_RESOURCE, a, m) != 0) Trace("the acknowledgement could not be sent");
}

// The message pointer is kept in the application just for the duration of the send. tone_on is set
// only when the request was really sent.
void TonePlay(App* a) {
    TonePlayReq r{};
    r.tone_type = 3;
    r.volume = 0xFF;
    std::uint8_t* m = srvtone_kmf_tone_play_req_pack(&r);
    a->message = m;
    if (m && CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m) == 0) a->tone_on = 1;
    a->message = nullptr;
}
// Sends the stop request whatever tone_on says, so it may also be called for an object that was
// announced again without a tone.
void ToneStop(App* a) {
    a->tone_on = 0;
    std::uint8_t* m = srvtone_kmf_tone_stop_req_pack(0, 0, 3);
    a->message = m;
    if (m) CM_ComMgr_SendToResource(SRVTONE_RESOURCE, a, m);
    a->message = nullptr;
}

// The list lives in the application because its address goes out with the panel request. There is
// one list, so each announcement or note overwrites the one before.
void Attributes(App* a, std::uint16_t text) {
    a->attrs[0] = 3;
    a->attrs[1] = attr_long(kAttrText);
    a->attrs[2] = ooc_ptr(TEXT_ID(text));
}

// The state is set before the send, so that a notification coming back during the call would
// already pass the state test in Notified.
void Announce(App* a, bool tone) {
    if (tone) TonePlay(a);
    Attributes(a, Texts(a).announce);
    a->g.state = VCALRX_S_ANNOUNCED;
    ooc_send(a, PANELAPP_SOFT_NOTIF_1, ooc_ptr(SoftNotification()), ooc_ptr(a->attrs), 0);
}

// The state given decides what follows: in the two note states Notified answers the end of the
// note with Drop.
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text, std::uint8_t state) {
    Attributes(a, text);
    a->g.state = state;
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(a->attrs), 0);
}

// ---- The queue and the object in hand ----

unsigned Count(const App* a) {
    // Counts waiting objects only. The one in hand has already been unlinked by Take.
    unsigned n = 0;
    for (const VcalrxNode* q = a->queue; q; q = q->next) ++n;
    return n;
}

// May be called repeatedly, since the paths that end a view overlap. The pointer is cleared for
// that reason.
void FreeDateText(App* a) {
    if (a->date_text) os_block_dealloc(a->date_text);
    a->date_text = nullptr;
}

// The received year back into the note once the view is over.
void RestoreYear(App* a) {
    // 0xFFFF in saved_year means that nothing is to be put back, so a second call changes nothing.
    if (a->saved_year != 0xFFFF && a->note) a->note->start_year = a->saved_year;
    a->saved_year = 0xFFFF;
}

void DateCheck(App* a);
void Take(App* a);

// The common end of the object in hand, whether it was saved, discarded or failed. With more
// objects waiting, the note record is kept and Take refills it; it is freed once the queue is
// empty. Take may come back here when a conversion fails, but each round uses up one node, so the
// chain ends.
void Drop(App* a) {
    RestoreYear(a);
    FreeDateText(a);
    cldr_note_write_req_free(&a->write);
    if (a->queue) return Take(a);
    cldr_note_read_resp_free(&a->note);
    a->g.state = VCALRX_S_IDLE;
}

// The queue must not be empty: the head is used without a test. Node and object are both released
// here, so from then on the note in a->note is the only copy.
void Take(App* a) {
    VcalrxNode* node = a->queue;
    a->queue = node->next;
    SrvvcsNoteReply* object = node->object;
    os_block_dealloc(node);
    if (!a->note) a->note = cldr_note_read_resp_new();
    const bool made = a->note && vcalrx_note_from_object(object, a->note);
    a->kind = object->kind;
    srvvcs_obj_reply_free(&object);
    if (!made) {
        Trace("no memory for a received note: dropped");
        return Drop(a);
    }
    // Objects of kind 3 or 5 go straight to the date check, with neither tone nor soft
    // notification. The others wait for the user's answer to the announcement.
    if (a->kind == 3 || a->kind == 5) return DateCheck(a);
    Announce(a, true);
}

// Neither the editor nor the viewer could be had (another application
// holds it): as if the user had gone back, the object is announced again.
void AnnounceAgain(App* a) {
    // The note itself is kept. The write request can go because ClockEnded builds a new one when
    // the user chooses to look at the object again.
    RestoreYear(a);
    FreeDateText(a);
    cldr_note_write_req_free(&a->write);
    Announce(a, false);
}

// ---- The date and time check, the id, the view ----

void DateCheck(App* a) {
    // Start of the way to the viewer: the clock's result leads to ClockEnded, its editor run to
    // IdEnded, and that to Show. The start record is a member because the delegate is handed its
    // address.
    a->clock_start = RtcDelegStart{RTC_OP_DATE_TIME, 8, 0, 0, 0, 1, 0};
    a->clock = rtc_delegApplication_create(0, a);
    if (!a->clock) {
        Trace("no date and time delegate");
        return Drop(a);
    }
    a->g.state = VCALRX_S_CLOCK_RESULT;
    ooc_send(a->clock, RTC_DELEGATE_START, ooc_ptr(&a->clock_start), 0, 0);
}

// False means that no editor could be had and the state is unchanged; the caller then chooses the
// way back. The start record holds the pointer a->write, so the request must stay allocated while
// the editor works. The report is emptied so that an editor ending without one is not judged by
// the report of an earlier run.
bool StartEditor(App* a, std::uint32_t mode, std::uint8_t state) {
    a->editor = cldr_makenoteApplication_create(0, a);
    if (!a->editor) return false;
    a->edit_start = CldrMakenoteStartWithNote{mode, a->write};
    a->report = CldrMakenoteReport{};
    a->g.state = state;
    ooc_send(a->editor, CLDR_NOTE_EDIT_START_WITH_NOTE, ooc_ptr(&a->edit_start), 0, 0);
    return true;
}

// Runs once the delegate has ended, which is why its pointer is merely forgotten.
void ClockEnded(App* a) {
    a->clock = nullptr;
    if (a->clock_result.status != RTC_STATUS_DONE) return Drop(a);
    const RtcDelegResultRecord& r = a->clock_result;
    // Year in the low 16 bits, then month, then day: 14 May 2003 gives 0x0E0507D3. The time has
    // the hour in the low byte, so 14:30 gives 0x1E0E.
    a->date = r.year | static_cast<std::uint32_t>(r.month) << 16 | static_cast<std::uint32_t>(r.day) << 24;
    a->time = r.hour | static_cast<std::uint32_t>(r.minute) << 8;
    // An earlier pass may have left a request behind, for instance when the discard query was left
    // with Back.
    cldr_note_write_req_free(&a->write);
    a->write = cldr_note_read_to_write_req(a->note);
    if (!a->write) {
        Trace("no memory for the write request");
        return Drop(a);
    }
    // Only the write request gets the clock's year. The note keeps the received one until Show
    // swaps it for the view.
    if (a->note->type == kTypeBirthday) a->write->start_year = r.year;
    if (!StartEditor(a, CLDR_MAKENOTE_NEW_ID, VCALRX_S_ID_REPORT)) {
        Trace("the note editor is held elsewhere");
        AnnounceAgain(a);
    }
}

// Needs the date that ClockEnded stored, and hands the viewer pointers to the note and the title.
// Both must therefore live until ViewEnded, which frees the title.
void Show(App* a) {
    FreeDateText(a);
    CldrNoteRead* n = a->note;
    // A birthday is shown in the clock's year. The test of saved_year keeps a year already swapped
    // in from being stored over the received one.
    if (n->type == kTypeBirthday && a->saved_year == 0xFFFF) {
        a->saved_year = n->start_year;
        n->start_year = static_cast<std::uint16_t>(a->date & 0xFFFF);
    }
    std::uint8_t format[3];
    // When the setting cannot be read, fixed values stand in. Of the three bytes, the date text
    // uses the second and third.
    if (time_format_setting_read(format) != 0) format[0] = 1, format[1] = 3, format[2] = 3;
    // One unit more than the text needs, and all zeroed, so the string is terminated. Without
    // memory the viewer opens with a null title.
    a->date_text = static_cast<ucs2_char*>(os_block_alloc((TIME_TEXT_UNITS + 1) * sizeof(ucs2_char)));
    if (a->date_text) {
        std::memset(a->date_text, 0, (TIME_TEXT_UNITS + 1) * sizeof(ucs2_char));
        // Packed the same way as a->date: year, month in bits 16 to 23, day in bits 24 to 31.
        const std::uint32_t packed = n->start_year | static_cast<std::uint32_t>(n->start_month) << 16 |
                                     static_cast<std::uint32_t>(n->start_day) << 24;
        date_text_format(packed, a->date_text, format[1], format[2]);
    }
    a->viewer = cldr_viewnoteApplication_create(0, a);
    if (!a->viewer) {
        Trace("the note viewer is held elsewhere");
        return AnnounceAgain(a);
    }
    a->view = NoteViewNote{};
    a->view.note = n;
    a->view.title = a->date_text;
    a->view.flags = 3;
    a->view_result = NoteViewResult{};
    a->g.state = VCALRX_S_VIEW_RESULT;
    ooc_send(a->viewer, NOTE_VIEW_NOTE, ooc_ptr(&a->view), 0, 0);
}

// ---- The options list, the discard query, the save ----

void Options(App* a) {
    OptListDelegStart* p = &a->options;
    std::memset(p, 0, sizeof *p);
    // The order matters: the chosen index comes back as option_index, and OptionsGone takes 0 as
    // save and anything else as discard.
    p->items[0] = TEXT_ID(VCALRX_TXT_SAVE);
    p->items[1] = TEXT_ID(VCALRX_TXT_DISCARD);
    // The write request's class comes first, as that is the record the editor worked on; the
    // note's class is used when there is no request.
    p->title = TEXT_ID(vcalrx_texts(a->write ? a->write->category : NoteClass(a)).options_title);
    p->texts[0] = TEXT_ID(VCALRX_TXT_SELECT);
    p->texts[1] = TEXT_ID(VCALRX_TXT_BACK);
    p->count = 2;
    p->selected = 0;
    a->options_list = opt_delegApplication_create(0, a);
    if (!a->options_list) {
        Trace("no options list");
        return Show(a);
    }
    a->g.state = VCALRX_S_OPTIONS;
    ooc_send(a->options_list, OPT_DELEG_START, ooc_ptr(p), 0, 0);
}

// Remembers where the question came from, so that keeping the object leads to the right place.
// From the notification the clock has not been read yet, so the way goes through DateCheck; from
// the view or the options it goes back to Show. A query that cannot be created is treated as if
// the user had kept the object.
void Ask(App* a, bool from_notif) {
    a->asked_from_notif = from_notif ? 1 : 0;
    a->discard = ConfqDelegQuestion{};
    a->discard.question = TEXT_ID(Texts(a).discard_query);
    // "OK" on the key that answers yes (it discards the object), "Back" on
    // the one that keeps it: the query's own labels are the other way round.
    a->discard.first = TEXT_ID(VCALRX_TXT_OK);
    a->discard.second = TEXT_ID(VCALRX_TXT_BACK);
    a->query = confq_delegApplication_create(0, a);
    if (!a->query) {
        Trace("no discard query");
        return from_notif ? DateCheck(a) : Show(a);
    }
    a->g.state = VCALRX_S_DISCARD_QUERY;
    ooc_send(a->query, CONFQ_DELEG_QUESTION, ooc_ptr(&a->discard), 0, 0);
}

// Works on the request made in ClockEnded, this time in the mode for received notes. SaveEnded
// judges the report.
void Save(App* a) {
    if (!StartEditor(a, CLDR_MAKENOTE_RECEIVED, VCALRX_S_SAVE_REPORT)) {
        Trace("the note editor is held elsewhere");
        AnnounceAgain(a);
    }
}

// 1 discards and says so in a note, whose end drops the object. 2 keeps it. Any other answer drops
// it without a note.
void Answered(App* a, OocWord answer) {
    a->query = nullptr;
    a->query_answer = static_cast<std::uint8_t>(answer);
    if (answer == 1) return Note(a, &NOTE_WAIT, Texts(a).discarded, VCALRX_S_DISCARDED_NOTE);
    if (answer == 2) return a->asked_from_notif ? DateCheck(a) : Show(a);
    Drop(a);
}

// Ends the first editor run, started with CLDR_MAKENOTE_NEW_ID. A busy report does not stop the
// view here, whereas after the second run SaveEnded turns it into a warning.
void IdEnded(App* a) {
    a->editor = nullptr;
    const std::uint32_t r = a->report.result;
    if (r == CLDR_MAKENOTE_SAVED || r == CLDR_MAKENOTE_BUSY) return Show(a);
    Drop(a);
}

// A cancelled save keeps the object and offers the options again. The results shown in a note,
// failures included, lead to Drop when that note ends.
void SaveEnded(App* a) {
    a->editor = nullptr;
    switch (a->report.result) {
        case CLDR_MAKENOTE_SAVED: return Note(a, &NOTE_WAIT, Texts(a).saved, VCALRX_S_RESULT_NOTE);
        case CLDR_MAKENOTE_CANCELLED: return Options(a);
        case CLDR_MAKENOTE_BUSY: return Note(a, &NOTE_WARNING, Texts(a).busy, VCALRX_S_RESULT_NOTE);
        case CLDR_MAKENOTE_FULL: return Note(a, &NOTE_WARNING, VCALRX_TXT_FAILED, VCALRX_S_RESULT_NOTE);
        default: return Drop(a);
    }
}

// Title and year are put in order before the branch, because the next step may free the note or
// open a new view. Going back from the view does not lose the object at once: the user is asked
// first.
void ViewEnded(App* a) {
    a->viewer = nullptr;
    FreeDateText(a);
    RestoreYear(a);
    switch (a->view_result.result) {
        case NOTE_VIEW_EDIT: return Save(a);
        case NOTE_VIEW_OPTIONS: return Options(a);
        case NOTE_VIEW_BACK:
        case NOTE_VIEW_BROWSE_FAILED:
        case NOTE_VIEW_DAY_FAILED: return Ask(a, false);
        default: return Drop(a);
    }
}

// The outcome is read from the state that an earlier event of the list left behind. If the state
// is still VCALRX_S_OPTIONS, no outcome arrived and the object is dropped.
void OptionsGone(App* a) {
    a->options_list = nullptr;
    switch (a->g.state) {
        case VCALRX_S_OPTIONS_BACK: return Show(a);
        case VCALRX_S_OPTIONS_CHOSEN: return a->option_index == 0 ? Save(a) : Ask(a, false);
        default: return Drop(a);  // left, or gone without an outcome
    }
}

// ---- Reception ----

void Received(App* a, const std::uint8_t* payload) {
    // Each path through here sends exactly one acknowledgement, and SRVVCS_STATUS_TAKEN goes out
    // only after the object is linked into the queue. The refusing paths free the object
    // themselves.
    a->message = payload;
    SrvvcsNoteReply* object = srvvcs_obj_reply_new();
    if (!object || !srvvcs_note_reply_unpack(payload, object)) {
        Trace("a calendar object that cannot be read: refused");
        srvvcs_obj_reply_free(&object);
        a->message = nullptr;
        return Acknowledge(a, SRVVCS_STATUS_NOT_TAKEN);
    }
    a->message = nullptr;
    // Objects of class 2 are refused although they could be read.
    if (object->todo == 2) {
        srvvcs_obj_reply_free(&object);
        return Acknowledge(a, SRVVCS_STATUS_NOT_TAKEN);
    }
    // A full queue and a failed allocation both give null and are refused alike. The object in
    // hand does not count, so VCALRX_QUEUE_MAX objects can wait besides it.
    auto* node = static_cast<VcalrxNode*>(Count(a) < VCALRX_QUEUE_MAX ? os_block_alloc(sizeof(VcalrxNode)) : nullptr);
    if (!node) {
        Trace("too many calendar objects waiting: refused");
        srvvcs_obj_reply_free(&object);
        return Acknowledge(a, SRVVCS_STATUS_NOT_TAKEN);
    }
    *node = VcalrxNode{object, nullptr};
    // Walks the links rather than the nodes, so an empty queue needs no case of its own: the loop
    // then stops at a->queue itself.
    VcalrxNode** tail = &a->queue;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    // The server gets its answer before any panel or delegate starts. If another object is in
    // hand, the new one waits until Drop takes it.
    Acknowledge(a, SRVVCS_STATUS_TAKEN);
    if (a->g.state == VCALRX_S_IDLE) Take(a);
}

// The end of a note is tested first because it belongs to another panel. The remaining codes count
// only while the object is announced and only if they name this application's soft notification,
// so late ones do nothing.
void Notified(App* a, std::uint16_t code, OocWord v1) {
    const std::uint8_t s = a->g.state;
    if (code == VCALRX_NTF_NOTE_END) {
        if (s == VCALRX_S_DISCARDED_NOTE || s == VCALRX_S_RESULT_NOTE) Drop(a);
        return;
    }
    if (s != VCALRX_S_ANNOUNCED || v1 != ooc_ptr(SoftNotification())) return;
    switch (code) {
        case VCALRX_NTF_SHOW:
        case VCALRX_NTF_SHOW_KEY: ToneStop(a); return DateCheck(a);
        case VCALRX_NTF_DISCARD: ToneStop(a); return Ask(a, true);
        case VCALRX_NTF_DROP: ToneStop(a); return Drop(a);
        case VCALRX_NTF_GONE: ToneStop(a); return;
        default: return;
    }
}

// Delegates report in two steps. The result event only stores the outcome and moves the state on;
// the ended event then starts the next step, when the old delegate is gone. Events that do not fit
// the state are ignored. An end without a result is handled as well, so the object does not stay
// in hand for good.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord) {
    App* a = Self(g);
    const std::uint8_t s = g->state;
    switch (event) {
        case kEvStart:
            if (s == VCALRX_S_CREATED) g->state = VCALRX_S_IDLE;
            return;
        case VCALRX_RECEIVED: return Received(a, ooc_as<const std::uint8_t>(x1));
        case kEvPanel: return Notified(a, static_cast<std::uint16_t>(x1 & 0xFFFF), x2);
        case RTC_DELEGATE_RESULT:
            if (s != VCALRX_S_CLOCK_RESULT) return;
            // Copied into the application, since the record is needed again at the ended event. A
            // null pointer counts as an empty record.
            if (const auto* r = ooc_as<const RtcDelegResultRecord>(x1)) a->clock_result = *r;
            else a->clock_result = RtcDelegResultRecord{};
            g->state = VCALRX_S_CLOCK_ENDED;
            return;
        case RTC_DELEGATE_ENDED:
            if (s == VCALRX_S_CLOCK_RESULT) a->clock_result = RtcDelegResultRecord{};
            if (s == VCALRX_S_CLOCK_RESULT || s == VCALRX_S_CLOCK_ENDED) ClockEnded(a);
            return;
        case CLDR_NOTE_EDIT_RESULT:
            if (s != VCALRX_S_ID_REPORT && s != VCALRX_S_SAVE_REPORT) return;
            if (const auto* r = ooc_as<const CldrMakenoteReport>(x1)) a->report = *r;
            g->state = s == VCALRX_S_ID_REPORT ? VCALRX_S_ID_ENDED : VCALRX_S_SAVE_ENDED;
            return;
        case CLDR_NOTE_EDIT_ENDED:
            if (s == VCALRX_S_ID_REPORT || s == VCALRX_S_ID_ENDED) return IdEnded(a);
            if (s == VCALRX_S_SAVE_REPORT || s == VCALRX_S_SAVE_ENDED) return SaveEnded(a);
            return;
        case NOTE_VIEW_RESULT:
            if (s != VCALRX_S_VIEW_RESULT) return;
            if (const auto* r = ooc_as<const NoteViewResult>(x1)) a->view_result = *r;
            g->state = VCALRX_S_VIEW_ENDED;
            return;
        case NOTE_VIEW_ENDED:
            // With no result delivered, ViewEnded is to read a plain exit instead of the emptied
            // record.
            if (s == VCALRX_S_VIEW_RESULT) a->view_result.result = NOTE_VIEW_EXIT;
            if (s == VCALRX_S_VIEW_RESULT || s == VCALRX_S_VIEW_ENDED) ViewEnded(a);
            return;
        case OPT_DELEG_BACK:
            // The three outcomes are accepted in VCALRX_S_OPTIONS alone, so the first one decides
            // and later ones change nothing.
            if (s == VCALRX_S_OPTIONS) g->state = VCALRX_S_OPTIONS_BACK;
            return;
        case OPT_DELEG_KEY:
            if (s == VCALRX_S_OPTIONS) g->state = VCALRX_S_OPTIONS_LEFT;
            return;
        case OPT_DELEG_CHOSEN:
            if (s != VCALRX_S_OPTIONS) return;
            a->option_index = static_cast<std::uint8_t>(x1);
            g->state = VCALRX_S_OPTIONS_CHOSEN;
            return;
        case OPT_DELEG_GONE:
            // The range test relies on the options states being consecutive, from VCALRX_S_OPTIONS
            // to VCALRX_S_OPTIONS_CHOSEN.
            if (s >= VCALRX_S_OPTIONS && s <= VCALRX_S_OPTIONS_CHOSEN) OptionsGone(a);
            return;
        case CONFQ_DELEG_ANSWER:
            if (s == VCALRX_S_DISCARD_QUERY) Answered(a, x1);
            return;
        default: return;
    }
}

OocWord Event(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    GenApp_Dispatch(GenApp_Of(o), id, a1, a2, a3);
    return 0;
}

// A received object goes to the application itself; every message then
// goes on to the panel application.
OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const auto key = static_cast<std::uint16_t>(a3);
    // The object is read out and acknowledged before the base class gets the message.
    if (key == SRVVCS_KEY_NOTE_RECEIVED) ooc_send(o, VCALRX_RECEIVED, a2, 0, 0);
    return ooc_send_super(&vcalreceiveApplication_Class, o, id, a1, a2, a3);
}

// The code moves into the first argument and the panel's value into the second, which is the order
// Notified expects.
OocWord PanelNotified(void* o, std::uint16_t, OocWord code, OocWord v1, OocWord) {
    GenApp_Dispatch(GenApp_Of(o), kEvPanel, code, v1);
    return 0;
}

void FreeQueue(App* a) {
    while (VcalrxNode* n = a->queue) {
        // The head moves on before the node is freed, as the link lies inside the node.
        a->queue = n->next;
        srvvcs_obj_reply_free(&n->object);
        os_block_dealloc(n);
    }
}

// Releases whatever is still held, in any state: the waiting objects, the title and both note
// records. g_instance is cleared only if it still points here, so a newer instance would not be
// lost.
void Freeing(GenApp* g) {
    App* a = Self(g);
    FreeQueue(a);
    FreeDateText(a);
    cldr_note_write_req_free(&a->write);
    cldr_note_read_resp_free(&a->note);
    if (g_instance == a) g_instance = nullptr;
}

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, SRVVCS_KEY_NOTE_RECEIVED, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

const GenAppKind kKind = {&vcalreceiveApplication_Class,
                          nullptr,
                          offsetof(App, stack),
                          5,
                          /*timer=*/false,
                          kSubscriptions,
                          kEvStart,
                          SM_PANEL_OPEN_REPLACEABLE,
                          Dispatch,
                          nullptr,
                          nullptr,
                          nullptr,
                          Freeing};

// saved_year must be 0xFFFF before the first RestoreYear. A zero would pass for a saved year and
// be written into the note as year 0.
OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = GenApp_Construct(o, &kKind, a1, a2, a3);
    Self(GenApp_Of(o))->saved_year = 0xFFFF;
    return r;
}

// An event that Dispatch is to hear from outside needs a row here as well as a case there. The
// empty last row is left out of the count in the class record.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, MessageIn},
    {VCALRX_RECEIVED, Event},
    {RTC_DELEGATE_RESULT, Event},
    {RTC_DELEGATE_ENDED, Event},
    {CLDR_NOTE_EDIT_RESULT, Event},
    {CLDR_NOTE_EDIT_ENDED, Event},
    {NOTE_VIEW_RESULT, Event},
    {NOTE_VIEW_ENDED, Event},
    {OPT_DELEG_BACK, Event},
    {OPT_DELEG_KEY, Event},
    {OPT_DELEG_CHOSEN, Event},
    {OPT_DELEG_GONE, Event},
    {CONFQ_DELEG_ANSWER, Event},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {PANELAPP_NOTIFIED, PanelNotified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {0, nullptr},
};

// Unknown types get the meeting icon, in line with the type they are changed to.
std::uint32_t TypeIcon(std::uint16_t type) {
    switch (type) {
        case kTypeCall: return VCALRX_ICON_CALL;
        case kTypeBirthday: return VCALRX_ICON_BIRTHDAY;
        case kTypeMemo: return VCALRX_ICON_MEMO;
        case kTypeReminder: return VCALRX_ICON_REMINDER;
        default: return VCALRX_ICON_MEETING;
    }
}

// Copies exactly the given units and adds no terminator. Null means either an empty text or no
// memory, so the caller has to compare with the source to tell which.
ucs2_char* Copy(const ucs2_char* text, std::uint32_t units) {
    if (!text || !units) return nullptr;
    auto* c = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (c) std::memcpy(c, text, units * sizeof(ucs2_char));
    return c;
}

}  // namespace

const OocClass vcalreceiveApplication_Class = {&vcalreceiveApplication_Class, &PanelApp_Class, kEvents,
                                               static_cast<std::uint16_t>(std::size(kEvents) - 1),
                                               sizeof(vcalreceiveApplication), "vcalreceiveApplication"};

const VcalrxTexts& vcalrx_texts(std::uint8_t note_class) {
    return note_class == 0 ? VCALRX_TEXTS_CALENDAR : VCALRX_TEXTS_OTHER;
}

// Fills a record that may still hold the previous note, hence the cleaning at the start. The texts
// are copied, so the object stays the caller's and can be freed afterwards. On false the record is
// left cleaned, with no half-filled note.
bool vcalrx_note_from_object(const SrvvcsNoteReply* o, CldrNoteRead* n) {
    cldr_note_read_resp_clean(n);
    if (!o) return false;
    n->transaction = o->tid;
    n->message = o->id;
    n->category = o->todo;
    n->status = o->extra;
    // As an unsigned number, a lead of -1 equals kNoLead, which the reminder step below leaves
    // alone.
    n->alarm_lead = static_cast<std::uint32_t>(o->alarm);
    n->alarm_option = o->alarm_tone;
    n->start_year = o->start_year, n->start_month = o->start_month, n->start_day = o->start_day;
    n->start_hour = o->start_hour, n->start_minute = o->start_minute;
    n->end_year = o->end_year, n->end_month = o->end_month, n->end_day = o->end_day;
    n->end_hour = o->end_hour, n->end_minute = o->end_minute;
    n->repeat = o->repeat;
    n->birth_year = o->birth_year;
    n->priority = o->priority;
    n->todo_state = o->todo_status;
    n->text1 = Copy(o->text1, o->length1);
    n->subject = Copy(o->text2, o->length2);
    n->number = Copy(o->text3, o->length3);
    // A text that was there but has no copy means that memory ran out; a missing or empty text is
    // no failure.
    if ((o->length1 && o->text1 && !n->text1) || (o->length2 && o->text2 && !n->subject) ||
        (o->length3 && o->text3 && !n->number)) {
        cldr_note_read_resp_clean(n);
        return false;
    }
    n->text1_length = n->text1 ? o->length1 : 0;
    n->subject_length = n->subject ? o->length2 : 0;
    n->number_length = n->number ? o->length3 : 0;
    n->type = o->note_type;
    n->icon = o->category;
    // The corrections below concern calendar notes only; other classes keep type, icon and lead as
    // received.
    if (n->category != 0) return true;
    bool changed = false;
    switch (n->type) {
        case kTypeMeeting: case kTypeCall: case kTypeBirthday: case kTypeMemo: case kTypeReminder: break;
        // Types are matched as whole values, so a combination such as 3 (meeting and call) also
        // becomes a meeting.
        default: n->type = kTypeMeeting, changed = true; break;
    }
    if (changed || n->icon == VCALRX_ICON_AS_RECEIVED) n->icon = TypeIcon(n->type);
    // A reminder sounds at its start, so the lead is taken off the start time: 10:00 with a lead
    // of 90 minutes goes back 5400 seconds to 08:30.
    if (n->type == kTypeReminder && n->alarm_lead != kNoLead && n->alarm_lead != 0) {
        const CldrDateTime start{n->start_year, n->start_month, n->start_day, n->start_hour, n->start_minute, 0, 0};
        // Only a start with a date and a time of day can be moved.
        if (n->start_year != 0xFFFF && n->start_hour != 0xFF && cldr_date_is_valid(&start) &&
            cldr_time_is_valid(&start)) {
            // Computed in 64 bits because 32 would overflow from 71582789 minutes on; larger
            // results are capped at the highest 32-bit value.
            const std::uint64_t back = static_cast<std::uint64_t>(n->alarm_lead) * 60u;
            const CldrDateTime moved =
                cldr_datetime_sub_secs(&start, back > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(back));
            n->start_year = moved.year, n->start_month = moved.month, n->start_day = moved.day;
            n->start_hour = moved.hour, n->start_minute = moved.minute;
        }
        // Cleared even if the start could not be moved, so a reminder leaves here with a lead of
        // either 0 or kNoLead.
        n->alarm_lead = 0;
    }
    return true;
}

// A second call does nothing while an instance exists. If creation fails, the pointer stays null
// and a later call can try again.
void vcalreceiveApplication_create(std::uint16_t object) {
    if (g_instance) return;
    g_instance = static_cast<App*>(GenApp_Create(&kKind, object, nullptr));
}

vcalreceiveApplication* vcalreceiveApplication_instance() { return g_instance; }

void vcalreceiveApplication_forget() {
    // The local pointer is used throughout, as Freeing may clear g_instance during the terminate
    // call. Clearing it again at the end covers the case where the freeing comes later.
    if (App* a = g_instance) {
        a->g.state = 0;
        ooc_send(a, GEN_APP_TERMINATE, 0, 0, 0);
    }
    g_instance = nullptr;
}

// Leaves out the object in hand, so 0 does not mean that the application is idle.
unsigned vcalrx_queue_count() { return g_instance ? Count(g_instance) : 0; }
