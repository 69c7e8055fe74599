// The options of one installed MIDlet suite.
//
// The delegate waits in one wait state at a time for the answer of the one
// dialog or delegate it has started (or for the end of a note). Where a note
// or a closed sub-list leads back to is kept on the state stack as a return
// point; the note-end table below turns a return point and the note's end
// argument into the next step.
#include "java_options_deleg.h"

#include <cstring>

#include "confq_deleg.h"
#include "java_download_deleg.h"
#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "fs.h"
#include "jam_attr_text.h"
#include "jam_jad.h"
#include "jam_jadjar.h"
#include "java_info_deleg.h"
#include "java_launcher_deleg.h"
#include "kmf_msg.h"
#include "opt_app.h"
#include "os_mem.h"
#include "java_note.h"
#include "panel.h"
#include "panel_app.h"
#include "sett_dialogs.h"
#include "sm_runtime.h"
#include "start_url_app.h"
#include "text.h"
#include "text_viewer_deleg.h"
#include "ucs2.h"
#include "ui_types.h"
#include "wgt_label.h"
#include "zn.h"

namespace {

constexpr const char* kPrefix = "java_options_list_deleg";
#define OPT_TRACE(...) SimDebugPrintf("java_options_list_deleg:|" __VA_ARGS__)

// ---- Return points ----
enum : std::uint16_t {
    RP_START_FAILED = 1,
    RP_GATE_OPEN_LIST,
    RP_GATE_LAUNCH,
    RP_GATE_OTHER,      // Net access, Update, Service setting, Details
    // Kept apart from RP_GATE_OTHER because the End key on this note ends the delegate with result
    // 1, while on the other gates' note it gives 0.
    RP_GATE_WEB,
    RP_NO_PAGE,
    RP_BAD_INDEX,
    RP_ERASE_FAILED,
    RP_DELETED,
    RP_NET,
    RP_SERVICE,
    RP_SERVICE_ANSWER,
    RP_URL_FAILED,
    RP_DETAILS_FAILED,
    RP_UPDATE_FAILED,
    // After a net-access or service list has closed.
    RP_APPLY_NET,
    RP_APPLY_SERVICE,
    RP_BACK_TO_MAIN,
    // ListClosed has no case for this point. Its default branch takes it, frees both sub-list
    // blocks and ends the delegate with 0.
    RP_END_0,
};

// What a note's end leads to: the result for the End key (b = 1) and for
// any other end; kMain goes back to the options list.
constexpr std::uint8_t kMain = 0xFF;
// One row per note return point, looked up by NoteEnded. The two results are what End puts into
// the report, unless the value is kMain, which keeps the delegate alive and shows the options
// again.
struct NoteEnd {
    std::uint16_t point;
    std::uint8_t end_key;
    std::uint8_t other;
};
// Example: after RP_ERASE_FAILED the End key (b = 1) gives End(d, 0), and the other key (b = 2)
// finds kMain and reopens the list. RP_DELETED holds no kMain, since the suite it would offer
// options for is gone. A point that gets no row here ends the delegate with 0.
constexpr NoteEnd kNoteEnds[] = {
    {RP_START_FAILED, 0, 1},   {RP_GATE_OPEN_LIST, 0, 1}, {RP_GATE_LAUNCH, 0, 1},    {RP_GATE_OTHER, 0, kMain},
    {RP_GATE_WEB, 1, kMain},   {RP_NO_PAGE, 0, kMain},    {RP_BAD_INDEX, 0, 1},      {RP_ERASE_FAILED, 0, kMain},
    {RP_DELETED, 0, 1},        {RP_NET, 0, kMain},        {RP_SERVICE, 0, kMain},    {RP_SERVICE_ANSWER, 0, kMain},
    {RP_URL_FAILED, 1, kMain}, {RP_DETAILS_FAILED, 0, kMain}, {RP_UPDATE_FAILED, 0, kMain},
};

// ---- The notes ----
constexpr AttrWord kTextTag = attr_long(0x3004);
constexpr AttrWord kImageTag = attr_long(0x3018);
constexpr AttrWord kDeletedImage = 0x800000B7;
constexpr AttrWord kDeletedStyle = attr_short(0xC010, 2);
// Stands in for a null name or text, so that the formatter and the note are handed a string and
// not a null pointer.
const ucs2_char kNoText[] = {0};
const ucs2_char kMissingText[] = {'M', 'i', 's', 's', 'i', 'n', 'g', ' ', 't', 'e', 'x', 't', 0};
// The first word counts the words of the attribute list, itself included: 3 for the count, one tag
// and its value. The lists built in TextNote (3) and Erase (6) follow the same rule, so adding a
// pair means raising the count by 2.
const AttrWord kMissingAttrs[] = {3, kTextTag, ooc_ptr(kMissingText)};
// The list has no closing entry. The last child carries PANEL_ZONE_LAST in its zone instead, so a
// child added after it has to take that flag over.
const PANEL_CHILD_ENTRY kMissingChildren[] = {
    {1, 0, &ButtonWidget_Class.base, JAVA_APP_NOTE_KEY_ZONE, 0, java_note_key_attrs(), nullptr, 0},
    {2, 0, &LabelWidget_Class.base, JAVA_APP_NOTE_TEXT_ZONE | PANEL_ZONE_LAST, 0, kMissingAttrs, nullptr, 0},
};

// ---- The instance ----

struct Deleg {
    // Must stay the first member: the same object pointer is cast to Deleg here and handed
    // unchanged to the parent class by ooc_send_super.
    PanelApp base;
    // Return points, pushed by ShowNote and AwaitClose and popped by NoteEnded and ListClosed. A
    // push without its matching wait state, or the reverse, would send a later note or list to the
    // wrong step.
    SM_StateStackN<6> stack;
    // Receives JAVA_OPTIONS_REPORT from End. Kill clears it first, so a delegate that is being
    // torn down has nobody left to report to.
    void* owner;
    // Delegates started by this one, each kept while it runs.
    void* query;
    void* download;
    void* info;
    void* selection;  // the service setting's selection while it runs
    void* launcher;
    // Shared by the main, net-access and service lists; the wait state tells which one it is. For
    // the main list it is cleared as soon as the list answers, for a sub-list when the list has
    // reported itself gone.
    void* list;
    void* viewer;
    // Request and answer blocks, each allocated when its step begins.
    OptListDelegStart* main_list;
    // Attribute list of the "deleted" note. It stays allocated while the note is shown and is
    // freed in NoteEnded.
    AttrWord* delete_note;
    OptListDelegStart* net_list;
    std::uint8_t* launcher_answer;
    JavaLauncherStart* launcher_start;
    OptListDelegStart* service_list;
    text_viewer_help_req* viewer_request;
    pJavaDownloadExit* download_answer;
    pJavaDownloadStart* download_start;
    JavaInfoResult* info_answer;
    JavaInfoStartParam* info_start;
    ConfqDelegArgQuestion* query_request;
    // The suite.
    fs_id jad;
    fs_id jar;
    // Result of the suite's validation, read from header byte 0 or worked out by Validate. Gate
    // turns it into permission to go on or into the text of a note.
    std::uint8_t status;
    // 1 when the start request's kind is 1 or 3, otherwise 0. It goes into the header whenever the
    // fields are written.
    std::uint8_t kind_flag;
    ucs2_char* info_url;
    ucs2_char* name;
    // Header byte 1. This delegate does not interpret it; it is read so that rewriting the header
    // fields puts the same value back.
    std::uint8_t carried;
    JavaOptionsStart start;
    // End sends the address of this member and then has the instance killed, so a receiver has to
    // take what it needs while it handles the message.
    JavaOptionsReport report;
    std::uint8_t service_answer[2];
    // Selections.
    std::uint8_t main_value;
    std::uint8_t url_answer;
    std::uint8_t main_index;
    std::uint8_t net_option;
    std::uint8_t note_end;
    std::uint8_t service_index;
    std::uint8_t viewer_answer;
    std::uint8_t query_answer;
    // The state machine's current state. The answer handlers compare it before acting, so a late
    // or unexpected answer does not start a step. It has to be set before the message that may
    // bring the answer.
    std::uint8_t wait;
    std::uint8_t close_phase;
    // Set when the suite is launched directly, without an options list. Open uses it to choose the
    // return point of a failure note.
    std::uint8_t launch_mode;
    std::uint8_t registered;
    void* url_starter;  // the start-URL application given the web page, until the end
    // What the notes and the sub-dialogs show, owned here.
    AttrWord note[3];
    ucs2_char* deleted_text;
    ucs2_char* delete_confirm;
    ucs2_char* info_texts[JAVA_INFO_TEXTS];
};

// Allows one instance at a time: set by Create before construction and cleared when construction
// fails or in Kill.
bool g_exists = false;
// The finished instance, for the query functions at the end. Unlike g_exists it is set after
// construction has succeeded.
Deleg* g_live = nullptr;

Deleg* D(void* o) { return static_cast<Deleg*>(o); }

void Trace(const char* name) { java_sm_trace(kPrefix, name); }

// Texts joined into a new block.
ucs2_char* Join(std::initializer_list<const ucs2_char*> parts) {
    std::uint32_t n = 0;
    // A null part counts as empty, here and in the copying loop below, so callers can pass absent
    // attributes straight in. Both loops must skip the same parts, or the block would be too
    // small.
    for (const ucs2_char* p : parts) n += p ? ucs2_strlen(p) : 0;
    auto* out = static_cast<ucs2_char*>(os_block_alloc((n + 1) * sizeof(ucs2_char)));
    if (!out) return nullptr;
    // ucs2_strcat looks for the end of the text already there, so the new block has to begin as an
    // empty string.
    out[0] = 0;
    for (const ucs2_char* p : parts)
        if (p) ucs2_strcat(out, p);
    return out;
}

// The file that holds the suite's Java header: the JAD, or the JAR when
// the suite has no JAD.
fs_id HeaderFile(const Deleg* d) { return d->jad != FS_NO_FILE ? d->jad : d->jar; }

void Wait(Deleg* d, std::uint8_t state) { d->wait = state; }

// ---- Ending ----

void FreeInfoTexts(Deleg* d) {
    for (ucs2_char*& t : d->info_texts) java_text_free(t);
}

// The start-URL application answers the last requester when the page's
// load has ended; an ended delegate is no longer there to be answered.
void ForgetUrlRequest(Deleg* d) {
    if (!d->url_starter) return;
    auto* starter = static_cast<StartUrlApp*>(d->url_starter);
    // Another delegate may have made a request since then. The requester is cleared only while it
    // is still this one, so the other's answer is not lost.
    if (starter->requester == d) starter->requester = nullptr;
    d->url_starter = nullptr;
}

// Reports the result and then has the instance killed, which frees it. Callers must return
// straight after it without touching d. The URL request is dropped and the wait state cleared
// before the report goes out, so nothing the owner does in response meets a state that still
// expects an answer.
void End(Deleg* d, std::uint8_t result) {
    Trace("End");
    ForgetUrlRequest(d);
    d->report.result = result;
    SM_Free(d->main_list);
    java_text_free(d->name);
    java_text_free(d->info_url);
    Wait(d, JAVA_OPT_WAIT_NONE);
    if (d->owner) ooc_send1(d->owner, JAVA_OPTIONS_REPORT, ooc_ptr(&d->report));
    ooc_send0(d, JAVA_DELEG_KILL);
}

// ---- Notes ----

void ShowNote(Deleg* d, const PANEL_DEFINITION* panel, const AttrWord* content, std::uint16_t point) {
    // The return point and the wait state are in place before the panel is asked for. If the note
    // ended during the send, Notified would already find both.
    SM_StatePush(d->stack.stack(), point);
    Wait(d, JAVA_OPT_WAIT_NOTE);
    ooc_send(d, PANELAPP_NOTE_1, ooc_ptr(panel), ooc_ptr(content), 0);
}

const PANEL_DEFINITION& kWarningNote = java_note_panel;
const PANEL_DEFINITION& kConfirmNote = java_note_panel;
// Uses the common note's key map and layout, with children of its own whose text is fixed.
const PANEL_DEFINITION kMissingNote = {kMissingChildren, java_note_map, JAVA_APP_NOTE_LAYOUT};

// Fills the instance's single three-word buffer, which a later text note overwrites. That is
// enough because the delegate waits for one note at a time.
void TextNote(Deleg* d, const PANEL_DEFINITION* panel, std::uint16_t text, std::uint16_t point) {
    d->note[0] = 3;
    d->note[1] = kTextTag;
    d->note[2] = ooc_ptr(TEXT_ID(text));
    ShowNote(d, panel, d->note, point);
}
void Warning(Deleg* d, std::uint16_t text, std::uint16_t point) { TextNote(d, &kWarningNote, text, point); }
void Confirmation(Deleg* d, std::uint16_t text, std::uint16_t point) { TextNote(d, &kConfirmNote, text, point); }
void Failed(Deleg* d, std::uint16_t point) { Warning(d, JAVA_OPT_TXT_FAILED, point); }

// ---- The main list ----

void OpenMainList(Deleg* d) {
    // Needs d->main_list to be built already. On failure it leaves the delegate in the note state
    // instead of WAIT_MAIN_LIST, and WebPage tests exactly that to learn whether the list opened.
    d->list = opt_delegApplication_create(0, d);
    if (!d->list) return Failed(d, RP_START_FAILED);
    Wait(d, JAVA_OPT_WAIT_MAIN_LIST);
    ooc_send1(d->list, OPT_DELEG_START, ooc_ptr(d->main_list));
}

void BuildMainList(Deleg* d) {
    OptListDelegStart* l = SM_Alloc(&d->main_list);
    if (!l) return Failed(d, RP_START_FAILED);
    // Cleared as a whole because only some fields are set below; the flags of items not mentioned
    // there must be 0.
    std::memset(l, 0, sizeof *l);
    // The order is a contract: the chosen row becomes main_index, and RunOption compares it with
    // the JAVA_OPTION values. Moving a text without its constant would run the wrong option.
    static constexpr std::uint16_t kItems[JAVA_OPTION_COUNT] = {
        JAVA_OPT_TXT_OPEN,     JAVA_OPT_TXT_DELETE,  JAVA_OPT_TXT_NET_ACCESS, JAVA_OPT_TXT_UPDATE,
        JAVA_OPT_TXT_WEB_PAGE, JAVA_OPT_TXT_SERVICE, JAVA_OPT_TXT_DETAILS};
    for (unsigned i = 0; i < JAVA_OPTION_COUNT; ++i) {
        l->icons[i] = 1;
        l->items[i] = TEXT_ID(kItems[i]);
    }
    // Borrowed, not copied. Whoever replaces d->name must update the title too, as Delete does.
    l->title = d->name;
    l->texts[0] = TEXT_ID(JAVA_OPT_TXT_SELECT);
    l->texts[1] = TEXT_ID(JAVA_OPT_TXT_BACK);
    // For this list Chosen and Left drop d->list as soon as it answers and go on at once. The
    // sub-lists are built with flags 0 and are waited for until OPT_DELEG_GONE.
    l->flags = OPT_FLAG_NO_GONE;
    // Without a page address the item is disabled but keeps its place, so the rows after it keep
    // their indexes.
    if (!d->info_url) l->item_flags[JAVA_OPTION_WEB_PAGE] = OPT_ITEM_DISABLED;
    l->selected = 0;
    l->count = JAVA_OPTION_COUNT;
    OpenMainList(d);
}

// A plain list of up to three texts.
OptListDelegStart* PlainList(OptListDelegStart** slot, std::uint16_t title, std::initializer_list<std::uint16_t> items,
                             std::uint8_t selected) {
    // The block belongs to the instance through the slot. It must stay until the list has closed,
    // and is then freed by the step that ListClosed picks.
    OptListDelegStart* l = SM_Alloc(slot);
    if (!l) return nullptr;
    std::memset(l, 0, sizeof *l);
    std::uint8_t n = 0;
    for (std::uint16_t t : items) {
        l->icons[n] = 1;
        l->items[n++] = TEXT_ID(t);
    }
    l->title = TEXT_ID(title);
    l->texts[0] = TEXT_ID(JAVA_OPT_TXT_SELECT);
    l->texts[1] = TEXT_ID(JAVA_OPT_TXT_BACK);
    l->flags = 0;
    // A row index counted from 0, not a header value; NetAccess converts before calling.
    l->selected = selected;
    l->count = n;
    return l;
}

// ---- Validation ----

const char* const kValidationTable[] = {
    " (1)  = JAD and JAR valid\n",
    " (2)  = JAR missing\n",
    " (3)  = JAD and JAR missing\n",
    " (4)  = PC-provisioning of MIDlet not finished\n",
    " (11) = JAD not created (no memory)\n",
    " (12) = JAD not created (JAR invalid)\n",
    " (21) = Missing fields in JAD\n",
    " (22) = JAR size specified in JAD too large\n",
    " (23) = JAD not validated (no memory)\n",
    " (24) = JAD not validated (JAD invalid)\n",
    " (25) = MIDlet-Data-Size specified in JAD too large\n",
    " (26) = JAD size too large\n",
    " (31) = JAR not supported\n",
    " (32) = JAR size specified in JAD and actual JAR size do not match\n",
    " (33) = JAR not validated (no memory)\n",
    " (34) = JAR not validated (JAR invalid)\n",
    " (35) = JAR not validated (JAD invalid)\n",
};

// An entry whose record reads with data size 0: a transfer from the PC that
// has not finished.
bool Empty(fs_id id) {
    if (id == FS_NO_FILE) return false;
    void* block = nullptr;
    std::uint32_t size = 0;
    // Short records and failed reads count as not empty, so a read error is not mistaken for an
    // unfinished transfer.
    const bool empty = fs_record_read(id, FS_RECORD_ENTRY, &block, &size) == FS_OK && block &&
                       size >= sizeof(fs_entry) && static_cast<const fs_entry*>(block)->size == 0;
    fs_free(block);
    return empty;
}

// False when the header could not be read (other than missing).
bool Validate(Deleg* d, fs_id folder) {
    for (const char* line : kValidationTable) OPT_TRACE("%s", line);
    // Without a JAR there is nothing to validate, so the status follows from the JAD alone and no
    // header is read or written. The suite still gets its options list, and Gate explains the
    // status when an option needs more.
    if (d->jar == FS_NO_FILE) {
        d->status = d->jad == FS_NO_FILE ? JAVA_SUITE_FILES_MISSING : JAVA_SUITE_JAR_MISSING;
        return true;
    }
    int st = 0;
    // A stored header means an earlier validation: its status is taken over and the files are not
    // examined again.
    if (std::uint8_t* header = java_header_read(HeaderFile(d), &st)) {
        d->status = header[0];
        d->carried = header[1];
        os_block_dealloc(header);
        return true;
    }
    // A missing header is the one read failure that leads on to a first validation. Any other is
    // returned as false, and Start then shows the failure note.
    if (st != JAM_STATUS_NO_HEADER) {
        OPT_TRACE("ERROR: Java parser reading Java header from jad id %#x failed (%d)\n", HeaderFile(d), st);
        return false;
    }
    if (Empty(d->jar) || Empty(d->jad)) {
        d->status = JAVA_SUITE_TRANSFER_UNFINISHED;
        return true;
    }
    // A suite that has a JAR alone gets a JAD made from it. On success d->jad is set, so from here
    // on HeaderFile names the new JAD and the header goes there. On failure the creation result
    // becomes the status.
    if (d->jad == FS_NO_FILE) {
        fs_id made = FS_NO_FILE;
        const int r = jam_jad_from_jar(d->jar, folder, nullptr, &made);
        OPT_TRACE("%d creation (%d) of jad id %#x - midlet %d, jar id %#x\n", 1, r, made, 0, d->jar);
        if (r == JAM_JAD_MADE) d->jad = made;
        else d->status = static_cast<std::uint8_t>(r);
    }
    // Tested anew and not as an else branch, so that a JAD made just above is validated like one
    // that was already there.
    if (d->jad != FS_NO_FILE) {
        const int r = jam_jad_validate(d->jad, nullptr);
        if (r == JAM_JAD_VALID) {
            const int j = jam_jar_validate(d->jad, d->jar, nullptr);
            if (j == JAM_JAR_VALID) d->status = JAVA_SUITE_VALID;
            else if (j != JAM_JAR_MISMATCH) d->status = static_cast<std::uint8_t>(j);
        } else {
            d->status = static_cast<std::uint8_t>(r);
        }
        OPT_TRACE("Midlet %-2d: %d validation (%d) - jad id %#x, jar id %#x\n", 0, 1, d->status, d->jad, d->jar);
    }
    // Memory failures are not stored. A stored status would be taken over at the next start, while
    // without a header the validation runs again and may succeed.
    if (d->status != 11 && d->status != JAM_JAD_NO_MEMORY && d->status != JAM_JAR_NO_MEMORY) {
        // A first validation also stores "ask" as the net access. A failed write is only traced:
        // the status in memory still serves this session, and the next start validates again if no
        // header was stored.
        const int w = java_header_set_fields(HeaderFile(d), d->status, d->carried, JAVA_NET_ACCESS_ASK, d->kind_flag);
        if (w != 0) OPT_TRACE("ERROR: Java parser reading Java header from jad id %#x failed (%d)\n", HeaderFile(d), w);
    }
    return true;
}

// The gate before an option: true to go on; otherwise the note is shown.
bool Gate(Deleg* d, std::uint16_t point) {
    OPT_TRACE("Midlet check validation (%d)\n", d->status);
    std::uint16_t text;
    // Examples: 32 (sizes differ) shows the "invalid" text, 26 (JAD too large) the "too large"
    // text. The memory statuses 11, 23 and 33 show the general failure text, and so does an
    // unknown value, which is traced as an error as well.
    switch (d->status) {
        case JAVA_SUITE_VALID: return true;
        case 2: case 12: case 25: case 35: case 32: text = JAVA_OPT_TXT_INVALID; break;
        case 3: case 21: case 24: case 36: text = JAVA_OPT_TXT_MISSING; break;
        case 22: case 26: text = JAVA_OPT_TXT_TOO_LARGE; break;
        case 31: text = JAVA_OPT_TXT_NOT_SUPPORTED; break;
        default:
            if (d->status != 11 && d->status != 23 && d->status != 33)
                OPT_TRACE("ERROR: Validation status incorrect (%d)\n", d->status);
            text = JAVA_OPT_TXT_FAILED;
            break;
    }
    // The note is already on its way and the wait state changed when false is returned, so the
    // caller must do nothing more than return.
    Warning(d, text, point);
    return false;
}

// ---- Files ----

// The first file of `type` directly in the folder; the listing's result.
std::uint8_t FirstOfType(fs_id folder, std::uint32_t type, fs_id* found) {
    const fs_criterion test{FS_CRIT_AND, FS_TEST_TYPE, FS_CMP_EQUAL, &type};
    std::uint32_t count = 0;
    fs_id* ids = nullptr;
    const std::uint8_t r = fs_folder_list(folder, 0, 1, &test, FS_SORT_STORED, nullptr, &count, &ids);
    *found = r == FS_OK && ids && count > 0 ? ids[0] : FS_NO_FILE;
    // The id has been copied out above, so the listing can go. On a failed or empty listing the
    // caller gets FS_NO_FILE.
    fs_free(ids);
    return r;
}

// The returned text belongs to the caller, who frees it with java_text_free. Without a JAD the
// result is null with JAM_STATUS_NO_FILE, which lets callers try attributes without checking for
// the file first.
ucs2_char* Fetch(fs_id jad, const char* name, int* status) {
    *status = JAM_STATUS_NO_FILE;
    if (jad == FS_NO_FILE) return nullptr;
    return jam_jad_fetch_attribute(JAM_FILE_JAD, jad, name, 0, 0, status);
}

// ---- Options ----

void Open(Deleg* d) {
    // The request block comes first and the launcher is created only when there is one. A single
    // test of the launcher then covers both failures. The other steps that start a delegate are
    // built the same way.
    JavaLauncherStart* s = SM_Alloc(&d->launcher_start);
    d->launcher = s ? java_launcher_delegApplication_Create(0, d) : nullptr;
    if (!d->launcher) {
        SM_Free(d->launcher_start);
        // Both points have the row 0 and 1 in the note-end table, so a launch that cannot start
        // ends the delegate and does not return to the list.
        return Failed(d, d->launch_mode ? RP_GATE_LAUNCH : RP_GATE_OPEN_LIST);
    }
    *s = JavaLauncherStart{d->start.folder, d->start.mode, 0};
    Wait(d, JAVA_OPT_WAIT_LAUNCHER);
    ooc_send1(d->launcher, StartLauncher, ooc_ptr(s));
}

// Asks the yes/no question that QueryDone answers. It is reached directly when the suite has no
// confirmation text of its own, and through the viewer when it has one.
void AskDelete(Deleg* d) {
    ConfqDelegArgQuestion* q = SM_Alloc(&d->query_request);
    d->query = q ? confq_delegApplication_create(0, d) : nullptr;
    if (!d->query) {
        SM_Free(d->query_request);
        return Failed(d, RP_ERASE_FAILED);
    }
    *q = ConfqDelegArgQuestion{TEXT_ID(JAVA_OPT_TXT_DELETE_QUERY), d->name, 0, TEXT_ID(JAVA_OPT_TXT_BACK),
                               TEXT_ID(JAVA_OPT_TXT_YES), 0, 1, 0};
    Wait(d, JAVA_OPT_WAIT_QUERY);
    ooc_send1(d->query, CONFQ_DELEG_ARG_QUESTION, ooc_ptr(q));
}

// A suite may bring its own warning in MIDlet-Delete-Confirm. That text is shown in the viewer
// first, and accepting it leads to the usual question, so nothing is erased on the viewer's answer
// alone.
void Delete(Deleg* d) {
    int st = 0;
    java_text_free(d->delete_confirm);
    d->delete_confirm = Fetch(d->jad, "MIDlet-Delete-Confirm", &st);
    if (!d->delete_confirm && d->jad != FS_NO_FILE)
        OPT_TRACE("ERROR: Java parser fetching midlet delete-confirm in jad id %#x failed (%d)\n", d->jad, st);
    // The name may not have been available at the start. When it is fetched now, the list's
    // borrowed title is set along with it, because the list is reopened with this block if the
    // user declines.
    if (!d->name) {
        d->name = Fetch(d->jad, "MIDlet-Name", &st);
        if (d->main_list) d->main_list->title = d->name;
    }
    if (!d->delete_confirm) return AskDelete(d);
    text_viewer_help_req* r = SM_Alloc(&d->viewer_request);
    d->viewer = r ? text_viewer_delegApplication_create(0, d) : nullptr;
    if (!d->viewer) {
        SM_Free(d->viewer_request);
        // If the viewer cannot be started, the user is still asked before anything is erased; the
        // suite's own text is left out.
        return AskDelete(d);
    }
    std::memset(r, 0, sizeof *r);
    r->prompt = d->name;
    r->soft_key_a = TEXT_ID(JAVA_OPT_TXT_CONTINUE);
    // Borrowed from the instance, so delete_confirm has to live as long as the viewer; ViewerDone
    // frees both together.
    r->text = d->delete_confirm;
    Wait(d, JAVA_OPT_WAIT_VIEWER);
    ooc_send1(d->viewer, TEXT_VIEWER_HELP_REQ, ooc_ptr(r));
}

void Erase(Deleg* d) {
    OPT_TRACE("Erasing folder id %#x\n", d->start.folder);
    // The whole folder goes, and the JAD and JAR with it. A failure leaves the ids and the report
    // as they were, and its note can lead back to the options.
    const std::uint8_t r = fs_entry_delete(d->start.folder);
    if (r != FS_OK) {
        OPT_TRACE("ERROR: FMAN deleting folder id %#x failed (%d)\n", d->start.folder, r);
        return Failed(d, RP_ERASE_FAILED);
    }
    d->report.change = JAVA_OPTIONS_CHANGE_DELETED;
    // The files are gone, so their ids must not be used again; HeaderFile now gives FS_NO_FILE.
    d->jad = d->jar = FS_NO_FILE;
    java_text_free(d->deleted_text);
    const ucs2_char* name = d->name ? d->name : kNoText;
    d->deleted_text = java_text_copy(text_format(TEXT_ID(JAVA_OPT_TXT_DELETED), name));
    AttrWord* n = SM_Alloc(&d->delete_note, 6 * sizeof(AttrWord));
    // Without memory for the note with the image the deletion is still confirmed, with the plain
    // text. The return point is the same, so the end result does not change.
    if (!n) return Confirmation(d, JAVA_OPT_TXT_DELETED, RP_DELETED);
    // Six words: this count, the image tag and image, the text tag and text, and one style word
    // that takes no separate value.
    n[0] = 6;
    n[1] = kImageTag;
    n[2] = kDeletedImage;
    n[3] = kTextTag;
    n[4] = ooc_ptr(d->deleted_text ? d->deleted_text : kNoText);
    n[5] = kDeletedStyle;
    ShowNote(d, &kConfirmNote, n, RP_DELETED);
}

void NetAccess(Deleg* d) {
    int st = 0;
    std::uint8_t current = 0;
    if (std::uint8_t* h = java_header_read(HeaderFile(d), &st)) {
        current = h[2];
        os_block_dealloc(h);
    }
    // The header holds 1 to 3, the list has rows 0 to 2. A stored 3 preselects row 2 (deny); 0, an
    // unreadable header or a value above 3 preselects row 0 (ask first).
    const std::uint8_t selected = current >= 1 && current <= 3 ? static_cast<std::uint8_t>(current - 1) : 0;
    OptListDelegStart* l = PlainList(&d->net_list, JAVA_OPT_TXT_NET_TITLE,
                                     {JAVA_OPT_TXT_NET_ASK_FIRST, JAVA_OPT_TXT_NET_ALLOW, JAVA_OPT_TXT_NET_DENY},
                                     selected);
    d->list = l ? opt_delegApplication_create(0, d) : nullptr;
    if (!d->list) {
        SM_Free(d->net_list);
        return Failed(d, RP_NET);
    }
    Wait(d, JAVA_OPT_WAIT_NET_LIST);
    ooc_send1(d->list, OPT_DELEG_START, ooc_ptr(l));
}

// Runs from ListClosed, when the list is gone and its request block can be freed.
void ApplyNetAccess(Deleg* d) {
    SM_Free(d->net_list);
    // Rows 0 to 2 exist. A larger value must not get further, because it would be stored in the
    // header and used as an index into the note texts.
    if (d->net_option > 2) {
        OPT_TRACE("ERROR: Wrong net access option selected (%d)\n", d->net_option);
        return Failed(d, RP_NET);
    }
    const std::uint8_t option = static_cast<std::uint8_t>(d->net_option + 1);
    int st = 0;
    std::uint8_t current = 0;
    if (std::uint8_t* h = java_header_read(HeaderFile(d), &st)) {
        current = h[2];
        os_block_dealloc(h);
    }
    // The header is written only when the value changes, but the confirmation is shown either way.
    // Row 1 gives option 2, stored as 2, with kNotes[1], the "allowed" text.
    if (option != current) {
        // This call sets the status, byte 1 and the kind flag together with the net access, so the
        // values held in the instance are passed along to keep them.
        const int w = java_header_set_fields(HeaderFile(d), d->status, d->carried, option, d->kind_flag);
        if (w != 0) {
            OPT_TRACE("ERROR: Java parser updating net access in jad id %#x failed (%d)\n", HeaderFile(d), w);
            return Failed(d, RP_NET);
        }
    }
    static constexpr std::uint16_t kNotes[] = {JAVA_OPT_TXT_NET_ASK, JAVA_OPT_TXT_NET_ALLOWED, JAVA_OPT_TXT_NET_DENIED};
    Confirmation(d, kNotes[option - 1], RP_NET);
}

void Update(Deleg* d) {
    pJavaDownloadStart* s = SM_Alloc(&d->download_start);
    d->download = s ? java_download_delegApplication_Create(0, d) : nullptr;
    if (!d->download) {
        SM_Free(d->download_start);
        return Failed(d, RP_UPDATE_FAILED);
    }
    std::memset(s, 0, sizeof *s);
    // The folder of the suite to be replaced. Together with the update kind it sets this download
    // apart from a new installation.
    s->installed_folder = d->start.folder;
    s->kind = JAVA_DOWNLOAD_KIND_UPDATE;
    Wait(d, JAVA_OPT_WAIT_DOWNLOAD);
    ooc_send1(d->download, JAVA_DOWNLOAD_START, ooc_ptr(s));
}

void WebPage(Deleg* d) {
    // The list disables this item when there is no address, and this check covers the case a
    // second time. It stands before the gate, so a missing address is reported whatever the
    // suite's status is.
    if (!d->info_url) {
        OPT_TRACE("ERROR: No URL defined\n");
        ShowNote(d, &kMissingNote, kMissingAttrs, RP_NO_PAGE);
        return;
    }
    if (!Gate(d, RP_GATE_WEB)) return;
    void* starter = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, START_URL_APP_OBJECT));
    // The message carries plain pointers and ForgetUrlRequest writes into the object, so it has to
    // be the local object itself. A proxy is released and treated as a failure.
    const bool here = starter && !CL_IsProxy(starter);
    if (starter && !here) ooc_send0(starter, CL_RELEASE);
    // A copy, because End frees info_url while the browser may still be loading. After the send
    // below the copy is not touched here again.
    ucs2_char* url = here ? java_text_copy(d->info_url) : nullptr;
    if (!url) return Failed(d, RP_URL_FAILED);
    // The list is opened again before the page is requested, so the user has it while the browser
    // takes over.
    OpenMainList(d);
    // The list could not be opened and its failure note is showing. The page is not requested, and
    // the copy of the address is still this function's to free.
    if (d->wait != JAVA_OPT_WAIT_MAIN_LIST) {
        java_text_free(url);
        return;
    }
    // Replaces the WAIT_MAIN_LIST that OpenMainList has just set. The starter is remembered before
    // the send, so that End or Kill can withdraw the request from then on.
    Wait(d, JAVA_OPT_WAIT_WEB_PAGE);
    d->url_starter = starter;
    ooc_send(starter, START_URL_APP_LOAD_URL, ooc_ptr(d), ooc_ptr(url), 1);
}

void ServiceSetting(Deleg* d) {
    OptListDelegStart* l = PlainList(&d->service_list, JAVA_OPT_TXT_SERVICE,
                                     {JAVA_OPT_TXT_SERVICE_DEFAULT, JAVA_OPT_TXT_SERVICE_CHOOSE}, 1);
    d->list = l ? opt_delegApplication_create(0, d) : nullptr;
    if (!d->list) {
        SM_Free(d->service_list);
        return Failed(d, RP_SERVICE);
    }
    Wait(d, JAVA_OPT_WAIT_SERVICE_LIST);
    ooc_send1(d->list, OPT_DELEG_START, ooc_ptr(l));
}

// Writes header byte 4; a suite without a header gets a new one.
bool WriteSetting(Deleg* d, std::uint8_t setting) {
    int st = 0;
    // The header for a suite that has none yet: current status, net access "ask", the rest 0. An
    // existing header replaces it below, so its other bytes survive the change.
    std::uint8_t header[JAVA_HEADER_BYTES] = {d->status, d->carried, JAVA_NET_ACCESS_ASK, d->kind_flag, 0, 0, 0, 0};
    if (std::uint8_t* h = java_header_read(HeaderFile(d), &st)) {
        std::memcpy(header, h, sizeof header);
        os_block_dealloc(h);
    } else if (st != JAM_STATUS_NO_HEADER) {
        OPT_TRACE("ERROR: Java parser reading Java header from jad id %#x failed (%d)\n", HeaderFile(d), st);
        // The header may exist but could not be read. Writing the defaults then could destroy
        // stored settings, so the change is refused.
        return false;
    }
    header[JAVA_HEADER_SERVICE_SETTING] = setting;
    const int w = java_header_write(HeaderFile(d), header);
    if (w != 0) OPT_TRACE("ERROR: Java parser updating svc setting in jad id %#x failed (%d)\n", HeaderFile(d), w);
    return w == 0;
}

void ApplyService(Deleg* d) {
    SM_Free(d->service_list);
    // Row 0 stores 0xFF, which stands for the phone's default, and is finished at once. The other
    // row starts the selection, and SelectionDone stores the number the user picks there.
    if (d->service_index == 0) {
        OPT_TRACE("Apply the phone default service setting to the selected midlet\n");
        if (!WriteSetting(d, 0xFF)) return Failed(d, RP_SERVICE);
        return Confirmation(d, JAVA_OPT_TXT_SERVICE_DEFAULT_SET, RP_SERVICE);
    }
    const SettActivationRequest request{0, 0};
    void* selection = BrowserSett_Activation_Create(d);
    if (!selection) return Failed(d, RP_SERVICE);
    Wait(d, JAVA_OPT_WAIT_SERVICE_SELECTION);
    d->selection = selection;
    ooc_send1(selection, SETT_ACTIVATION_START, ooc_ptr(&request));
}

// The info record of Details: false when the JAD's attributes cannot be read.
bool BuildInfo(Deleg* d) {
    int st = 0;
    // The details come from JAD attributes alone, so a suite without a JAD fails here as well.
    JadAttributeTable* t = d->jad != FS_NO_FILE ? jam_jad_create_attribute_table(d->jad, 0, &st) : nullptr;
    if (!t) {
        OPT_TRACE("ERROR: Java parser creating attribute table for jad id %#x failed (%d)\n", d->jad, st);
        return false;
    }
    JavaInfoStartParam* p = SM_Alloc(&d->info_start);
    if (!p) {
        jam_attribute_table_free(t);
        return false;
    }
    FreeInfoTexts(d);
    static const ucs2_char kLineBreak[] = {'\n', 0};
    static const ucs2_char kBullet[] = {'\n', '*', ' ', 0};
    static const ucs2_char kNoVersion[] = {'0', '.', '0', '.', '0', 0};
    unsigned n = 0;
    // The texts are stored without gaps, with n as the next free place: name and vendor, version
    // and size, then the description and the list of MIDlets if there are any to show. That is two
    // to four entries.
    d->info_texts[n++] = Join({t->value[JAM_ATTR_NAME], kLineBreak, t->value[JAM_ATTR_VENDOR]});
    std::uint32_t bytes = 0;
    // Without a size attribute the text shows the kilobyte value of 0 bytes.
    if (const ucs2_char* size = t->value[JAM_ATTR_JAR_SIZE]) bytes = static_cast<std::uint32_t>(ucs2_atoi(size));
    const ucs2_char* version = t->value[JAM_ATTR_VERSION] ? t->value[JAM_ATTR_VERSION] : kNoVersion;
    // The formatted text is copied, so info_texts owns it like the others and it does not depend
    // on the formatter's own storage.
    d->info_texts[n++] = java_text_copy(text_format(TEXT_ID(JAVA_OPT_TXT_VERSION), version,
                                          static_cast<std::uint32_t>(jam_bytes_to_kb(bytes))));
    if (t->value[JAM_ATTR_DESCRIPTION]) d->info_texts[n++] = java_text_copy(t->value[JAM_ATTR_DESCRIPTION]);
    unsigned midlets = 0;
    // The entry array ends with one whose name, icon and class are all null. An entry that lacks
    // only some of them still counts.
    for (const JamMidletEntry* m = t->midlets; m && (m->name || m->icon || m->cls); ++m) ++midlets;
    // A single MIDlet is already described by the suite's name. With two named A and B the text
    // becomes the heading followed by the lines "* A" and "* B".
    if (midlets > 1) {
        ucs2_char* list = java_text_copy(text_get(TEXT_ID(JAVA_OPT_TXT_INFO), text_current_language));
        for (const JamMidletEntry* m = t->midlets; list && m && (m->name || m->icon || m->cls); ++m) {
            // Each round builds a longer text and frees the one before. If memory runs out, list
            // becomes null and the loop stops.
            ucs2_char* longer = Join({list, kBullet, m->name});
            java_text_free(list);
            list = longer;
        }
        d->info_texts[n++] = list;
    }
    // Must come after the last use of the table's values; the info texts are copies and stay
    // valid.
    jam_attribute_table_free(t);
    std::memset(p, 0, sizeof *p);
    p->title = d->name;
    // The record only points at the texts. They stay owned by info_texts and must live until the
    // info delegate has ended; InfoDone frees both.
    for (unsigned i = 0; i < n; ++i) p->texts[i] = d->info_texts[i];
    p->count = static_cast<std::uint8_t>(n);
    return true;
}

void Details(Deleg* d) {
    if (!BuildInfo(d)) return Failed(d, RP_DETAILS_FAILED);
    d->info = java_info_delegApplication_Create(0, d);
    if (!d->info) {
        SM_Free(d->info_start);
        FreeInfoTexts(d);
        return Failed(d, RP_DETAILS_FAILED);
    }
    Wait(d, JAVA_OPT_WAIT_INFO);
    ooc_send1(d->info, JAVA_INFO_START, ooc_ptr(d->info_start));
}

// Decides which options need a valid suite. Delete has no gate, so a damaged suite can still be
// removed, and WebPage makes its own check after looking for the address.
void RunOption(Deleg* d) {
    switch (d->main_index) {
        case JAVA_OPTION_OPEN:
            if (Gate(d, RP_GATE_OPEN_LIST)) Open(d);
            break;
        case JAVA_OPTION_DELETE: Delete(d); break;
        case JAVA_OPTION_NET_ACCESS:
            if (Gate(d, RP_GATE_OTHER)) NetAccess(d);
            break;
        case JAVA_OPTION_UPDATE:
            if (Gate(d, RP_GATE_OTHER)) Update(d);
            break;
        case JAVA_OPTION_WEB_PAGE: WebPage(d); break;
        case JAVA_OPTION_SERVICE:
            if (Gate(d, RP_GATE_OTHER)) ServiceSetting(d);
            break;
        case JAVA_OPTION_DETAILS:
            if (Gate(d, RP_GATE_OTHER)) Details(d);
            break;
        default: Failed(d, RP_BAD_INDEX); break;
    }
}

// ---- Start ----

void Start(Deleg* d) {
    Trace("Start");
    d->jad = d->jar = FS_NO_FILE;
    d->status = d->carried = 0;
    java_text_free(d->info_url);
    java_text_free(d->name);
    d->report.change = JAVA_OPTIONS_CHANGE_NONE;
    // Has to be known before Validate, which writes it into a new header.
    d->kind_flag = d->start.kind == 1 || d->start.kind == 3 ? 1 : 0;
    const fs_id folder = d->start.folder;
    const std::uint8_t jads = FirstOfType(folder, JAM_FILE_JAD, &d->jad);
    // An id that is not a folder is no failure here. Both files stay FS_NO_FILE, Validate then
    // sets JAVA_SUITE_FILES_MISSING, and Gate shows the "missing" text once an option is chosen.
    const bool not_folder = jads == FS_NOT_FOLDER;
    if (jads != FS_OK && !not_folder) {
        OPT_TRACE("ERROR: FMAN searching for JADs in folder id %#x failed (%d)\n", folder, jads);
        return Failed(d, RP_START_FAILED);
    }
    if (!not_folder) {
        const std::uint8_t jars = FirstOfType(folder, JAM_FILE_JAR, &d->jar);
        if (jars != FS_OK) {
            OPT_TRACE("ERROR: FMAN searching for JARs in folder id %#x failed (%d)\n", folder, jars);
            return Failed(d, RP_START_FAILED);
        }
    }
    OPT_TRACE("Midlet %-2d: id's = folder id %#x, jad id %#x, jar id %#x\n", 0, folder, d->jad, d->jar);
    bool validated = false;
    // The usual short way: a JAD with a header supplies the status without validation. A JAR
    // without a JAD goes through Validate, which reads the JAR's header itself.
    if (!not_folder && d->jad != FS_NO_FILE) {
        int st = 0;
        if (std::uint8_t* h = java_header_read(d->jad, &st)) {
            d->status = h[0];
            d->carried = h[1];
            os_block_dealloc(h);
            validated = true;
        }
    }
    if (!validated && !Validate(d, folder)) return Failed(d, RP_START_FAILED);

    int st = 0;
    d->name = Fetch(d->jad, "MIDlet-Name", &st);
    if (!d->name && d->jad != FS_NO_FILE)
        OPT_TRACE("ERROR: Java parser fetching midlet name in jad id %#x failed (%d)\n", d->jad, st);
    if (ucs2_char* info = Fetch(d->jad, "MIDlet-Info-URL", &st)) {
        // A relative address is resolved against the stored reference address. When there is none,
        // or resolving fails, the attribute is used as written. In both cases info_url owns the
        // text and the other one is freed.
        ucs2_char* base = Fetch(d->jad, JAM_REFERENCE_ATTRIBUTE, &st);
        ucs2_char* resolved = base ? jam_url_resolve(base, info) : nullptr;
        java_text_free(base);
        if (resolved) {
            java_text_free(info);
            d->info_url = resolved;
        } else {
            d->info_url = info;
        }
    }

    // A direct launch builds no main list. If the gate refuses, its note ends the delegate with 0
    // or 1 and does not lead back to a list.
    if (d->start.mode == JAVA_OPTIONS_MODE_LAUNCH || d->start.mode == JAVA_OPTIONS_MODE_LAUNCH_MENU) {
        d->launch_mode = 1;
        if (Gate(d, RP_GATE_LAUNCH)) Open(d);
        return;
    }
    BuildMainList(d);
}

// ---- After a note or a closed list ----

void BackToMain(Deleg* d) {
    // The block is kept between openings, so the reopened list shows the row and scroll position
    // that Chosen saved. It is built here if the delegate has not shown a list so far.
    if (!d->main_list) return BuildMainList(d);
    OpenMainList(d);
}

void NoteEnded(Deleg* d, std::uint8_t b) {
    d->note_end = b;
    // The note has ended, so the texts it was showing can be freed before the next step begins.
    SM_Free(d->delete_note);
    java_text_free(d->deleted_text);
    const std::uint16_t point = SM_StatePop(d->stack.stack());
    for (const NoteEnd& e : kNoteEnds) {
        if (e.point != point) continue;
        // b is 1 for the End key and 2 for the note's other key. RP_NET with b = 2 gives kMain and
        // so the list; with b = 1 it gives End(d, 0).
        const std::uint8_t next = b == 1 ? e.end_key : e.other;
        if (next == kMain) return BackToMain(d);
        return End(d, next);
    }
    End(d, 0);
}

void ListClosed(Deleg* d) {
    d->list = nullptr;
    // The two apply steps free their own list block. The other branches free both, since the
    // popped point does not say which sub-list was open.
    switch (SM_StatePop(d->stack.stack())) {
        case RP_APPLY_NET: return ApplyNetAccess(d);
        case RP_APPLY_SERVICE: return ApplyService(d);
        case RP_BACK_TO_MAIN:
            SM_Free(d->net_list);
            SM_Free(d->service_list);
            return BackToMain(d);
        default:
            SM_Free(d->net_list);
            SM_Free(d->service_list);
            return End(d, 0);
    }
}

// A sub-list has answered: wait for it to close, then take `point`.
void AwaitClose(Deleg* d, std::uint16_t point) {
    // The list's answer is only remembered here. Its block and the list itself are still in use
    // until OPT_DELEG_GONE arrives, and ListClosed then carries out the step.
    SM_StatePush(d->stack.stack(), point);
    Wait(d, JAVA_OPT_WAIT_LIST_CLOSED);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&java_options_list_delegApplication_Class, o, id, a1, a2, a3);
    Deleg* d = D(o);
    d->stack = SM_StateStackN<6>{};
    d->registered = CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0) != 0;
    static const std::uint16_t kNone[] = {0};
    static const std::uint16_t* const kNoSubscriptions[] = {kNone, nullptr};
    CM_ComMgr_SetSubscriptions(o, kNoSubscriptions);
    d->jad = d->jar = FS_NO_FILE;
    d->report.change = JAVA_OPTIONS_CHANGE_NONE;
    CM_ComMgr_SetReady(o);
    Wait(d, JAVA_OPT_WAIT_START);
    return ooc_ptr(o);
}

OocWord StartEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    const auto* s = ooc_as<const JavaOptionsStart>(a1);
    // A start is accepted once, directly after construction. The return value tells the sender: 1
    // when it was taken, 0 for a repeated start or a null request.
    if (d->wait != JAVA_OPT_WAIT_START || !s) return 0;
    Trace("JAVA_OPTIONS_START");
    // Copied because later steps such as Open, Update and Erase read it long after this message.
    d->start = *s;
    Start(d);
    return 1;
}

OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    Deleg* d = D(o);
    switch (d->wait) {
        case JAVA_OPT_WAIT_MAIN_LIST:
        case JAVA_OPT_WAIT_WEB_PAGE:  // the list is open again while the browser takes the page
            Trace("OPT_DELEG_CHOSEN");
            d->list = nullptr;
            d->main_index = static_cast<std::uint8_t>(a1);
            d->main_value = static_cast<std::uint8_t>(a3);
            if (d->main_list) {
                // Saved in the list's own block, so that OpenMainList shows the same row and
                // scroll position when an option leads back.
                d->main_list->selected = d->main_index;
                d->main_list->first_row = d->main_value;
            }
            RunOption(d);
            break;
        case JAVA_OPT_WAIT_NET_LIST:
            d->net_option = static_cast<std::uint8_t>(a1);
            AwaitClose(d, RP_APPLY_NET);
            break;
        case JAVA_OPT_WAIT_SERVICE_LIST:
            d->service_index = static_cast<std::uint8_t>(a1);
            AwaitClose(d, RP_APPLY_SERVICE);
            break;
        default: break;
    }
    return 0;
}

// Back (0x9052) or a key that ended the list (0x9053).
OocWord Left(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Deleg* d = D(o);
    // From the main list Back ends the delegate with 1 and a key with 0. From a sub-list Back
    // returns to the main list and a key ends with 0, in both cases after the sub-list has closed.
    const bool back = id == OPT_DELEG_BACK;
    switch (d->wait) {
        case JAVA_OPT_WAIT_MAIN_LIST:
        case JAVA_OPT_WAIT_WEB_PAGE:
            d->list = nullptr;
            End(d, back ? 1 : 0);
            break;
        case JAVA_OPT_WAIT_NET_LIST:
        case JAVA_OPT_WAIT_SERVICE_LIST: AwaitClose(d, back ? RP_BACK_TO_MAIN : RP_END_0); break;
        default: break;
    }
    return 0;
}

OocWord Gone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Deleg* d = D(o);
    // A list is followed up only after AwaitClose; in other states its closing has nothing waiting
    // for it.
    if (d->wait == JAVA_OPT_WAIT_LIST_CLOSED) ListClosed(d);
    return 0;
}

OocWord UrlTaken(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    d->url_answer = static_cast<std::uint8_t>(a1);
    // The first answer says the request was taken, and the list goes on normally. A later non-zero
    // answer while the list is showing withdraws it and ends the delegate. If the user has moved
    // on to another option, the answer is only recorded.
    if (d->wait == JAVA_OPT_WAIT_WEB_PAGE) {
        Wait(d, JAVA_OPT_WAIT_MAIN_LIST);
    } else if (d->wait == JAVA_OPT_WAIT_MAIN_LIST && d->url_answer != 0) {
        if (void* list = d->list) {
            // Cleared before the withdrawal, so that Kill, which End brings about, does not
            // withdraw the list a second time.
            d->list = nullptr;
            ooc_send0(list, OPT_DELEG_WITHDRAW);
        }
        End(d, 0);
    }
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Deleg* d = D(o);
    // The notification's code is in the low 16 bits of the first argument; the second tells which
    // key ended the note.
    if (d->wait == JAVA_OPT_WAIT_NOTE && (a1 & 0xFFFF) == JAVA_APP_NOTE_ENDED) NoteEnded(d, static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord LauncherDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    if (d->wait != JAVA_OPT_WAIT_LAUNCHER) return 0;
    // The launcher has ended. Left set, the pointer would make Kill send it a kill message again.
    // The other answer handlers clear their pointers for the same reason.
    d->launcher = nullptr;
    SM_Free(d->launcher_start);
    if (std::uint8_t* answer = SM_Alloc(&d->launcher_answer)) {
        if (const auto* exit = ooc_as<const JavaLauncherExit>(a1)) *answer = static_cast<std::uint8_t>(exit->value);
    }
    SM_Free(d->launcher_answer);
    End(d, 1);
    return 0;
}

OocWord SelectionDone(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    Deleg* d = D(o);
    // Done before the state is checked, because the selection is gone even if its answer is no
    // longer expected.
    d->selection = nullptr;  // it has ended
    if (d->wait != JAVA_OPT_WAIT_SERVICE_SELECTION) return 0;
    d->service_answer[0] = static_cast<std::uint8_t>(a1);
    d->service_answer[1] = static_cast<std::uint8_t>(a2);
    switch (d->service_answer[0]) {
        case SETT_ACTIVATION_CHOSEN:
            OPT_TRACE("Apply the service setting %d to the selected midlet", d->service_answer[1]);
            if (!WriteSetting(d, d->service_answer[1])) return Failed(d, RP_SERVICE), 0;
            Confirmation(d, JAVA_OPT_TXT_SERVICE_CHOSEN_SET, RP_SERVICE);
            break;
        case SETT_ACTIVATION_BACK: BackToMain(d); break;
        case SETT_ACTIVATION_EXIT: End(d, 0); break;
        default: Failed(d, RP_SERVICE_ANSWER); break;
    }
    return 0;
}

OocWord ViewerDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    if (d->wait != JAVA_OPT_WAIT_VIEWER) return 0;
    d->viewer = nullptr;
    // The request goes before delete_confirm because its text field points at that text.
    SM_Free(d->viewer_request);
    java_text_free(d->delete_confirm);
    d->viewer_answer = static_cast<std::uint8_t>(a1);
    switch (a1 & 0xFFFF) {
        case TV_RESULT_254: BackToMain(d); break;
        case TV_RESULT_ACCEPTED: AskDelete(d); break;
        default: End(d, 0); break;
    }
    return 0;
}

OocWord DownloadDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    if (d->wait != JAVA_OPT_WAIT_DOWNLOAD) return 0;
    d->download = nullptr;
    SM_Free(d->download_start);
    pJavaDownloadExit* answer = SM_Alloc(&d->download_answer);
    const auto* exit = ooc_as<const pJavaDownloadExit>(a1);
    if (answer) *answer = exit ? *exit : pJavaDownloadExit{0xFF, 0, 0, 0};
    const pJavaDownloadExit e = answer ? *answer : pJavaDownloadExit{0xFF, 0, 0, 0};
    SM_Free(d->download_answer);
    if (e.reason == JAVA_DOWNLOAD_EXIT_ENDED) return End(d, 0), 0;
    if (e.reason != JAVA_DOWNLOAD_EXIT_NORMAL) {
        OPT_TRACE("ERROR: Wrong Java download exit status (%d)\n", static_cast<int>(e.reason));
        return Failed(d, RP_UPDATE_FAILED), 0;
    }
    // An installed update is noted in the report and ends with 1. An already current suite ends
    // with 1 too, with the change left as it was. If neither is set, the user returns to the
    // options.
    if (e.installed == 1) {
        d->report.change = JAVA_OPTIONS_CHANGE_UPDATED;
        return End(d, 1), 0;
    }
    if (e.already_latest == 1) return End(d, 1), 0;
    BackToMain(d);
    return 0;
}

OocWord InfoDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    if (d->wait != JAVA_OPT_WAIT_INFO) return 0;
    d->info = nullptr;
    SM_Free(d->info_start);
    FreeInfoTexts(d);
    JavaInfoResult* answer = SM_Alloc(&d->info_answer);
    const auto* r = ooc_as<const JavaInfoResult>(a1);
    // A missing answer becomes status 0xFF and so takes the error path below. Status 0 with reason
    // 0 returns to the options, and with reason 1 it ends the delegate.
    const JavaInfoResult result = r ? *r : JavaInfoResult{0xFF, 0xFF};
    if (answer) *answer = result;
    SM_Free(d->info_answer);
    if (result.status == 0 && result.reason == 0) return BackToMain(d), 0;
    if (result.status == 0 && result.reason == 1) return End(d, 0), 0;
    if (result.status != 0) OPT_TRACE("ERROR: Wrong Java Info exit status (%d)\n", result.status);
    else OPT_TRACE("ERROR: Wrong Java Info exit reason (%d)\n", result.reason);
    Failed(d, RP_DETAILS_FAILED);
    return 0;
}

OocWord QueryDone(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Deleg* d = D(o);
    if (d->wait != JAVA_OPT_WAIT_QUERY) return 0;
    // The query is closed by whoever started it, from inside its answer.
    if (void* query = d->query) {
        d->query = nullptr;
        ooc_send0(query, DLG_TERMINATE);
    }
    SM_Free(d->query_request);
    d->query_answer = static_cast<std::uint8_t>(a1);
    switch (d->query_answer) {
        case CONFQ_ARG_QUESTION_YES: Erase(d); break;
        case CONFQ_ARG_QUESTION_NO: BackToMain(d); break;
        // An answer that is neither yes nor no ends the delegate, so nothing is erased without an
        // explicit yes.
        default: End(d, 0); break;
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&java_options_list_delegApplication_Class, o, id, a1, a2, a3);
}

// A sub-dialog ended on this delegate's behalf reports to no one.
void Detach(void* dialog) {
    // Clears the caller in the dialog's frame, so that ending it does not send an answer to this
    // instance.
    if (dialog) DialogFrame_Of(dialog)->caller = nullptr;
}

// Ended by its owner while a dialog or delegate it started still runs:
// each is ended (a shown list withdrawn) and told nothing more of this one,
// so that no later answer reaches it once it is freed. After its own end
// nothing is left running here.
void EndStarted(Deleg* d) {
    // Here and below the member is cleared before the message goes out, so a reaction during the
    // send finds the pointer gone and the same object is not ended twice.
    if (void* list = d->list) {
        d->list = nullptr;
        Detach(list);
        ooc_send0(list, OPT_DELEG_WITHDRAW);  // a list already closing ends by itself
    }
    if (void* launcher = d->launcher) {
        d->launcher = nullptr;
        ooc_send0(launcher, JAVA_DELEG_KILL);  // reports nothing once killed
    }
    if (void* info = d->info) {
        d->info = nullptr;
        Detach(info);
        ooc_send0(info, DLG_TERMINATE);
    }
    if (void* viewer = d->viewer) {
        d->viewer = nullptr;
        Detach(viewer);
        ooc_send0(viewer, DLG_TERMINATE);
    }
    if (void* query = d->query) {
        d->query = nullptr;
        ooc_send0(query, DLG_TERMINATE);
    }
    if (void* download = d->download) {
        d->download = nullptr;
        ooc_send0(download, JAVA_DOWNLOAD_KILL);
    }
    if (void* selection = d->selection) {
        d->selection = nullptr;
        BrowserSett_Activation_End(selection);
    }
}

// The instance and every block it still holds are freed.
OocWord Kill(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Deleg* d = D(o);
    Trace("Kill");
    d->owner = nullptr;
    // Has to come before the blocks are freed, because running dialogs were given pointers to
    // these requests and texts.
    EndStarted(d);
    SM_Free(d->main_list);
    SM_Free(d->delete_note);
    SM_Free(d->net_list);
    SM_Free(d->launcher_answer);
    SM_Free(d->launcher_start);
    SM_Free(d->service_list);
    SM_Free(d->viewer_request);
    SM_Free(d->download_answer);
    SM_Free(d->download_start);
    SM_Free(d->info_answer);
    SM_Free(d->info_start);
    SM_Free(d->query_request);
    java_text_free(d->name);
    java_text_free(d->info_url);
    java_text_free(d->deleted_text);
    java_text_free(d->delete_confirm);
    FreeInfoTexts(d);
    ForgetUrlRequest(d);
    // Depends on the result kept from Construct, so an instance whose registration failed is not
    // unregistered.
    if (d->registered) CM_ComMgr_Unregister(o);
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    if (g_live == d) g_live = nullptr;
    g_exists = false;
    // Must be last: the steps above still read the instance. g_exists is already cleared, so a new
    // instance can be created.
    os_block_dealloc(o);
    return 0;
}

// Back and key share Left, which tells them apart by the event id. The entry with id 0 ends the
// table.
const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {JAVA_OPTIONS_START, StartEvent},
    {OPT_DELEG_CHOSEN, Chosen},
    {OPT_DELEG_BACK, Left},
    {OPT_DELEG_KEY, Left},
    {OPT_DELEG_GONE, Gone},
    {START_URL_APP_DONE, UrlTaken},
    {PANELAPP_NOTIFIED, Notified},
    {JAVA_LAUNCHER_REPORT, LauncherDone},
    {SETT_ACTIVATION_ANSWER, SelectionDone},
    {TEXT_VIEWER_RESP, ViewerDone},
    {JAVA_DOWNLOAD_REPORT, DownloadDone},
    {JAVA_INFO_REPORT, InfoDone},
    {CONFQ_DELEG_ANSWER, QueryDone},
    {CL_MESSAGE_IN, MessageIn},
    {JAVA_DELEG_KILL, Kill},
    {0, nullptr},
};

}  // namespace

const OocClass java_options_list_delegApplication_Class = {&java_options_list_delegApplication_Class,
                                                            &PanelApp_Class,
                                                            kEvents,
                                                            16,
                                                            sizeof(Deleg),
                                                            "java_options_list_delegApplication"};

void* java_options_list_delegApplication_Create(OocWord object, void* owner) {
    // A second request while an instance exists gets null, and the caller has to handle that like
    // a lack of memory.
    if (g_exists) return nullptr;
    auto* memory = java_deleg_alloc<Deleg>(owner);
    if (!memory) return nullptr;
    g_exists = true;
    void* d = ooc_new(&java_options_list_delegApplication_Class, memory, object, 0);
    if (!d) {
        // Construction failed, so both the flag and the memory are given back; otherwise no
        // further instance could be created.
        g_exists = false;
        os_block_dealloc(memory);
        return nullptr;
    }
    g_live = D(d);
    return d;
}

std::uint8_t java_options_list_deleg_wait_state() { return g_live ? g_live->wait : JAVA_OPT_WAIT_NONE; }

// The record belongs to the instance and is freed when the info delegate answers, so the pointer
// must not be kept.
const JavaInfoStartParam* java_options_list_deleg_info_record() { return g_live ? g_live->info_start : nullptr; }

const ucs2_char* java_options_list_deleg_viewer_text() {
    // Null unless a viewer request exists, which is the time between Delete starting the viewer
    // and ViewerDone.
    return g_live && g_live->viewer_request ? g_live->viewer_request->text : nullptr;
}

const ucs2_char* java_options_list_deleg_info_url() { return g_live ? g_live->info_url : nullptr; }
