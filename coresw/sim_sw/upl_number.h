// The upper layer's dialling-number records: the BCD coding of dialling
// numbers, the file selection primitives with their selection cache, the
// extension files (EXT1 of ADN, EXT2 of FDN, EXT3 of SDN) with their usage
// tables and chain walking, and the read and write procedures of the ADN,
// FDN, SDN, MSISDN and mailbox records.
//
// The procedures reach the card through the card operations installed with
// upl_card_ops_set (the upper layer's command exchange with the link
// layer); their result code goes back to the task loop, and the simple
// event a procedure reports (if any) is handed back in its outcome for the
// task loop to post.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim_l2_cmd.h"
#include "sim_msg.h"

// ---- Files ----
constexpr std::uint16_t UPL_MF = 0x3F00, UPL_DF_TELECOM = 0x7F10, UPL_DF_GSM = 0x7F20;
constexpr std::uint16_t UPL_EF_ADN = 0x6F3A, UPL_EF_FDN = 0x6F3B, UPL_EF_SDN = 0x6F49, UPL_EF_MSISDN = 0x6F40,
                        UPL_EF_EXT1 = 0x6F4A, UPL_EF_EXT2 = 0x6F4B, UPL_EF_EXT3 = 0x6F4C, UPL_EF_MBDN = 0x6F17;

// ---- Answer codes of the link layer used here ----
constexpr std::uint16_t UPL_ANS_OK = SIM_ANS_OK, UPL_ANS_NOT_FOUND = SIM_ANS_NOT_FOUND,
                        UPL_ANS_NO_CARD = SIM_ANS_NO_CARD, UPL_ANS_TECHNICAL = SIM_ANS_TECHNICAL,
                        UPL_ANS_RECORD = SIM_ANS_READ_RECORD, UPL_ANS_EF_RESPONSE = SIM_ANS_SELECT_EF,
                        UPL_ANS_NONE = SIM_ANS_ERROR;

// ---- Results of the selection primitives ----
constexpr int UPL_DF_SELECTED = 1, UPL_DF_MF_INSTEAD = 51, UPL_DF_NO_CARD = 50, UPL_DF_FAILED = 0;
constexpr std::uint16_t UPL_EF_SELECTED = 2;

// ---- Result codes to the task loop ----
constexpr std::uint16_t UPL_RC_ADN_FAILED = 610, UPL_RC_ADN_READ = 611, UPL_RC_DONE = 628,
                        UPL_RC_FDN_NONE = 643, UPL_RC_FDN_READY = 644, UPL_RC_FDN_FAILED = 645,
                        UPL_RC_ADN_TRUNCATED = 658, UPL_RC_FDN_READ = 659, UPL_RC_CARD_LOST = 660,
                        UPL_RC_SDN_NONE = 671, UPL_RC_SDN_DONE = 672, UPL_RC_SDN_FAILED = 673,
                        UPL_RC_SDN_MORE = 674, UPL_RC_SDN_READ = 675;

// ---- Events reported to the SIM server ----
constexpr std::uint16_t UPL_EV_MAILBOX_WRITE = SIM_EV_MAILBOX_WRITE, UPL_EV_MAILBOX_READ = SIM_EV_MAILBOX_READ,
                        UPL_EV_MSISDN_READ = SIM_EV_MSISDN_READ, UPL_EV_MSISDN_WRITE = SIM_EV_MSISDN_WRITE,
                        UPL_EV_SDN_RECORD = SIM_EV_SDN_READ_OK, UPL_EV_SDN_FAILED = SIM_EV_SDN_READ_FAIL;

// Errors of upl_number_to_bcd.
constexpr std::uint8_t UPL_BCD_OK = 0, UPL_BCD_PLUS = 1, UPL_BCD_CHARACTER = 2, UPL_BCD_TOO_LONG = 3;

// ---- The card operations ----
struct UplCardOps {
    void* context = nullptr;
    // SELECT of a DF or EF: the answer code.
    std::uint16_t (*select)(void* context, std::uint16_t file) = nullptr;
    // GET RESPONSE of the selected EF: UPL_ANS_EF_RESPONSE with its size and
    // record length.
    std::uint16_t (*ef_info)(void* context, std::uint16_t* size, std::uint8_t* record_length) = nullptr;
    // READ RECORD (absolute) of `length` bytes: UPL_ANS_RECORD with the bytes
    // the card sent (at most `length`) and their count.
    std::uint16_t (*read_record)(void* context, std::uint8_t record, std::uint8_t length, std::uint8_t* data,
                                 std::uint8_t* got) = nullptr;
    // UPDATE RECORD (absolute): UPL_ANS_OK when written.
    std::uint16_t (*update_record)(void* context, std::uint8_t record, std::uint8_t length,
                                   const std::uint8_t* data) = nullptr;
};
// The upper layer's own: the card commands of sim_l2_cmd.h through the card
// exchange (SELECT of a DF for the ids 3Fxx, 5Fxx and 7Fxx, of an EF for the
// others; READ and UPDATE RECORD in absolute mode). The procedures start
// with these.
UplCardOps upl_card_ops_default();
// Installs the operations (copied); without them every command answers
// UPL_ANS_NONE.
void upl_card_ops_set(const UplCardOps& ops);

// ---- Selection cache ----
// The current DF (0x3F00 at task start, 0 unknown) and EF (0 unknown).
std::uint16_t upl_current_df();
std::uint16_t upl_current_ef();
void upl_selection_reset();
int upl_df_select(std::uint16_t df);
std::uint16_t upl_ef_select(std::uint16_t ef);

// ---- Coding ----
// The bytes written to `out` (TON/NPI and the digit bytes; 0 for an empty
// text); `error` as UPL_BCD_*. At most `capacity` bytes are written: a
// number that needs more is UPL_BCD_TOO_LONG.
std::uint8_t upl_number_to_bcd(const char* text, std::uint8_t* out, std::size_t capacity, std::uint8_t* error);
// The number part {length, TON/NPI, 10 digit bytes} as text: at most 22
// characters and the terminator. Returns the length.
std::uint8_t upl_bcd_to_number(const std::uint8_t* number, char* text);
// The digits of a 13-byte extension record as text (at most 20 and the
// terminator). Returns the length.
std::uint8_t upl_ext_digits_to_text(const std::uint8_t* ext, char* text);

// ---- Extension files ----
enum UplExtKind : std::uint8_t { UPL_EXT1 = 0, UPL_EXT2 = 1, UPL_EXT3 = 2 };
constexpr std::uint8_t UPL_EXT_FREE = 0, UPL_EXT_USED = 1, UPL_EXT_SCANNED = 2, UPL_EXT_UNUSABLE = 3;
constexpr std::uint8_t UPL_EXT_RECORD = 13;
struct UplExtFile {
    std::uint16_t file;
    std::uint8_t available;
    std::uint8_t count;           // records (file size / 13, at most 255)
    std::uint8_t free;            // EXT1 and EXT2: records not in use
    std::uint8_t usage[256];      // by record identifier 1..count
};
UplExtFile* upl_ext(UplExtKind kind);
// Sets a file up with `count` records, all free (available when non-zero).
void upl_ext_setup(UplExtKind kind, std::uint16_t count);
// Frees and clears the three tables (at every card start-up).
void upl_ext_reset();
// 1 read; otherwise the failing answer code.
std::uint16_t upl_ext_record_read(UplExtKind kind, std::uint8_t id, std::uint8_t* record);
// 1 written; otherwise the failing answer code.
std::uint16_t upl_ext_record_write(UplExtKind kind, std::uint8_t id, const std::uint8_t* record);
// Follows a chain from `first`, appending its digits to `text` (holding
// `length` characters, `size` bytes with the terminator). True when the
// chain ended truncated.
bool upl_ext_chain_read(UplExtKind kind, std::uint8_t first, char* text, std::size_t size, std::size_t* length);

// ---- Geometries of the files without a size record in the data cache ----
struct UplGeometry {
    std::uint8_t count;
    std::uint8_t record_length;
};
void upl_msisdn_geometry_set(UplGeometry geometry);
// The own number file's geometry as last set ({0, 0} until its file is
// known): its record count and record length.
UplGeometry upl_msisdn_geometry();
void upl_mailbox_geometry_set(UplGeometry geometry);
// The FDN and SDN geometries are known; the information numbers' level
// table is freed (card start-up, re-initialisation).
void upl_number_files_reset();

// ---- Procedures ----
// What a procedure hands back to the task loop: its result code and the
// event to post (0 none) with its cause or argument.
struct UplOutcome {
    std::uint16_t code;
    std::uint16_t event;
    std::uintptr_t arg;
};

// ADN read (0x11F0) and FDN read (0x11BA): record `index` (0-based). The
// number buffer (may be null) holds `number_size` bytes with the
// terminator; the alpha buffer holds the copied alpha identifier plus two
// bytes (min(alpha length, 50) for ADN, the alpha length for FDN).
std::uint16_t upl_adn_read(std::uint16_t index, char* number, std::uint8_t* alpha, std::uint8_t* result,
                           std::uint8_t number_size);
std::uint16_t upl_fdn_read(std::uint16_t index, char* number, std::uint8_t* alpha, std::uint8_t* result,
                           std::uint8_t number_size);
// ADN write (0x11EF) and FDN write (0x11B9): the number text and the alpha
// identifier in the card's coding.
std::uint16_t upl_adn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha, std::uint8_t* result);
std::uint16_t upl_fdn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha, std::uint8_t* result);

// MSISDN write (0x11AE) and read (0x11AF): the alpha in the card's coding;
// the read's alpha buffer holds the alpha length plus two bytes, its number
// buffer 23 bytes.
UplOutcome upl_msisdn_write(std::uint16_t index, const char* number, const std::uint8_t* alpha);
UplOutcome upl_msisdn_read(std::uint16_t index, char* number, std::uint8_t* alpha);

// Mailbox write (0x11B2) and read (0x11B4): the name in the phone's
// character set; the read's name buffer holds the alpha length plus one
// byte, its number buffer 23 bytes.
UplOutcome upl_mailbox_write(std::uint16_t index, const char* number, const char* name);
UplOutcome upl_mailbox_read(std::uint16_t index, char* number, char* name);

// FDN initialisation (job 9) and SDN initialisation (job 11, one step a
// call). `ext2_service` and `ext3_service`: SIM services 11 and 19.
std::uint16_t upl_fdn_init(bool adn_readable_invalidated);
std::uint16_t upl_sdn_init();
// 1 when ADN may be used while FDN is on (set by the FDN initialisation).
std::uint8_t upl_adn_under_fdn();

// The result record of an SDN read, a memory block that the receiving
// service frees with its two blocks.
struct UplSdnRecord {
    std::uint8_t index;
    std::uint8_t number_length;
    std::uint8_t* alpha;
    std::uint8_t* number;
};
// SDN read (0x121D): index 0-based. The event 0x14E6 carries the record.
UplOutcome upl_sdn_read(std::uint8_t index);
void upl_sdn_record_free(UplSdnRecord* record);

// ---- Information numbers ----
// The operator's information numbers: EF 0x6F19 of DF GSM when both flags
// 0x4000 and 0x8000 of the PCN information word are set (and it can be
// selected), else EF 0xEA01 of DF TELECOM. A record: alpha length L, the
// entry's level and flags, L alpha bytes, then a number part {length N,
// TON/NPI, digits}.
constexpr std::uint16_t UPL_EF_INFO_NUM = 0x6F19, UPL_EF_INFO_NUM_ALT = 0xEA01;
// Job 6, one record per call: 4608 while records are left, then 4606; 4605
// without the feature (user setting 4) or the card's flag (customer service
// profile), or with an empty file; 4607 when the file cannot be selected or
// read.
std::uint16_t upl_info_numbers_step();
// The read request 0x1201: entry 1-based; the name buffer holds
// *name_length bytes, the number buffer *number_length (the sizes in, the
// lengths out; neither text is terminated when it fills its buffer). 4611
// read (a level of 0: both lengths 0); 4610 without a buffer, for entry 0,
// an entry above the record count, or a failed read.
std::uint16_t upl_info_number_read(std::uint16_t entry, std::uint8_t* name_length, std::uint8_t* name,
                                   std::uint8_t* number_length, char* number);
// The record count and the level table, one byte per record (level and
// flags, 0 for a record not in use); null before the job's first call.
std::uint8_t upl_info_num_count();
const std::uint8_t* upl_info_num_levels();
