// The instance of java_download_delegApplication, shared by the delegate's
// chart (java_download_flow.cpp, java_download_deleg.cpp) and the
// operations it runs between its wait states (java_download_ops.cpp): each
// operation works on these fields and returns one of the outcomes below.
#pragma once

#include <cstdint>

#include "java_download_deleg.h"
#include "jam_attr_text.h"
#include "java_launcher_deleg.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "confq_deleg.h"
#include "ucs2.h"

struct JavaLoaderResponse;

// The chart's wait states (the state byte; scoped, since the launcher's
// states share some names).
enum class JavaDownloadState : std::uint8_t {
    ENDED = 0,
    STATE_Display_Current_Version = 1,
    STATE_Wait_for_check_result = 2,
    STATE_Display_New_Version = 3,
    STATE_Wait_For_InstallerToKill_or_IgnoreLoadDone = 4,
    STATE_Make_Sure_Leave_JAR_State = 6,
    STATE_Wait_For_JAR_File = 7,
    STATE_Wait_for_load_cancel = 8,
    STATE_Wait_For_Note_Response = 9,
    STATE_Wait_for_Post_Result = 10,
    STATE_Run_App = 11,
    STATE_Display_Run_Query = 12,
    STATE_Save_App = 13,
    STATE_AllowTidyUp = 14,
    STATE_Java_download_idle = 15,
    STATE_Wait_for_Loader_to_Stop = 16,
    STATE_WaitingSettValidDeleg = 17,
};

// The outcomes of the operations, on which the chart branches.
enum JavaDownloadOutcome : std::uint8_t {
    ActEx__OK = 1,  // settings valid
    ActEx__FAIL = 2,
    ActEx__Current_Appl = 3,
    ActEx__Ok = 4,
    ActEx__Back = 5,
    ActEx__Exit = 6,
    ActEx__InvalidMIME = 7,
    ActEx__JAR_Loaded = 8,
    ActEx__No_Memory = 9,
    ActEx__InvalidJAR = 12,
    ActEx__No_URL = 13,
    ActEx__Browser = 14,
    ActEx__Update_Check = 15,
    ActEx__Already_installed = 16,
    ActEx__InvalidJAD = 17,
    ActEx__LoadJAD = 18,
    ActEx__LoadJAR = 19,
    ActEx__MissingFieldsJAD = 20,
    ActEx__TooLarge = 21,
    ActEx__Not_Supported = 22,
    ActEx__END = 24,
};

// Load results (the load-result field).
enum : std::uint32_t {
    JAVA_LOAD_NONE = 0,         // no result yet
    JAVA_LOAD_STORED = 1,       // body stored
    JAVA_LOAD_ERROR_TEXT = 2,   // failed, the error text says why
    JAVA_LOAD_NOT_STORED = 3,   // body not stored
    JAVA_LOAD_FAILED = 4,       // failed without text
};

// JAR failures (select the install-notify line).
enum : std::uint32_t {
    JAVA_JAR_FAILURE_NONE = 0,
    JAVA_JAR_FAILURE_SIZE = 1,
    JAVA_JAR_FAILURE_ATTRIBUTE = 2,
    JAVA_JAR_FAILURE_OTHER = 3,
};

// The timer's purposes are the states that start it (4, 6, 14; 0 none).
constexpr std::uint8_t JAVA_DOWNLOAD_TIMER_NONE = 0;

// The installer's request and result: {folder id, bytes needed, mode} and
// {folder id, outcome, detail}, three 32-bit words each.
struct JavaDownloadInstallWords {
    std::uint32_t w[3];
};

// The instance, fields in order.
struct java_download_delegApplication {
    PanelApp base;
    SM_StateStackN<7> stack;             // return points of the running activities
    void* pending_descriptor;            // panel open asked for while one closes
    OocWord pending_argument;
    void* owner;                         // receives JavaDownloadExit
    void* query;                         // the current confq_delegApplication
    void* installer;                     // the current java_installer_delegApplication
    void* launcher;                      // the java_launcher_delegApplication
    void* validator;                     // the current SettValidDeleg
    ConfqDelegQuestion* pCurrent_version;  // installed-version and already-latest queries
    ConfqDelegQuestion* pDownload_app;     // new-version query
    ConfqDelegQuestion* pConfirm_run;      // run-now query
    std::uint8_t* SettValidDeleg_StartData;  // 5 bytes
    ucs2_char text[80];                  // query or progress text being built
    std::uint32_t installed_suite_folder;  // the already installed version's folder, 0 none
    std::uint32_t download_folder;       // this download's work folder, 0 none
    std::uint32_t jad_file;
    std::uint32_t jar_file;
    JavaDownloadInstallWords installer_result;   // copy of the last JavaInstallResult
    JavaDownloadInstallWords installer_request;  // the JavaInstallRequest sent to the installer
    std::uint32_t loading_file;          // receives the body of the running load
    pJavaDownloadExit exit_record;
    std::uint32_t installed_folder;      // reported by the installer after a store
    JavaLauncherStart launch;            // launch.folder: copy of the installed folder for the launcher
    std::uint32_t installed_jad;         // the installed suite's JAD (update)
    JadAttributeTable* jad_table;        // of the JAD being handled
    const pJavaDownloadStart* start;     // as received with APPLICATION_ACTIVATION
    JadAttributeTable* old_jad_table;    // of the previously known JAD (update)
    ucs2_char* progress_text;            // shown in the progress panel (the text field)
    void* loader_owner;                  // this object, the content loader's owner
    std::uint32_t loader_error;          // code of the last FILE_LOADER_HTTP_ERROR
    JavaLoaderResponse* loader_response; // the last FILE_LOADER_RESP
    std::uint32_t load_result;           // JAVA_LOAD_*
    ucs2_char* request_url;              // of the next or last request
    std::uint8_t* validator_exit;        // 4 bytes: problems (2), status, note byte; ours to free
    std::uint32_t jar_failure;           // JAVA_JAR_FAILURE_*
    JavaLauncherExit* launcher_exit;     // data of LAUNCHER_DELEG_EXIT
    std::uint16_t query_answer;          // code of the last CONF_QUERY_EXIT
    std::uint8_t installer_answered;
    std::uint8_t loader_exists;
    std::uint8_t validator_answered;
    std::uint8_t note_reason;            // end reason of the last note
    std::uint8_t in_games;               // stored in "games"
    std::uint8_t close_argument;         // passed with JAVA_LOADER_CLOSE
    std::uint32_t timer;                 // the one-shot framework timer
    std::uint8_t timer_purpose;          // state that started the timer
    std::uint8_t state;                  // a JavaDownloadState
    std::uint8_t panel_state;            // SM_PANEL_*
    std::uint8_t panel_kind;             // wait state the progress panel was asked for (4 or 7)
    std::uint8_t panel_wanted;           // SM_PanelRequest's wanted slot
    // Kill bookkeeping: killed once, and a loader closed by a kill whose
    // FILE_LOADER_CANNED is still to come (the instance waits for it).
    std::uint8_t killed;
    std::uint8_t awaiting_canned;
    // The load Update_Check chose (ActEx__LoadJAD or ActEx__LoadJAR).
    std::uint8_t update_load;
};

// The module's content loader (one at a time, shared by the operations)
// and the text the load-error note shows.
extern void* java_download_loader;
extern ucs2_char java_download_error_text[80];

// The delegate's trace ("java_download_deleg: %s").
void java_download_trace(const char* name);

extern const OocClass java_download_delegApplication_Class;
// The warning note the chart's notes open (its end: PNL_NOTE_NOTELOST, 1
// by the End key, else 2).

// ---- The class's services to the chart (java_download_deleg.cpp) ----
const char* java_download_state_name(std::uint8_t state);
// Leaves the current wait state for `s`, both traced.
void java_download_enter(java_download_delegApplication* d, JavaDownloadState s);
// The progress panel, asked for in wait state `kind` (4 or 7), or given up.
void java_download_request_panel(java_download_delegApplication* d, JavaDownloadState kind);
void java_download_release_panel(java_download_delegApplication* d);
// Opens the warning note with UI text `text` (0: the module's error text).
void java_download_show_note(java_download_delegApplication* d, std::uint16_t text);
// Starts the one-tick timer for the current state unless it runs for it.
void java_download_start_timer(java_download_delegApplication* d);

// ---- The chart (java_download_flow.cpp) ----
// What moved a wait state on.
enum JavaFlowEvent : std::uint8_t {
    JAVA_FLOW_ACTIVATION,
    JAVA_FLOW_QUERY_ANSWER,
    JAVA_FLOW_INSTALLER_ANSWER,
    JAVA_FLOW_VALIDATOR_ANSWER,
    JAVA_FLOW_CANNED,
    JAVA_FLOW_LOAD_DONE,
    JAVA_FLOW_LAUNCHER_ANSWER,
    JAVA_FLOW_TIMER,
    JAVA_FLOW_NOTE_LOST,
    JAVA_FLOW_STOP,
    JAVA_FLOW_CANCEL,
};
// Continues the chart from its wait state after `event`.
void java_download_flow_step(java_download_delegApplication* d, JavaFlowEvent event);
// Killed during a run: ends what the run started (dialogs, installer,
// launcher, validator, loader); nobody hears of the run.
void java_download_flow_abandon(java_download_delegApplication* d);
// Frees every block the instance still holds.
void java_download_flow_free(java_download_delegApplication* d);
