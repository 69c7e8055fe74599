// The upper layer's card service data, CHV states, GPRS backup, fixed
// dialling switches, re-initialisation, operator files and TERMINAL PROFILE.
#include "upl_service.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "os_hw.h"
#include "os_mem.h"
#include "pmm.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_proc.h"
#include "upl_task.h"
#include "user_setting.h"

namespace {

UplServiceState g_state{};
bool g_refresh_pending = false;

// The phone supplies 1.8 V cards (a fixed configuration value).
constexpr bool kSupports1V8 = true;

constexpr std::uint8_t kAbsolute = 4;  // READ and UPDATE RECORD mode
constexpr std::uint8_t kCurrent = 4;   // with P1 0: the current record

// SIM services (GSM 11.11 numbering).
constexpr unsigned kSvcAdn = 2, kSvcFdn = 3, kSvcPlmnSel = 7, kSvcMsisdn = 9,
                   kSvcSpn = 17, kSvcGprs = 38;

// Validity word A: the short message store was counted.
constexpr std::uint32_t kSmsStoreAvailable = 0x1000000;

// The user setting of the information-number feature.
constexpr std::uint8_t kInfoNumSetting = 4;

// The cached ICCID's size.
constexpr std::size_t kIccid = 10;

// ---- The GPRS backup's defaults ----
const std::uint8_t kPtmsiDefault[4] = {0xFF, 0xFF, 0xFF, 0xFF};
const std::uint8_t kPtmsiSigDefault[3] = {0xFF, 0xFF, 0xFF};
const std::uint8_t kRaiDefault[6] = {0x00, 0xF0, 0x00, 0x00, 0x00, 0xFF};
const std::uint8_t kRausDefault[1] = {0x01};
const std::uint8_t kGprsKcDefault[9] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x07};

SimCacheItems& Items() { return sim_cache_record()->items; }
SimCacheControl& Control() { return *sim_cache_control(); }

bool Active(unsigned n) { return upl_service_active(n) != 0; }

// ---- The card session ----

std::uint16_t DfGsm() {
    const std::uint16_t df = upl_session().df_gsm;
    return df ? df : UPL_DF_GSM;
}
void DfGsmSet(std::uint16_t df) { upl_session().df_gsm = df; }

// The ADN initialisation ran in this session.
bool AdnJobDone() { return upl_session().init_level == 1 && (upl_session().jobs & UPL_JOB_ADN) == 0; }

// The job state after a REFRESH: the mandatory files, the card files and
// the home zone to be read again; the short message count, varek,
// information numbers and ADN jobs wait for the mandatory files.
void JobsReinit() {
    UplSession& s = upl_session();
    s.init_level = 0;
    s.card_files_read = 0;
    s.jobs &= ~(UPL_JOB_SMS_STORE | UPL_JOB_VAREK | UPL_JOB_INFO_NUM | UPL_JOB_ADN);
    s.jobs |= UPL_JOB_HOME_ZONE;
}

void ReinitFinish() {
    upl_session().idle = 0;
    upl_card_ready_set(true);
}

// ---- Card commands ----

// The answer block of a builder, freed at the end of the scope.
struct Answer {
    void* block = nullptr;
    Answer() = default;
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    ~Answer() {
        if (block) os_block_dealloc(block);
    }
    template <class T>
    const T* as() const {
        return static_cast<const T*>(block);
    }
};

// GET RESPONSE of the selected EF: 104 with its decoded response.
std::uint16_t EfResponse(sim_l2_answer_ef* out) {
    Answer a;
    const std::uint16_t code = sim_cmd_get_response(&a.block);
    std::memset(out, 0, sizeof *out);
    if (code == SIM_ANS_SELECT_EF && a.block) *out = *a.as<sim_l2_answer_ef>();
    return a.block ? code : SIM_ANS_ERROR;
}

std::uint8_t EfStatus(const sim_l2_answer_ef& ef) { return ef.bytes[12 - 5]; }
std::uint8_t EfRecordLength(const sim_l2_answer_ef& ef) { return ef.bytes[SIM_L2_EF_RECORD_LENGTH]; }
// Low nibble of the first access-condition byte: the UPDATE condition.
std::uint8_t EfUpdateAccess(const sim_l2_answer_ef& ef) { return ef.bytes[9 - 5] & 0x0F; }

// READ RECORD of `length` bytes into `data` (bytes the card did not send
// read as 0xFF): 101 when read.
std::uint16_t ReadRecord(std::uint8_t record, std::uint8_t mode, std::uint8_t length, std::uint8_t* data,
                         std::uint8_t* got = nullptr) {
    Answer a;
    const std::uint16_t code = sim_cmd_read_record(record, mode, length, &a.block);
    std::memset(data, 0xFF, length);
    std::uint8_t n = 0;
    if (code == SIM_ANS_READ_RECORD && a.block) {
        const auto* d = a.as<sim_l2_answer_data>();
        n = std::min(d->length, length);
        std::memcpy(data, d->bytes, n);
    }
    if (got) *got = n;
    return a.block ? code : SIM_ANS_ERROR;
}

// READ BINARY of `length` bytes from `offset`: 100 with the bytes read.
std::uint16_t ReadBinary(std::uint16_t offset, std::uint8_t length, std::uint8_t* data, std::uint8_t* got) {
    Answer a;
    const std::uint16_t code = sim_cmd_read_binary(offset, length, &a.block);
    *got = 0;
    if (code == SIM_ANS_READ_BINARY && a.block) {
        const auto* d = a.as<sim_l2_answer_data>();
        *got = std::min(d->length, length);
        std::memcpy(data, d->bytes, *got);
    }
    return a.block ? code : SIM_ANS_ERROR;
}

bool SelectIn(std::uint16_t df, std::uint16_t ef) {
    return upl_df_select(df) == UPL_DF_SELECTED && upl_ef_select(ef) == UPL_EF_SELECTED;
}

bool CardGone(std::uint16_t code) { return code == SIM_ANS_NO_CARD || code == SIM_ANS_MAX_REACHED; }

// ---- The phase and the fixed-dialling state ----

void PhaseSet(std::uint8_t phase) {
    g_state.phase = phase;
    os_irq_disable();
    Items().phase[0] = phase;
    os_irq_enable();
}

void FdnStateSet(bool on) {
    g_state.fdn_active = on ? 1 : 0;
    const std::uint8_t v = g_state.fdn_active;
    sim_cache_fill(&Items().fdn_state, &v, 1, SIM_VA_FDN, 0);
}

void AdnUnderFdnSet() {
    g_state.adn_readable_invalidated = 1;
    const std::uint8_t v = 1;
    sim_cache_fill(&Items().adn_after, &v, 1, 0, 0);
}

// The card's ICCID: the cached one when held, else the start-up's copy.
void CardIccid(std::uint8_t* out) {
    if (Control().valid_a & SIM_VA_ICCID) {
        os_irq_disable();
        std::memcpy(out, Items().iccid, kIccid);
        os_irq_enable();
        return;
    }
    std::memcpy(out, upl_files_state()->iccid, kIccid);
}

void BackupIccidWrite() {
    std::uint8_t iccid[kIccid];
    CardIccid(iccid);
    pmm_record_write(UPL_GPRS_PMM_GROUP, UPL_GPRS_ICCID_RECORD, iccid, kIccid);
}

// The IMSI and LOCI check: EF LOCI valid, or rehabilitated together with
// EF IMSI. 0 when passed, else the failing answer (50 for a card gone at
// the DF).
std::uint16_t LociCheck() {
    const int df = upl_df_select(DfGsm());
    if (df != UPL_DF_SELECTED) return df == UPL_DF_NO_CARD ? SIM_ANS_MAX_REACHED : SIM_ANS_ERROR;
    std::uint16_t r = upl_ef_select(UPL_EF_LOCI);
    if (r != UPL_EF_SELECTED) return r;
    sim_l2_answer_ef ef;
    if ((r = EfResponse(&ef)) != SIM_ANS_SELECT_EF) return r;
    if (EfStatus(ef) & 0x01) return 0;
    g_state.fdn_check_pending = 1;
    if ((r = sim_cmd_rehabilitate()) != SIM_ANS_OK) return r;
    if ((r = upl_ef_select(UPL_EF_IMSI)) != UPL_EF_SELECTED) return r;
    if ((r = sim_cmd_rehabilitate()) != SIM_ANS_OK) return r;
    return 0;
}

// The operator PLMN list: never fails the sequence.
void OplRead() {
    g_state.opl_size = 0;
    if (!SelectIn(UPL_DF_GSM, UPL_EF_OPL)) return;
    sim_l2_answer_ef ef;
    if (EfResponse(&ef) != SIM_ANS_SELECT_EF) return;
    const std::uint8_t length = EfRecordLength(ef);
    if (length == 0) return;
    const unsigned count = ef.file_size / length;
    const unsigned want = std::min<unsigned>(count, UPL_OPL_MAX);
    unsigned read = 0;
    for (; read < want; ++read) {
        std::uint8_t entry[UPL_OPL_ENTRY];
        if (ReadRecord(static_cast<std::uint8_t>(read + 1), kAbsolute, UPL_OPL_ENTRY, entry) != SIM_ANS_READ_RECORD)
            break;
        std::memcpy(g_state.opl[read], entry, UPL_OPL_ENTRY);
    }
    if (read < count) return;
    // The readers take size / 8 entries: never more than were read.
    g_state.opl_size = static_cast<std::uint16_t>(std::min<unsigned>(ef.file_size, read * UPL_OPL_ENTRY));
}

// The MSISDN geometry: false when the file's information could not be had.
bool MsisdnGeometryRead() {
    if (!SelectIn(UPL_DF_TELECOM, UPL_EF_MSISDN)) return true;
    sim_l2_answer_ef ef;
    if (EfResponse(&ef) != SIM_ANS_SELECT_EF) {
        ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
        return false;
    }
    const std::uint8_t length = EfRecordLength(ef);
    if (length != 0) {
        const unsigned count = std::min<unsigned>(ef.file_size / length, 255);
        // The record length: the own number's reads and writes take the
        // alpha identifier's size from it.
        upl_msisdn_geometry_set({static_cast<std::uint8_t>(count), length});
    }
    return true;
}

// The fixed-dialling decision of the service data read: false on a failure
// (reported), with `on` the state.
bool FdnDecide(bool* on) {
    const bool fdn_service = Active(kSvcFdn);
    if (!upl_file_change_refresh_pending() && (!g_state.fdn_check_pending || !fdn_service)) {
        *on = false;
        return true;
    }
    if (upl_file_change_refresh_pending() && !fdn_service) {
        upl_file_change_refresh_set(false);
        *on = false;
        return true;
    }
    if (!Active(kSvcAdn)) {
        *on = true;
        return true;
    }
    sim_l2_answer_ef ef;
    if (!SelectIn(UPL_DF_TELECOM, UPL_EF_ADN) || EfResponse(&ef) != SIM_ANS_SELECT_EF) {
        ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
        return false;
    }
    if ((EfStatus(ef) & 0x01) == 0) {
        *on = true;
        if ((EfStatus(ef) & 0x04) && g_state.phase != UPL_PHASE_1) AdnUnderFdnSet();
        if (!g_state.adn_readable_invalidated) ui_sim_scm_init_status(SIM_SCM_NOT_AVAIL);
    } else {
        *on = false;
    }
    if (upl_df_select(DfGsm()) != UPL_DF_SELECTED) {
        ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
        return false;
    }
    return true;
}

// ---- The GPRS backup ----

// Reads a backup record into `out`, its default when it cannot be read.
void BackupRead(std::uint16_t record, std::uint8_t* out, const std::uint8_t* fallback, std::size_t length) {
    if (pmm_record_read(UPL_GPRS_PMM_GROUP, record, 0, static_cast<std::int32_t>(length), out) != PMM_OK)
        std::memcpy(out, fallback, length);
}

void BackupDefault(std::uint16_t record, const std::uint8_t* fallback, std::size_t length) {
    std::uint8_t copy[16];
    std::memcpy(copy, fallback, length);
    pmm_record_write(UPL_GPRS_PMM_GROUP, record, copy, static_cast<std::int32_t>(length));
}

bool OtherCard() { return upl_files_state()->iccid_compare == UPL_ICCID_OTHER; }

void GprsLociFromBackup() {
    if (OtherCard()) {
        BackupDefault(UPL_GPRS_PTMSI_RECORD, kPtmsiDefault, sizeof kPtmsiDefault);
        BackupDefault(UPL_GPRS_PTMSI_SIG_RECORD, kPtmsiSigDefault, sizeof kPtmsiSigDefault);
        BackupDefault(UPL_GPRS_RAI_RECORD, kRaiDefault, sizeof kRaiDefault);
        BackupDefault(UPL_GPRS_RAUS_RECORD, kRausDefault, sizeof kRausDefault);
    }
    std::uint8_t ptmsi[4], sig[3], rai[6], raus[1];
    BackupRead(UPL_GPRS_PTMSI_RECORD, ptmsi, kPtmsiDefault, sizeof ptmsi);
    BackupRead(UPL_GPRS_PTMSI_SIG_RECORD, sig, kPtmsiSigDefault, sizeof sig);
    BackupRead(UPL_GPRS_RAI_RECORD, rai, kRaiDefault, sizeof rai);
    BackupRead(UPL_GPRS_RAUS_RECORD, raus, kRausDefault, sizeof raus);
    os_irq_disable();
    std::memcpy(Items().ptmsi, ptmsi, sizeof ptmsi);
    std::memcpy(Items().ptmsi_sig, sig, sizeof sig);
    std::memcpy(Items().rai, rai, sizeof rai);
    Items().raus = raus[0];
    Control().valid_b |= SIM_VB_GPRS_LOCI;
    os_irq_enable();
    g_state.gprs_loci_held = 1;
}

void GprsKcFromBackup() {
    if (OtherCard()) BackupDefault(UPL_GPRS_KC_RECORD, kGprsKcDefault, sizeof kGprsKcDefault);
    std::uint8_t kc[9];
    BackupRead(UPL_GPRS_KC_RECORD, kc, kGprsKcDefault, sizeof kc);
    os_irq_disable();
    std::memcpy(Items().gprs_kc, kc, 8);
    Items().gprs_cksn = kc[8];
    Control().valid_b |= SIM_VB_GPRS_KC;
    os_irq_enable();
    volatile std::uint8_t* p = kc;
    for (std::size_t i = 0; i < sizeof kc; ++i) p[i] = 0;
    g_state.gprs_kc_held = 1;
}

// A GPRS file read from the card in DF GSM, or its backup.
void GprsFileRead(std::uint16_t file, void (*backup)()) {
    if (Active(kSvcGprs) && upl_df_select(DfGsm()) == UPL_DF_SELECTED && sim_file_read_or_init(file) == 1)
        return;
    backup();
}

// ---- The home zone ----

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::uint8_t ZoneByteB(unsigned zone) {
    UplHomeZone hz;
    os_irq_disable();
    std::memcpy(&hz, Items().home_zone, sizeof hz);
    os_irq_enable();
    return hz.zone[zone].byte_b;
}

// ---- Varek ----

constexpr std::uint8_t kVarekOptions = 0x10 | 0x20;
constexpr std::uint8_t kVarekMinRecord = 5;

// The proprietary option word the card start-up fills from EFs 0x6F93 and
// 0x6F9F (the cache keeps it in host order).
std::uint32_t ProprietaryOptions() {
    std::uint32_t w;
    os_irq_disable();
    std::memcpy(&w, Items().rec_6f9f, sizeof w);
    os_irq_enable();
    return w;
}

// The mode value of EF 0x6F91: the card phase record's mode byte.
void Mode6f91Reset() {
    os_irq_disable();
    Items().phase[2] = 0;
    os_irq_enable();
}

UplServiceCalls CallsDefault() {
    UplServiceCalls calls;
    calls.proprietary_options = ProprietaryOptions;
    calls.mode_6f91_reset = Mode6f91Reset;
    return calls;
}
UplServiceCalls g_calls = CallsDefault();

void VarekFree() {
    if (g_state.varek) os_block_dealloc(g_state.varek);
    g_state.varek = nullptr;
    g_state.varek_count = 0;
    g_state.varek_next = 0;
    g_state.varek_record_length = 0;
}

}  // namespace

const std::uint8_t upl_terminal_profile[1 + UPL_TERMINAL_PROFILE_LENGTH] = {
    UPL_TERMINAL_PROFILE_LENGTH, 0x5F, 0x67, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x04, 0x04};

UplServiceState* upl_service_state() { return &g_state; }

void upl_service_reset() {
    VarekFree();
    std::memset(&g_state, 0, sizeof g_state);
    const std::uint8_t no = 0;
    sim_cache_fill(&Items().adn_after, &no, 1, 0, 0);
}

std::uint8_t upl_card_phase() { return g_state.phase; }

int upl_service_active(unsigned n) { return sim_cache_service_active(n); }

UplServiceCalls upl_service_calls_default() { return CallsDefault(); }
void upl_service_calls_set(const UplServiceCalls& calls) { g_calls = calls; }

// ---- DF GSM and the supply voltage ----

std::uint16_t upl_df_gsm_select_voltage() {
    // From the MF, so that DF GSM is really selected.
    sim_flags.current_df = UPL_MF;
    sim_flags.current_ef = 0;
    int r = upl_df_select(DfGsm());
    if (r == UPL_DF_FAILED) {
        const std::uint16_t answer = kSupports1V8 ? sim_cmd_switch_3v() : SIM_ANS_OK;
        sim_flags.current_df = 0;
        if (answer == SIM_ANS_OK) {
            r = upl_df_select(DfGsm());
        } else {
            r = answer == 0 ? UPL_RC_NO_DF_GSM : answer;
        }
    }
    if (r == UPL_DF_MF_INSTEAD) {
        DfGsmSet(DfGsm() == UPL_DF_GSM ? UPL_DF_GSM_ALT : UPL_DF_GSM);
        r = upl_df_select(DfGsm());
    }
    if (r == UPL_DF_SELECTED) {
        Answer a;
        const std::uint16_t answer = sim_cmd_status(&a.block);
        if (answer == SIM_ANS_STATUS && a.block) {
            if (!kSupports1V8) {
                r = SIM_ANS_OK;
            } else if (a.as<sim_l2_answer_status>()->five_volt_only) {
                r = UPL_RC_5V_CARD;
            } else {
                r = sim_cmd_voltage_check();
            }
            sim_flags.current_df = 0;
        } else {
            r = answer;
        }
    }
    switch (r) {
    case SIM_ANS_NO_CARD:
    case UPL_DF_NO_CARD:
        return UPL_RC_DISCONNECTED;
    case UPL_DF_SELECTED:
    case SIM_ANS_OK:
    case SIM_ANS_STATUS:
        return UPL_RC_DONE;
    case UPL_RC_NO_DF_GSM:
    case UPL_RC_5V_CARD:
        return static_cast<std::uint16_t>(r);
    default:
        return 0;
    }
}

// ---- CHV states ----

std::uint8_t upl_chv_status_read() {
    std::uint8_t chv1 = 7, chv2 = 7;
    const int df = upl_df_select(DfGsm());
    if (df == UPL_DF_NO_CARD) {
        chv1 = chv2 = 6;
    } else if (df == UPL_DF_SELECTED) {
        Answer a;
        const std::uint16_t answer = sim_cmd_status(&a.block);
        if (answer == SIM_ANS_STATUS && a.block) {
            const auto& s = *a.as<sim_l2_answer_status>();
            const sim_l2_status_counter& c1 = s.chv[0];
            const sim_l2_status_counter& u1 = s.chv[1];
            const sim_l2_status_counter& c2 = s.chv[2];
            const sim_l2_status_counter& u2 = s.chv[3];
            if (!c1.initialised) {
                chv1 = 0;
            } else if (c1.attempts == 0) {
                g_state.mandatory_state = 0;
                chv1 = u1.attempts ? 3 : 4;
            } else if (s.chv1_disabled) {
                chv1 = 5;
            } else {
                chv1 = upl_card_ready() ? UPL_CHV1_VERIFIED : UPL_CHV1_REQUIRED;
            }
            if (!c2.initialised) {
                chv2 = 0;
            } else if (c2.attempts == 0) {
                chv2 = u2.attempts ? 3 : 4;
            } else {
                chv2 = upl_chv2_state() == UPL_CHV2_VERIFIED ? UPL_CHV2_VERIFIED : UPL_CHV2_REQUIRED;
            }
        } else if (answer == SIM_ANS_NO_CARD) {
            chv1 = chv2 = 6;
        }
    }
    os_irq_disable();
    upl_chv1_state_set(chv1);
    upl_chv2_state_set(chv2);
    Control().valid_a |= SIM_VA_CHV1 | SIM_VA_CHV2;
    os_irq_enable();
    return chv2;
}

// ---- The service data ----

int upl_service_data_read() {
    g_state.fdn_check_pending = 0;
    // What the fixed-dialling decision finds about EF ADN.
    g_state.adn_readable_invalidated = 0;
    const std::uint8_t no = 0;
    sim_cache_fill(&Items().adn_after, &no, 1, 0, 0);
    // The phase.
    if (upl_df_select(DfGsm()) != UPL_DF_SELECTED) return 0;
    std::uint8_t phase = UPL_PHASE_1;
    const std::uint16_t r = sim_file_read(UPL_EF_PHASE);
    if (r == 1) {
        os_irq_disable();
        phase = Items().phase[0];
        os_irq_enable();
    } else if (r != SIM_ANS_NOT_FOUND) {
        return 0;
    }
    PhaseSet(phase);
    if (phase > UPL_PHASE_2 && upl_terminal_profile_send() != 1) PhaseSet(UPL_PHASE_2);
    // The service table, the IMSI and LOCI, the administrative data.
    if (sim_file_read(UPL_EF_SST) != 1) return 0;
    if (g_state.phase != UPL_PHASE_1 && LociCheck() != 0) return 0;
    if (upl_df_select(DfGsm()) != UPL_DF_SELECTED || sim_file_read(UPL_EF_AD) != 1) return 0;
    os_irq_disable();
    Control().valid_a |= 0x4000;
    os_irq_enable();
    if (sim_file_read(UPL_EF_IMSI) != 1) return 0;
    const std::uint16_t acc = sim_file_read(UPL_EF_ACC);
    if (acc != 1 && acc != SIM_ANS_NOT_FOUND) return 0;
    // The information-number feature.
    std::uint8_t setting = 0;
    g_state.info_num_feature = user_setting_get(kInfoNumSetting, 0, &setting) == 0 && setting != 0 ? 1 : 0;
    Control().info_num_feature = g_state.info_num_feature;
    // The service provider name and the operator name.
    if (Active(kSvcSpn)) {
        const std::uint16_t spn = sim_file_read(UPL_EF_SPN);
        if (spn != 1 && spn != SIM_ANS_NOT_FOUND && spn != SIM_ANS_WRONG_LENGTH) return 0;
    }
    const std::uint16_t ons = sim_file_read(UPL_EF_ONS);
    if (ons != 1 && ons != SIM_ANS_NOT_FOUND) return 0;
    OplRead();
    // The proprietary name file.
    if (upl_files_state()->proprietary_df) {
        const int df = upl_df_select(UPL_DF_PROPRIETARY);
        if (df != UPL_DF_SELECTED && df != UPL_DF_MF_INSTEAD) return 0;
        const std::uint16_t p = sim_file_read(UPL_EF_6F9B);
        if (p != 1 && p != SIM_ANS_NOT_FOUND && p != SIM_ANS_WRONG_LENGTH) return 0;
    }
    if (Active(kSvcMsisdn) && !MsisdnGeometryRead()) return 0;
    // The fixed-dialling state.
    bool fdn = false;
    if (!FdnDecide(&fdn)) return 0;
    FdnStateSet(fdn);
    if (fdn) {
        ui_sim_fdn_enable_status(UI_SIM_FDN_ACTIVATE_OK);
    } else {
        ui_sim_fdn_disable_status(UI_SIM_FDN_DEACTIVATE_OK);
    }
    return 1;
}

// ---- The mandatory files ----

std::uint16_t upl_mandatory_files_read() {
    if (upl_iccid_changed() != UPL_ICCID_SAME) BackupIccidWrite();
    if (g_state.mandatory_state == 0) {
        const int df = upl_df_select(DfGsm());
        if (df != UPL_DF_SELECTED) {
            if (df != UPL_DF_NO_CARD) ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
            g_state.mandatory_state = static_cast<std::uint8_t>(df);
            return df == UPL_DF_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_MANDATORY_FAILED;
        }
        const struct {
            std::uint16_t file;
            unsigned service;
        } files[] = {{UPL_EF_BCCH, 0}, {UPL_EF_LOCI, 0}, {UPL_EF_PLMNSEL, kSvcPlmnSel}, {UPL_EF_KC, 0},
                     {UPL_EF_FPLMN, 0}};
        for (const auto& f : files) {
            if (f.service && !Active(f.service)) continue;
            const std::uint16_t r = sim_file_read_or_init(f.file);
            if (r != 1) {
                g_state.mandatory_state = static_cast<std::uint8_t>(r);
                return CardGone(r) ? UPL_RC_CARD_LOST : UPL_RC_MANDATORY_FAILED;
            }
        }
        if (upl_files_state()->proprietary_df) {
            // The mode value EF 0x6F91 gives, read again below.
            if (g_calls.mode_6f91_reset) g_calls.mode_6f91_reset();
            const int p = upl_df_select(UPL_DF_PROPRIETARY);
            if (p != UPL_DF_SELECTED) {
                g_state.mandatory_state = static_cast<std::uint8_t>(p);
                return p == UPL_DF_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_MANDATORY_FAILED;
            }
            const std::uint16_t r = sim_file_read(UPL_EF_6F91);
            if (r != 1 && r != SIM_ANS_NOT_FOUND && r != SIM_ANS_WRONG_LENGTH) {
                g_state.mandatory_state = static_cast<std::uint8_t>(r);
                return CardGone(r) ? UPL_RC_CARD_LOST : UPL_RC_MANDATORY_FAILED;
            }
        }
        GprsFileRead(UPL_EF_GPRS_LOCI, GprsLociFromBackup);
        GprsFileRead(UPL_EF_GPRS_KC, GprsKcFromBackup);
        g_state.mandatory_state = 1;
    }
    if (g_state.mandatory_state == 1) return UPL_RC_MANDATORY_READ;
    return CardGone(g_state.mandatory_state) ? UPL_RC_CARD_LOST : UPL_RC_MANDATORY_FAILED;
}

int upl_bcch_reread() {
    return upl_df_select(DfGsm()) == UPL_DF_SELECTED && sim_file_read_or_init(UPL_EF_BCCH) == 1 ? 1 : 0;
}

// ---- Advice of charge ----

std::uint16_t upl_acm_read(std::uint16_t file) {
    if (file != UPL_EF_ACM && file != UPL_EF_ACM2) return 0;
    if (upl_ef_select(file) != UPL_EF_SELECTED) return 0;
    std::uint8_t v[3];
    std::uint8_t got = 0;
    if (ReadRecord(0, kCurrent, sizeof v, v, &got) != SIM_ANS_READ_RECORD || got < sizeof v) return 0;
    const std::uint32_t value = (std::uint32_t{v[0]} << 16) | (std::uint32_t{v[1]} << 8) | v[2];
    if (file == UPL_EF_ACM) {
        sim_cache_fill(&Items().acm1, &value, sizeof value, SIM_VA_ACM, 0);
    } else {
        sim_cache_fill(&Items().acm2, &value, sizeof value, SIM_VA_ACM2, 0);
    }
    return 1;
}

std::uint16_t upl_aoc_access_read(std::uint16_t file) {
    const std::uint16_t selected = upl_ef_select(file);
    if (selected != UPL_EF_SELECTED) return selected;
    sim_l2_answer_ef ef;
    const std::uint16_t r = EfResponse(&ef);
    if (r != SIM_ANS_SELECT_EF) return r;
    const std::uint8_t access = EfUpdateAccess(ef);
    if (file == UPL_EF_ACMMAX) g_state.update_access[0] = access;
    if (file == UPL_EF_ACM) g_state.update_access[1] = access;
    if (file == UPL_EF_PUCT) g_state.update_access[2] = access;
    return 1;
}

// ---- The GPRS backup ----

std::uint8_t upl_iccid_changed() {
    std::uint8_t stored[kIccid];
    if (pmm_record_read(UPL_GPRS_PMM_GROUP, UPL_GPRS_ICCID_RECORD, 0, kIccid, stored) != PMM_OK)
        return UPL_ICCID_OTHER;
    std::uint8_t card[kIccid];
    CardIccid(card);
    return std::memcmp(stored, card, kIccid) == 0 ? UPL_ICCID_SAME : UPL_ICCID_OTHER;
}

std::uint8_t upl_gprs_backup_write(std::uint16_t file, std::uint16_t offset, std::uint8_t length,
                                   const std::uint8_t* data) {
    std::uint16_t record;
    std::size_t size;
    if (file == UPL_EF_GPRS_KC) {
        record = UPL_GPRS_KC_RECORD;
        size = 9;
    } else if (file == UPL_EF_GPRS_LOCI && offset == 0) {
        record = UPL_GPRS_PTMSI_RECORD;
        size = 4;
    } else if (file == UPL_EF_GPRS_LOCI && offset == 4) {
        record = UPL_GPRS_PTMSI_SIG_RECORD;
        size = 3;
    } else if (file == UPL_EF_GPRS_LOCI && offset == 7) {
        record = UPL_GPRS_RAI_RECORD;
        size = 6;
    } else if (file == UPL_EF_GPRS_LOCI && offset == 13) {
        record = UPL_GPRS_RAUS_RECORD;
        size = 1;
    } else {
        return PMM_RANGE;
    }
    if (!data || length != size) return PMM_RANGE;
    std::uint8_t copy[9];
    std::memcpy(copy, data, size);
    std::uint8_t status = PMM_OK;
    pmm_record_write(UPL_GPRS_PMM_GROUP, record, copy, static_cast<std::int32_t>(size), &status);
    volatile std::uint8_t* p = copy;
    for (std::size_t i = 0; i < sizeof copy; ++i) p[i] = 0;
    if (status != PMM_OK) return status;
    BackupIccidWrite();
    return 1;
}

// ---- Fixed dialling ----

std::uint16_t upl_fdn_enable() {
    std::uint16_t last = SIM_ANS_OK;
    bool ok = Active(kSvcFdn);
    if (ok && !g_state.fdn_active) {
        const int df = upl_df_select(UPL_DF_TELECOM);
        if (df != UPL_DF_SELECTED) {
            ok = false;
            if (df == UPL_DF_NO_CARD) last = SIM_ANS_NO_CARD;
        } else if ((last = upl_ef_select(UPL_EF_ADN)) != UPL_EF_SELECTED ||
                   (last = sim_cmd_invalidate()) != SIM_ANS_OK || (last = LociCheck()) != 0) {
            ok = false;
        }
    }
    if (!ok) {
        ui_sim_fdn_enable_status(UI_SIM_FDN_ACTIVATE_NOT_ALLOWED);
        return CardGone(last) ? UPL_RC_CARD_LOST : UPL_RC_DONE;
    }
    sim_flags.current_df = 0;
    sim_l2_answer_ef ef;
    if (SelectIn(UPL_DF_TELECOM, UPL_EF_ADN) && EfResponse(&ef) == SIM_ANS_SELECT_EF) {
        if ((EfStatus(ef) & 0x04) && g_state.phase != UPL_PHASE_1) AdnUnderFdnSet();
    } else {
        ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
    }
    FdnStateSet(true);
    ui_sim_fdn_enable_status(UI_SIM_FDN_ACTIVATE_OK);
    return g_state.adn_readable_invalidated ? UPL_RC_DONE : UPL_RC_SCM_NOT_AVAIL;
}

std::uint16_t upl_fdn_disable() {
    std::uint16_t last = 0;
    if (Active(kSvcFdn) && Active(kSvcAdn)) {
        const int df = upl_df_select(UPL_DF_TELECOM);
        if (df == UPL_DF_NO_CARD) {
            last = SIM_ANS_NO_CARD;
        } else if (df == UPL_DF_SELECTED && (last = upl_ef_select(UPL_EF_ADN)) == UPL_EF_SELECTED) {
            last = sim_cmd_rehabilitate();
        }
    }
    sim_flags.current_ef = 0;
    if (last == 1 || last == SIM_ANS_OK) {
        FdnStateSet(false);
        ui_sim_fdn_disable_status(UI_SIM_FDN_DEACTIVATE_OK);
        if (AdnJobDone()) {
            ui_sim_scm_init_status(0xC4);
        } else {
            upl_session().idle = 0;
            upl_session().jobs |= UPL_JOB_ADN;
        }
        return UPL_RC_DONE;
    }
    ui_sim_fdn_disable_status(UI_SIM_FDN_DEACTIVATE_NOT_ALLOW);
    return CardGone(last) ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

// ---- Re-initialisation ----

std::uint16_t upl_card_reinit() {
    JobsReinit();
    // The home zone to be read again, the PLMN selector list emptied, the
    // short message store to be counted again.
    os_irq_disable();
    Control().valid_b &= ~(SIM_VB_HOME_ZONE | (0xFu * SIM_VB_CELLS));
    Control().valid_a &= ~(SIM_VA_PLMNSEL | kSmsStoreAvailable);
    std::memset(Items().plmn_sel, 0xFF, sizeof Items().plmn_sel);
    Control().file_sizes[SIM_FS_PLMNSEL] = 0;
    os_irq_enable();
    upl_number_files_reset();
    upl_ext_reset();
    upl_sms_store_reset();
    VarekFree();
    g_state.mandatory_state = 0;
    g_state.hz_counter = 0;
    DfGsmSet(UPL_DF_GSM);
    sim_flags.current_df = UPL_MF;
    sim_flags.current_ef = 0;

    std::uint16_t result = 0;
    int r = upl_df_select(UPL_DF_GSM);
    if (r == UPL_DF_MF_INSTEAD) {
        DfGsmSet(UPL_DF_GSM_ALT);
        r = upl_df_select(UPL_DF_GSM_ALT);
    }
    bool gone = r == UPL_DF_NO_CARD;
    if (!gone && r == UPL_DF_SELECTED) {
        const int mf = upl_df_select(UPL_MF);
        const std::uint16_t iccid = mf == UPL_DF_SELECTED ? sim_file_read(UPL_EF_ICCID) : 0;
        if (mf == UPL_DF_NO_CARD || iccid == SIM_ANS_NO_CARD) gone = true;
        if (!gone) {
            if (iccid == 1) BackupIccidWrite();
            const int gsm = upl_df_select(DfGsm());
            if (gsm == UPL_DF_NO_CARD) gone = true;
        }
        std::uint16_t lp = 1;
        if (!gone) {
            lp = sim_lp_read();
            if (lp == UPL_DF_NO_CARD) gone = true;
        }
        if (!gone && lp == 0) {
            ReinitFinish();
            return 0;
        }
        if (!gone) {
            const int p = upl_df_select(UPL_DF_PROPRIETARY);
            const std::uint16_t ef = p == UPL_DF_SELECTED ? upl_ef_select(UPL_EF_6F98) : 0;
            if (p == UPL_DF_NO_CARD || ef == SIM_ANS_NO_CARD) gone = true;
            const std::uint8_t present = p == UPL_DF_SELECTED && ef == UPL_EF_SELECTED ? 1 : 0;
            upl_files_state()->proprietary_df = present;
            sim_cache_fill(&Items().phase[3], &present, 1, 0, 0);
        }
    }
    if (gone) {
        ReinitFinish();
        return UPL_RC_DISCONNECTED;
    }
    if (upl_chv1_state() == UPL_CHV1_DISABLED) {
        result = upl_service_data_read() ? UPL_RC_INIT_OK : 0;
    } else if (upl_service_data_read()) {
        upl_session().auto_reverify = 1;
        result = UPL_RC_VERIFIED;
    }
    ReinitFinish();
    return result;
}

// ---- Home zone ----

std::uint16_t upl_home_zone_read() {
    if (upl_df_select(UPL_DF_HOME_ZONE) != UPL_DF_SELECTED) return UPL_RC_HZ_NONE;
    if ((Control().valid_b & SIM_VB_HOME_ZONE) == 0) {
        if (upl_ef_select(UPL_EF_HZ_PARAMS) != UPL_EF_SELECTED) return UPL_RC_HZ_FAILED;
        std::uint16_t size = 0;
        if (sim_file_size(&size) != 1) return UPL_RC_HZ_FAILED;
        std::uint8_t file[sizeof(UplHomeZone)];
        const auto want = static_cast<std::uint8_t>(std::min<std::size_t>(size, sizeof file));
        std::uint8_t got = 0;
        if (ReadBinary(0, want, file, &got) != SIM_ANS_READ_BINARY) return UPL_RC_HZ_FAILED;
        UplHomeZone hz;
        upl_home_zone_parse(file, got, &hz);
        static_assert(sizeof hz == sizeof(SimCacheItems::home_zone));
        sim_cache_fill(Items().home_zone, &hz, sizeof hz, 0, SIM_VB_HOME_ZONE);
        g_state.hz_counter = 1;
    }
    for (unsigned zone = 0; zone < 4; ++zone) {
        const std::uint32_t done = SIM_VB_CELLS << zone;
        if (ZoneByteB(zone) == 0 || (Control().valid_b & done)) continue;
        if (upl_ef_select(static_cast<std::uint16_t>(UPL_EF_HZ_PARAMS + zone + 1)) != UPL_EF_SELECTED)
            return UPL_RC_HZ_FAILED;
        if (g_state.hz_counter < 1 || g_state.hz_counter > SIM_HZ_CELLS) g_state.hz_counter = 1;
        std::uint8_t cell[4];
        if (ReadRecord(g_state.hz_counter, kAbsolute, sizeof cell, cell) != SIM_ANS_READ_RECORD)
            return UPL_RC_HZ_FAILED;
        os_irq_disable();
        std::memcpy(Items().cells[zone][g_state.hz_counter - 1], cell, sizeof cell);
        os_irq_enable();
        if (++g_state.hz_counter > SIM_HZ_CELLS) {
            g_state.hz_counter = 1;
            os_irq_disable();
            Control().valid_b |= done;
            os_irq_enable();
        }
        return UPL_RC_HZ_MORE;
    }
    upl_session().jobs &= ~UPL_JOB_HOME_ZONE;
    return UPL_RC_HZ_DONE;
}

std::uint16_t upl_home_zone_cell_write(std::uint8_t type, std::uint8_t index) {
    if (type < 1 || type > 4 || index < 1 || index > SIM_HZ_CELLS) return UPL_RC_DONE;
    if (!SelectIn(UPL_DF_HOME_ZONE, static_cast<std::uint16_t>(UPL_EF_HZ_PARAMS + type))) return UPL_RC_DONE;
    std::uint8_t cell[4];
    os_irq_disable();
    std::memcpy(cell, Items().cells[type - 1][index - 1], sizeof cell);
    os_irq_enable();
    sim_cmd_update_record(index, kAbsolute, sizeof cell, cell);
    sim_cache_changes_clear(0, SIM_CB_CELLS << (type - 1), false);
    return UPL_RC_DONE;
}

// ---- Varek ----

std::uint16_t upl_varek_list_read() {
    const std::uint32_t options = g_calls.proprietary_options ? g_calls.proprietary_options() : 0;
    if ((options & kVarekOptions) != kVarekOptions) return UPL_RC_VAREK_NONE;
    if (upl_df_select(UPL_DF_PROPRIETARY) != UPL_DF_SELECTED) return UPL_RC_VAREK_NONE;
    if (upl_ef_select(UPL_EF_VAREK) != UPL_EF_SELECTED) return UPL_RC_VAREK_FAILED;
    if (g_state.varek_next == 0) {
        sim_l2_answer_ef ef;
        if (EfResponse(&ef) != SIM_ANS_SELECT_EF) return UPL_RC_VAREK_FAILED;
        const std::uint8_t length = EfRecordLength(ef);
        if (length < kVarekMinRecord || ef.file_size == 0) return UPL_RC_VAREK_NONE;
        // READ RECORD addresses records 1 to 255.
        const unsigned count = std::min<unsigned>(ef.file_size / length, 255);
        if (count == 0) return UPL_RC_VAREK_NONE;
        VarekFree();
        g_state.varek = static_cast<std::uint16_t*>(os_block_alloc(count * sizeof(std::uint16_t)));
        if (!g_state.varek) return UPL_RC_VAREK_FAILED;
        std::memset(g_state.varek, 0, count * sizeof(std::uint16_t));
        g_state.varek_count = static_cast<std::uint16_t>(count);
        g_state.varek_record_length = length;
        g_state.varek_next = 1;
    }
    if (g_state.varek_next > g_state.varek_count) return UPL_RC_VAREK_DONE;
    std::uint8_t record[255];
    if (ReadRecord(static_cast<std::uint8_t>(g_state.varek_next), kAbsolute, g_state.varek_record_length, record) !=
        SIM_ANS_READ_RECORD)
        return UPL_RC_VAREK_FAILED;
    g_state.varek[g_state.varek_next - 1] = static_cast<std::uint16_t>(record[0] << 8 | record[1]);
    ++g_state.varek_next;
    return g_state.varek_next <= g_state.varek_count ? UPL_RC_VAREK_MORE : UPL_RC_VAREK_DONE;
}

std::uint16_t upl_varek_record_read(std::uint16_t record, std::uint8_t* first, std::uint8_t* second) {
    if (record == 0 || record > g_state.varek_count || g_state.varek_record_length < kVarekMinRecord)
        return UPL_RC_VAREK_READ_FAILED;
    if (!SelectIn(UPL_DF_PROPRIETARY, UPL_EF_VAREK)) return UPL_RC_VAREK_READ_FAILED;
    std::uint8_t data[255];
    if (ReadRecord(static_cast<std::uint8_t>(record), kAbsolute, g_state.varek_record_length, data) !=
        SIM_ANS_READ_RECORD)
        return UPL_RC_VAREK_READ_FAILED;
    if (first) *first = data[3];
    if (second) *second = data[4];
    return UPL_RC_VAREK_READ_OK;
}

// ---- Operator names ----

std::uint16_t upl_proprietary_name_read(std::uint8_t* buffer) {
    if (!buffer || !SelectIn(UPL_DF_PROPRIETARY, UPL_EF_6F9B)) return UPL_RC_DONE;
    std::uint8_t name[20];
    std::uint8_t got = 0;
    if (ReadBinary(1, sizeof name, name, &got) == SIM_ANS_READ_BINARY && got > 0) {
        std::memcpy(buffer, name, got);
        buffer[got] = 0;
        gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, buffer, got);
    }
    return UPL_RC_DONE;
}

std::uint16_t upl_network_name_read(std::uint8_t number) {
    auto* name = static_cast<UplNetworkName*>(os_block_alloc(sizeof(UplNetworkName)));
    if (!name) return UPL_RC_DONE;
    std::memset(name, 0, sizeof *name);
    bool ok = false;
    sim_flags.current_df = 0;
    sim_l2_answer_ef ef;
    if (number != 0 && SelectIn(UPL_DF_GSM, UPL_EF_PNN) && EfResponse(&ef) == SIM_ANS_SELECT_EF) {
        const std::uint8_t length = EfRecordLength(ef);
        const unsigned count = length ? ef.file_size / length : 0;
        std::uint8_t record[255];
        std::uint8_t got = 0;
        ok = count != 0 && count >= number &&
             ReadRecord(number, kAbsolute, length, record, &got) == SIM_ANS_READ_RECORD &&
             upl_network_name_parse(record, got, name);
    }
    if (!sim_event_post(sim_event_word(SIM_EV_PLMN, 2), ok ? 1 : 0, reinterpret_cast<SimWord>(name)))
        upl_network_name_free(name);
    return UPL_RC_DONE;
}

void upl_network_name_free(UplNetworkName* name) {
    if (!name) return;
    if (name->full) os_block_dealloc(name->full);
    if (name->short_name) os_block_dealloc(name->short_name);
    os_block_dealloc(name);
}

// ---- Parsers of the card's bytes ----

void upl_home_zone_parse(const std::uint8_t* data, std::size_t length, UplHomeZone* out) {
    std::uint8_t file[UPL_HOME_ZONE_FILE] = {};
    if (data) std::memcpy(file, data, std::min(length, sizeof file));
    UplHomeZone hz{};
    hz.zones = file[0];
    std::memcpy(hz.first_number, file + 1, sizeof hz.first_number);
    std::memcpy(hz.second_number, file + 9, sizeof hz.second_number);
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint8_t* z = file + 17 + 26 * i;
        UplHomeZoneEntry& e = hz.zone[i];
        e.byte_a = z[0];
        e.x = Be32(z + 1);
        e.y = Be32(z + 5);
        e.radius = Be32(z + 9);
        e.byte_b = z[13];
        std::memcpy(e.name, z + 14, sizeof e.name);
    }
    std::memcpy(out, &hz, sizeof hz);
}

bool upl_network_name_parse(const std::uint8_t* record, std::size_t length, UplNetworkName* out) {
    if (out->full) os_block_dealloc(out->full);
    if (out->short_name) os_block_dealloc(out->short_name);
    std::memset(out, 0, sizeof *out);
    if (!record || length < 2) return false;
    // The full name: its bytes must lie inside the record.
    const std::uint8_t full = record[1];
    if (2u + full > length) return false;
    std::uint8_t* bytes = nullptr;
    if (full) {
        bytes = static_cast<std::uint8_t*>(os_block_alloc(full));
        if (!bytes) return false;
        std::memcpy(bytes, record + 2, full);
    }
    out->full_tag = record[0];
    out->full_length = full;
    out->full = bytes;
    // The short name, when it follows inside the record.
    const std::size_t at = 2u + full;
    if (at + 2 > length) return true;
    const std::uint8_t n = record[at + 1];
    if (at + 2 + n > length) return true;
    std::uint8_t* s = nullptr;
    if (n) {
        s = static_cast<std::uint8_t*>(os_block_alloc(n));
        if (!s) return true;
        std::memcpy(s, record + at + 2, n);
    }
    out->short_tag = record[at];
    out->short_length = n;
    out->short_name = s;
    return true;
}

// ---- TERMINAL PROFILE ----

std::uint16_t upl_terminal_profile_send() {
    const std::uint16_t answer = sim_cmd_terminal_profile(upl_terminal_profile);
    if (answer == SIM_ANS_OK) {
        sim_l2_proactive_arm();
        return 1;
    }
    return answer == SIM_ANS_NO_CARD ? UPL_DF_NO_CARD : 0;
}

bool upl_file_change_refresh_pending() { return g_refresh_pending; }
void upl_file_change_refresh_set(bool pending) { g_refresh_pending = pending; }
