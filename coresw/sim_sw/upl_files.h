// The upper layer's elementary files and the card start-up: the table of
// expected file lengths, the file reader that parses each known EF into the
// data cache (sim_cache.h) with its validity bits, the write-back of the
// changed cache items, the file read sequence of the card-files job, the
// language preference read, and the start-up sequence with its result codes.
//
// Everything here runs in the upper layer task. Card bytes come from
// editable card files: every parse reads only the bytes the card sent.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim_cache.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

// ---- Files read here (besides those of upl_number.h and upl_service.h) ----
constexpr std::uint16_t UPL_EF_LP = 0x6F05, UPL_EF_VMWF = 0x6F11, UPL_EF_CFF = 0x6F13, UPL_EF_CSP = 0x6F15,
                        UPL_EF_PCN = 0x6F16, UPL_EF_HPLMN = 0x6F31, UPL_EF_SMSP = 0x6F42, UPL_EF_SMSS = 0x6F43,
                        UPL_EF_CBMI = 0x6F45, UPL_EF_CBMID = 0x6F48, UPL_EF_ACC_CLASS = 0x6F78, UPL_EF_ECC = 0x6FB7,
                        UPL_EF_6F92 = 0x6F92, UPL_EF_6F93 = 0x6F93, UPL_EF_6F95 = 0x6F95, UPL_EF_6F96 = 0x6F96,
                        UPL_EF_6F9F = 0x6F9F;

// ---- Expected EF lengths ----
// Used when no file size is asked of the card, and to initialise a file the
// card cannot read. 25 rows and an empty end row.
struct UplEfLength {
    std::uint16_t file;
    std::uint16_t length;
};
constexpr std::size_t UPL_EF_LENGTH_ROWS = 25;
extern const UplEfLength upl_ef_lengths[UPL_EF_LENGTH_ROWS + 1];
// The expected length of `file`, 0 when the table has no row for it.
std::uint16_t upl_ef_length(std::uint16_t file);
// True for the files the reader reads and parses.
bool upl_ef_known(std::uint16_t file);

// ---- Bytes of the data cache's file size table filled here ----
// (besides SIM_FS_PLMNSEL, SIM_FS_LP, SIM_FS_ONS and SIM_FS_ECC of
// sim_cache.h): the short message parameter records and their alpha
// length, the CBMID identifiers.
constexpr unsigned UPL_FS_SMSP_COUNT = 5, UPL_FS_SMSP_ALPHA = 6, UPL_FS_CBMID = 18;

// ---- Results ----
// sim_file_read: 1 read and parsed; else the link layer's answer for the
// failed selection or read (11, 31, 40, 61, 99) or 0.
constexpr std::uint16_t UPL_FILE_OK = 1, UPL_FILE_FAILED = 0;
// sim_file_size: 1 transparent EF with its size, 11 another structure, 50
// card lost, 0 otherwise.
constexpr std::uint16_t UPL_SIZE_TRANSPARENT = 1, UPL_SIZE_OTHER = 11, UPL_SIZE_CARD_LOST = 50;
// ---- The binary-file card operations ----
// The decoded GET RESPONSE of the selected EF.
struct UplEfInfo {
    std::uint16_t size;
    std::uint8_t structure;  // 0 transparent, 1 linear fixed, 3 cyclic
    std::uint8_t record_length;
    std::uint8_t status;     // file status (bit 0 clear: invalidated)
    std::uint8_t access[3];  // the access condition bytes
};
struct UplFileOps {
    void* context = nullptr;
    // READ BINARY of `length` bytes at `offset`: 100 with the bytes the card
    // sent (at most `length`) and their count; else the answer code.
    std::uint16_t (*read_binary)(void* context, std::uint16_t offset, std::uint8_t length, std::uint8_t* data,
                                 std::uint8_t* got) = nullptr;
    // UPDATE BINARY: 2 when written.
    std::uint16_t (*update_binary)(void* context, std::uint16_t offset, std::uint8_t length,
                                   const std::uint8_t* data) = nullptr;
    // GET RESPONSE of the selected EF: 104 with the decoded response.
    std::uint16_t (*ef_info)(void* context, UplEfInfo* info) = nullptr;
    // Activation (kind 1): the link layer's answer (2 activated, 31 no card,
    // 103 activated with the card's STATUS).
    std::uint16_t (*activate)(void* context) = nullptr;
};
// The card commands of sim_l2_cmd.h through the card exchange.
UplFileOps upl_file_ops_default();
// Installs the operations (copied); without them every command answers 30.
void upl_file_ops_set(const UplFileOps& ops);
const UplFileOps& upl_file_ops_get();
// The activation through the operations.
std::uint16_t upl_file_activate();

// ---- What the start-up and the file read sequence call elsewhere ----
// The card service data procedures and the upper layer's own requests; the
// defaults are those of upl_service.h and sim_msg.h. Null ones answer as a
// failure would (0).
struct UplStartCalls {
    std::uint16_t (*df_gsm_select_voltage)() = nullptr;
    std::uint8_t (*chv_status_read)() = nullptr;
    int (*service_data_read)() = nullptr;
    std::uint8_t (*iccid_changed)() = nullptr;
    std::uint16_t (*acm_read)(std::uint16_t file) = nullptr;
    std::uint16_t (*aoc_access_read)(std::uint16_t file) = nullptr;
    std::uint8_t (*gprs_backup_write)(std::uint16_t file, std::uint16_t offset, std::uint8_t length,
                                      const std::uint8_t* data) = nullptr;
    // Posts request 4501 carrying `code` (at most 8 digits) to the upper
    // layer itself; 1 when sent.
    int (*verify_post)(const char* code) = nullptr;
};
UplStartCalls upl_start_calls_default();
void upl_start_calls_set(const UplStartCalls& calls);
const UplStartCalls& upl_start_calls_get();

// ---- The session values kept here ----
struct UplFilesState {
    std::uint8_t iccid_compare;   // 73 same card, 74 another
    std::uint8_t proprietary_df;  // DF 0x7F40 with EF 0x6F98 present
    std::uint8_t card_mode;       // from the administrative data: 0 normal, 1 manufacturer, 2 cell test
    // The raw service table and the raw customer service profiles (DF GSM,
    // the proprietary DF), as the card sent them, with their counts.
    std::uint8_t sst_raw[20];
    std::uint8_t sst_raw_count;
    std::uint8_t csp_raw[2][20];
    std::uint8_t csp_raw_count[2];
    // The card's information-numbers flag (customer service profile group
    // 0xD5 with all services, on a card without the proprietary DF).
    std::uint8_t info_numbers;
    // Read lengths the write-back needs: the bytes of the waiting flags,
    // the identifiers of the CBMI, the entries the PLMN selector holds.
    std::uint8_t vmwf_length;
    std::uint8_t cbmi_count;
    std::uint8_t plmnsel_capacity;
    // The emergency call codes as read: digit count and number type.
    std::uint8_t ecc_digits[SIM_ECC_MAX];
    std::uint8_t ecc_type[SIM_ECC_MAX];
    // The ICCID the start-up read, held even before the cache holds it.
    std::uint8_t iccid[10];
    std::uint8_t iccid_read;
    // The proprietary files 0x6F9B texts: the 20-character name and the two
    // 8-character texts, converted and terminated.
    char name_6f9b[21];
    char text_6f9b[2][9];
    // An activation was sent whose answer the next start-up takes as 2
    // instead of activating again.
    std::uint8_t activation_answered;
};
UplFilesState* upl_files_state();

// ---- The file reader ----
// Selects `file` in the current DF, reads it and parses it into the cache.
std::uint16_t sim_file_read(std::uint16_t file);
// sim_file_read; a file that answers 40 or 99 is written with 0xFF bytes of
// its expected length (1 byte for files not in the table) and read again; a
// second 40 gives 0.
std::uint16_t sim_file_read_or_init(std::uint16_t file);
// GET RESPONSE of the selected EF.
std::uint16_t sim_file_size(std::uint16_t* size);
// Parses `length` bytes of `file` (as read in the current DF) into the
// cache: the parser the reader runs on every piece. Only the given bytes
// are read. False for a file it does not know.
bool upl_ef_parse(std::uint16_t file, const std::uint8_t* data, std::size_t length);

// ---- Write-back, sequences ----
// Writes the changed cache items back to the card; with `full` also the
// BCCH and the TMSI time. 628, 630 or 660.
std::uint16_t sim_write_back(bool full);
// The card start-up: the result code for the result dispatcher.
std::uint16_t sim_card_start();
// The file read sequence (job 3 of the task loop): 628, 605 or 0.
std::uint16_t sim_card_files_read();
// DF GSM and the language preference: 1 read, 50 card lost, 0 otherwise.
std::uint16_t sim_lp_read();

// ---- Resets ----
// The data cache cleared (every item 0xFF, the words and counters 0, the
// CHV1 state kept) with this file's session values (task start, start-up
// of a card that is not ready).
void upl_files_cache_clear();
// The session values of this file cleared and its buffers freed (start-up,
// stop).
void upl_files_reset();
