// java_installer_delegApplication: files a downloaded MIDlet suite among the
// installed ones. The download delegate has stored the suite's JAD and JAR
// in a suite folder and starts the installer twice per installation, each
// time with one JavaInstallRequest (0x7006):
//
// - to prepare (mode 1): the target folder ("applications", or "games" for
//   a suite of the category "Game" while the user has the categories on),
//   an older copy of the same suite, the memory and the limit of 30 suites
//   per folder are settled, the user picks installed suites to delete when
//   memory is short or the folder is full, and the decisions are written
//   into an install marker file ("Java marker") in the suite folder;
// - to complete (mode 0): the marker is read and deleted, the suites it
//   lists and the older copy are deleted, the suite folder is copied into
//   the target folder and the JAD's Java header is written.
//
// Each run ends with one JavaInstallResult (0x7007) to the owner, after
// which the installer destroys itself. It shows no panel of its own: its
// dialogs are the confirmation query, the selection list and the text
// viewer. At most one exists.
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "java_install_marker.h"
#include "ooc.h"

// ---- Start and report ----

// The start record of JAVA_INSTALLER_START (0x7006): the starter's, kept by
// pointer until the result arrives.
struct JavaInstallRequest {
    std::uint32_t folder;        // the suite folder holding the new JAD and JAR
    std::uint32_t bytes_needed;  // the bytes the suite needs
    std::uint32_t mode;          // JAVA_INSTALL_MODE_*
};
static_assert(sizeof(JavaInstallRequest) == 12);

constexpr std::uint32_t JAVA_INSTALL_MODE_COMPLETE = 0;
constexpr std::uint32_t JAVA_INSTALL_MODE_PREPARE = 1;

// The report record of INSTALLER_DELEG_EXIT (0x7007): the installer's, to be
// copied during the event (the installer is destroyed right after it).
struct JavaInstallResult {
    std::uint32_t folder;   // the new folder when completed, else 0x0FFFFFFF
    std::uint32_t outcome;  // JAVA_INSTALL_*
    std::uint32_t detail;   // JAVA_INSTALL_DETAIL_*
};
static_assert(sizeof(JavaInstallResult) == 12);

constexpr std::uint16_t INSTALLER_DELEG_EXIT = JAVA_INSTALLER_REPORT;

// Outcomes.
constexpr std::uint32_t JAVA_INSTALL_IN_APPLICATIONS = 0;  // completed into "applications"
constexpr std::uint32_t JAVA_INSTALL_IN_GAMES = 1;         // completed into "games"
constexpr std::uint32_t JAVA_INSTALL_FAILED = 2;           // completing failed (detail 2 or 3)
constexpr std::uint32_t JAVA_INSTALL_PREPARED = 3;         // the marker is written (detail 0)
constexpr std::uint32_t JAVA_INSTALL_NOT_PREPARED = 4;     // preparing ended (detail 1 to 4)

// Details.
constexpr std::uint32_t JAVA_INSTALL_DETAIL_NONE = 0;
constexpr std::uint32_t JAVA_INSTALL_DETAIL_DECLINED = 1;   // the user declined to delete suites
constexpr std::uint32_t JAVA_INSTALL_DETAIL_ERROR = 2;      // an error, or an unusable request
constexpr std::uint32_t JAVA_INSTALL_DETAIL_NO_JAD = 3;     // no JAD, or no "MIDlet-Name"/"MIDlet-Vendor"
constexpr std::uint32_t JAVA_INSTALL_DETAIL_NO_ANSWER = 4;  // a dialog closed without an answer

// ---- Folders and limits ----

constexpr std::uint32_t JAVA_INSTALL_NO_FOLDER = 0x0FFFFFFF;
constexpr unsigned JAVA_INSTALL_SUITES_PER_FOLDER = 30;
constexpr unsigned JAVA_INSTALL_CANDIDATES_MAX = 32;
// User setting 24: 1 files suites of the category "Game" into "games".
constexpr std::uint8_t JAVA_INSTALL_CATEGORY_SETTING = 24;

// The candidates for deletion: the target folder's suites followed by the
// other folder's, at most JAVA_INSTALL_CANDIDATES_MAX in all, into `out`
// (room for that many); their count.
std::uint32_t java_installer_merge_lists(const std::uint32_t* first, std::uint32_t first_count,
                                         const std::uint32_t* second, std::uint32_t second_count,
                                         std::uint32_t* out);

// ---- The install marker (java_install_marker.h) ----

// ---- The delegate ----

// Awaited answers (the states of the delegate).
enum : std::uint8_t {
    JAVA_INSTALL_AWAIT_NONE = 0,
    JAVA_INSTALL_AWAIT_CONFIRMATION = 1,
    JAVA_INSTALL_AWAIT_VIEWER = 2,
    JAVA_INSTALL_AWAIT_LIST = 3,
    JAVA_INSTALL_AWAIT_FINISHING = 4,
    JAVA_INSTALL_AWAIT_REQUEST = 5,
};

extern const OocClass java_installer_delegApplication_Class;

// A new installer owned by `owner`, registered with `object` as its object
// number; none while another exists.
void* java_installer_delegApplication_Create(OocWord object, void* owner);

// The living installer's awaited answer (JAVA_INSTALL_AWAIT_NONE without one).
std::uint8_t java_installer_deleg_awaited();
// The body of the details the living installer shows in the text viewer
// (null when none is shown).
const std::uint16_t* java_installer_deleg_viewer_text();
