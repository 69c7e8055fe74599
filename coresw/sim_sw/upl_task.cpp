// The SIM upper layer task: the card session, the task loop with its job
// scheduling and request dispatch, stop, restart, presence poll and the
// result dispatcher.
#include "upl_task.h"

#include <atomic>
#include <cstring>

#include "mon_trace.h"
#include "os.h"
#include "os_cpu.h"
#include "os_hw.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "sim_trace.h"
#include "upl_atk_decode.h"
#include "upl_atk_response.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_proc.h"
#include "upl_service.h"
#include "upl_direct.h"
#include "upl_sms.h"

namespace {

UplSession g_session{};
std::uint16_t g_period_toolkit = UPL_POLL_DEFAULT;
std::uint16_t g_period_presence = UPL_POLL_DEFAULT;
bool g_waiting = false;
// Where the task start takes the phone's start-up mode from.
std::atomic<UplStartupModeSource> g_startup_mode{nullptr};

// Validity word A: the short message store is available.
constexpr std::uint32_t kSmsStoreValid = 0x1000000;

// The request ids of the loop and the dispatch table (decimal, as the
// message ids of sim_msg.h).
enum : std::uint16_t {
    kStart = SIM_UPL_START,             // 4506
    kStop = SIM_UPL_STOP,               // 4507
    kRestart = 4600,
    kWriteBack = SIM_UPL_LOCATION_WRITE_BACK,  // 4508
};

// The SDN indications of event 0x072D.
constexpr std::uint8_t kSdnReady = 193, kSdnFailed = 194, kSdnNone = 195;
// The ADN indication of result 196.
constexpr std::uint8_t kAdnIndication = 196;
// The start-up causes of a card the phone cannot supply.
constexpr std::uint8_t kNoDfGsmCause = 197, kFiveVoltCause = 198;
// The values of event 0x127C after a write-back.
constexpr SimWord kWriteBackOk = 1, kWriteBackCardGone = 6, kWriteBackFailed = 16;

// The link layer's card-lost control record (kind 13), constant like the
// other control records: the link layer's free ignores it.
constexpr sim_l2_record CardLostRecord() {
    sim_l2_record r{};
    r.kind = SIM_L2_CARD_LOST;
    return r;
}
const sim_l2_record kCardLost = CardLostRecord();

// ---- Small helpers ----

struct IrqLock {
    IrqLock() { os_irq_disable(); }
    ~IrqLock() { os_irq_enable(); }
    IrqLock(const IrqLock&) = delete;
    IrqLock& operator=(const IrqLock&) = delete;
};

void ValidA(std::uint32_t bits) {
    IrqLock lock;
    sim_cache_control()->valid_a |= bits;
}

bool Job(std::uint32_t bit) { return (g_session.jobs & bit) != 0; }
void JobSet(std::uint32_t bit) { g_session.jobs |= bit; }
void JobDone(std::uint32_t bit) { g_session.jobs &= ~bit; }

void Post1(std::uint16_t event, SimWord arg) { sim_event_post(sim_event_word(event, 1), arg); }
void Post0(std::uint16_t event) { sim_event_post(sim_event_word(event, 0)); }

void OutcomePost(const UplOutcome& outcome) {
    if (outcome.event) Post1(outcome.event, static_cast<SimWord>(outcome.arg));
}

std::uint16_t MessageId(const void* message) {
    std::uint16_t id;
    std::memcpy(&id, message, sizeof id);
    return id;
}

void Zero(void* block, std::size_t size) {
    volatile std::uint8_t* p = static_cast<std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The requests that carry codes; their blocks are zeroed before they go.
std::size_t CodeSize(std::uint16_t id) {
    switch (id) {
    case SIM_UPL_PIN_VERIFY:
    case SIM_UPL_PIN_DISABLE:
    case SIM_UPL_PIN_ENABLE:
    case SIM_UPL_PIN2_VERIFY: return sizeof(sim_upl_code_req);
    case SIM_UPL_PIN_CHANGE:
    case SIM_UPL_PIN_UNBLOCK:
    case SIM_UPL_PIN2_CHANGE:
    case SIM_UPL_PIN2_UNBLOCK: return sizeof(sim_upl_code_change_req);
    default: return 0;
    }
}

// The synchronous requests whose requester waits on semaphore 77 (the five
// of the phonebook records and the MSISDN read).
bool Synchronous(std::uint16_t id) {
    return id == SIM_UPL_FDN_WRITE || id == SIM_UPL_FDN_READ || id == SIM_UPL_ADN_WRITE || id == SIM_UPL_ADN_READ ||
           id == SIM_UPL_SDN_READ || id == SIM_UPL_MSISDN_READ;
}

void FreeIf(void* block) {
    if (block) os_block_dealloc(block);
}

// The copies a request carries for the upper layer to free (MSISDN write,
// mailbox write: number and alpha; FDN write: the record and its two).
void RequestBuffersFree(void* message) {
    upl_atk_request_buffers_free(message);
    const std::uint16_t id = MessageId(message);
    if (id == SIM_UPL_MSISDN_WRITE || id == SIM_UPL_MAILBOX_WRITE) {
        auto* r = static_cast<sim_upl_number_req*>(message);
        FreeIf(r->number);
        FreeIf(r->alpha);
        r->number = r->alpha = nullptr;
    } else if (id == SIM_UPL_FDN_WRITE) {
        auto* r = static_cast<sim_upl_record_req*>(message);
        if (r->record) {
            FreeIf(r->record->number);
            FreeIf(r->record->alpha);
            os_block_dealloc(r->record);
        }
        r->record = nullptr;
    }
}

void MessageFree(void* message) {
    const std::size_t code = CodeSize(MessageId(message));
    if (code) Zero(message, code);
    os_block_dealloc(message);
}

// ---- The hooks' functions ----

void PollPeriodHook(std::uint16_t ticks) { upl_poll_period_set(ticks, UPL_POLL_KIND_PRESENCE); }
bool StartupPendingHook() { return g_session.startup_pending != 0; }
bool CardLostHook() { return g_session.card_lost != 0; }
bool ServiceDataReadHook() {
    IrqLock lock;
    return (sim_cache_control()->valid_a & SIM_VA_AD) != 0;
}
int WaitingHook() { return g_waiting ? 1 : 0; }
std::uint8_t ClockStopModeHook() { return sim_l2_view_get().clock_stop_mode; }
int ClockStoppedHook() { return sim_l2_view_get().clock_stopped ? 1 : 0; }

// ---- Jobs ----

// EF ADN may be used: fixed dialling is off, or EF ADN is readable while
// invalidated.
bool AdnUsable() {
    const UplServiceState& s = *upl_service_state();
    return !s.fdn_active || s.adn_readable_invalidated;
}

// ---- Requests ----

std::uint16_t WriteBack(void* message) {
    const std::uint8_t tell = static_cast<sim_upl_byte_req*>(message)->bytes[0];
    const std::uint16_t r = sim_write_back(false);
    sim_cache_writeback_done();
    if (tell) {
        const SimWord value = r == UPL_RC_DONE ? kWriteBackOk : r == UPL_RC_CARD_LOST ? kWriteBackCardGone
                                                                                       : kWriteBackFailed;
        Post1(SIM_EV_LOCATION_WRITTEN, value);
    }
    return r;
}

std::uint16_t NumberRequest(void* message) {
    auto* r = static_cast<sim_upl_number_req*>(message);
    auto* number = reinterpret_cast<char*>(r->number);
    UplOutcome outcome{};
    switch (r->id) {
    case SIM_UPL_MSISDN_WRITE: outcome = upl_msisdn_write(r->index, number, r->alpha); break;
    case SIM_UPL_MSISDN_READ: outcome = upl_msisdn_read(r->index, number, r->alpha); break;
    case SIM_UPL_MAILBOX_WRITE:
        outcome = upl_mailbox_write(r->index, number, reinterpret_cast<const char*>(r->alpha));
        break;
    default: outcome = upl_mailbox_read(r->index, number, reinterpret_cast<char*>(r->alpha)); break;
    }
    OutcomePost(outcome);
    return outcome.code;
}

std::uint16_t RecordWrite(void* message) {
    auto* r = static_cast<sim_upl_record_req*>(message);
    std::uint8_t* result = r->result;
    if (!r->record) {
        if (result) *result = UI_SIM_COMMUNICATION_ERROR;
        return UPL_RC_DONE;
    }
    const sim_number_record& rec = *r->record;
    const char* number = reinterpret_cast<const char*>(rec.number);
    return r->id == SIM_UPL_FDN_WRITE ? upl_fdn_write(rec.index, number, rec.alpha, result)
                                      : upl_adn_write(rec.index, number, rec.alpha, result);
}

std::uint16_t FdnRead(void* message) {
    auto* r = static_cast<sim_upl_fdn_read_req*>(message);
    return upl_fdn_read(r->index, reinterpret_cast<char*>(r->number), r->alpha, r->result, r->value);
}

std::uint16_t AdnRead(void* message) {
    auto* r = static_cast<sim_upl_adn_read_req*>(message);
    return upl_adn_read(r->index, reinterpret_cast<char*>(r->number), r->alpha, r->result, r->value);
}

std::uint16_t SdnRead(void* message) {
    const UplOutcome outcome = upl_sdn_read(static_cast<sim_upl_byte_req*>(message)->bytes[0]);
    OutcomePost(outcome);
    return outcome.code;
}

std::uint16_t InfoNumberRead(void* message) {
    auto* r = static_cast<sim_upl_info_num_req*>(message);
    return upl_info_number_read(r->value, static_cast<std::uint8_t*>(r->pointers[0]),
                                static_cast<std::uint8_t*>(r->pointers[1]), static_cast<std::uint8_t*>(r->pointers[2]),
                                static_cast<char*>(r->pointers[3]));
}

std::uint16_t VarekRead(void* message) {
    auto* r = static_cast<sim_upl_zizezu_req*>(message);
    return upl_varek_record_read(r->value, r->first, r->second);
}

std::uint16_t Unknown(std::uint16_t id) {
    mon_trace(sizeof id, UPL_TRACE_UNKNOWN_REQUEST, &id);
    return UPL_RC_DONE;
}

// ---- The dispatcher's common steps ----

void InitFail() { sim_card_startup_status(0); }
void InitOk() { sim_card_startup_status(1); }

void RightsLostUnready() {
    upl_card_ready_set(false);
    g_session.startup_needed = 0;
    sim_card_pin_rights_lost();
    g_session.session_verified = 0;
}

void CardLostMark() {
    g_session.card_lost = 1;
    upl_chv1_state_set(UPL_CHV1_NO_ANSWER);
    upl_card_ready_set(false);
    sim_card_removed_notice();
    os_timer_start(SIM_TIMER, UPL_RETRY_TICKS);
}

void Rejected(std::uint8_t cause) {
    upl_card_ready_set(false);
    g_session.card_status = UPL_CARD_UNUSABLE;
    upl_chv1_state_set(UPL_CHV1_REJECTED);
    ui_sim_init_status(cause);
    InitFail();
}

void SyncReleaseTraced(std::uint8_t cause) {
    mon_trace(1, UPL_TRACE_SYNC_RESULT, &cause);
    upl_sync_release();
}

void Sdn(std::uint8_t cause) { Post1(SIM_EV_STATUS_2D, cause); }

}  // namespace

// ---- The session ----

UplSession& upl_session() { return g_session; }

std::uint8_t upl_chv1_state() {
    IrqLock lock;
    return sim_cache_record()->items.chv1_state;
}
void upl_chv1_state_set(std::uint8_t state) {
    IrqLock lock;
    sim_cache_record()->items.chv1_state = state;
}
std::uint8_t upl_chv2_state() {
    IrqLock lock;
    return sim_cache_record()->items.chv2_state;
}
void upl_chv2_state_set(std::uint8_t state) {
    IrqLock lock;
    sim_cache_record()->items.chv2_state = state;
}
bool upl_card_ready() { return sim_flags.card_ready != 0; }
void upl_card_ready_set(bool ready) { sim_flags.card_ready = ready ? 1 : 0; }
bool upl_card_active() { return sim_flags.card_active != 0; }
void upl_card_active_set(bool active) { sim_flags.card_active = active ? 1 : 0; }

void upl_chv1_accept(const char* code) {
    Zero(g_session.chv1, sizeof g_session.chv1);
    for (std::size_t i = 0; code && i < SIM_CODE_DIGITS && code[i] != '\0'; ++i) g_session.chv1[i] = code[i];
    g_session.verified_marker = UPL_VERIFIED_MARKER;
    g_session.was_active = sim_flags.card_active;
}

void upl_chv1_forget() { Zero(g_session.chv1, sizeof g_session.chv1); }

// ---- Poll periods ----

std::uint32_t upl_poll_period_set(std::uint16_t ticks, std::uint8_t kind) {
    if (kind == UPL_POLL_KIND_TOOLKIT) g_period_toolkit = ticks;
    else if (kind == UPL_POLL_KIND_PRESENCE) g_period_presence = ticks;
    const std::uint16_t period = g_period_toolkit < g_period_presence ? g_period_toolkit : g_period_presence;
    if (kind == UPL_POLL_KIND_TOOLKIT || kind == UPL_POLL_KIND_PRESENCE) {
        // A period at or below the lead polls at the next tick.
        os_timer_start(SIM_ALIVE_TIMER, static_cast<std::uint16_t>(period > UPL_POLL_LEAD ? period - UPL_POLL_LEAD : 0));
    }
    return static_cast<std::uint32_t>(period) * 5u;
}
std::uint16_t upl_poll_period_toolkit() { return g_period_toolkit; }
std::uint16_t upl_poll_period_presence() { return g_period_presence; }

// ---- Hooks ----

void upl_session_reset_by_link(bool was_active) {
    g_session.card_status = UPL_CARD_UNKNOWN;
    g_session.was_active = was_active ? 1 : 0;
    if (!was_active) return;
    g_session.verified_pending = 0;
    g_session.enable_to_verify = 0;
    g_session.auto_reverify = 0;
    g_session.startup_needed = 1;
    upl_ext_reset();
}

bool upl_waiting() { return g_waiting; }

void upl_hooks_install() {
    sim_l2_upper_hooks upper;
    upper.session_reset = upl_session_reset_by_link;
    upper.poll_period_set = PollPeriodHook;
    upper.startup_pending = StartupPendingHook;
    upper.card_lost = CardLostHook;
    upper.card_phase = upl_card_phase;
    upper.service_data_read = ServiceDataReadHook;
    sim_l2_upper_hooks_set(upper);

    SimCacheHooks cache = sim_cache_hooks_default();
    cache.upl_waiting = WaitingHook;
    cache.clock_stop_mode = ClockStopModeHook;
    cache.clock_stopped = ClockStoppedHook;
    sim_cache_hooks_set(cache);

    sim_l2_exchange_hooks exchange{};
    exchange.card_not_ready = nullptr;
    exchange.proactive_arm = sim_l2_proactive_arm;
    sim_l2_exchange_hooks_set(exchange);

    upl_card_ops_set(upl_card_ops_default());
    upl_file_ops_set(upl_file_ops_default());
    upl_start_calls_set(upl_start_calls_default());

    // The open proactive command is answered by the TERMINAL RESPONSE side,
    // which finds its context with the decoder.
    upl_proactive_responder_set(upl_terminal_response_send);
    upl_atk_context_source_set(upl_proactive_context);
}

void upl_sync_release() {
    if (os_sem_count_get(SIM_SYNC_SEMAPHORE) != 0) return;
    sim_sync_release();
}

// ---- Task start ----

void upl_task_start_mode(std::uint8_t mode) {
    std::uint32_t verified = g_session.verified_marker;
    std::uint32_t reverify = 0;
    if (mode == UPL_STARTUP_MODE_KEEP_CHV && verified == UPL_VERIFIED_MARKER) {
        reverify = UPL_REVERIFY_MARKER;
        verified = 0;
    } else if (mode != UPL_STARTUP_MODE_KEEP_CHV) {
        verified = 0;
    }
    char chv1[sizeof g_session.chv1];
    std::memcpy(chv1, g_session.chv1, sizeof chv1);
    const std::uint8_t was_active = g_session.was_active;
    Zero(&g_session, sizeof g_session);
    g_session.verified_marker = verified;
    g_session.reverify_marker = reverify;
    // The remembered CHV1, and the card-active flag it was accepted with,
    // serve only the re-verification after the restart.
    if (reverify == UPL_REVERIFY_MARKER) {
        std::memcpy(g_session.chv1, chv1, sizeof chv1);
        g_session.was_active = was_active;
    }
    Zero(chv1, sizeof chv1);

    upl_card_ready_set(false);
    upl_files_cache_clear();
    upl_sms_store_reset();
    upl_chv1_state_set(UPL_CHV1_NO_CODE);
    upl_chv2_state_set(UPL_CHV2_NONE);
    g_session.startup_pending = 1;
    g_session.card_status = UPL_CARD_UNKNOWN;
    g_session.df_gsm = UPL_DF_GSM;
    upl_selection_reset();
    g_period_toolkit = g_period_presence = UPL_POLL_DEFAULT;
    upl_hooks_install();
    interrupt_nest_enter();
    g_session.idle = 1;
}

void upl_startup_mode_source_set(UplStartupModeSource source) { g_startup_mode.store(source); }

void upl_task_start() {
    const UplStartupModeSource source = g_startup_mode.load();
    upl_task_start_mode(source ? source() : 0);
}

// ---- Stop, restart, presence poll ----

std::uint16_t upl_card_stop() {
    if (upl_card_active()) {
        bool sms_store;
        {
            IrqLock lock;
            sms_store = (sim_cache_control()->valid_a & kSmsStoreValid) != 0;
        }
        sim_write_back(sms_store);
        upl_card_ready_set(false);
        g_session.init_level = 0;
        sim_cmd_deactivate();
        upl_files_reset();
        upl_ext_reset();
        upl_sms_store_reset();
        upl_card_active_set(false);
    }
    Post0(SIM_EV_STOPPED);
    return UPL_RC_DONE;
}

std::uint16_t upl_card_restart() {
    g_session.verified_pending = 0;
    sim_flags.current_df = 0;
    sim_flags.current_ef = 0;
    const bool verified = g_session.session_verified != 0;
    if (verified) g_session.reverify_marker = UPL_REVERIFY_MARKER;
    upl_card_active_set(false);
    g_session.idle = 0;
    std::uint16_t r = sim_card_start();
    if ((r == UPL_RC_REJECTED || r == UPL_RC_VERIFY_REQUIRED) && verified) {
        g_session.was_active = sim_flags.card_active;
        g_session.verified_marker = UPL_VERIFIED_MARKER;
        upl_files_state()->card_mode = 0;
        ValidA(SIM_VA_AD);
    } else if (r == UPL_RC_DISCONNECTED) {
        g_session.card_lost = 1;
        r = UPL_RC_DONE;
    }
    return r;
}

std::uint16_t upl_presence_poll() {
    upl_card_active_set(true);
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_status(&answer);
    bool good = false;
    if (code == SIM_ANS_STATUS && answer) {
        const auto* status = static_cast<const sim_l2_answer_status*>(answer);
        const auto df = static_cast<std::uint16_t>(status->file[0] << 8 | status->file[1]);
        const std::uint16_t current = upl_current_df();
        const auto gsm = [](std::uint16_t f) { return f == UPL_DF_GSM || f == UPL_DF_GSM_ALT; };
        good = df == current || ((gsm(df) || gsm(current)) && df != UPL_MF && !g_session.card_lost);
    }
    FreeIf(answer);
    if (!good) {
        sim_trace_msg(&kCardLost);
        os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(&kCardLost));
        os_timer_start(SIM_TIMER, UPL_RETRY_TICKS);
        g_session.card_lost = 1;
    }
    return UPL_RC_DONE;
}

// ---- Jobs ----

std::uint16_t upl_job_run(bool* ran) {
    if (ran) *ran = true;
    UplSession& s = g_session;
    if (s.init_level == 0) return upl_mandatory_files_read();
    if (Job(UPL_JOB_SMS_STORE)) return upl_sms_store_count();
    if (!s.card_files_read) {
        const std::uint16_t r = sim_card_files_read();
        s.card_files_read = 1;
        return r;
    }
    if (Job(UPL_JOB_HOME_ZONE)) {
        const std::uint16_t r = upl_home_zone_read();
        if (r == UPL_RC_HZ_DONE) JobDone(UPL_JOB_HOME_ZONE);
        return r;
    }
    if (Job(UPL_JOB_VAREK)) return upl_varek_list_read();
    if (Job(UPL_JOB_INFO_NUM)) return upl_info_numbers_step();
    if (Job(UPL_JOB_ADN) && AdnUsable()) return upl_adn_init();
    if (Job(UPL_JOB_EXT1_SCAN) && upl_ext(UPL_EXT1)->available && AdnUsable()) return upl_ext_usage_scan(UPL_EXT1);
    if (Job(UPL_JOB_FDN)) return upl_fdn_init(upl_service_state()->adn_readable_invalidated != 0);
    if (Job(UPL_JOB_EXT2_SCAN)) return upl_ext_usage_scan(UPL_EXT2);
    if (Job(UPL_JOB_SDN)) return upl_sdn_init();
    if (Job(UPL_JOB_EXT3_SCAN)) return upl_ext_usage_scan(UPL_EXT3);
    if (ran) *ran = false;
    s.idle = 1;
    // The re-reading of a toolkit refresh is done.
    if (upl_refresh_progress(UPL_REFRESH_READ_DONE) == UPL_RC_CARD_LOST) return UPL_RC_CARD_LOST;
    if (os_msg_count_read() == 0) return upl_presence_poll();
    return UPL_RC_DONE;
}

// ---- Requests ----

std::uint16_t upl_request_dispatch(void* message) {
    const std::uint16_t id = MessageId(message);
    switch (id) {
    case kWriteBack: return WriteBack(message);
    case SIM_UPL_MSISDN_WRITE:
    case SIM_UPL_MSISDN_READ:
    case SIM_UPL_MAILBOX_WRITE:
    case SIM_UPL_MAILBOX_READ: return NumberRequest(message);
    case SIM_UPL_FDN_WRITE:
    case SIM_UPL_ADN_WRITE: return RecordWrite(message);
    case SIM_UPL_FDN_READ: return FdnRead(message);
    case SIM_UPL_ADN_READ: return AdnRead(message);
    case SIM_UPL_SDN_READ: return SdnRead(message);
    case SIM_UPL_FDN_ENABLE: return upl_fdn_enable();
    case SIM_UPL_FDN_DISABLE: return upl_fdn_disable();
    case SIM_UPL_SHORT_MSG_2:
        return upl_proprietary_name_read(static_cast<std::uint8_t*>(static_cast<sim_upl_pointer_req*>(message)->pointer));
    case SIM_UPL_INFO_NUM: return InfoNumberRead(message);
    case SIM_UPL_ZIZEZU: return VarekRead(message);
    case SIM_UPL_TOOLKIT: return upl_card_reinit();
    case SIM_UPL_CELL_ITEM_CHANGED: {
        const auto* r = static_cast<const sim_upl_byte_req*>(message);
        return upl_home_zone_cell_write(r->bytes[0], r->bytes[1]);
    }
    case SIM_UPL_PLMN: return upl_network_name_read(static_cast<const sim_upl_byte_req*>(message)->bytes[0]);
    case SIM_MSG_PROACTIVE_FETCH:
        return upl_proactive_fetch(static_cast<const sim_l2_proactive_msg*>(message)->length);
    default: break;
    }
    bool handled = false;
    std::uint16_t r = upl_sms_request(message, &handled);
    if (handled) return r;
    r = upl_direct_request(message, &handled);
    if (handled) return r;
    r = upl_atk_request(message, &handled);
    if (handled) return r;
    r = upl_proc_request(message, &handled);
    return handled ? r : Unknown(id);
}

std::uint16_t upl_message_handle(void* message) {
    if (!message) return UPL_RC_DONE;
    const std::uint16_t id = MessageId(message);
    UplSession& s = g_session;
    std::uint16_t r = UPL_RC_DONE;
    switch (id) {
    case kStart:
        s.card_lost = 0;
        if (s.startup_needed && !s.startup_pending) {
            r = upl_card_restart();
            s.startup_needed = 0;
        } else {
            s.idle = 0;
            r = sim_card_start();
            if (r == UPL_RC_PERM_BLOCKED || r == UPL_RC_VERIFY_REQUIRED || r == UPL_RC_BLOCKED)
                os_timer_start(SIM_ALIVE_TIMER, UPL_START_POLL);
        }
        break;
    case kStop:
        s.card_lost = 0;
        r = upl_card_stop();
        s.idle = 1;
        break;
    case kRestart:
        s.card_lost = 0;
        r = upl_card_restart();
        break;
    case SIM_MSG_CARD_LOST:
        s.card_lost = 1;
        if (sim_drv_state() != 1) upl_poll_period_set(UPL_POLL_LOST, UPL_POLL_KIND_PRESENCE);
        break;
    case SIM_MSG_PRESENCE_POLL: r = upl_presence_poll(); break;
    default:
        if (upl_card_active() && !s.card_lost) {
            os_timer_stop(SIM_ALIVE_TIMER);
            r = upl_request_dispatch(message);
            if (id == SIM_UPL_MSISDN_READ || id == SIM_UPL_FDN_WRITE || id == SIM_UPL_ADN_WRITE) upl_sync_release();
            upl_poll_period_set(UPL_POLL_AFTER_REQUEST, UPL_POLL_KIND_PRESENCE);
        } else if (Synchronous(id)) {
            upl_sync_release();
        }
        break;
    }
    RequestBuffersFree(message);
    MessageFree(message);
    return r;
}

// ---- The loop ----

std::uint16_t upl_task_round() {
    std::uint16_t r = UPL_RC_DONE;
    const UplSession& s = g_session;
    if (!s.idle && os_msg_count_read() == 0 && upl_card_ready() && !s.card_lost) {
        os_timer_stop(SIM_ALIVE_TIMER);
        r = upl_job_run(nullptr);
    } else {
        interrupt_nest_leave();
        g_waiting = true;
        const SimWord w = os_msg_receive();
        g_waiting = false;
        interrupt_nest_enter();
        r = upl_message_handle(reinterpret_cast<void*>(w));
    }
    upl_result_dispatch(r);
    return r;
}

[[noreturn]] void upl_task() {
    upl_task_start();
    for (;;) upl_task_round();
}

// ---- The result dispatcher ----

void upl_result_dispatch(std::uint16_t result) {
    UplSession& s = g_session;
    switch (result) {
    case UPL_RC_REJECTED: Rejected(UI_SIM_REJECTED); break;
    case 2: case 11: case UPL_RC_CHV1_CHANGED: case 613: case UPL_RC_DONE: case 629:
    case UPL_RC_CHV2_VERIFY_FAILED: case UPL_RC_CHV2_VERIFY_WRONG: case UPL_RC_CHV2_CHANGE_FAILED:
    case UPL_RC_CHV2_UNBLOCKED: case UPL_RC_CHV2_UNBLOCK_FAILED: case UPL_RC_CHV2_UNBLOCK_WRONG:
    case 638: case 641: case 646: case 663: case 669: case UPL_RC_SDN_MORE: case UPL_RC_HZ_DONE:
    case UPL_RC_HZ_MORE: case UPL_RC_INFO_NUM_MORE: case UPL_RC_VAREK_MORE: break;
    case UPL_RC_NO_CARD:
    case UPL_RC_CARD_LOST: CardLostMark(); break;
    case UPL_RC_NOT_READY: upl_card_ready_set(false); break;
    case UPL_RC_VERIFIED:
        if (s.auto_reverify) {
            s.auto_reverify = 0;
            ui_sim_init_status(UI_SIM_INIT_OK);
            ui_sim_pin_enable_status(UI_SIM_PIN_ENABLE_OK);
        } else {
            ui_sim_pin_verify_status(UI_SIM_PIN_VERIFY_OK);
        }
        upl_chv1_state_set(UPL_CHV1_VERIFIED);
        upl_card_ready_set(true);
        s.session_verified = 1;
        break;
    case UPL_RC_ADN_INIT_OK:
        JobDone(UPL_JOB_ADN);
        JobSet(UPL_JOB_EXT1_SCAN);
        if (!upl_ext(UPL_EXT1)->available) ui_sim_scm_init_status(SIM_SCM_INIT_OK);
        break;
    case UPL_RC_ADN_INIT_NOT_OK:
    case UPL_RC_SCM_NOT_AVAIL:
        JobDone(UPL_JOB_ADN);
        ui_sim_scm_init_status(static_cast<std::uint8_t>(result));
        break;
    case UPL_RC_SMS_CLEARED: ui_sim_sms_event(SIM_EV_SMS_6C, UI_SIM_SMS_CLEAR_OK); break;
    case UPL_RC_SMS_STORE_OK:
        JobDone(UPL_JOB_SMS_STORE);
        ui_sim_sms_event(SIM_EV_SMS_75, UI_SIM_SMS_INIT_OK);
        ValidA(kSmsStoreValid);
        break;
    case UPL_RC_SMS_STORE_NOT_OK:
        JobDone(UPL_JOB_SMS_STORE);
        ui_sim_sms_event(SIM_EV_SMS_75, UI_SIM_SMS_INIT_NOT_OK);
        break;
    case UPL_RC_ADN_196: ui_sim_scm_init_status(kAdnIndication); break;
    case UPL_RC_PROACTIVE_END: Post0(SIM_EV_PROACTIVE_SESSION_END); break;
    case UPL_RC_INIT_OK: ui_sim_init_status(UI_SIM_INIT_OK); break;
    case UPL_RC_PERM_BLOCKED:
        upl_card_ready_set(false);
        upl_chv1_state_set(UPL_CHV1_PERM_BLOCKED);
        ui_sim_init_status(UI_SIM_PERMANENTLY_BLOCKED);
        InitFail();
        break;
    case UPL_RC_VERIFY_REQUIRED:
        upl_chv1_state_set(UPL_CHV1_REQUIRED);
        ui_sim_init_status(UI_SIM_PIN_VERIFY_REQUIRED);
        sim_card_pin_rights_lost();
        break;
    case UPL_RC_BLOCKED:
        upl_chv1_state_set(UPL_CHV1_BLOCKED);
        ui_sim_init_status(UI_SIM_BLOCKED);
        RightsLostUnready();
        break;
    case UPL_RC_DISCONNECTED:
        s.card_lost = 1;
        upl_card_ready_set(false);
        s.card_status = UPL_CARD_UNKNOWN;
        upl_chv1_state_set(UPL_CHV1_NO_ANSWER);
        ui_sim_init_status(UI_SIM_DISCONNECTED);
        InitFail();
        os_timer_stop(SIM_ALIVE_TIMER);
        break;
    case UPL_RC_MANDATORY_READ:
        s.init_level = 1;
        JobSet(UPL_JOB_ADN | UPL_JOB_SMS_STORE | UPL_JOB_FDN | UPL_JOB_SDN | UPL_JOB_VAREK | UPL_JOB_INFO_NUM);
        InitOk();
        break;
    case UPL_RC_MANDATORY_FAILED:
        upl_card_ready_set(false);
        ui_sim_init_status(UI_SIM_REJECTED);
        InitFail();
        break;
    case UPL_RC_ADN_FAILED: SyncReleaseTraced(UI_SIM_COMMUNICATION_ERROR); break;
    case UPL_RC_ADN_READ: SyncReleaseTraced(UI_SIM_SCM_READ_OK); break;
    case UPL_RC_SMS_NOT_AVAIL:
        JobDone(UPL_JOB_SMS_STORE);
        ui_sim_sms_event(SIM_EV_SMS_75, UI_SIM_SMS_NOT_AVAIL);
        break;
    case UPL_RC_SMS_CLEAR_ERROR: ui_sim_sms_event(SIM_EV_SMS_6C, UI_SIM_COMMUNICATION_ERROR); break;
    case UPL_RC_SMS_CLEAR_IMPOSSIBLE: ui_sim_sms_event(SIM_EV_SMS_6C, UI_SIM_UPDATE_IMPOSSIBLE); break;
    case UPL_RC_UNBLOCKED:
        ui_sim_unblock_status(UI_SIM_UNBLOCKING_OK);
        if (!upl_card_ready()) {
            sim_card_pin_rights_granted();
            if (s.idle) InitOk();
        }
        upl_card_ready_set(true);
        s.session_verified = 1;
        break;
    case UPL_RC_UNBLOCK_FAILED:
    case UPL_RC_UNBLOCK_WRONG: RightsLostUnready(); break;
    case UPL_RC_VERIFY_FAILED:
    case UPL_RC_CHANGE_FAILED:
    case UPL_RC_VERIFY_WRONG: s.session_verified = 0; break;
    case UPL_RC_WRITE_BACK_FAILED: {
        const std::uint8_t chv1 = upl_chv1_state();
        if (chv1 != UPL_CHV1_BLOCKED && chv1 != UPL_CHV1_PERM_BLOCKED) ui_sim_error(UI_SIM_COMMUNICATION_ERROR);
        break;
    }
    case UPL_RC_EXT1_DONE:
    case UPL_RC_EXT1_ABSENT:
        JobDone(UPL_JOB_EXT1_SCAN);
        if (result == UPL_RC_EXT1_ABSENT) upl_ext(UPL_EXT1)->available = 0;
        ui_sim_scm_init_status(SIM_SCM_INIT_OK);
        break;
    case UPL_RC_EXT2_DONE:
    case UPL_RC_EXT2_ABSENT:
        JobDone(UPL_JOB_EXT2_SCAN);
        if (result == UPL_RC_EXT2_ABSENT) upl_ext(UPL_EXT2)->available = 0;
        ui_sim_fdn_init_status(UI_SIM_FDN_INIT_OK);
        break;
    case UPL_RC_FDN_NONE:
        JobDone(UPL_JOB_FDN);
        ui_sim_fdn_init_status(UI_SIM_FDN_NOT_AVAIL);
        break;
    case UPL_RC_FDN_READY:
        JobDone(UPL_JOB_FDN);
        if (upl_ext(UPL_EXT2)->available) JobSet(UPL_JOB_EXT2_SCAN);
        else ui_sim_fdn_init_status(UI_SIM_FDN_INIT_OK);
        break;
    case UPL_RC_FDN_FAILED:
        JobDone(UPL_JOB_FDN);
        ui_sim_fdn_init_status(UI_SIM_FDN_INIT_NOT_OK);
        break;
    case UPL_RC_SMS_RECORD_FAILED:
    case UPL_RC_SMS_RECORD_FAILED_2: ui_sim_sms_event(SIM_EV_SMS_STATUS, UI_SIM_UPDATE_IMPOSSIBLE, 0); break;
    case UPL_RC_CHV2_VERIFIED:
        ui_sim_pin2_verify_status(UI_SIM_PIN_VERIFY_OK);
        upl_chv2_state_set(UPL_CHV2_VERIFIED);
        ValidA(SIM_VA_CHV2);
        break;
    case UPL_RC_ADN_TRUNCATED: SyncReleaseTraced(UI_SIM_SCM_NBR_OVERFLOW); break;
    case UPL_RC_FDN_READ:
    case UPL_RC_SDN_READ: upl_sync_release(); break;
    case UPL_RC_EXT3_DONE:
    case UPL_RC_EXT3_ABSENT:
        JobDone(UPL_JOB_EXT3_SCAN);
        if (result == UPL_RC_EXT3_ABSENT) upl_ext(UPL_EXT3)->available = 0;
        Sdn(kSdnReady);
        break;
    case UPL_RC_SDN_NONE:
        JobDone(UPL_JOB_SDN);
        Sdn(kSdnNone);
        break;
    case UPL_RC_SDN_DONE:
        JobDone(UPL_JOB_SDN);
        if (upl_ext(UPL_EXT3)->available) JobSet(UPL_JOB_EXT3_SCAN);
        else Sdn(kSdnReady);
        break;
    case UPL_RC_SDN_FAILED:
        JobDone(UPL_JOB_SDN);
        Sdn(kSdnFailed);
        break;
    case UPL_RC_HZ_FAILED:
    case UPL_RC_HZ_NONE: JobDone(UPL_JOB_HOME_ZONE); break;
    case UPL_RC_NO_DF_GSM: Rejected(kNoDfGsmCause); break;
    case UPL_RC_5V_CARD: Rejected(kFiveVoltCause); break;
    case UPL_RC_INFO_NUM_NONE:
    case UPL_RC_INFO_NUM_OK:
    case UPL_RC_INFO_NUM_FAILED: {
        JobDone(UPL_JOB_INFO_NUM);
        const std::uint8_t cause = result == UPL_RC_INFO_NUM_NONE ? UI_SIM_INF_NBR_NOT_AVAIL
                                   : result == UPL_RC_INFO_NUM_OK ? UI_SIM_INF_NBR_INIT_OK
                                                                  : UI_SIM_INF_NBR_INIT_NOT_OK;
        Post1(SIM_EV_INFO_NUM_28, cause);
        break;
    }
    case UPL_RC_INFO_READ_FAILED: Post1(SIM_EV_INFO_NUM_29, UI_SIM_INF_NBR_READ_NOT_OK); break;
    case UPL_RC_INFO_READ_OK: Post1(SIM_EV_INFO_NUM_29, UI_SIM_INF_NBR_READ_OK); break;
    case UPL_RC_VAREK_DONE:
    case UPL_RC_VAREK_FAILED:
    case UPL_RC_VAREK_NONE: {
        JobDone(UPL_JOB_VAREK);
        const std::uint8_t cause = result == UPL_RC_VAREK_DONE     ? UI_SIM_VAREK_INIT_OK
                                   : result == UPL_RC_VAREK_FAILED ? UI_SIM_VAREK_INIT_NOT_OK
                                                                   : UI_SIM_VAREK_NOT_AVAIL;
        Post1(SIM_EV_STATUS_26, cause);
        break;
    }
    case UPL_RC_VAREK_READ_OK: Post1(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_OK); break;
    case UPL_RC_VAREK_READ_FAILED: Post1(SIM_EV_ZIZEZU, UI_SIM_VAREK_READ_NOT_OK); break;
    default: ++s.unknown_results; break;
    }
}
