// The SIM upper layer task, SIM_UPL_TASK (44): it owns the card session,
// starts and stops the card, runs one request of the SIM server's services
// at a time, schedules the card's initialisation jobs while no request
// waits, polls the card's presence and turns every procedure's result code
// into state changes and indications for the SIM server and the UI.
//
// The procedures of the upper layer (card start-up and files, card
// procedures, service data, number records, toolkit) share the card session
// below; they run in this task only. The link layer writes a few of its
// fields in its error restart through sim_l2_upper_hooks, which
// upl_hooks_install fills from the session.
//
// Some of the session lives elsewhere and is reached through accessors
// here: card active and card ready are the SIM layer flags (sim_flags of
// sim_msg.h, shared with the link layer), the current DF and EF are the
// selection cache of upl_number.h, and the CHV1 and CHV2 states are the
// data cache's items (sim_cache.h), which the SIM server task reads.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- CHV1 states ----
constexpr std::uint8_t UPL_CHV1_NO_CODE = 0, UPL_CHV1_REQUIRED = 1, UPL_CHV1_VERIFIED = 2, UPL_CHV1_BLOCKED = 3,
                       UPL_CHV1_PERM_BLOCKED = 4, UPL_CHV1_DISABLED = 5, UPL_CHV1_NO_ANSWER = 6,
                       UPL_CHV1_REJECTED = 7;
// ---- CHV2 states ----
constexpr std::uint8_t UPL_CHV2_NONE = 0, UPL_CHV2_REQUIRED = 1, UPL_CHV2_VERIFIED = 2, UPL_CHV2_BLOCKED = 3,
                       UPL_CHV2_PERM_BLOCKED = 4;

// ---- Card status byte (read by the SIM server) and card present state ----
constexpr std::uint8_t UPL_CARD_UNKNOWN = 0xFF, UPL_CARD_STARTED = 1, UPL_CARD_UNUSABLE = 0;
constexpr std::uint8_t UPL_PRESENT_UNKNOWN = 0, UPL_PRESENT_YES = 1, UPL_PRESENT_NO = 2;

// ---- Markers ----
constexpr std::uint32_t UPL_VERIFIED_MARKER = 0x0BADFACE;
constexpr std::uint32_t UPL_REVERIFY_MARKER = 0xDEADBEEF;
// The start-up mode that keeps the CHV1 verification across the restart.
constexpr std::uint8_t UPL_STARTUP_MODE_KEEP_CHV = 13;

// ---- Initialisation jobs (bits of UplSession::jobs: set = still to run) ----
// Jobs 1 (initialisation level 0) and 3 (card files not read) are the
// session's own fields, not bits.
constexpr std::uint32_t UPL_JOB_SMS_STORE = 1u << 2, UPL_JOB_HOME_ZONE = 1u << 4, UPL_JOB_VAREK = 1u << 5,
                        UPL_JOB_INFO_NUM = 1u << 6, UPL_JOB_ADN = 1u << 7, UPL_JOB_EXT1_SCAN = 1u << 8,
                        UPL_JOB_FDN = 1u << 9, UPL_JOB_EXT2_SCAN = 1u << 10, UPL_JOB_SDN = 1u << 11,
                        UPL_JOB_EXT3_SCAN = 1u << 12;
// The job bits a card start-up leaves (the session reset of the start-up):
// only the home zone read is still to run; the rest waits for result 606.
constexpr std::uint32_t UPL_JOBS_AT_STARTUP = UPL_JOB_HOME_ZONE;

// ---- The card session ----
struct UplSession {
    std::uint8_t card_lost;         // requests are not run
    std::uint8_t startup_needed;    // the next start request runs the restart
    std::uint8_t startup_pending;   // 1 until the first start-up passed its file selections
    std::uint16_t init_level;       // 0 until the mandatory files were read, then 1
    std::uint8_t idle;              // no initialisation job left
    std::uint8_t card_status;       // UPL_CARD_*
    std::uint8_t card_present;      // UPL_PRESENT_*
    std::uint8_t session_verified;  // CHV1 was verified in this session
    std::uint32_t verified_marker;  // UPL_VERIFIED_MARKER when set
    std::uint32_t reverify_marker;  // UPL_REVERIFY_MARKER when set
    char chv1[9];                   // the last accepted CHV1 (8 digits, terminated); RAM only, never traced
    std::uint8_t auto_reverify;     // an automatic re-verification with the stored CHV1 is running
    std::uint8_t verified_pending;  // CHV1 accepted while the service data are still to be read
    std::uint8_t enable_to_verify;  // CHV1 must be verified with ENABLE CHV
    std::uint8_t enable_ind_pending;  // the enable indication goes out after the service data
    std::uint8_t was_active;        // card active at the last session tear-down or acceptance of CHV1
    std::uint8_t card_files_read;   // job 3 ran in this session
    std::uint8_t established;       // the file read sequence marked the session established
    std::uint16_t df_gsm;           // the DF GSM id in use (0x7F20 or 0x7F21)
    std::uint32_t jobs;             // UPL_JOB_* still to run
    std::uint16_t unknown_results;  // results the dispatcher does not know
};
UplSession& upl_session();

// Session fields kept elsewhere.
std::uint8_t upl_chv1_state();
void upl_chv1_state_set(std::uint8_t state);
std::uint8_t upl_chv2_state();
void upl_chv2_state_set(std::uint8_t state);
bool upl_card_ready();
void upl_card_ready_set(bool ready);
bool upl_card_active();
void upl_card_active_set(bool active);

// Remembers an accepted CHV1 (cut to 8 digits), sets the verified marker
// and copies card active to was-active.
void upl_chv1_accept(const char* code);
// Wipes the remembered CHV1 (the card refused it).
void upl_chv1_forget();

// ---- Result codes of the task (others in the procedures' headers) ----
constexpr std::uint16_t UPL_RC_REJECTED = 0, UPL_RC_NO_CARD = 31, UPL_RC_NOT_READY = 33,
                        UPL_RC_CHV1_CHANGED = 108, UPL_RC_ADN_INIT_OK = 119, UPL_RC_ADN_INIT_NOT_OK = 120,
                        UPL_RC_SMS_CLEARED = 123, UPL_RC_SMS_STORE_OK = 125, UPL_RC_SMS_STORE_NOT_OK = 126,
                        UPL_RC_ADN_196 = 196, UPL_RC_PROACTIVE_END = 199, UPL_RC_PERM_BLOCKED = 601,
                        UPL_RC_VERIFY_REQUIRED = 603, UPL_RC_BLOCKED = 604, UPL_RC_SMS_NOT_AVAIL = 612,
                        UPL_RC_SMS_CLEAR_ERROR = 620, UPL_RC_SMS_CLEAR_IMPOSSIBLE = 621,
                        UPL_RC_UNBLOCKED = 622, UPL_RC_UNBLOCK_FAILED = 623, UPL_RC_VERIFY_FAILED = 624,
                        UPL_RC_CHANGE_FAILED = 625, UPL_RC_UNBLOCK_WRONG = 626, UPL_RC_VERIFY_WRONG = 627,
                        UPL_RC_WRITE_BACK_FAILED = 630, UPL_RC_CHV2_VERIFY_FAILED = 631,
                        UPL_RC_CHV2_VERIFY_WRONG = 632, UPL_RC_CHV2_CHANGE_FAILED = 633,
                        UPL_RC_CHV2_UNBLOCKED = 634, UPL_RC_CHV2_UNBLOCK_FAILED = 635,
                        UPL_RC_CHV2_UNBLOCK_WRONG = 636, UPL_RC_EXT1_DONE = 637, UPL_RC_EXT1_MORE = 638,
                        UPL_RC_EXT1_ABSENT = 639, UPL_RC_EXT2_DONE = 640, UPL_RC_EXT2_MORE = 641,
                        UPL_RC_EXT2_ABSENT = 642, UPL_RC_SMS_RECORD_FAILED = 652,
                        UPL_RC_SMS_RECORD_FAILED_2 = 653, UPL_RC_CHV2_VERIFIED = 657,
                        UPL_RC_EXT3_DONE = 668, UPL_RC_EXT3_MORE = 669, UPL_RC_EXT3_ABSENT = 670,
                        UPL_RC_INFO_NUM_NONE = 4605, UPL_RC_INFO_NUM_OK = 4606, UPL_RC_INFO_NUM_FAILED = 4607,
                        UPL_RC_INFO_NUM_MORE = 4608, UPL_RC_INFO_READ_FAILED = 4610, UPL_RC_INFO_READ_OK = 4611;

// The trace of a request id without a procedure (its 16-bit id as data).
constexpr std::uint32_t UPL_TRACE_UNKNOWN_REQUEST = 0x1F0001;
// The trace before a synchronous requester is let go on a read result (the
// result's cause as one byte: 105 ADN read failed, 127 read, 161 truncated).
constexpr std::uint32_t UPL_TRACE_SYNC_RESULT = 0x1F0004;

// ---- Presence poll ----
// Ticks (5 ms).
constexpr std::uint16_t UPL_POLL_DEFAULT = 5000, UPL_POLL_AFTER_REQUEST = 600, UPL_POLL_LOST = 1000,
                        UPL_POLL_LEAD = 300, UPL_START_POLL = 600, UPL_RETRY_TICKS = 600;
// Kinds of upl_poll_period_set.
constexpr std::uint8_t UPL_POLL_KIND_PRESENCE = 0, UPL_POLL_KIND_TOOLKIT = 1;
// Stores period `ticks` of `kind` (0 the presence period B, 1 the toolkit's
// poll interval A; any other kind changes nothing and starts nothing),
// starts SIM_ALIVE_TIMER with the smaller period less 300 ticks and returns
// the smaller period in milliseconds.
std::uint32_t upl_poll_period_set(std::uint16_t ticks, std::uint8_t kind);
// The two periods (A the toolkit's, B the presence period).
std::uint16_t upl_poll_period_toolkit();
std::uint16_t upl_poll_period_presence();

// ---- The task ----
// Task start: markers by start-up mode, session and cache cleared, the
// hooks installed, one count of the sleep block taken. Semaphore 77 is left
// free: the synchronous requesters take it before they send and give it
// back after their wait (sim_msg.h), so it rests free between requests.
void upl_task_start();
// The same for a given start-up mode (upl_task_start passes the mode of its
// source).
void upl_task_start_mode(std::uint8_t mode);
// Where upl_task_start takes the phone's start-up mode from: the phone's
// start names startup_mode_get (the SIM card server lies below it); until
// then, and with null, mode 0.
using UplStartupModeSource = std::uint8_t (*)();
void upl_startup_mode_source_set(UplStartupModeSource source);
// One round of the loop: a job or one message, then the result dispatcher.
// Returns the round's result code. Blocks in the receive when no job is
// due.
std::uint16_t upl_task_round();
// The task: upl_task_start, then rounds forever.
[[noreturn]] void upl_task();

// The steps of a round, for the procedures and the tests.
// The next initialisation job, when one is due (run with no message
// pending, the card ready and not lost, the alive timer stopped): its
// result code. `ran` tells whether a job ran.
std::uint16_t upl_job_run(bool* ran);
// Handles one received message (freed here); returns the result code.
std::uint16_t upl_message_handle(void* message);
// Runs a request of the SIM server (the dispatch table); the result code.
std::uint16_t upl_request_dispatch(void* message);
// The result dispatcher.
void upl_result_dispatch(std::uint16_t result);
// Stop (4507), restart (4600), presence poll (42). Result codes.
std::uint16_t upl_card_stop();
std::uint16_t upl_card_restart();
std::uint16_t upl_presence_poll();

// Lets a requester waiting on semaphore 77 go on (nothing when the
// semaphore is free: no requester holds it).
void upl_sync_release();

// ---- Hooks ----
// Fills the link layer's upper hooks, the data cache's upper-layer hooks
// and the card exchange's hooks from the session, and installs the default
// card operations of the number records.
void upl_hooks_install();
// The session reset the link layer's error restart asks for.
void upl_session_reset_by_link(bool was_active);
// True while the task waits in its receive.
bool upl_waiting();
