// java_options_list_delegApplication: the options of one installed MIDlet
// suite. Its owner (the MIDlet explorer or the Java options list
// application) creates it and starts it with the suite's folder. The
// delegate finds the suite's JAD and JAR, validates a suite that has no
// validation record yet (one copied onto the phone from a PC) and keeps the
// result in the suite's Java header. Then it either launches the suite at
// once (launch mode) or shows the suite's options: Open, Delete, Net access,
// Update, Web page, Service setting and Details, each through another
// dialog or delegate. It has no panel of its own; what the user sees comes
// from those dialogs and from notes. When done it reports {result, change}
// to its owner and deletes itself. At most one exists.
#pragma once

#include <cstdint>

#include "java_deleg.h"
#include "java_info_deleg.h"
#include "ooc.h"

// The start record of JAVA_OPTIONS_START (0x7040), the starter's (copied).
struct JavaOptionsStart {
    std::uint32_t mode;    // JAVA_OPTIONS_MODE_*
    std::uint32_t kind;    // JAVA_OPTIONS_KIND_*
    std::uint32_t folder;  // the suite's folder id
};
// Start modes: the options list (the options key), or launch at once.
constexpr std::uint32_t JAVA_OPTIONS_MODE_LIST = 0;
constexpr std::uint32_t JAVA_OPTIONS_MODE_LAUNCH = 1;       // the send key in the explorer
constexpr std::uint32_t JAVA_OPTIONS_MODE_LAUNCH_MENU = 3;  // the Java options list application
// Kinds: the list the suite was chosen from.
constexpr std::uint32_t JAVA_OPTIONS_KIND_APPLICATIONS = 0;
constexpr std::uint32_t JAVA_OPTIONS_KIND_GAMES = 1;
constexpr std::uint32_t JAVA_OPTIONS_KIND_MENU = 2;

// The report record of JAVA_OPTIONS_REPORT (0x7041), the delegate's (the
// owner copies it during the call).
struct JavaOptionsReport {
    std::uint8_t result;  // 0 or 1 (how the options ended)
    std::uint8_t change;  // JAVA_OPTIONS_CHANGE_*
};
constexpr std::uint8_t JAVA_OPTIONS_CHANGE_DELETED = 0;
constexpr std::uint8_t JAVA_OPTIONS_CHANGE_UPDATED = 1;  // a newer version was installed
constexpr std::uint8_t JAVA_OPTIONS_CHANGE_NONE = 2;

// Validation statuses (byte 0 of the Java header).
enum : std::uint8_t {
    JAVA_SUITE_VALID = 1,
    JAVA_SUITE_JAR_MISSING = 2,
    JAVA_SUITE_FILES_MISSING = 3,
    JAVA_SUITE_TRANSFER_UNFINISHED = 4,
};

// Net-access options (byte 2 of the Java header).
constexpr std::uint8_t JAVA_NET_ACCESS_ASK = 1;
constexpr std::uint8_t JAVA_NET_ACCESS_ALLOWED = 2;
constexpr std::uint8_t JAVA_NET_ACCESS_DENIED = 3;

// Indexes of the options list.
enum : std::uint8_t {
    JAVA_OPTION_OPEN = 0,
    JAVA_OPTION_DELETE = 1,
    JAVA_OPTION_NET_ACCESS = 2,
    JAVA_OPTION_UPDATE = 3,
    JAVA_OPTION_WEB_PAGE = 4,
    JAVA_OPTION_SERVICE = 5,
    JAVA_OPTION_DETAILS = 6,
    JAVA_OPTION_COUNT = 7,
};

// Text ids of the options and notes.
enum : std::uint16_t {
    JAVA_OPT_TXT_INFO = 0x02DB,          // the MIDlets of a suite (Details)
    JAVA_OPT_TXT_VERSION = 0x02DC,       // version %U, size %N kB (Details)
    JAVA_OPT_TXT_DELETED = 0x02DE,       // "%U" deleted
    JAVA_OPT_TXT_NET_ALLOWED = 0x02DF,
    JAVA_OPT_TXT_NET_ASK = 0x02E0,
    JAVA_OPT_TXT_NET_DENIED = 0x02E1,
    JAVA_OPT_TXT_FAILED = 0x02E2,
    JAVA_OPT_TXT_NOT_SUPPORTED = 0x02E4,
    JAVA_OPT_TXT_TOO_LARGE = 0x02E6,
    JAVA_OPT_TXT_MISSING = 0x02E7,
    JAVA_OPT_TXT_INVALID = 0x02E8,
    JAVA_OPT_TXT_NET_TITLE = 0x02EF,
    JAVA_OPT_TXT_DELETE = 0x02F2,
    JAVA_OPT_TXT_NET_ALLOW = 0x02F4,
    JAVA_OPT_TXT_NET_ASK_FIRST = 0x02F5,
    JAVA_OPT_TXT_NET_DENY = 0x02F6,
    JAVA_OPT_TXT_NET_ACCESS = 0x02F7,
    JAVA_OPT_TXT_OPEN = 0x02F9,
    JAVA_OPT_TXT_UPDATE = 0x02FB,
    JAVA_OPT_TXT_DETAILS = 0x02FC,
    JAVA_OPT_TXT_WEB_PAGE = 0x02FD,
    JAVA_OPT_TXT_DELETE_QUERY = 0x0307,  // delete? (the suite's name on the line below)
    JAVA_OPT_TXT_SERVICE_DEFAULT = 0x031B,
    JAVA_OPT_TXT_SERVICE_CHOOSE = 0x031F,
    JAVA_OPT_TXT_SERVICE = 0x0320,
    JAVA_OPT_TXT_SERVICE_CHOSEN_SET = 0x01FF,
    JAVA_OPT_TXT_SERVICE_DEFAULT_SET = 0x0202,
    JAVA_OPT_TXT_SELECT = 0x0AD8,
    JAVA_OPT_TXT_BACK = 0x0AAB,
    JAVA_OPT_TXT_CONTINUE = 0x0AA7,
    JAVA_OPT_TXT_YES = 0x0ACD,
};

// Wait states.
enum : std::uint8_t {
    JAVA_OPT_WAIT_NONE = 0,
    JAVA_OPT_WAIT_MAIN_LIST = 1,
    JAVA_OPT_WAIT_NET_LIST = 2,
    JAVA_OPT_WAIT_NOTE = 3,
    JAVA_OPT_WAIT_LAUNCHER = 4,
    JAVA_OPT_WAIT_LIST_CLOSED = 5,
    JAVA_OPT_WAIT_SERVICE_LIST = 6,
    JAVA_OPT_WAIT_SERVICE_SELECTION = 7,
    JAVA_OPT_WAIT_VIEWER = 8,
    JAVA_OPT_WAIT_DOWNLOAD = 9,
    JAVA_OPT_WAIT_INFO = 10,
    JAVA_OPT_WAIT_WEB_PAGE = 11,
    JAVA_OPT_WAIT_START = 12,
    JAVA_OPT_WAIT_QUERY = 13,
};

extern const OocClass java_options_list_delegApplication_Class;

// A new delegate owned by `owner`, or none while another exists.
void* java_options_list_delegApplication_Create(OocWord object, void* owner);

// The wait state of the living delegate (JAVA_OPT_WAIT_NONE without one).
std::uint8_t java_options_list_deleg_wait_state();
// What the living delegate hands its sub-dialogs while they run (null
// otherwise): the Details record and the delete-confirmation text.
const JavaInfoStartParam* java_options_list_deleg_info_record();
const ucs2_char* java_options_list_deleg_viewer_text();
// The living delegate's information URL (null: none or no delegate).
const ucs2_char* java_options_list_deleg_info_url();
