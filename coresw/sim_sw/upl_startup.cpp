// The card start-up, the file read sequence of the card-files job, the
// language preference read and the resets of the elementary files' state.
#include <cstring>

#include "os_hw.h"
#include "sim_cause.h"
#include "sim_msg.h"
#include "upl_files.h"
#include "upl_proc.h"

namespace {

int VerifyPost(const char* code) { return sim_upl_code_send(SIM_UPL_PIN_VERIFY, code); }

UplStartCalls g_calls = upl_start_calls_default();

SimCacheItems& I() { return sim_cache_record()->items; }

bool Lost(std::uint16_t code) { return code == SIM_ANS_NO_CARD || code == UPL_DF_NO_CARD; }

std::uint32_t PcnWord() {
    std::uint32_t w;
    os_irq_disable();
    std::memcpy(&w, I().pcn_info + 4, sizeof w);
    os_irq_enable();
    return w;
}

bool PcnValid() {
    os_irq_disable();
    const bool valid = (sim_cache_control()->valid_a & SIM_VA_PCN) != 0;
    os_irq_enable();
    return valid;
}

bool Service(unsigned n) { return sim_cache_service_active(n) != 0; }

// The record count and alpha length of the selected record file whose
// records carry `fixed` bytes besides the alpha identifier.
bool Geometry(std::uint8_t fixed, std::uint8_t* count, std::uint8_t* alpha, std::uint8_t* record_length) {
    UplEfInfo info;
    const UplFileOps& ops = upl_file_ops_get();
    if (!ops.ef_info || ops.ef_info(ops.context, &info) != SIM_ANS_SELECT_EF) return false;
    *record_length = info.record_length;
    if (info.record_length < fixed) {
        *count = *alpha = 0;
    } else {
        const unsigned n = info.size / info.record_length;
        *count = static_cast<std::uint8_t>(n > 255 ? 255 : n);
        *alpha = static_cast<std::uint8_t>(info.record_length - fixed);
    }
    return true;
}

// The steps of the file read sequence; each false ends it with `answer`.
struct FilesRead {
    std::uint16_t answer = UPL_FILE_OK;

    // A read whose loss of the card ends the sequence.
    bool Read(std::uint16_t (*read)(std::uint16_t), std::uint16_t file) {
        const std::uint16_t r = read(file);
        if (Lost(r)) {
            answer = r;
            return false;
        }
        return true;
    }
    bool Df(std::uint16_t df) {
        const int r = upl_df_select(df);
        if (r == UPL_DF_SELECTED) return true;
        if (Lost(static_cast<std::uint16_t>(r))) {
            answer = static_cast<std::uint16_t>(r);
            return false;
        }
        return true;  // the files of the DF are not there; they fail alone
    }

    bool Run() {
        UplSession& session = upl_session();
        const UplFilesState& st = *upl_files_state();
        const int df = upl_df_select(session.df_gsm);
        if (df != UPL_DF_SELECTED) {
            answer = static_cast<std::uint16_t>(df);
            return false;
        }
        // 1. The update access conditions of the charging files.
        if (Service(5)) {
            for (const std::uint16_t f : {UPL_EF_ACM, UPL_EF_ACMMAX, UPL_EF_PUCT}) {
                const std::uint16_t r = g_calls.aoc_access_read ? g_calls.aoc_access_read(f) : UPL_FILE_FAILED;
                if (r != UPL_FILE_OK && r != SIM_ANS_NOT_FOUND && r != SIM_ANS_WRONG_LENGTH) {
                    answer = r;
                    return false;
                }
            }
        }
        // 2. The PCN handset information and the proprietary files.
        if (!Read(sim_file_read, UPL_EF_PCN)) return false;
        if (st.proprietary_df) {
            if (!Df(UPL_DF_PROPRIETARY)) return false;
            if (!Read(sim_file_read, UPL_EF_6F93)) return false;
            std::uint8_t option[4];
            os_irq_disable();
            std::memcpy(option, I().rec_6f9f, sizeof option);
            os_irq_enable();
            const std::uint8_t bits = option[0];
            if ((bits & 0x0C) == 0x0C && !Read(sim_file_read, UPL_EF_6F95)) return false;
            if ((bits & 0x03) == 0x03 && !Read(sim_file_read, UPL_EF_6F96)) return false;
            if (!Read(sim_file_read_or_init, UPL_EF_6F9F)) return false;
            if (!Read(sim_file_read, UPL_EF_6F92)) return false;
        }
        // 3. The customer service profiles.
        if (PcnValid() && (PcnWord() & 0x03) == 0x03) {
            if (st.proprietary_df && !(Df(UPL_DF_PROPRIETARY) && Read(sim_file_read, UPL_EF_6F98))) return false;
            if (!(Df(session.df_gsm) && Read(sim_file_read, UPL_EF_CSP))) return false;
        }
        // 4. The forwarding and waiting flags.
        if (PcnValid()) {
            if (!Df(session.df_gsm)) return false;
            if (!Read(sim_file_read_or_init, UPL_EF_CFF) || !Read(sim_file_read_or_init, UPL_EF_VMWF)) return false;
        }
        // 5. The call meters.
        if (Service(5)) {
            if (!Df(session.df_gsm)) return false;
            const std::uint16_t acm = g_calls.acm_read ? g_calls.acm_read(UPL_EF_ACM) : UPL_FILE_FAILED;
            if (acm == UPL_FILE_OK) {
                if (!Read(sim_file_read, UPL_EF_ACMMAX) || !Read(sim_file_read, UPL_EF_PUCT)) return false;
                if (st.proprietary_df) {
                    if (!Df(UPL_DF_PROPRIETARY)) return false;
                    if (g_calls.acm_read) g_calls.acm_read(UPL_EF_ACM2);
                }
            } else {
                // Advice of charge without a readable meter is off.
                os_irq_disable();
                I().sst[1] = static_cast<std::uint8_t>(I().sst[1] & ~0x02);
                os_irq_enable();
            }
        }
        // 6. The search period and the cell broadcast identifiers.
        if (!Df(session.df_gsm) || !Read(sim_file_read, UPL_EF_HPLMN)) return false;
        if (Service(14) && !Read(sim_file_read_or_init, UPL_EF_CBMI)) return false;
        if (!Read(sim_file_read, UPL_EF_CBMID)) return false;
        // 7. The short message status.
        if (Service(4) && !(Df(UPL_DF_TELECOM) && Read(sim_file_read_or_init, UPL_EF_SMSS))) return false;
        // 8.
        session.established = 1;
        // 9. The short message parameters.
        if (Service(12)) {
            if (!Df(UPL_DF_TELECOM)) return false;
            const std::uint16_t sel = upl_ef_select(UPL_EF_SMSP);
            if (Lost(sel)) {
                answer = sel;
                return false;
            }
            std::uint8_t count = 0, alpha = 0, length = 0;
            if (sel == UPL_EF_SELECTED && Geometry(28, &count, &alpha, &length)) {
                os_irq_disable();
                sim_cache_control()->file_sizes[UPL_FS_SMSP_COUNT] = count;
                sim_cache_control()->file_sizes[UPL_FS_SMSP_ALPHA] = alpha;
                os_irq_enable();
            }
        }
        // 10. The mailbox numbers.
        if (PcnValid() && (PcnWord() & 0x30) == 0x30) {
            if (!Df(session.df_gsm)) return false;
            const std::uint16_t sel = upl_ef_select(UPL_EF_MBDN);
            if (Lost(sel)) {
                answer = sel;
                return false;
            }
            std::uint8_t count = 0, alpha = 0, length = 0;
            if (sel == UPL_EF_SELECTED && Geometry(14, &count, &alpha, &length)) {
                upl_mailbox_geometry_set(UplGeometry{count, static_cast<std::uint8_t>(count ? length : 0)});
                os_irq_disable();
                sim_cache_control()->valid_a |= 0x80000000u;
                os_irq_enable();
            }
        }
        // 11.
        ui_sim_info_init_status(UI_SIM_INFO_INIT_OK);
        return true;
    }
};

}  // namespace

// ---- Calls ----

UplStartCalls upl_start_calls_default() {
    UplStartCalls calls;
    calls.df_gsm_select_voltage = upl_df_gsm_select_voltage;
    calls.chv_status_read = upl_chv_status_read;
    calls.service_data_read = upl_service_data_read;
    calls.iccid_changed = upl_iccid_changed;
    calls.acm_read = upl_acm_read;
    calls.aoc_access_read = upl_aoc_access_read;
    calls.gprs_backup_write = upl_gprs_backup_write;
    calls.verify_post = VerifyPost;
    return calls;
}

void upl_start_calls_set(const UplStartCalls& calls) { g_calls = calls; }
const UplStartCalls& upl_start_calls_get() { return g_calls; }

// ---- Resets ----

void upl_files_cache_clear() {
    sim_cache_reset();
    os_irq_disable();
    SimCacheItems& it = I();
    std::memset(it.sst, 0, sizeof it.sst);
    std::memset(it.rec_6f9f, 0, sizeof it.rec_6f9f);
    std::memset(it.rec_6f92, 0, sizeof it.rec_6f92);
    os_irq_enable();
}

void upl_files_reset() {
    UplFilesState& st = *upl_files_state();
    const std::uint8_t answered = st.activation_answered;
    std::memset(&st, 0, sizeof st);
    st.activation_answered = answered;
}

// ---- Sequences ----

std::uint16_t sim_lp_read() {
    const int df = upl_df_select(upl_session().df_gsm);
    if (df == UPL_DF_NO_CARD) return UPL_DF_NO_CARD;
    if (df != UPL_DF_SELECTED) return 0;
    const std::uint16_t r = sim_file_read_or_init(UPL_EF_LP);
    if (r == UPL_FILE_OK || r == SIM_ANS_NOT_FOUND) return 1;
    return Lost(r) ? UPL_DF_NO_CARD : 0;
}

std::uint16_t sim_card_files_read() {
    FilesRead sequence;
    sequence.Run();
    upl_session().card_files_read = 1;
    switch (sequence.answer) {
    case UPL_FILE_OK:
    case SIM_ANS_OK:
    case SIM_ANS_NOT_FOUND:
    case SIM_ANS_SELECT_EF: return UPL_RC_DONE;
    case SIM_ANS_NO_CARD:
    case UPL_DF_NO_CARD: return UPL_RC_DISCONNECTED;
    default: return UPL_RC_REJECTED;
    }
}

std::uint16_t sim_card_start() {
    UplSession& session = upl_session();
    UplFilesState& st = *upl_files_state();

    // 1. The session reset.
    session.verified_marker = 0;
    session.jobs = UPL_JOBS_AT_STARTUP;
    session.init_level = 0;
    session.card_files_read = 0;
    session.established = 0;
    session.df_gsm = UPL_DF_GSM;
    sim_flags.status_length = 0;
    const bool answered = st.activation_answered != 0;
    st.activation_answered = 0;
    upl_files_reset();
    upl_ext_reset();
    upl_number_files_reset();
    upl_service_reset();
    upl_proc_reset();
    if (!upl_card_ready()) upl_files_cache_clear();

    // 2., 3. Activation.
    const std::uint16_t activation = answered ? SIM_ANS_OK : upl_file_activate();
    if (activation == SIM_ANS_NO_CARD) {
        session.card_present = UPL_PRESENT_NO;
        return UPL_RC_DISCONNECTED;
    }
    if (activation != SIM_ANS_OK && activation != SIM_ANS_STATUS) return UPL_RC_REJECTED;

    // 4. DF GSM at a voltage the card takes.
    session.card_present = UPL_PRESENT_YES;
    const std::uint16_t voltage = g_calls.df_gsm_select_voltage ? g_calls.df_gsm_select_voltage() : 0;
    if (voltage != UPL_RC_DONE) return voltage;

    // 5. The ICCID.
    if (upl_df_select(UPL_MF) == UPL_DF_NO_CARD) return UPL_RC_DISCONNECTED;
    if (Lost(sim_file_read(UPL_EF_ICCID))) return UPL_RC_DISCONNECTED;

    // 6. The emergency call codes.
    const int gsm = upl_df_select(session.df_gsm);
    if (gsm == UPL_DF_NO_CARD) return UPL_RC_DISCONNECTED;
    if (gsm != UPL_DF_SELECTED) return UPL_RC_REJECTED;
    const std::uint16_t ecc = sim_file_read(UPL_EF_ECC);
    if (Lost(ecc)) return UPL_RC_DISCONNECTED;
    if (ecc == UPL_FILE_FAILED) return UPL_RC_REJECTED;

    // 7. The CHV states.
    std::uint16_t result = UPL_RC_DONE;
    if (g_calls.chv_status_read) g_calls.chv_status_read();
    switch (upl_chv1_state()) {
    case UPL_CHV1_PERM_BLOCKED: return UPL_RC_PERM_BLOCKED;
    case UPL_CHV1_NO_CODE:
    case UPL_CHV1_REJECTED: return UPL_RC_REJECTED;
    case UPL_CHV1_NO_ANSWER: result = UPL_RC_DISCONNECTED; break;
    default: break;
    }

    // 8. The language preference.
    const std::uint16_t lp = sim_lp_read();
    if (lp == UPL_DF_NO_CARD) return UPL_RC_DISCONNECTED;
    if (lp == 0) return UPL_RC_REJECTED;

    // 9. The proprietary DF.
    const int prop = upl_df_select(UPL_DF_PROPRIETARY);
    if (prop == UPL_DF_NO_CARD) return UPL_RC_DISCONNECTED;
    bool present = false;
    if (prop == UPL_DF_SELECTED) {
        const std::uint16_t ef = upl_ef_select(UPL_EF_6F98);
        if (ef == SIM_ANS_NO_CARD) return UPL_RC_DISCONNECTED;
        present = ef == UPL_EF_SELECTED;
    }
    st.proprietary_df = present ? 1 : 0;
    os_irq_disable();
    I().phase[3] = st.proprietary_df;
    os_irq_enable();

    // 10. Started.
    session.startup_pending = 0;
    sim_card_removed_notice_reset();
    session.card_status = UPL_CARD_STARTED;

    const auto service_data = [] { return g_calls.service_data_read && g_calls.service_data_read() == 1; };
    if (session.verified_pending) {
        // 11. CHV1 was accepted before the service data were read.
        upl_card_ready_set(true);
        if (service_data()) {
            if (upl_chv1_state() != UPL_CHV1_DISABLED) {
                upl_chv1_state_set(UPL_CHV1_VERIFIED);
                session.verified_marker = UPL_VERIFIED_MARKER;
            }
            if (session.enable_ind_pending) {
                session.enable_ind_pending = 0;
                ui_sim_pin_enable_status(UI_SIM_PIN_ENABLE_OK);
            }
            result = UPL_RC_DONE;
        } else {
            result = UPL_RC_REJECTED;
        }
    } else {
        // 12. By the CHV1 state.
        switch (upl_chv1_state()) {
        case UPL_CHV1_REQUIRED: {
            // After a restart of a verified session the stored CHV1 is
            // presented again, once; never an empty one.
            const bool again = session.reverify_marker == UPL_REVERIFY_MARKER &&
                               session.was_active == sim_flags.card_active && session.chv1[0] != 0;
            session.reverify_marker = 0;
            if (again && g_calls.verify_post && g_calls.verify_post(session.chv1)) {
                session.auto_reverify = 1;
                result = UPL_RC_DONE;
            } else {
                result = UPL_RC_VERIFY_REQUIRED;
            }
            break;
        }
        case UPL_CHV1_VERIFIED:
            result = !session.startup_needed || service_data() ? UPL_RC_DONE : UPL_RC_REJECTED;
            break;
        case UPL_CHV1_BLOCKED: result = UPL_RC_BLOCKED; break;
        case UPL_CHV1_DISABLED:
            upl_card_ready_set(true);
            session.enable_ind_pending = 1;
            result = service_data() ? UPL_RC_INIT_OK : UPL_RC_REJECTED;
            break;
        default: result = UPL_RC_REJECTED; break;
        }
    }
    // 13.
    session.verified_pending = 0;
    session.enable_to_verify = 0;
    return result;
}
