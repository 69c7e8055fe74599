// The find delegate: the phonebook browser in find mode, the chosen entry
// opened in the entry view or dialled, the browser reopened until the user
// leaves, then one result to the owner.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "dial_gsm.h"
#include "kmf_params.h"
#include "mfind.h"
#include "note_panels.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

// Runs the find as a state machine: Dispatch accepts an event only in the state that waits for it
// and hands it to one step function. Start builds the result record and opens the browser; Chosen
// then leads to the entry view, a dialling, a note or the end, and the steps after these either
// reopen the browser or finish. The result record is made once, its code is rewritten along the
// way, and End passes it to the owner. Return marks are pushed and popped in step with this: a
// step that leaves the browser for good swaps the browse mark for its own, and BrowseAgain expects
// that one to be popped already.
extern const OocClass mfindApplication_Class;

namespace {

using App = mfindApplication;

enum : std::uint16_t {
    EV_CREATED = 1,
    EV_NOTE_END,
    EV_RETRY,
};
enum : std::uint16_t { RET_ERROR = 1, RET_VIEW = 2, RET_BROWSE = 3, RET_DIAL = 4 };
constexpr std::uint16_t kNoteEnded = 65;
constexpr std::uint8_t kTimerRetry = 1;
constexpr std::uint8_t kSbName = 7, kSbNumber = 11;

bool g_single = false;

// Static, so the words outlive Note, which passes on only their address. The next note overwrites
// them.
OocWord g_note_record[3];
void Note(App* a, const PANEL_DEFINITION* kind, std::uint16_t text) {
    g_note_record[0] = 3;
    g_note_record[1] = 0x30040002;
    g_note_record[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(kind), ooc_ptr(g_note_record), 0);
}

std::uintptr_t Label2(std::uint32_t choice) {
    return ooc_ptr(TEXT_ID(choice == 0 ? MFIND_TXT_LABEL_2_PLAIN : MFIND_TXT_SELECT));
}

// Drops the entry and position taken over from the last browser result. Clearing have_position
// keeps a later Browse from using the position.
void FreeHeld(App* a) {
    if (a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    SM_Free(a->position);
    a->have_position = 0;
}

// The pointer is moved out of the object first, because Freeing releases result_rec and the owner
// would otherwise be left with a freed record.
void End(App* a) {
    FreeHeld(a);
    MfindResult* r = a->result_rec;
    a->result_rec = nullptr;
    GenApp_Finish(&a->g, MFIND_RESULT, ooc_ptr(r));
}

// Also the retry step: on failure the start record built by Browse stays in place, the timer leads
// through TimedOut and EV_RETRY back here, and this repeats until a browser can be made.
void CreateBrowser(App* a) {
    a->browser = mbrApplication_create(0, a);
    if (!a->browser) {
        a->g.state = MFIND_WAITING_BROWSER;
        GenApp_StartTimer(&a->g, 0, kTimerRetry);
        return;
    }
    // Set before the start message goes out, since Dispatch drops MBR_RESULT in any other state.
    a->g.state = MFIND_BROWSING;
    if (a->variant == 0)
        ooc_send(a->browser, MBR_START_LIST, ooc_ptr(a->browse_params), 0, a->initial_key);
    else
        ooc_send(a->browser, MBR_START_FIND, ooc_ptr(a->browse_params2), 0, 0);
}

// Fills a fresh start record for the variant in use, on the first opening and on each reopening.
// If the allocation fails, the find ends with whatever code the result record holds at that
// moment.
void Browse(App* a) {
    if (a->variant == 0) {
        if (!SM_Alloc(&a->browse_params)) return End(a);
        MbrListStart* s = a->browse_params;
        std::memset(s, 0, sizeof *s);
        s->memory = 254;
        s->view = 0;
        s->key4_allowed = 1;
        s->order = 1;
        s->flags = a->params && a->params->empty_search == 1 ? 2 : 0;
        s->return_entry = 1;
        s->title = ooc_ptr(TEXT_ID(MFIND_TXT_TITLE));
        s->label_1 = ooc_ptr(TEXT_ID(MFIND_TXT_LABEL_1));
        s->label_2 = Label2(a->params ? a->params->label_choice : 1);
        s->label_flag = 0;
        if (a->params) {
            std::memcpy(s->start_name, a->params->search_text, sizeof s->start_name);
            // The copy takes the whole field, so a search text without a terminator is still ended
            // here, at 51 characters at most.
            s->start_name[51] = 0;
            s->backward = a->params->backward == 1 ? 1 : 0;
        }
        if (a->have_position) {
            // Both values zero mean that the entry did not move, and the browser's own position
            // serves again. Otherwise the noted place wins: after a move from location 17 to 40 in
            // memory 5, the list starts at memory 5, location 40, and the old position is dropped.
            if (a->pos_memory == 0 && a->pos_changed == 0) {
                s->position = a->position;
            } else {
                s->start_memory = a->pos_memory;
                s->start_location = static_cast<std::int16_t>(a->pos_location);
                SM_Free(a->position);
            }
        }
    } else {
        if (!SM_Alloc(&a->browse_params2)) return End(a);
        MbrFindStart* s = a->browse_params2;
        std::memset(s, 0, sizeof *s);
        s->memory = 254;
        s->group = a->params2 ? a->params2->group : 0;
        s->filter_flag = 0;
        s->view = 0;
        s->key4_allowed = 1;
        s->order = 1;
        s->return_entry = 1;
        s->title = a->params2 ? a->params2->title : 0;
        s->label_1 = ooc_ptr(TEXT_ID(MFIND_TXT_LABEL_1));
        s->label_2 = Label2(a->params2 ? a->params2->label_choice : 1);
        s->label_flag = 0;
        s->position = a->have_position ? a->position : nullptr;
    }
    // A noted place serves one reopening only; left standing, it would override the position of
    // the next browser result.
    a->pos_memory = 0;
    a->pos_changed = 0;
    CreateBrowser(a);
}

void BrowseAgain(App* a) {
    a->have_position = 1;
    GenApp_Push(&a->g, RET_BROWSE);
    Browse(a);
}

// Pushes its mark on top of the browse mark without popping that one, which is why NoteEnded pops
// twice in this state.
void ErrorNote(App* a, int error) {
    GenApp_Push(&a->g, RET_ERROR);
    a->g.state = MFIND_ERROR_NOTE;
    // Error 48, for instance, has a text of its own and shows as a notice; error 34 yields 0 and
    // shows the general failure text as a warning.
    const std::uint16_t text = mfind_error_text(error);
    if (text) Note(a, &NOTE_NOTICE, text);
    else Note(a, &NOTE_WARNING, MFIND_TXT_FAILED);
}

// Reads the location and memory from the browser result, so the caller may release r only after
// this returns.
void View(App* a, const MbrResult* r) {
    GenApp_Pop(&a->g);
    GenApp_Push(&a->g, RET_VIEW);
    auto* s = static_cast<AdmStart*>(os_block_alloc(sizeof(AdmStart)));
    if (!s) {
        GenApp_Pop(&a->g);
        return BrowseAgain(a);
    }
    std::memset(s, 0, sizeof *s);
    s->fields = nullptr;
    s->text_1 = ooc_ptr(TEXT_ID(MFIND_TXT_ADM_1));
    s->text_2 = ooc_ptr(TEXT_ID(MFIND_TXT_SELECT));
    s->mode = 1;
    s->location = static_cast<std::uint16_t>(r->entry_location);
    s->memory = r->entry_memory;
    s->field = 0;
    // Remembered so that Viewed can compare the place opened with the place the entry view
    // reports.
    a->pos_location = s->location;
    a->pos_memory = s->memory;
    a->adm_deleg = admApplication_create(0, a);
    if (!a->adm_deleg) {
        // No entry view: the start record is still ours, the list comes back.
        os_block_dealloc(s);
        GenApp_Pop(&a->g);
        // Back to zero, so that Browse returns to the browser's position and not to the place just
        // noted.
        a->pos_memory = 0;
        return BrowseAgain(a);
    }
    a->adm_params = s;  // taken over by the entry view
    a->g.state = MFIND_VIEWING;
    ooc_send1(a->adm_deleg, ADM_START_REQ, ooc_ptr(s));
}

void Viewed(App* a, AdmResult* r) {
    a->adm_deleg = nullptr;
    a->adm_params = nullptr;
    if (a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    // A missing answer counts as back, and below it is treated like an unchanged entry.
    const std::uint8_t outcome = r ? r->outcome : ADM_OUT_BACK;
    if (outcome == ADM_OUT_EXIT) {
        adm_result_free(r);
        a->result_rec->code = MFIND_EXIT;
        GenApp_Pop(&a->g);
        return End(a);
    }
    if (outcome == ADM_OUT_UNCHANGED || !r) {
        a->pos_memory = 0;
        a->pos_changed = 0;
    } else {
        // With memory 5, location 17 opened: an answer of 5/17 clears the noted place, 5/40 keeps
        // the memory and notes location 40, and 6/3 notes both new values. Browse then picks its
        // starting point from them.
        if (r->memory == a->pos_memory) {
            if (r->location == a->pos_location) {
                a->pos_memory = 0;
                a->pos_changed = 0;
            } else {
                a->pos_location = r->location;
                a->pos_changed = 1;
            }
        } else {
            a->pos_memory = r->memory;
            a->pos_location = r->location;
        }
        a->result_rec->code = MFIND_HANDLED;
    }
    adm_result_free(r);
    GenApp_Pop(&a->g);
    BrowseAgain(a);
}

void Dial(App* a) {
    GenApp_Pop(&a->g);
    GenApp_Push(&a->g, RET_DIAL);
    kmf_sb_node* number = a->entry ? kmf_sb_seq_find(a->entry, kSbNumber) : nullptr;
    // These buffers and the request pointing to them vanish when Dial returns, so a receiver must
    // copy what it wants to keep while it handles the message.
    ucs2_char number_text[52], name_text[52];
    // A number field that yields no text is treated like a missing one. The entry stays held until
    // NoteEnded frees it.
    if (!number || !CFrame_FieldText(number, 10, kSbNumber, number_text, 52)) {
        a->g.state = MFIND_NO_NUMBER_NOTE;
        Note(a, &NOTE_NOTICE, MFIND_TXT_NO_NUMBER);
        return;
    }
    kmf_sb_node* name = kmf_sb_seq_find(a->entry, kSbName);
    // An empty name counts as none, and the request then carries a null name.
    const bool named = name && CFrame_FieldText(name, 6, kSbName, name_text, 52) > 0;
    const dial_request request{named ? name_text : nullptr, number_text, DIAL_CALL_KIND_VOICE,
                               kmf_sb_bytes(number)[5], a};
    // Comes before the search for the dialler, because the failure event dispatched below is
    // accepted only in this state.
    a->g.state = MFIND_DIALLING;
    void* dialler = dial_gsm_common_find();
    if (!dialler) {
        SimTraceWrite("mfind: no dialler, the list comes back\n");
        // Reports the failure to itself, so that Dialled does the same clean-up and reopening as
        // for a real answer.
        GenApp_Dispatch(&a->g, DialCommonDone, DIAL_DONE_FAILED);
        return;
    }
    ooc_send(dialler, DIAL_COMMON_DIAL, ooc_ptr(&request), 0, 0);
}

void Dialled(App* a, OocWord result) {
    a->dial_result = static_cast<std::uint8_t>(result);
    if (a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    GenApp_Pop(&a->g);
    // Only a call set up or finished ends the find; any other result brings the list back.
    if (result == DIAL_DONE_SET_UP || result == DIAL_DONE_FINISHED) {
        a->result_rec->code = MFIND_EXIT;
        CFrame_MenuDone(a);
        return End(a);
    }
    BrowseAgain(a);
}

// Takes over the entry and position inside r and frees r itself on every path. The start records
// can go first, as the browser has finished with them.
void Chosen(App* a, MbrResult* r) {
    SM_Free(a->browse_params);
    SM_Free(a->browse_params2);
    a->browser = nullptr;
    if (a->entry && a->entry != r->entry) kmf_sb_seq_free(a->entry);
    // The browser was started with this position and may hand the same pointer back; freeing it
    // then would leave the new value dangling.
    if (a->position && a->position != r->position) SM_Free(a->position);
    a->entry = r->entry;
    a->position = r->position;
    if (r->failed) {
        *a->result_rec = MfindResult{MFIND_FAILED, r->error};
        // Copied out because r is released before they are used.
        const bool empty = r->empty != 0;
        const int error = r->error;
        os_block_dealloc(r);
        if (empty) return End(a);
        FreeHeld(a);
        return ErrorNote(a, error);
    }
    const std::int32_t kind = r->kind;
    // Kinds 0 and 2 open the entry view and 3 dials; 1 ends with MFIND_LEFT, and any other kind,
    // such as 4, with MFIND_EXIT.
    if (kind == 0 || kind == 2) {
        a->have_position = 1;
        View(a, r);
    } else if (kind == 3) {
        a->have_position = 1;
        os_block_dealloc(r);
        return Dial(a);
    } else {
        a->result_rec->code = kind == 1 ? MFIND_LEFT : MFIND_EXIT;
        os_block_dealloc(r);
        return End(a);
    }
    os_block_dealloc(r);
}

// After an error note the find ends, keeping MFIND_FAILED unless either value is 1, which turns it
// into MFIND_EXIT. After the note about a missing number, the same value ends the find and any
// other reopens the browser.
void NoteEnded(App* a) {
    const bool exit = a->note_value == 1 || a->note_value2 == 1;
    if (a->g.state == MFIND_ERROR_NOTE) {
        if (exit) a->result_rec->code = MFIND_EXIT;
        GenApp_Pop(&a->g);
        GenApp_Pop(&a->g);
        return End(a);
    }
    // No number.
    if (a->entry) kmf_sb_seq_free(a->entry);
    a->entry = nullptr;
    GenApp_Pop(&a->g);
    if (exit) {
        a->result_rec->code = MFIND_EXIT;
        return End(a);
    }
    BrowseAgain(a);
}

// Keeps the owner's record by pointer and reads it again at each reopening, so it must stay valid
// as long as the delegate runs. Without memory for the result record the delegate ends with no
// MFIND_RESULT sent from here.
void Start(App* a, std::uint8_t variant, OocWord record, OocWord key) {
    a->variant = variant;
    a->have_position = 0;
    if (variant == 0) {
        a->params = reinterpret_cast<const MfindStart*>(record);
        a->initial_key = static_cast<std::uint16_t>(key);
    } else {
        a->params2 = reinterpret_cast<const MfindShortStart*>(record);
    }
    if (!SM_Alloc(&a->result_rec)) return GenApp_End(&a->g);
    *a->result_rec = MfindResult{MFIND_HANDLED, 0};
    GenApp_Push(&a->g, RET_BROWSE);
    Browse(a);
}

// The cast relies on the GenApp part standing at the very start of the application object.
void Dispatch(GenApp* g, std::uint16_t event, OocWord x1, OocWord x2, OocWord x3) {
    auto* a = reinterpret_cast<App*>(g);
    switch (event) {
        case EV_CREATED: g->state = MFIND_CREATED; break;
        case MFIND_START:
            if (g->state == MFIND_CREATED) Start(a, 0, x1, x3);
            break;
        case MFIND_START_SHORT:
            if (g->state == MFIND_CREATED) Start(a, 1, x1, 0);
            break;
        case MBR_RESULT:
            if (g->state == MFIND_BROWSING && x1) Chosen(a, reinterpret_cast<MbrResult*>(x1));
            break;
        case ADM_ANSWER:
            // The answer's record is released either way: by Viewed, or directly when the answer
            // comes in another state.
            if (g->state == MFIND_VIEWING) Viewed(a, reinterpret_cast<AdmResult*>(x2));
            else adm_result_free(reinterpret_cast<AdmResult*>(x2));
            break;
        case DialCommonDone:
            if (g->state == MFIND_DIALLING) Dialled(a, x1);
            break;
        // Needs no state check here, as Notified raises it only in the two note states.
        case EV_NOTE_END: NoteEnded(a); break;
        case EV_RETRY:
            if (g->state == MFIND_WAITING_BROWSER) CreateBrowser(a);
            break;
        default: break;
    }
}

void TimedOut(GenApp* g, std::uint8_t purpose) {
    if (purpose == kTimerRetry) GenApp_Dispatch(g, EV_RETRY);
}

void Freeing(GenApp* g) {
    auto* a = reinterpret_cast<App*>(g);
    // Ended by the owner while a browser or the entry view runs: they end
    // too, without a result, before their start records go.
    if (a->browser && mbr_exists()) ooc_send0(a->browser, CFRAME_TERMINATE);
    a->browser = nullptr;
    if (a->adm_deleg) ooc_send0(a->adm_deleg, ADM_CANCEL_REQ);
    a->adm_deleg = nullptr;
    FreeHeld(a);
    SM_Free(a->browse_params);
    SM_Free(a->browse_params2);
    SM_Free(a->result_rec);
}

const std::uint16_t kLocal[] = {DialCommonDone, 0};
const std::uint16_t* const kSubscriptions[] = {kLocal, nullptr, nullptr};

const ContactsFrameKind kKind = {
    {&mfindApplication_Class, &g_single, offsetof(App, stack), 3, /*timer=*/true, kSubscriptions, EV_CREATED,
     SM_PANEL_OPEN_REPLACEABLE, Dispatch, nullptr, nullptr, TimedOut, Freeing},
    nullptr, 0, nullptr};

OocWord Construct(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    return GenApp_Construct(o, &kKind.gen, a1, a2, a3);
}
// Takes note endings for itself and leaves other notifications to the general handler. The two
// values are stored first because the event carries no arguments; in other states a note ending is
// swallowed.
OocWord Notified(void* o, std::uint16_t id, OocWord code, OocWord x, OocWord y) {
    auto* a = static_cast<App*>(o);
    if (static_cast<std::uint16_t>(code) == kNoteEnded) {
        if (a->g.state == MFIND_ERROR_NOTE || a->g.state == MFIND_NO_NUMBER_NOTE) {
            a->note_value = static_cast<std::uint8_t>(x);
            a->note_value2 = static_cast<std::uint8_t>(y);
            GenApp_Dispatch(&a->g, EV_NOTE_END);
        }
        return 0;
    }
    return GenApp_PanelNotified(o, id, code, x, y);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_MESSAGE_IN, CFrame_MessageIn},
    {PANELAPP_OPENED, GenApp_PanelOpened},
    {PANELAPP_NOTIFIED, Notified},
    {PANELAPP_CLOSED, GenApp_PanelClosed},
    {GEN_APP_TERMINATE, GenApp_Terminate},
    {CM_TIMER_EXPIRY, GenApp_TimerExpired},
    {MFIND_START, CFrame_Event},
    {MFIND_START_SHORT, CFrame_Event},
    {MBR_RESULT, CFrame_Event},
    {ADM_ANSWER, CFrame_Event},
    {DialCommonDone, CFrame_Event},
    {0, nullptr},
};

}  // namespace

// The 12 counts the rows of kEvents without the closing zero row, so it must change with the
// table.
const OocClass mfindApplication_Class = {&mfindApplication_Class, &PanelApp_Class, kEvents, 12,
                                         sizeof(mfindApplication), "mfindApplication"};

void* mfindApplication_create(OocWord object, void* owner) {
    return CFrame_Create(&kKind, static_cast<std::uint16_t>(object), owner);
}
bool mfind_exists() { return g_single; }

// Returns 0 for an error without a text of its own; ErrorNote relies on that to choose the general
// warning.
std::uint16_t mfind_error_text(int error) {
    switch (error) {
        case 33: return MFIND_TXT_RESERVED;
        case 37: return MFIND_TXT_UNREADABLE;
        case 38:
        case 39: return MFIND_TXT_EMPTY;
        case 48:
        case 59: return MFIND_TXT_NOT_FOUND;
        case 51: return MFIND_TXT_EMPTY_LOCATION;
        default: return 0;
    }
}
