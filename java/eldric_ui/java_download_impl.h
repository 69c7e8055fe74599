// The instance of java_download_delegApplication, shared by the delegate's
// chart (java_download_flow.cpp, java_download_deleg.cpp) and the
// operations it runs between its wait states (java_download_ops.cpp): each
// operation works on these fields and returns one of the outcomes below.
#pragma once

#include <cstdint>

#include "java_download_deleg.h"
#include "java_download_ops.h"
#include "java_installer_deleg.h"
#include "jam_attr_text.h"
#include "java_launcher_deleg.h"
#include "panel_app.h"
#include "sm_runtime.h"
#include "ConfirmationQuery.h"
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

// The operations' outcomes, load results and JAR failures are in
// java_download_ops.h.

// The timer's purposes are the states that start it (4, 6, 14; 0 none).
constexpr std::uint8_t JAVA_DOWNLOAD_TIMER_NONE = 0;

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
    JavaInstallResult installer_result;    // copy of the last installer answer
    JavaInstallRequest installer_request;  // sent to the installer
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
    std::uint32_t load_result;           // a JavaDownloadLoadResult
    ucs2_char* request_url;              // of the next or last request
    std::uint8_t* validator_exit;        // 4 bytes: problems (2), status, note byte; ours to free
    std::uint32_t jar_failure;           // a JavaDownloadJarFailure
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

// The delegate's trace ("java_download_deleg: %s").
void java_download_trace(const char* name);

extern const OocClass java_download_delegApplication_Class;
// The warning note the chart's notes open (its end: PNL_NOTE_NOTELOST, 1
// by the End key, else 2).
extern const PANEL_DEFINITION java_download_warning_note;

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
