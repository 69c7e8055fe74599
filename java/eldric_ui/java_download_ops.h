// The operations of the Java download delegate's chart: what runs between
// its wait states. They store received content, find and load the JAD and
// the JAR, check them against each other and against the installed suite,
// prepare the installer's requests, post the install-notify report and
// prepare the queries. Each works on the delegate's instance
// (java_download_impl.h) and returns the outcome on which the chart
// branches; each is traced under its own name.
//
// Everything runs in the UI task. The content loader is one object at a
// time, shared by the operations (java_download_loader); the text of
// the load-error note is java_download_error_text.
#pragma once

#include <cstdint>

// The instance, the outcomes (ActEx__*), the load results (JAVA_LOAD_*),
// the JAR failures, the module's loader and error text.
#include "java_download_impl.h"

struct JadAttributeTable;
struct JavaLoaderResponse;

// ---- Constants ----
// The MIME types of received content (compared exactly).
constexpr const char* JAVA_DOWNLOAD_MIME_JAD = "text/vnd.sun.j2me.app-descriptor";
constexpr const char* JAVA_DOWNLOAD_MIME_JAR[] = {"application/java", "application/java-archive",
                                                   "application/x-java-archive"};
// The work folder of a download: "Temp" under the temporary memory.
constexpr std::uint32_t JAVA_DOWNLOAD_WORK_PARENT = 0x00001;
// A file name made from the suite's name or the URL: at most this many
// units; ".jad" or ".jar" is appended only while the whole stays below it.
constexpr unsigned JAVA_DOWNLOAD_FILE_NAME_UNITS = 99;
// Texts being built (query, progress, error): at most 79 characters.
constexpr unsigned JAVA_DOWNLOAD_TEXT_UNITS = 80;

// UI texts the operations put into the queries and the progress panel.
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_RUN_GAME = 617;        // run the new game now?
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_RUN_APP = 733;         // run the new application now?
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_SAME_VERSION = 771;    // installed %U, new %U (equal)
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_NEW_APP = 773;         // name, version, kB, vendor
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_ALREADY_LATEST = 780;  // the latest version is installed
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_OTHER_VERSION = 783;   // installed %U, new %U (differ)
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_PROGRESS = 788;        // loading %U
constexpr std::uint16_t JAVA_DOWNLOAD_TXT_OK = 2765;

// ---- Starting ----
int java_download_deleg_Decode_Request(java_download_delegApplication* me);
int java_download_deleg_Check_mime_and_save(java_download_delegApplication* me);
int java_download_deleg_Find_JAD_and_extract_data(java_download_delegApplication* me);

// ---- Settings check ----
void SetParam_SettValidDeleg(java_download_delegApplication* me);
void java_download_deleg_Set_SettValid_Responsed(java_download_delegApplication* me);
int java_download_deleg_Check_if_SettValid_Done(java_download_delegApplication* me);
int java_download_deleg_SettValidDeleg_ExitInfo(java_download_delegApplication* me);

// ---- Loading ----
int java_download_deleg_Find_JAD_URL_and_file_id(java_download_delegApplication* me);
int java_download_deleg_Find_JAR_URL_and_file_id(java_download_delegApplication* me);
void Issue_HTTP_Load_Request(java_download_delegApplication* me);
// FILE_LOADER_RESP: keeps the response in the instance and stores its body
// (Check_java_loader_response_and_save), which sends LOAD_DONE.
void java_download_deleg_Loader_Response(java_download_delegApplication* me, JavaLoaderResponse* response);
void Check_java_loader_response_and_save(java_download_delegApplication* me);
// FILE_LOADER_HTTP_ERROR: keeps URL and code; a file: URL of a download that
// came from the host as a file is read from the host's files and answered
// as a response; otherwise (and when the file cannot be read) Decode_error.
void java_download_deleg_Loader_Error(java_download_delegApplication* me, const std::uint16_t* url, std::uint32_t code);
void Decode_error(java_download_delegApplication* me);
int java_download_deleg_Check_for_completion(java_download_delegApplication* me);
void Cancel_HTTP_Load_Request(java_download_delegApplication* me);
int java_download_deleg_Check_URL_Loader_Created(java_download_delegApplication* me);
void Save_JAD_loaded(java_download_delegApplication* me);
void Set_JAR_loaded(java_download_delegApplication* me);

// ---- JAD handling ----
void Save_Current_JAD_attribs(java_download_delegApplication* me);
void Free_Current_JAD_attrib_table(java_download_delegApplication* me);
int java_download_deleg_JAD_Validation(java_download_delegApplication* me);
int java_download_deleg_Check_JADs_match(java_download_delegApplication* me);
int java_download_deleg_Create_JAD_from_JAR(java_download_delegApplication* me);

// ---- Version checks and query texts ----
int java_download_deleg_Check_latest_already_installed(java_download_delegApplication* me);
int java_download_deleg_check_already_installed_app(java_download_delegApplication* me);
void Set_Conf_Query_For_Two(java_download_delegApplication* me);
void Check_JAR_to_load(java_download_delegApplication* me);
void Create_Run_Confirm(java_download_delegApplication* me);
int java_download_deleg_Decode_Conf_Query_Exit(java_download_delegApplication* me);

// ---- Memory, JAR and storing ----
void Create_Check_Memory_Start(java_download_delegApplication* me);
void java_download_deleg_Set_Installer_Responsed(java_download_delegApplication* me);
int java_download_deleg_Check_If_Installer_Done(java_download_delegApplication* me);
int java_download_deleg_Check_Installer_check_exit(java_download_delegApplication* me);
int java_download_deleg_Check_Already_Have_JAR(java_download_delegApplication* me);
int java_download_deleg_JAR_Validation(java_download_delegApplication* me);
void Save_application(java_download_delegApplication* me);
int java_download_deleg_Check_Save_Exit_Reason(java_download_delegApplication* me);

// ---- Reporting and running ----
int java_download_deleg_post_load_status(java_download_delegApplication* me);
void Run_application(java_download_delegApplication* me);
int java_download_deleg_Check_launcher_response(java_download_delegApplication* me);
int java_download_deleg_Decode_Note_Exit_Reason(java_download_delegApplication* me);

// ---- Ending ----
int java_download_deleg_Set_Exit_Reason_for_END(java_download_delegApplication* me);
void Free_download_memory(java_download_delegApplication* me);

// ---- The URLs a descriptor leads to (pure; new UCS-2 blocks the caller frees) ----
// The JAR's URL: MIDlet-Jar-URL resolved against the download URL, or
// MIDlet-Jar-URL itself; null without MIDlet-Jar-URL.
std::uint16_t* java_download_jar_url(const JadAttributeTable* table);
// The install-notify target: MIDlet-Install-Notify resolved against the
// download URL, or MIDlet-Install-Notify itself; null without it.
std::uint16_t* java_download_notify_target(const JadAttributeTable* table);
// Whether a URL is of the file scheme.
bool java_download_is_file_url(const std::uint16_t* url);
// The status of the install-notify report (900, 901, 902, 904, 905 or
// 906) for the taken load result: a JAR failure picks 904 to 906; a load
// that never completed or ended cancelled 902; a load that failed (an HTTP
// error or a loader error) 906; else 900 when installed, 901 when not.
int java_download_notify_status(const java_download_delegApplication* me, std::uint32_t load_result);
// Whether this download may read host files for a file: URL: only one that
// came from the host as a file (received content with a file: URL, or an
// update whose stored download URL is one).
bool java_download_host_files_allowed(const java_download_delegApplication* me);
