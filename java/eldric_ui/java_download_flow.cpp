// The chart of the Java download delegate: which operation runs after
// which, where the delegate waits and for what, and how each outcome goes
// on. An activity started by another pushes the point at which its parent
// continues on the state stack; it ends with an activity outcome (AEV_*),
// which pops that point and continues the parent there. Between
// operations the chart rests in a wait state (the state byte); each wait
// state is left only by the events java_download_deleg.cpp passes on.
#include <cstring>
#include <string>

#include "cm_timer.h"
#include "java_download_impl.h"
#include "java_download_ops.h"
#include "java_installer_deleg.h"
#include "os_mem.h"
#include "sett_dialogs.h"

namespace {

using State = JavaDownloadState;
using Deleg = java_download_delegApplication;

// The installer's records travel as the instance's words.
static_assert(sizeof(JavaDownloadInstallWords) == sizeof(JavaInstallRequest));
// The same words carry the installer's answer back, so request, result and instance storage must
// all keep one size; a field added to one of them alone stops the build here.
static_assert(sizeof(JavaDownloadInstallWords) == sizeof(JavaInstallResult));

void Trace(const char* name) { java_download_trace(name); }
void Trace(const std::string& name) { java_download_trace(name.c_str()); }

// ---- Return points ----

enum ReturnPoint : std::uint16_t {
    // Zero is never pushed by an activity here; Resume treats it like an unknown point and only
    // traces it.
    RP_NONE = 0,
    RP_ROOT,                // Browser_Initiated, Update_Check or the start note ended
    RP_TIDY_STOPPED,        // the tidy-up's loader stop
    RP_BI_NOTE,             // Browser_Initiated: a note
    RP_BI_CREATE_JAD,
    RP_BI_VALIDATED,
    RP_BI_NEW_VERSION,      // the new-version query
    RP_BI_CHECKED,          // Browser_Check_Installed
    RP_BCI_QUERY,           // the installed-version query
    RP_BCI_FETCHED,
    RP_UC_NOTE,             // Update_Check: a note
    RP_UC_SETTINGS,         // Validate_ServiceSettings
    RP_UC_JAD_LOADED,
    RP_UC_JAR_LOADED,
    RP_UC_JAD_CREATED,
    RP_UC_CHECKED,          // Check_JAD
    RP_UC_LATEST,           // Update_Already_Latest
    RP_UC_FETCHED,
    RP_LJAD_NOTE,           // Load_JAD
    RP_LJAD_LOADED,
    RP_LJAR_NOTE,           // Load_JAR
    RP_LJAR_LOADED,
    RP_LF_STOPPED,          // Load_File: the loader stopped after a failure
    RP_LF_NOTE,
    RP_CJ_NOTE,             // Create_JAD
    RP_VJ_NOTE,             // Validate_JAD
    RP_CK_VALIDATED,        // Check_JAD
    RP_CK_NOTE,
    RP_UAL_NEW_VERSION,     // Update_Already_Latest: the new-version query
    RP_UAL_STOPPED,
    RP_UAL_LATEST,          // the already-latest query
    RP_FJ_MEMORY_NOTE,      // Fetch_JAR: the memory check failed
    RP_FJ_JAR_LOADED,
    RP_FJ_REPORTED_744,
    RP_FJ_REPORTED_740,
    RP_FJ_FINAL_NOTE,
    RP_FJ_SAVE_NOTE,
    RP_FJ_REPORTED_RUN,
    RP_FJ_RUN_QUERY,
    RP_FJ_RUN_STOPPED,
    RP_FJ_STOPPED_OK,
    RP_FJ_STOPPED_EXIT,
    RP_FJ_REPORTED_END,
};

// Indexed by ReturnPoint, so the entries must stand in the order of the enum. The assertion below
// checks only the count: two swapped names would still compile and make the traces misleading.
const char* const kPointNames[] = {
    "none",
    "Root",
    "Tidy_Up",
    "Browser_Initiated/note",
    "Browser_Initiated/Create_JAD",
    "Browser_Initiated/Validate_JAD",
    "Browser_Initiated/new_version_query",
    "Browser_Initiated/Browser_Check_Installed",
    "Browser_Check_Installed/current_version_query",
    "Browser_Check_Installed/Fetch_JAR",
    "Update_Check/note",
    "Update_Check/Validate_ServiceSettings",
    "Update_Check/Load_JAD",
    "Update_Check/Load_JAR",
    "Update_Check/Create_JAD",
    "Update_Check/Check_JAD",
    "Update_Check/Update_Already_Latest",
    "Update_Check/Fetch_JAR",
    "Load_JAD/note",
    "Load_JAD/Load_File",
    "Load_JAR/note",
    "Load_JAR/Load_File",
    "Load_File/Stop_Http",
    "Load_File/note",
    "Create_JAD/note",
    "Validate_JAD/note",
    "Check_JAD/Validate_JAD",
    "Check_JAD/note",
    "Update_Already_Latest/new_version_query",
    "Update_Already_Latest/Stop_Http",
    "Update_Already_Latest/already_latest_query",
    "Fetch_JAR/memory_note",
    "Fetch_JAR/Load_JAR",
    "Fetch_JAR/Post_Status_744",
    "Fetch_JAR/Post_Status_740",
    "Fetch_JAR/note",
    "Fetch_JAR/save_note",
    "Fetch_JAR/Post_Status_run",
    "Fetch_JAR/run_query",
    "Fetch_JAR/Stop_Http_run",
    "Fetch_JAR/Stop_Http_back",
    "Fetch_JAR/Stop_Http_exit",
    "Fetch_JAR/Post_Status",
};
// RP_FJ_REPORTED_END has to stay the last enumerator, since both this count and the range test in
// End rely on it.
static_assert(sizeof kPointNames / sizeof kPointNames[0] == RP_FJ_REPORTED_END + 1);

const char* AevName(JavaActivityEvent e) {
    switch (e) {
        case AEV_OK: return "AEV_OK";
        case AEV_FAIL: return "AEV_FAIL";
        case AEV_EXIT: return "AEV_EXIT";
        case AEV_BACK: return "AEV_BACK";
    }
    return "AEV_?";
}

// ActEx__OK and ActEx__Ok are separate outcomes with different values. The two settings-validator
// operations are compared with ActEx__OK, the other operations with ActEx__Ok, so check the
// spelling when adding a comparison.
const char* OutcomeName(int o) {
    switch (o) {
        case ActEx__OK: return "ActEx__OK";
        case ActEx__FAIL: return "ActEx__FAIL";
        case ActEx__Current_Appl: return "ActEx__Current_Appl";
        case ActEx__Ok: return "ActEx__Ok";
        case ActEx__Back: return "ActEx__Back";
        case ActEx__Exit: return "ActEx__Exit";
        case ActEx__InvalidMIME: return "ActEx__InvalidMIME";
        case ActEx__JAR_Loaded: return "ActEx__JAR_Loaded";
        case ActEx__No_Memory: return "ActEx__No_Memory";
        case ActEx__InvalidJAR: return "ActEx__InvalidJAR";
        case ActEx__No_URL: return "ActEx__No_URL";
        case ActEx__Browser: return "ActEx__Browser";
        case ActEx__Update_Check: return "ActEx__Update_Check";
        case ActEx__Already_installed: return "ActEx__Already_installed";
        case ActEx__InvalidJAD: return "ActEx__InvalidJAD";
        case ActEx__LoadJAD: return "ActEx__LoadJAD";
        case ActEx__LoadJAR: return "ActEx__LoadJAR";
        case ActEx__MissingFieldsJAD: return "ActEx__MissingFieldsJAD";
        case ActEx__TooLarge: return "ActEx__TooLarge";
        case ActEx__Not_Supported: return "ActEx__Not_Supported";
        case ActEx__END: return "ActEx__END";
        default: return "ActEx__?";
    }
}

// An operation's outcome, traced after the operation's name.
int Outcome(const char* op, int outcome) {
    Trace(std::string(op) + " -> " + OutcomeName(outcome));
    return outcome;
}
// Needs a variable named d in scope. It runs the operation once, traces its name and outcome, and
// yields the outcome as an int, which the switches below compare with ActEx__ values.
#define OP(name) Outcome(#name, static_cast<int>(name(d)))

bool Is(const Deleg* d, State s) { return d->state == static_cast<std::uint8_t>(s); }

// ---- Activities ----

void Resume(Deleg* d, ReturnPoint rp, JavaActivityEvent e);

// The deepest nesting is six points: Root, Browser_Initiated/Browser_Check_Installed,
// Browser_Check_Installed/Fetch_JAR, Fetch_JAR/Load_JAR, Load_JAR/Load_File and then
// Load_File/Stop_Http or its note. A new level of activities has to be counted against the
// SM_StateStackN<7> of the instance.
void Push(Deleg* d, ReturnPoint rp) {
    if (d->stack.depth >= d->stack.capacity) Trace("state stack full");
    SM_StatePush(d->stack.stack(), rp);
}

// The return point is pushed before the activity runs because the activity may end at once, inside
// this call. When Call returns, the chart may therefore already be several steps further, so a
// caller must do nothing more with the chart afterwards.
void Call(Deleg* d, ReturnPoint rp, void (*activity)(Deleg*), const char* name) {
    Trace(std::string("Activity ") + name);
    Push(d, rp);
    activity(d);
}
#define CALL(d, rp, activity) Call(d, rp, activity, #activity)

// Ends the running activity: its parent continues at the point on top of
// the stack.
void End(Deleg* d, JavaActivityEvent e) {
    // An empty stack means that no activity is running, as after java_download_flow_abandon has
    // reset it; a late End then does nothing beyond the trace.
    if (d->stack.depth == 0) {
        Trace("End on an empty stack");
        return;
    }
    const auto rp = static_cast<ReturnPoint>(d->stack.ids[d->stack.depth - 1]);
    // Popped before Resume runs, because Resume usually pushes the next point or ends the parent
    // too. One outcome can so travel up several levels in nested calls: an AEV_EXIT from Load_File
    // passes Load_JAR and Fetch_JAR on its way to the root.
    SM_StatePop(d->stack.stack());
    Trace(std::string("Return ") + (rp <= RP_FJ_REPORTED_END ? kPointNames[rp] : "?") + " " + AevName(e));
    Resume(d, rp, e);
}

// The wait states' entry actions: the progress panel in 4 and 7, given up
// in 3 and 12; the one-tick timer in 4, 6 and 14.
void Wait(Deleg* d, State s) {
    // Staying in the same state repeats no entry action. A LOAD_DONE that finds the load still
    // running comes back here through LoadCompletion, and the panel is not requested a second
    // time.
    if (Is(d, s)) return;
    java_download_enter(d, s);
    switch (s) {
        case State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone:
        case State::STATE_Wait_For_JAR_File: java_download_request_panel(d, s); break;
        case State::STATE_Display_New_Version:
        case State::STATE_Display_Run_Query: java_download_release_panel(d); break;
        default: break;
    }
    // These three states are left only by JAVA_FLOW_TIMER, so a run would stand still in them
    // without the timer. After the tick the chart goes on with JarChecked, with End and AEV_FAIL,
    // or with Report.
    if (s == State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone || s == State::STATE_Make_Sure_Leave_JAR_State ||
        s == State::STATE_AllowTidyUp)
        java_download_start_timer(d);
}

// ---- Notes ----

void Note(Deleg* d, std::uint16_t text, ReturnPoint rp) {
    Trace(std::string("Activity note ") + std::to_string(text));
    // The point is pushed and the state entered before the note is shown, so that the loss of the
    // note finds both the state that accepts it and the place to go on.
    Push(d, rp);
    java_download_enter(d, State::STATE_Wait_For_Note_Response);
    java_download_show_note(d, text);
}

// Yields only AEV_EXIT or AEV_OK. A note that reports a failure gets its AEV_FAIL later, in
// AfterNote, once Resume has reached the note's return point.
void NoteEnded(Deleg* d) {
    End(d, OP(java_download_deleg_Decode_Note_Exit_Reason) == ActEx__Exit ? AEV_EXIT : AEV_OK);
}

// After a note: its Ok becomes `ok`, its exit the exit.
void AfterNote(Deleg* d, JavaActivityEvent e, JavaActivityEvent ok) { End(d, e == AEV_EXIT ? AEV_EXIT : ok); }

// ---- Queries ----

ConfqDelegQuestion*& Block(Deleg* d, State s) {
    // The result is a reference to the instance's own pointer, so that NewBlock can fill the slot
    // and SM_Free can work on it. A state other than the first two selects pCurrent_version, so
    // call this only for the three query states.
    if (s == State::STATE_Display_New_Version) return d->pDownload_app;
    if (s == State::STATE_Display_Run_Query) return d->pConfirm_run;
    return d->pCurrent_version;
}

// Keeps a block that is already there and otherwise allocates a zeroed one. The result may be null
// when memory is short; Query then ends the run with AEV_EXIT.
ConfqDelegQuestion* NewBlock(ConfqDelegQuestion*& slot) {
    if (!slot) slot = SM_AllocZeroed<ConfqDelegQuestion>();
    return slot;
}

// Shows the query of block `s` selects and waits in `s`; its answer ends
// the query activity with AEV_OK, AEV_BACK or AEV_EXIT.
void Query(Deleg* d, State s, ReturnPoint rp) {
    Trace(std::string("Activity query ") + java_download_state_name(static_cast<std::uint8_t>(s)));
    Push(d, rp);
    ConfqDelegQuestion* block = Block(d, s);
    void* query = block ? confq_delegApplication_create(0, d) : nullptr;
    if (!query) {
        // No query to ask: the run ends as if it had been left.
        Trace("no query");
        SM_Free(Block(d, s));
        End(d, AEV_EXIT);
        return;
    }
    // Kept in the instance so that java_download_flow_abandon can kill a query that is still open.
    d->query = query;
    // The state is entered before the question is sent: an answer given during the send would be
    // ignored by java_download_flow_step in the former state, and the query would never end.
    Wait(d, s);
    ooc_send1(query, CONFQ_DELEG_QUESTION, ooc_ptr(block));
}

void QueryAnswered(Deleg* d) {
    // d->state still names the query here and selects the block. This has to come before End,
    // which may move the chart to another state.
    SM_Free(Block(d, static_cast<State>(d->state)));
    const int o = OP(java_download_deleg_Decode_Conf_Query_Exit);
    End(d, o == ActEx__Ok ? AEV_OK : o == ActEx__Back ? AEV_BACK : AEV_EXIT);
}

// ---- Stop_Http ----

// The chart waits before the loader is closed: its FILE_LOADER_CANNED may
// come during the close itself, and then the chart has gone on already.
void Stop_Http(Deleg* d) {
    if (java_download_loader) Wait(d, State::STATE_Wait_for_Loader_to_Stop);
    // ActEx__Exit means that FILE_LOADER_CANNED ends this activity, now or later. Calling End here
    // as well would pop a second return point and continue the wrong parent.
    if (OP(java_download_deleg_Check_URL_Loader_Created) != ActEx__Exit) End(d, AEV_OK);
}

// ---- Loading ----

void LoadCompletion(Deleg* d) {
    // Runs right after the request and again at each LOAD_DONE. ActEx__Back means the load is
    // still going on. A failure stops the loader first and shows its note afterwards; lack of
    // memory goes straight to the note. The remaining outcome waits one tick and ends with
    // AEV_FAIL.
    switch (OP(java_download_deleg_Check_for_completion)) {
        case ActEx__Back: Wait(d, State::STATE_Wait_For_JAR_File); return;
        case ActEx__Ok: End(d, AEV_OK); return;
        case ActEx__FAIL: CALL(d, RP_LF_STOPPED, Stop_Http); return;
        case ActEx__No_Memory: Note(d, 738, RP_LF_NOTE); return;
        default: Wait(d, State::STATE_Make_Sure_Leave_JAR_State); return;  // ActEx__No_URL: no note
    }
}

void Load_File(Deleg* d) {
    // The completion check follows directly, so a load that finished or failed during the request
    // is handled without waiting for an event.
    Issue_HTTP_Load_Request(d);
    LoadCompletion(d);
}

void Load_JAD(Deleg* d) {
    if (OP(java_download_deleg_Find_JAD_URL_and_file_id) == ActEx__Ok) CALL(d, RP_LJAD_LOADED, Load_File);
    else Note(d, 738, RP_LJAD_NOTE);
}

void Load_JAR(Deleg* d) {
    if (OP(java_download_deleg_Find_JAR_URL_and_file_id) == ActEx__Ok) CALL(d, RP_LJAR_LOADED, Load_File);
    else Note(d, 738, RP_LJAR_NOTE);
}

// ---- JAD handling ----

void Create_JAD(Deleg* d) {
    // Both notes lead to AEV_FAIL when acknowledged. For an invalid JAR from the browser: note
    // 744, Ok gives AEV_OK, RP_CJ_NOTE turns it into AEV_FAIL, RP_BI_CREATE_JAD ends
    // Browser_Initiated with AEV_OK, and the root tidies up without setting an exit reason.
    switch (OP(java_download_deleg_Create_JAD_from_JAR)) {
        case ActEx__Ok: End(d, AEV_OK); return;
        case ActEx__InvalidJAR: Note(d, 744, RP_CJ_NOTE); return;
        case ActEx__No_Memory: Note(d, 738, RP_CJ_NOTE); return;
        default: End(d, AEV_FAIL); return;
    }
}

// Shared by the browser path and by Check_JAD. Except for ActEx__Ok, each outcome shows a note
// before the activity ends, so the parents need not tell the user again.
void Validate_JAD(Deleg* d) {
    switch (OP(java_download_deleg_JAD_Validation)) {
        case ActEx__Ok: End(d, AEV_OK); return;
        case ActEx__MissingFieldsJAD: Note(d, 744, RP_VJ_NOTE); return;
        case ActEx__No_Memory: Note(d, 738, RP_VJ_NOTE); return;
        case ActEx__TooLarge: Note(d, 742, RP_VJ_NOTE); return;
        default: Note(d, 743, RP_VJ_NOTE); return;
    }
}

// Saves the attributes first; Resume compares the JADs only after the validation has ended with
// AEV_OK. The saved table outlives this activity: RP_UC_CHECKED frees it after a failure,
// RP_UC_LATEST after the version check, and java_download_flow_free in the remaining case.
void Check_JAD(Deleg* d) {
    Save_Current_JAD_attribs(d);
    CALL(d, RP_CK_VALIDATED, Validate_JAD);
}

void FreeOldTable(Deleg* d) {
    Free_Current_JAD_attrib_table(d);
}

// ---- Settings ----

void SettingsAnswered(Deleg* d) {
    // The request block is no longer needed once an answer exists. This also runs without a
    // validator, on the zeroed record made by Validate_ServiceSettings.
    SM_Free(d->SettValidDeleg_StartData);
    switch (OP(java_download_deleg_SettValidDeleg_ExitInfo)) {
        case ActEx__OK: End(d, AEV_OK); return;
        case ActEx__END: End(d, AEV_EXIT); return;
        default: End(d, AEV_FAIL); return;
    }
}

// Asks the validator and continues in SettingsAnswered on each path: at once if there is no
// validator or it has answered during the send, otherwise when JAVA_FLOW_VALIDATOR_ANSWER arrives.
void Validate_ServiceSettings(Deleg* d) {
    d->SettValidDeleg_StartData = static_cast<std::uint8_t*>(os_block_alloc(5));
    if (d->SettValidDeleg_StartData) std::memset(d->SettValidDeleg_StartData, 0xFF, 5);
    SetParam_SettValidDeleg(d);
    d->validator = d->SettValidDeleg_StartData ? SettValidDeleg_Create(d) : nullptr;
    if (!d->validator) {
        // No check can run: the settings count as not valid.
        Trace("no settings validator");
        // An earlier answer is released first, as the pointer is about to be overwritten.
        os_block_dealloc(d->validator_exit);
        d->validator_exit = static_cast<std::uint8_t*>(os_block_alloc(4));
        if (d->validator_exit) std::memset(d->validator_exit, 0, 4);
        SettingsAnswered(d);
        return;
    }
    ooc_send1(d->validator, SETT_VALID_REQUEST, ooc_ptr(d->SettValidDeleg_StartData));
    // The chart is not yet in STATE_WaitingSettValidDeleg while the request is sent, so
    // java_download_flow_step ignores an answer that comes during the send. This check picks it
    // up; without it the chart would wait for an event that has already passed.
    if (OP(java_download_deleg_Check_if_SettValid_Done) == ActEx__OK) SettingsAnswered(d);
    else Wait(d, State::STATE_WaitingSettValidDeleg);
}

// ---- Reporting ----

void PostCompletion(Deleg* d) {
    // Anything other than a post still running counts as done, a failed post included: a report
    // that cannot be delivered does not change the outcome of the installation.
    if (OP(java_download_deleg_Check_for_completion) == ActEx__Back) Wait(d, State::STATE_Wait_for_Post_Result);
    else End(d, AEV_OK);
}

// The report: AEV_OK when done; AEV_EXIT by StopDownload, which ends the
// enclosing Fetch_JAR at once.
void Post_Status(Deleg* d) {
    // If no post was started there is nothing to wait for, and the run goes on as after a
    // delivered report.
    if (OP(java_download_deleg_post_load_status) == ActEx__Ok) PostCompletion(d);
    else End(d, AEV_OK);
}

// ---- Fetch_JAR ----

bool StartInstaller(Deleg* d) {
    // Used twice in a Fetch_JAR, first for the memory check and then for storing the suite. The
    // caller fills installer_request beforehand; it belongs to the instance, so the pointer sent
    // stays valid while the installer works. False means that nothing was sent.
    d->installer = java_installer_delegApplication_Create(0, d);
    if (!d->installer) return false;
    ooc_send1(d->installer, JAVA_INSTALLER_START, ooc_ptr(&d->installer_request));
    return true;
}

void MemoryChecked(Deleg* d) {
    switch (OP(java_download_deleg_Check_Installer_check_exit)) {
        case ActEx__Ok: {
            // Despite the operation's name, ActEx__Ok is the outcome that leads to a download.
            // With any other outcome the chart skips Load_JAR and goes to the same one-tick wait
            // that follows a successful load, and from there to JarChecked.
            if (OP(java_download_deleg_Check_Already_Have_JAR) == ActEx__Ok) {
                CALL(d, RP_FJ_JAR_LOADED, Load_JAR);
                return;
            }
            Wait(d, State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone);
            return;
        }
        // The fetch ends here with a report but without a note.
        case ActEx__Back: CALL(d, RP_FJ_REPORTED_END, Post_Status); return;
        case ActEx__Exit: End(d, AEV_EXIT); return;
        default: Note(d, 738, RP_FJ_MEMORY_NOTE); return;
    }
}

// Runs in stages: memory check, load if needed, JAR check, storing, report, run query. Each stage
// is started by the answer to the one before, so the memory has been granted before a download
// begins.
void Fetch_JAR(Deleg* d) {
    Create_Check_Memory_Start(d);
    if (!StartInstaller(d)) {
        Trace("no installer");
        Note(d, 738, RP_FJ_MEMORY_NOTE);
        return;
    }
    // As with the validator, the answer may come during the send, before the chart is in the state
    // that accepts it, so it is polled before waiting.
    if (OP(java_download_deleg_Check_If_Installer_Done) == ActEx__Ok) MemoryChecked(d);
    else Wait(d, State::STATE_Wait_for_check_result);
}

void Saved(Deleg* d) {
    if (OP(java_download_deleg_Check_Save_Exit_Reason) == ActEx__Ok) CALL(d, RP_FJ_REPORTED_RUN, Post_Status);
    else Note(d, 738, RP_FJ_SAVE_NOTE);
}

// Reached by the timer of the one-tick wait. A refused JAR is reported to the server before the
// user sees the note, 740 or 744; a failed memory check or storing shows its note first and
// reports afterwards.
void JarChecked(Deleg* d) {
    switch (OP(java_download_deleg_JAR_Validation)) {
        case ActEx__Ok:
            // Prepares the second installer request, so it must precede StartInstaller, which
            // sends whatever installer_request holds.
            Save_application(d);
            if (!StartInstaller(d)) {
                Trace("no installer");
                Note(d, 738, RP_FJ_SAVE_NOTE);
                return;
            }
            if (OP(java_download_deleg_Check_If_Installer_Done) == ActEx__Ok) Saved(d);
            else Wait(d, State::STATE_Save_App);
            return;
        case ActEx__Not_Supported: CALL(d, RP_FJ_REPORTED_740, Post_Status); return;
        default: CALL(d, RP_FJ_REPORTED_744, Post_Status); return;
    }
}

// The suite is already stored at this point, so no answer undoes the installation; it only decides
// whether the launcher starts and how the run ends.
void RunNowQuery(Deleg* d) {
    NewBlock(d->pConfirm_run);
    Create_Run_Confirm(d);
    Query(d, State::STATE_Display_Run_Query, RP_FJ_RUN_QUERY);
}

void RunApplication(Deleg* d) {
    Run_application(d);
    d->launcher = java_launcher_delegApplication_Create(0, d);
    if (!d->launcher) {
        Trace("no launcher");
        // Without a launcher the run still ends normally, since the installation itself has
        // succeeded.
        End(d, AEV_OK);
        return;
    }
    // The state comes before the send because, unlike the installer, the launcher is not polled:
    // an answer during StartLauncher has to find STATE_Run_App.
    Wait(d, State::STATE_Run_App);
    ooc_send1(d->launcher, StartLauncher, ooc_ptr(&d->launch));
}

// ---- Browser_Initiated, Browser_Check_Installed ----

void NewVersionQuery(Deleg* d, ReturnPoint rp) {
    // Shared by the browser and the update path; `rp` tells Resume which of them continues with
    // the answer.
    NewBlock(d->pDownload_app);
    Check_JAR_to_load(d);
    Query(d, State::STATE_Display_New_Version, rp);
}

void Browser_Check_Installed(Deleg* d) {
    NewBlock(d->pCurrent_version);
    if (OP(java_download_deleg_check_already_installed_app) == ActEx__Current_Appl) {
        Query(d, State::STATE_Display_Current_Version, RP_BCI_QUERY);
        return;
    }
    // No question is needed when the suite is not installed yet, so the block is released and the
    // fetch starts directly.
    SM_Free(d->pCurrent_version);
    CALL(d, RP_BCI_FETCHED, Fetch_JAR);
}

// A received JAD is validated at once. A received JAR first has a JAD made from it, after which
// RP_BI_CREATE_JAD leads to the same validation.
void Browser_Initiated(Deleg* d) {
    switch (OP(java_download_deleg_Check_mime_and_save)) {
        case ActEx__Ok: CALL(d, RP_BI_VALIDATED, Validate_JAD); return;
        case ActEx__JAR_Loaded: CALL(d, RP_BI_CREATE_JAD, Create_JAD); return;
        case ActEx__No_Memory: Note(d, 738, RP_BI_NOTE); return;
        default: Note(d, 743, RP_BI_NOTE); return;
    }
}

// ---- Update_Check, Update_Already_Latest ----

void Update_Already_Latest(Deleg* d) {
    // ActEx__Ok means there is a version to offer, and the user is asked whether to load it.
    // Otherwise the block is filled and kept while the loader stops, and RP_UAL_STOPPED then shows
    // it.
    NewBlock(d->pCurrent_version);
    if (OP(java_download_deleg_Check_latest_already_installed) == ActEx__Ok) {
        SM_Free(d->pCurrent_version);
        NewVersionQuery(d, RP_UAL_NEW_VERSION);
        return;
    }
    Set_Conf_Query_For_Two(d);
    CALL(d, RP_UAL_STOPPED, Stop_Http);
}

void Update_Check(Deleg* d) {
    const int o = OP(java_download_deleg_Find_JAD_and_extract_data);
    switch (o) {
        case ActEx__LoadJAD:
        case ActEx__LoadJAR:
            // The settings check comes between this decision and the load, so the outcome is
            // remembered for RP_UC_SETTINGS. It is kept in a byte, so both values must fit in one.
            d->update_load = static_cast<std::uint8_t>(o);
            CALL(d, RP_UC_SETTINGS, Validate_ServiceSettings);
            return;
        case ActEx__InvalidJAD: Note(d, 743, RP_UC_NOTE); return;
        default: Note(d, 738, RP_UC_NOTE); return;  // ActEx__No_Memory, ActEx__No_URL
    }
}

// ---- Root ----

void Tidy_Up(Deleg* d) {
    Trace("Activity Tidy_Up");
    // Each run that reaches the root ends this way: free the download's memory, stop the loader,
    // wait one tick, report. The stack is empty again when the tick is awaited.
    Free_download_memory(d);
    CALL(d, RP_TIDY_STOPPED, Stop_Http);
}

void Report(Deleg* d) {
    Trace("JavaDownloadExit");
    // Owner and record are copied before anything is sent. With ENDED entered first, an event
    // raised while the owner handles the report is ignored. The kill comes last, so nothing here
    // touches the delegate after it.
    void* owner = d->owner;
    pJavaDownloadExit exit = d->exit_record;
    java_download_enter(d, State::ENDED);
    if (owner) ooc_send1(owner, JavaDownloadExit, ooc_ptr(&exit));
    ooc_send0(d, java_download_deleg_Kill);
}

void Start(Deleg* d) {
    switch (OP(java_download_deleg_Decode_Request)) {
        case ActEx__Browser: CALL(d, RP_ROOT, Browser_Initiated); return;
        case ActEx__Update_Check: CALL(d, RP_ROOT, Update_Check); return;
        // An unknown request has no activity of its own: its note returns straight to the root,
        // which tidies up and reports as usual.
        default: Note(d, 743, RP_ROOT); return;
    }
}

// ---- Where each activity goes on ----

void Resume(Deleg* d, ReturnPoint rp, JavaActivityEvent e) {
    // Most parents pass on only AEV_EXIT and turn a failure or Back into AEV_OK: the user has
    // already been told, and the run should just finish. AEV_EXIT must reach the root unchanged,
    // as only there is the exit reason set.
    switch (rp) {
        case RP_ROOT:
            // For the other events the exit reason stays as it was, so a run that failed after a
            // note does not count as left through an exit.
            if (e == AEV_EXIT) OP(java_download_deleg_Set_Exit_Reason_for_END);
            Tidy_Up(d);
            return;
        case RP_TIDY_STOPPED: Wait(d, State::STATE_AllowTidyUp); return;

        case RP_BI_NOTE: End(d, e); return;
        case RP_BI_CREATE_JAD:
        case RP_UC_JAD_CREATED:
            if (e == AEV_OK) {
                if (rp == RP_BI_CREATE_JAD) CALL(d, RP_BI_VALIDATED, Validate_JAD);
                else CALL(d, RP_UC_CHECKED, Check_JAD);
            } else {
                End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            }
            return;
        case RP_BI_VALIDATED:
            if (e == AEV_OK) NewVersionQuery(d, RP_BI_NEW_VERSION);
            else End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;
        case RP_BI_NEW_VERSION:
            if (e == AEV_OK) CALL(d, RP_BI_CHECKED, Browser_Check_Installed);
            else End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;
        case RP_BI_CHECKED:
        case RP_BCI_FETCHED:
        case RP_UC_FETCHED: End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK); return;
        case RP_BCI_QUERY:
            if (e == AEV_OK) CALL(d, RP_BCI_FETCHED, Fetch_JAR);
            else End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;

        case RP_UC_NOTE: End(d, e); return;
        case RP_UC_SETTINGS:
            if (e != AEV_OK) End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            else if (d->update_load == ActEx__LoadJAD) CALL(d, RP_UC_JAD_LOADED, Load_JAD);
            else CALL(d, RP_UC_JAR_LOADED, Load_JAR);
            return;
        case RP_UC_JAD_LOADED:
            if (e == AEV_OK) CALL(d, RP_UC_CHECKED, Check_JAD);
            else End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;
        case RP_UC_JAR_LOADED:
            if (e == AEV_OK) CALL(d, RP_UC_JAD_CREATED, Create_JAD);
            else End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;
        case RP_UC_CHECKED:
            // The saved table is still needed by the version check, so on success it is passed on
            // and freed at RP_UC_LATEST.
            if (e == AEV_OK) {
                CALL(d, RP_UC_LATEST, Update_Already_Latest);
                return;
            }
            FreeOldTable(d);
            End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK);
            return;
        case RP_UC_LATEST:
            if (e == AEV_EXIT) {
                End(d, AEV_EXIT);
                return;
            }
            FreeOldTable(d);
            if (e == AEV_OK) CALL(d, RP_UC_FETCHED, Fetch_JAR);
            else End(d, AEV_OK);
            return;

        case RP_LJAD_NOTE:
        case RP_LJAR_NOTE:
        case RP_LF_NOTE:
        case RP_CJ_NOTE:
        case RP_VJ_NOTE:
        case RP_CK_NOTE: AfterNote(d, e, AEV_FAIL); return;
        case RP_LJAD_LOADED:
            if (e == AEV_OK) {
                // Done only after a complete load; a failed or stopped one passes its event to the
                // parent without marking anything as loaded.
                Save_JAD_loaded(d);
            }
            End(d, e);
            return;
        case RP_LJAR_LOADED:
            if (e == AEV_OK) {
                Set_JAR_loaded(d);
            }
            End(d, e);
            return;
        case RP_LF_STOPPED: Note(d, 0, RP_LF_NOTE); return;
        case RP_CK_VALIDATED:
            if (e != AEV_OK) {
                End(d, e);
                return;
            }
            if (OP(java_download_deleg_Check_JADs_match) == ActEx__Ok) End(d, AEV_OK);
            else Note(d, 744, RP_CK_NOTE);
            return;

        case RP_UAL_NEW_VERSION: End(d, e); return;
        case RP_UAL_STOPPED: Query(d, State::STATE_Display_Current_Version, RP_UAL_LATEST); return;
        // Even an Ok becomes AEV_BACK, because the user has only acknowledged that the installed
        // version is the latest. AEV_OK would make RP_UC_LATEST fetch the JAR.
        case RP_UAL_LATEST: End(d, e == AEV_EXIT ? AEV_EXIT : AEV_BACK); return;

        case RP_FJ_MEMORY_NOTE:
        case RP_FJ_SAVE_NOTE:
            if (e == AEV_EXIT) End(d, AEV_EXIT);
            else CALL(d, RP_FJ_REPORTED_END, Post_Status);
            return;
        case RP_FJ_JAR_LOADED:
            // The JAR is not checked here but after the one-tick wait. A failed or cancelled load
            // is reported to the server, while AEV_EXIT leaves without a report.
            if (e == AEV_OK) Wait(d, State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone);
            else if (e == AEV_FAIL) CALL(d, RP_FJ_REPORTED_END, Post_Status);
            else End(d, AEV_EXIT);
            return;
        case RP_FJ_REPORTED_744:
        case RP_FJ_REPORTED_740:
            if (e == AEV_EXIT) End(d, AEV_EXIT);
            else Note(d, rp == RP_FJ_REPORTED_744 ? 744 : 740, RP_FJ_FINAL_NOTE);
            return;
        case RP_FJ_FINAL_NOTE: AfterNote(d, e, AEV_OK); return;
        case RP_FJ_REPORTED_RUN:
            if (e == AEV_EXIT) End(d, AEV_EXIT);
            else RunNowQuery(d);
            return;
        case RP_FJ_RUN_QUERY:
            d->close_argument = e == AEV_OK ? 1 : 0;
            // Stop_Http always ends with AEV_OK, so the user's answer would be lost across it.
            // Three return points keep it: launch the suite, end normally, or end through the
            // exit.
            if (e == AEV_OK) CALL(d, RP_FJ_RUN_STOPPED, Stop_Http);
            else if (e == AEV_BACK) CALL(d, RP_FJ_STOPPED_OK, Stop_Http);
            else CALL(d, RP_FJ_STOPPED_EXIT, Stop_Http);
            return;
        case RP_FJ_RUN_STOPPED: RunApplication(d); return;
        case RP_FJ_STOPPED_OK: End(d, AEV_OK); return;
        case RP_FJ_STOPPED_EXIT: End(d, AEV_EXIT); return;
        case RP_FJ_REPORTED_END: End(d, e == AEV_EXIT ? AEV_EXIT : AEV_OK); return;
        case RP_NONE: break;
    }
    Trace("unknown return point");
}

}  // namespace

// ---- Wait states ----

void java_download_flow_step(java_download_delegApplication* d, JavaFlowEvent event) {
    // Events that the current state does not expect are dropped. An operation whose answer can
    // arrive early therefore needs either its state entered first or a poll after the send.
    switch (static_cast<State>(d->state)) {
        case State::STATE_Java_download_idle:
            if (event == JAVA_FLOW_ACTIVATION) Start(d);
            return;
        case State::STATE_Display_Current_Version:
        case State::STATE_Display_New_Version:
        case State::STATE_Display_Run_Query:
            if (event == JAVA_FLOW_QUERY_ANSWER) QueryAnswered(d);
            return;
        case State::STATE_Wait_for_check_result:
            if (event == JAVA_FLOW_INSTALLER_ANSWER) MemoryChecked(d);
            return;
        case State::STATE_Save_App:
            if (event == JAVA_FLOW_INSTALLER_ANSWER) Saved(d);
            return;
        case State::STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone:
            if (event == JAVA_FLOW_TIMER) JarChecked(d);
            return;
        case State::STATE_Make_Sure_Leave_JAR_State:
            if (event == JAVA_FLOW_TIMER) End(d, AEV_FAIL);
            return;
        case State::STATE_Wait_For_JAR_File:
            if (event == JAVA_FLOW_LOAD_DONE) {
                LoadCompletion(d);
            } else if (event == JAVA_FLOW_STOP) {
                // Does not wait for the loader; the exit travels up to the root, where Tidy_Up
                // stops it. A cancel, in contrast, waits for the loader and then ends as a
                // failure, which in a Fetch_JAR leads to the report.
                End(d, AEV_EXIT);
            } else if (event == JAVA_FLOW_CANCEL) {
                // Waiting first: the loader may answer during the cancel.
                Wait(d, State::STATE_Wait_for_load_cancel);
                Cancel_HTTP_Load_Request(d);
            }
            return;
        case State::STATE_Wait_for_load_cancel:
            // The same event means success in STATE_Wait_for_Loader_to_Stop; here it confirms the
            // user's cancel, so the load counts as failed.
            if (event == JAVA_FLOW_CANNED) End(d, AEV_FAIL);
            return;
        case State::STATE_Wait_For_Note_Response:
            if (event == JAVA_FLOW_NOTE_LOST) NoteEnded(d);
            return;
        case State::STATE_Wait_for_Post_Result:
            if (event == JAVA_FLOW_LOAD_DONE) PostCompletion(d);
            else if (event == JAVA_FLOW_CANCEL) End(d, AEV_OK);
            else if (event == JAVA_FLOW_STOP) End(d, AEV_EXIT);
            return;
        case State::STATE_Run_App:
            if (event == JAVA_FLOW_LAUNCHER_ANSWER)
                End(d, OP(java_download_deleg_Check_launcher_response) == ActEx__Exit ? AEV_EXIT : AEV_OK);
            return;
        case State::STATE_AllowTidyUp:
            if (event == JAVA_FLOW_TIMER) Report(d);
            return;
        case State::STATE_Wait_for_Loader_to_Stop:
            if (event == JAVA_FLOW_CANNED) End(d, AEV_OK);
            return;
        case State::STATE_WaitingSettValidDeleg:
            if (event == JAVA_FLOW_VALIDATOR_ANSWER) SettingsAnswered(d);
            return;
        case State::ENDED: return;
    }
}

// ---- Ending ----

void java_download_flow_abandon(java_download_delegApplication* d) {
    Trace("abandoned");
    // With no owner there is nobody to report to, and with an empty stack a late End can no longer
    // continue an activity.
    d->owner = nullptr;
    d->stack = SM_StateStackN<7>{};
    if (void* q = d->query) {
        // Cleared before the kill, here and for the installer and launcher, so that a call
        // arriving during the kill finds no pointer to an ending delegate.
        d->query = nullptr;
        ooc_send0(q, JAVA_DELEG_KILL);
    }
    if (void* i = d->installer) {
        d->installer = nullptr;
        ooc_send0(i, JAVA_DELEG_KILL);
    }
    if (void* l = d->launcher) {
        d->launcher = nullptr;
        ooc_send0(l, JAVA_DELEG_KILL);
    }
    // The download's loader stops; its FILE_LOADER_CANNED is awaited.
    if (java_download_loader) {
        // Set before the loader is closed, since its event may come during the close. It is taken
        // back when the check shows that no event will follow.
        d->awaiting_canned = 1;
        if (OP(java_download_deleg_Check_URL_Loader_Created) != ActEx__Exit) d->awaiting_canned = 0;
    }
    Free_download_memory(d);
}

void java_download_flow_free(java_download_delegApplication* d) {
    // A run left through an exit outcome from Update_Already_Latest keeps
    // the old JAD's table until here.
    if (d->old_jad_table) FreeOldTable(d);
    // The validator is not ended by java_download_flow_abandon, so one that still exists is ended
    // here, again with the pointer cleared first.
    if (void* v = d->validator) {
        d->validator = nullptr;
        ooc_send0(v, SETT_VALID_END);
    }
    SM_Free(d->pCurrent_version);
    SM_Free(d->pDownload_app);
    SM_Free(d->pConfirm_run);
    SM_Free(d->SettValidDeleg_StartData);
    SM_Free(d->validator_exit);
    SM_Free(d->launcher_exit);
}
