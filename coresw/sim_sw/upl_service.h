// The upper layer's card service data: the selection of DF GSM with the
// supply-voltage negotiation, the CHV states read with STATUS, the service
// data read of the card start-up (phase, service table, administrative data,
// IMSI, access classes and the fixed-dialling state), the mandatory network
// files of the first initialisation job, the GPRS files kept in permanent
// memory for cards without them, the switching of fixed dialling, the
// re-initialisation after a toolkit REFRESH, the operator files (home zone,
// the varek list, the operator PLMN list and the network names) and the
// TERMINAL PROFILE of a phase 2+ card.
//
// Everything here runs in the upper layer task; the procedures return the
// result code (or the value the caller tests) and post their events
// themselves.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Files ----
constexpr std::uint16_t UPL_DF_GSM_ALT = 0x7F21, UPL_DF_PROPRIETARY = 0x7F40, UPL_DF_HOME_ZONE = 0x7F43;
constexpr std::uint16_t UPL_EF_ICCID = 0x2FE2, UPL_EF_PHASE = 0x6FAE, UPL_EF_SST = 0x6F38, UPL_EF_LOCI = 0x6F7E,
                        UPL_EF_IMSI = 0x6F07, UPL_EF_AD = 0x6FAD, UPL_EF_ACC = 0x6F78, UPL_EF_SPN = 0x6F46,
                        UPL_EF_ONS = 0x6F14, UPL_EF_OPL = 0x6FC6, UPL_EF_PNN = 0x6FC5, UPL_EF_BCCH = 0x6F74,
                        UPL_EF_PLMNSEL = 0x6F30, UPL_EF_KC = 0x6F20, UPL_EF_FPLMN = 0x6F7B,
                        UPL_EF_GPRS_LOCI = 0x6F53, UPL_EF_GPRS_KC = 0x6F52, UPL_EF_ACM = 0x6F39,
                        UPL_EF_ACM2 = 0x6F9C, UPL_EF_ACMMAX = 0x6F37, UPL_EF_PUCT = 0x6F41, UPL_EF_6F91 = 0x6F91,
                        UPL_EF_6F98 = 0x6F98, UPL_EF_6F9B = 0x6F9B, UPL_EF_VAREK = 0x6F99,
                        UPL_EF_HZ_PARAMS = 0x6F60;

// ---- Result codes of this file's procedures ----
constexpr std::uint16_t UPL_RC_VERIFIED = 100, UPL_RC_SCM_NOT_AVAIL = 121, UPL_RC_INIT_OK = 600,
                        UPL_RC_DISCONNECTED = 605, UPL_RC_MANDATORY_READ = 606, UPL_RC_MANDATORY_FAILED = 607,
                        UPL_RC_HZ_DONE = 676, UPL_RC_HZ_FAILED = 677, UPL_RC_HZ_MORE = 678,
                        UPL_RC_HZ_NONE = 679, UPL_RC_NO_DF_GSM = 686, UPL_RC_5V_CARD = 687,
                        UPL_RC_VAREK_DONE = 4612, UPL_RC_VAREK_FAILED = 4613, UPL_RC_VAREK_NONE = 4614,
                        UPL_RC_VAREK_READ_OK = 4615, UPL_RC_VAREK_READ_FAILED = 4616, UPL_RC_VAREK_MORE = 4617;

// The ICCID comparison: the card is the one the GPRS backup belongs to, or
// another.
constexpr std::uint8_t UPL_ICCID_SAME = 73, UPL_ICCID_OTHER = 74;

// Card phases.
constexpr std::uint8_t UPL_PHASE_1 = 0, UPL_PHASE_2 = 2, UPL_PHASE_2PLUS = 3;

// ---- The GPRS backup in permanent memory ----
constexpr std::uint8_t UPL_GPRS_PMM_GROUP = 117;
constexpr std::uint16_t UPL_GPRS_PTMSI_RECORD = 0, UPL_GPRS_PTMSI_SIG_RECORD = 1, UPL_GPRS_RAI_RECORD = 2,
                        UPL_GPRS_RAUS_RECORD = 3, UPL_GPRS_KC_RECORD = 4, UPL_GPRS_ICCID_RECORD = 5;

// ---- The operator PLMN list and the varek list ----
constexpr std::size_t UPL_OPL_MAX = 50, UPL_OPL_ENTRY = 8;

// ---- The home zone parameters as the data cache keeps them ----
// The card's file holds the same fields packed, the three values
// big-endian.
struct UplHomeZoneEntry {
    std::uint8_t byte_a;
    std::uint32_t x, y, radius;  // host order
    std::uint8_t byte_b;         // non-zero: the zone is in use
    std::uint8_t name[12];       // GSM default alphabet
};
struct UplHomeZone {
    std::uint8_t zones;
    std::uint8_t first_number[8];   // octet count with the TON/NPI, TON/NPI, BCD octets
    std::uint8_t second_number[8];  // digit count, TON/NPI, BCD digits
    UplHomeZoneEntry zone[4];
};
static_assert(sizeof(UplHomeZone) == 148 && offsetof(UplHomeZone, zone) == 20 && sizeof(UplHomeZoneEntry) == 32);

// The card's parameters file: zones, two numbers, four 26-byte zones.
constexpr std::size_t UPL_HOME_ZONE_FILE = 1 + 8 + 8 + 4 * 26;
// The parameters file's first `length` bytes (the rest read as 0).
void upl_home_zone_parse(const std::uint8_t* data, std::size_t length, UplHomeZone* out);

// ---- The TERMINAL PROFILE ----
constexpr std::uint8_t UPL_TERMINAL_PROFILE_LENGTH = 9;
extern const std::uint8_t upl_terminal_profile[1 + UPL_TERMINAL_PROFILE_LENGTH];

// ---- State kept here (reset by the card start-up: upl_service_reset) ----
struct UplServiceState {
    std::uint8_t phase;                 // 0 phase 1, 2 phase 2, 3 phase 2+ (also the cache's phase record)
    std::uint8_t fdn_active;            // fixed dialling on
    std::uint8_t fdn_check_pending;     // EF LOCI was found invalidated
    std::uint8_t adn_readable_invalidated;  // EF ADN readable while invalidated (phase 2 or later)
    std::uint8_t info_num_feature;      // user setting 4 is non-zero
    std::uint8_t mandatory_state;       // 0 not read, 1 all read, else the failing read's result
    std::uint8_t gprs_loci_held;        // the location is kept in permanent memory
    std::uint8_t gprs_kc_held;          // the GPRS Kc is kept in permanent memory
    std::uint8_t update_access[3];      // UPDATE conditions of ACMmax, ACM, PUCT
    std::uint8_t hz_counter;            // the next cell record (1 to 21) of the home zone job
    std::uint16_t varek_count;          // entries of the varek list (0 none)
    std::uint16_t varek_next;           // the next record the varek job reads (0 not started)
    std::uint8_t varek_record_length;
    std::uint16_t* varek;               // os_block_alloc'd, one value per record
    std::uint16_t opl_size;             // the kept OPL file size (at most 8 bytes per entry read), 0 when unusable
    std::uint8_t opl[UPL_OPL_MAX][UPL_OPL_ENTRY];
};
UplServiceState* upl_service_state();
// The card start-up's reset: every field 0 (the varek list freed).
void upl_service_reset();

// The card's phase (0 phase 1, 2, 3), as the link layer reads it.
std::uint8_t upl_card_phase();
// 1 when SIM service n is allocated and activated.
int upl_service_active(unsigned n);

// ---- Procedures ----

// Card start-up step 4: DF GSM selected, the card's voltage class checked.
// 628, 605 (card gone), 686 (no DF GSM even at 3 V), 687 (a 5 V card) or 0.
std::uint16_t upl_df_gsm_select_voltage();
// The CHV1 and CHV2 states from a STATUS; returns the CHV2 state.
std::uint8_t upl_chv_status_read();
// The service data of the card start-up and the re-initialisation: 1 done,
// 0 failed.
int upl_service_data_read();
// Job 1: the mandatory network files: 606, 607 or 660.
std::uint16_t upl_mandatory_files_read();
// DF GSM and the BCCH read again: 1 or 0.
int upl_bcch_reread();
// EF ACM (0x6F39) or the second ACM (0x6F9C) in the current DF: 1 read, 0
// otherwise.
std::uint16_t upl_acm_read(std::uint16_t file);
// The UPDATE access condition of EF ACMmax, ACM or PUCT: 1 read, else the
// answer.
std::uint16_t upl_aoc_access_read(std::uint16_t file);
// 73 when the GPRS backup belongs to this card, 74 otherwise.
std::uint8_t upl_iccid_changed();
// A GPRS file's part written to permanent memory instead of the card: 1
// written, else the permanent-memory status.
std::uint8_t upl_gprs_backup_write(std::uint16_t file, std::uint16_t offset, std::uint8_t length,
                                   const std::uint8_t* data);

// Requests 0x11BB and 0x11BE: fixed dialling on, off. Result codes.
std::uint16_t upl_fdn_enable();
std::uint16_t upl_fdn_disable();
// Request 0x120D: the re-initialisation after the refresh step.
std::uint16_t upl_card_reinit();
// Job 4, one step per call: 676, 677, 678 or 679.
std::uint16_t upl_home_zone_read();
// Request 0x121E: cell `index` of zone `type` (1 to 4) written to the card.
std::uint16_t upl_home_zone_cell_write(std::uint8_t type, std::uint8_t index);
// Job 5, one record per call: 4612, 4613, 4614 or 4617.
std::uint16_t upl_varek_list_read();
// Request 0x120A: bytes 3 and 4 (from 0) of record `record` into `first`
// and `second`: 4615 or 4616.
std::uint16_t upl_varek_record_read(std::uint16_t record, std::uint8_t* first, std::uint8_t* second);
// Request 0x11E8: the proprietary name (20 characters and a terminator)
// into `buffer` (21 bytes). 628.
std::uint16_t upl_proprietary_name_read(std::uint8_t* buffer);
// Request 0x1224: record `record` of the PLMN network name file; posts
// event 0x1292 with the result and the record. 628.
std::uint16_t upl_network_name_read(std::uint8_t record);

// The record event 0x1292 carries (the receiver frees it with
// upl_network_name_free).
struct UplNetworkName {
    std::uint8_t full_tag;
    std::uint8_t full_length;
    std::uint8_t* full;
    std::uint8_t short_tag;
    std::uint8_t short_length;
    std::uint8_t* short_name;
};
void upl_network_name_free(UplNetworkName* name);
// A record of the PLMN network name file (`length` bytes) into `out`,
// whose names are freed first: the first object (tag, length, bytes) and,
// when it lies inside the record too, the second. False when the first
// does not fit (then `out` holds nothing).
bool upl_network_name_parse(const std::uint8_t* record, std::size_t length, UplNetworkName* out);

// TERMINAL PROFILE: 1 sent, 50 no card, 0 other failure.
std::uint16_t upl_terminal_profile_send();

// ---- What these procedures read of the card files' state ----
// The proprietary option word the card start-up fills from EFs 0x6F93 and
// 0x6F9F, and the reset of the mode value of EF 0x6F91 before the mandatory
// files read it again. The defaults use the data cache, where the start-up
// keeps both; null ones read as 0 and do nothing.
struct UplServiceCalls {
    std::uint32_t (*proprietary_options)() = nullptr;
    void (*mode_6f91_reset)() = nullptr;
};
UplServiceCalls upl_service_calls_default();
void upl_service_calls_set(const UplServiceCalls& calls);

// ---- Further upper-layer state read here ----
// The file-change refresh is pending (set by a REFRESH with qualifier 1).
bool upl_file_change_refresh_pending();
void upl_file_change_refresh_set(bool pending);
