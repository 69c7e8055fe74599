// The SIM data cache: the upper layer's copy of the card's elementary files,
// shared by the upper layer task (which fills it while reading the card and
// writes the changed items back) and the SIM server task (whose services
// read it and whose network-side callers change it). Every copy and change
// runs under the interrupt lock where the item can be changed by the other
// task; the accessors trace through the monitor (component 0x27,
// sim_cache_trace of sim_trace.h).
//
// The record keeps the card's bytes: no pointer lives in it, and its items
// are the EF contents as the card holds them.
#pragma once

#include <cstddef>
#include <cstdint>

struct sim_card_status;

// ---- Validity bits ----
// Word A.
constexpr std::uint32_t SIM_VA_6F9F = 1u << 0, SIM_VA_6F92 = 1u << 1, SIM_VA_ACM2 = 1u << 2, SIM_VA_6F9B = 1u << 3,
                        SIM_VA_CSP1 = 1u << 4, SIM_VA_SST = 1u << 5, SIM_VA_ICCID = 1u << 6, SIM_VA_IMSI = 1u << 7,
                        SIM_VA_LOCI = 1u << 8, SIM_VA_KC = 1u << 9, SIM_VA_PLMNSEL = 1u << 10, SIM_VA_BCCH = 1u << 11,
                        SIM_VA_ACC = 1u << 12, SIM_VA_FPLMN = 1u << 13, SIM_VA_AD = 1u << 14, SIM_VA_ACM = 1u << 15,
                        SIM_VA_ACMMAX = 1u << 16, SIM_VA_PUCT = 1u << 17, SIM_VA_LP = 1u << 18, SIM_VA_FDN = 1u << 19,
                        SIM_VA_CHV1 = 1u << 20, SIM_VA_CHV2 = 1u << 21, SIM_VA_HPLMN = 1u << 22, SIM_VA_SMSS = 1u << 23,
                        SIM_VA_VMWF = 1u << 25, SIM_VA_CFF = 1u << 26, SIM_VA_PCN = 1u << 27, SIM_VA_ONS = 1u << 28,
                        SIM_VA_CSP0 = 1u << 29, SIM_VA_CBMI = 1u << 30;
// Word B; the cell tables 1 to 4 are bits 2 to 5.
constexpr std::uint32_t SIM_VB_ECC = 1u << 0, SIM_VB_HOME_ZONE = 1u << 1, SIM_VB_CELLS = 1u << 2,
                        SIM_VB_CBMID = 1u << 6, SIM_VB_GPRS_LOCI = 1u << 7, SIM_VB_GPRS_KC = 1u << 8,
                        SIM_VB_ADMIN = 1u << 9;

// ---- Change marks ----
// Word A.
constexpr std::uint32_t SIM_CA_TMSI = 1u << 0, SIM_CA_LAI = 1u << 1, SIM_CA_LUS = 1u << 2;
// Word B; the cell tables 1 to 4 are bits 11 to 14.
constexpr std::uint32_t SIM_CB_CKSN = 1u << 0, SIM_CB_PLMNSEL = 1u << 1, SIM_CB_BCCH = 1u << 2,
                        SIM_CB_FPLMN = 1u << 3, SIM_CB_SMSS = 1u << 5, SIM_CB_VMWF = 1u << 6, SIM_CB_CFF = 1u << 7,
                        SIM_CB_6F9F = 1u << 8, SIM_CB_6F92 = 1u << 9, SIM_CB_CBMI = 1u << 10, SIM_CB_CELLS = 1u << 11,
                        SIM_CB_PTMSI = 1u << 15, SIM_CB_PTMSI_SIG = 1u << 16, SIM_CB_RAI = 1u << 17,
                        SIM_CB_RAUS = 1u << 18, SIM_CB_GPRS_CKSN = 1u << 19;

// ---- Sizes ----
constexpr std::size_t SIM_CACHE_SIZE = 1756;
constexpr std::uint8_t SIM_PLMNSEL_MAX = 84;
constexpr std::uint8_t SIM_FPLMN_MAX = 4;
constexpr std::uint8_t SIM_ECC_MAX = 5;
constexpr std::uint8_t SIM_LP_MAX = 4;
constexpr std::uint8_t SIM_ONS_MAX = 32;
constexpr std::uint8_t SIM_HZ_CELLS = 21;
constexpr std::uint8_t SIM_RANGE_MAX = 7;  // ranges of a 29-byte range record

// File size table bytes read here.
constexpr unsigned SIM_FS_RECORDS_LO = 0, SIM_FS_RECORDS_HI = 1, SIM_FS_PLMNSEL = 2, SIM_FS_LP = 7, SIM_FS_ONS = 8,
                   SIM_FS_UPL_BYTE = 13, SIM_FS_ECC = 17;

// A dialling size record of ADN or FDN: record count, alpha length and the
// characters a number may have (21 in the main record, 20 more per free
// record of the extension file).
struct SimDialSize {
    std::uint8_t count;
    std::uint8_t alpha_len;
    std::uint16_t max_number_len;
};
// The dialling size record of SDN.
struct SimSdnSize {
    std::uint16_t count;
    std::uint8_t alpha_len;
    std::uint8_t number_len;
};
static_assert(sizeof(SimDialSize) == 4 && sizeof(SimSdnSize) == 4);

// The items, in the card's coding.
struct SimCacheItems {
    std::uint32_t acm1, acm_max, acm2;  // call meters, host order
    SimDialSize adn_size, fdn_size;
    SimSdnSize sdn_size;
    std::uint8_t sst[12];
    std::uint8_t iccid[10];
    std::uint8_t iccid_compare;  // 0x49 same card as the one kept, 0x4A another
    std::uint8_t imsi[9];        // length byte and 8 bytes
    std::uint8_t tmsi[4];
    std::uint8_t lai[5];
    std::uint8_t tmsi_time;
    std::uint8_t lus;
    std::uint8_t kc[8];
    std::uint8_t cksn;
    std::uint8_t plmn_sel[SIM_PLMNSEL_MAX * 3];
    std::uint8_t bcch[16];
    std::uint8_t acc[2];
    std::uint8_t fplmn[SIM_FPLMN_MAX * 3];
    std::uint8_t admin[4];  // EF AD bytes 1 to 4
    std::uint8_t phase[4];  // phase code, operation mode, mode byte, proprietary-DF flag
    std::uint8_t puct[8];
    std::uint8_t lp[SIM_LP_MAX];
    std::uint8_t fdn_state;
    std::uint8_t chv1_state;
    std::uint8_t chv2_state;
    std::uint8_t hplmn_period;
    std::uint8_t smss[8];
    std::uint8_t vmwf[4];
    std::uint8_t cff[4];
    std::uint8_t pcn_info[8];
    std::uint8_t ons[SIM_ONS_MAX];
    std::uint8_t csp[2][40];
    std::uint8_t cbmi[30];
    std::uint8_t rec_6f9f[4];
    std::uint8_t rec_6f92[4];
    std::uint8_t byte_6f9b;
    char ecc_text[SIM_ECC_MAX][8];
    std::uint8_t ecc_raw[SIM_ECC_MAX][3];
    std::uint8_t home_zone[148];
    std::uint8_t cells[4][SIM_HZ_CELLS][4];
    std::uint8_t cbmid[10];
    std::uint8_t ptmsi[4];
    std::uint8_t ptmsi_sig[3];
    std::uint8_t rai[6];
    std::uint8_t raus;
    std::uint8_t gprs_kc[8];
    std::uint8_t gprs_cksn;
    std::uint8_t spn[18];
    std::uint8_t aoc[3];
    std::uint8_t adn_after;    // the byte kept after the ADN size record
    std::uint8_t upl_startup;  // a byte the upper layer sets at start-up
    std::uint8_t range_head[4];
    std::uint8_t range[2][29];  // count, then {upper, lower} 16-bit big-endian bounds
};

// The cache record: the table of 8-byte records at its start, then the items.
struct SimCache {
    std::uint8_t records[SIM_CACHE_SIZE - sizeof(SimCacheItems)];
    SimCacheItems items;
};
static_assert(sizeof(SimCache) == SIM_CACHE_SIZE);

// The control words beside the record.
struct SimCacheControl {
    std::uint32_t valid_a, valid_b;
    std::uint32_t change_a, change_b;
    std::uint8_t tmsi_time_changed;
    std::uint8_t file_sizes[20];
    std::uint8_t range_held[2];
    std::uint8_t info_num_feature;
    std::uint8_t plmn_walk;
    // Bits 0 ADN, 1 FDN, 2 SDN: the upper layer's reading of those records
    // or the usage scan of their extension file is still pending.
    std::uint8_t dial_pending;
};

// ---- Upper layer: the record and its control words ----
// The upper layer fills the items and sets their validity while it reads
// the card; it holds the interrupt lock where the SIM server task may read
// the same item.
SimCache* sim_cache_record();
SimCacheControl* sim_cache_control();
// Copies `length` bytes into the record at `item` (a pointer into the
// record's items) and sets validity bits, under the lock.
void sim_cache_fill(void* item, const void* data, std::size_t length, std::uint32_t valid_a, std::uint32_t valid_b);
// The change marks, and their clearing after the write-back.
void sim_cache_changes_get(std::uint32_t* change_a, std::uint32_t* change_b, std::uint8_t* tmsi_time);
void sim_cache_changes_clear(std::uint32_t change_a, std::uint32_t change_b, bool tmsi_time);
// Clears the write-back requested flag (the location data sent flag of the
// SIM layer flags).
void sim_cache_writeback_done();
// 1 when service `n` (1-based) of the service table is allocated and
// activated (the service table held).
int sim_cache_service_active(unsigned n);

// ---- Resets, write-back requests ----
void sim_cache_reset();
void sim_cache_changed(std::uint8_t reason);
int sim_cache_writeback_request(std::uint8_t reason);
int sim_cache_net_complete();

// ---- Getters: 1 with the item copied, 0 with the buffer untouched ----
int sim_cache_sst_get(std::uint8_t* out);         // 12
int sim_cache_iccid_get(std::uint8_t* out);       // 10
std::uint8_t sim_cache_iccid_compare_get();       // 0 when the ICCID is not held
int sim_cache_imsi_get(std::uint8_t* out);        // 9; 9 x 0xFF when not held
int sim_cache_tmsi_get(std::uint8_t* out);        // 4; not held while FF FF FF FF
int sim_cache_lai_get(std::uint8_t* out);         // 5
int sim_cache_tmsi_time_get(std::uint8_t* out);   // 1
int sim_cache_lus_get(std::uint8_t* out);         // 1
int sim_cache_kc_get(std::uint8_t* out);          // 8
int sim_cache_cksn_get(std::uint8_t* out);        // 1, low 3 bits
int sim_cache_bcch_get(std::uint8_t* out);        // 16
int sim_cache_acc_get(std::uint8_t* out);         // 2
int sim_cache_fplmn_get(std::uint8_t* out);       // 12
int sim_cache_admin_get(std::uint8_t* out);       // 1: administrative data byte 1
int sim_cache_phase_get(std::uint8_t* out);       // 4
int sim_cache_acm_get(std::uint8_t kind, std::uint32_t* out);  // 0 first, 1 second meter
int sim_cache_acm_max_get(std::uint32_t* out);
int sim_cache_puct_get(std::uint8_t* out);        // 8
// The language preference: file size table byte 7 bytes (at most 4).
int sim_cache_lp_get(std::uint8_t* out, std::uint8_t* length);
int sim_cache_fdn_state_get(std::uint8_t* out);
int sim_cache_chv1_state_get(std::uint8_t* out);
int sim_cache_chv2_state_get(std::uint8_t* out);
int sim_cache_hplmn_period_get(std::uint8_t* out);
int sim_cache_smss_get(std::uint8_t* out);        // 8
int sim_cache_vmwf_get(std::uint8_t* out);        // 4
int sim_cache_cff_get(std::uint8_t* out);         // 4
int sim_cache_pcn_info_get(std::uint8_t* out);    // 8
// File size table byte 8 + 1 bytes (at most 32).
int sim_cache_ons_get(std::uint8_t* out, std::uint8_t* length);
int sim_cache_csp_get(std::uint8_t kind, std::uint8_t* out);  // 40
int sim_cache_cbmi_get(std::uint8_t* out);        // 30
int sim_cache_6f9f_get(std::uint8_t* out);        // 4
int sim_cache_6f92_get(std::uint8_t* out);        // 4
int sim_cache_6f9b_get(std::uint8_t* out);        // 1
int sim_cache_home_zone_get(std::uint8_t* out);   // 148
int sim_cache_cbmid_get(std::uint8_t* out);       // 10
int sim_cache_ptmsi_get(std::uint8_t* out);       // 4
int sim_cache_ptmsi_sig_get(std::uint8_t* out);   // 3
int sim_cache_rai_get(std::uint8_t* out);         // 6
int sim_cache_raus_get(std::uint8_t* out);        // 1
int sim_cache_gprs_kc_get(std::uint8_t* out);     // 8
int sim_cache_gprs_cksn_get(std::uint8_t* out);   // 1, low 3 bits
int sim_cache_spn_get(std::uint8_t* out);         // 18
int sim_cache_adn_size_get(SimDialSize* out);
int sim_cache_fdn_size_get(SimDialSize* out);
int sim_cache_sdn_size_get(SimSdnSize* out);
int sim_cache_aoc_get(std::uint8_t* out);         // 3
// The link layer keeps the card status record and the last accepted answer
// to reset (sim_l2.h); these read its copies, under the interrupt lock.
void sim_cache_card_status_get(sim_card_status* out);  // always
// The answer's length (at most SIM_DRV_ATR_MAX) with its bytes.
std::uint8_t sim_cache_atr_get(std::uint8_t* out);
void sim_cache_file_sizes_get(std::uint8_t* out);  // 20, always
// A new block (os_block_dealloc) of the table of 8-byte records, with their
// count; null with a count of 0 when there are none.
std::uint8_t* sim_cache_records_copy(std::uint16_t* count);
std::uint8_t sim_cache_upl_byte_get(unsigned which);  // 0 file size byte 13, 1 start-up byte, 2 after ADN size
int sim_cache_charge_service();

// ---- Setters ----
void sim_cache_tmsi_set(const std::uint8_t* tmsi);
void sim_cache_lai_set(const std::uint8_t* lai);
void sim_cache_tmsi_time_set(std::uint8_t value);
void sim_cache_lus_set(std::uint8_t value);
void sim_cache_cksn_set(std::uint8_t value);
void sim_cache_bcch_set(const std::uint8_t* bcch);
void sim_cache_smss_set(const std::uint8_t* smss);
void sim_cache_vmwf_set(const std::uint8_t* flags);
void sim_cache_cff_set(const std::uint8_t* flags);
void sim_cache_6f9f_set(const std::uint8_t* record);
void sim_cache_6f92_set(const std::uint8_t* record);
void sim_cache_cbmi_set(const std::uint8_t* ids);
void sim_cache_ptmsi_set(const std::uint8_t* ptmsi);
void sim_cache_ptmsi_sig_set(const std::uint8_t* sig);
void sim_cache_rai_set(const std::uint8_t* rai);
void sim_cache_raus_set(std::uint8_t value);
void sim_cache_gprs_cksn_set(std::uint8_t value);

// ---- PLMNs ----
// Two PLMN codes equal by the network library's rule (gsm_plmn_equal; 0
// for a null one); location areas compare with gsm_lai_equal.
int sim_plmn_equal(const std::uint8_t* a, const std::uint8_t* b);
// The home PLMN of the IMSI, a two-digit MNC when digit 6 is 0.
int sim_cache_hplmn(std::uint8_t* plmn);
// The same keeping a digit 6 of 0 (always three MNC digits): the variant
// the network side reads, through the GSM library's home PLMN source. 1
// with the PLMN while the IMSI is held, else 0.
int sim_imsi_home_plmn_get(std::uint8_t* plmn);
// 6 home PLMN or not listed, 5 forbidden.
std::uint8_t sim_cache_fplmn_lookup(const std::uint8_t* plmn);
void sim_cache_fplmn_add(const std::uint8_t* plmn);
void sim_cache_fplmn_remove(const std::uint8_t* plmn);
int sim_cache_plmnsel_first(std::uint8_t* plmn);
int sim_cache_plmnsel_next(std::uint8_t* plmn);
void sim_cache_plmnsel_list(std::uint8_t* out);  // 252 bytes
std::uint8_t sim_cache_plmnsel_member(const std::uint8_t* plmn);  // 3 listed, 4 not
void sim_cache_plmnsel_remove(const std::uint8_t* plmn);
std::uint8_t sim_cache_plmnsel_count();
// {5, 0xF4, TMSI, FF FF FF} or the IMSI's 9 bytes.
int sim_cache_reg_identity(std::uint8_t* out);
// 2 unknown, 1 the value in a range of the home PLMN, 0 otherwise.
std::uint8_t sim_cache_hplmn_range_test(std::uint8_t index, const std::uint8_t* plmn, std::uint16_t value);

// ---- Emergency call codes ----
int sim_cache_ecc_find(const char* code);
void sim_cache_ecc_list(char* out);             // five 8-byte slots
void sim_cache_ecc_raw(std::uint8_t* out);      // 24 bytes: two 3-byte codes per 8-byte slot
std::uint8_t sim_cache_ecc_count();

// ---- Home zone cells ----
int sim_cache_cell_get(std::uint8_t type, std::uint8_t index, std::uint8_t* out);
void sim_cache_cell_set(std::uint8_t type, std::uint8_t index, const std::uint8_t* cell);

// ---- The ciphering indicator and the idle test ----
void sim_cache_cipher_indicator();
int sim_cache_idle();

// ---- Hooks to the other SIM tasks ----
// The cache asks the upper layer for work (0x119C write-back, 0x121E cell
// write) and posts the ciphering-indicator event through these; the idle
// test asks the upper layer and the link layer. Unset hooks do nothing and
// answer 0. The cache starts with sim_cache_hooks_default().
struct SimCacheHooks {
    // Sends an internal request block (the callee owns it).
    void (*upl_send)(void* block) = nullptr;
    // Posts a simple event with one argument.
    void (*event_post)(std::uint16_t event, std::uintptr_t arg) = nullptr;
    // The upper layer waits in its receive.
    int (*upl_waiting)() = nullptr;
    // The link layer's clock-stop mode and clock-stopped flag.
    std::uint8_t (*clock_stop_mode)() = nullptr;
    int (*clock_stopped)() = nullptr;
};
// The requests sent with sim_upl_send and the event posted with
// sim_event_post (one argument); the upper layer's and the link layer's
// hooks of the idle test unset until those tasks are built.
SimCacheHooks sim_cache_hooks_default();
void sim_cache_hooks_set(const SimCacheHooks& hooks);
