// Requests to the SIM upper layer, simple events from it, and the
// synchronous requests of the SIM server task.
#include "sim_msg.h"

#include <cstring>

#include "mon_ppc.h"
#include "mon_trace.h"
#include "os.h"
#include "os_mem.h"
#include "sim_cause.h"
#include "sim_trace.h"

namespace {

constexpr std::uint16_t kPpcItem = 0x6D;

const sim_upl_msg kConstMsgs[] = {
    {SIM_MSG_CARD_LOST}, {SIM_UPL_START}, {SIM_UPL_STOP}, {SIM_UPL_FDN_ENABLE}, {SIM_UPL_FDN_DISABLE}, {SIM_UPL_TOOLKIT},
};

bool g_disconnect_reported = false;
bool g_removal_notified = false;

// Copies a code of at most 8 characters with its terminator into a field.
void CopyCode(char* field, std::size_t field_size, const char* code) {
    std::size_t n = 0;
    if (code) {
        while (n < SIM_CODE_DIGITS && n + 1 < field_size && code[n] != '\0') {
            field[n] = code[n];
            ++n;
        }
    }
    field[n] = '\0';
}

template <class T>
T* Alloc(std::uint16_t id) {
    return static_cast<T*>(sim_upl_alloc(id, sizeof(T)));
}

int Send(void* block) {
    if (!block) return 0;
    sim_upl_send(block);
    return 1;
}

// A synchronous exchange: the semaphore taken, the request sent, then the
// wait until the upper layer gives the semaphore back.
void SyncSend(void* block) {
    os_sem_reserve(SIM_SYNC_SEMAPHORE);
    sim_upl_send(block);
    os_sem_reserve(SIM_SYNC_SEMAPHORE);
    os_sem_release(SIM_SYNC_SEMAPHORE);
}

// The synchronous number record requests: nothing sent while the card is
// not active; the result byte, the fallback until the upper layer writes it.
std::uint8_t SyncRecordWrite(std::uint16_t id, sim_number_record* record) {
    std::uint8_t result = UI_SIM_UPDATE_IMPOSSIBLE;
    if (!sim_flags.card_active) return result;
    auto* r = Alloc<sim_upl_record_req>(id);
    if (!r) return result;
    r->record = record;
    r->result = &result;
    SyncSend(r);
    return result;
}

template <class Req>
std::uint8_t SyncRecordRead(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha,
                            std::uint8_t value) {
    std::uint8_t result = UI_SIM_DATA_NOT_AVAIL;
    if (!sim_flags.card_active) return result;
    auto* r = Alloc<Req>(id);
    if (!r) return result;
    r->index = index;
    r->number = number;
    r->alpha = alpha;
    r->value = value;
    r->result = &result;
    SyncSend(r);
    return result;
}

void PostTraced(std::uint16_t id, unsigned args, SimWord a1 = 0, SimWord a2 = 0) {
    if (const std::uint32_t trace = sim_event_trace_id(id)) mon_trace_id(trace);
    sim_event_post(sim_event_word(id, args), a1, a2);
}
void PostCause(std::uint16_t id, std::uint8_t cause) { PostTraced(id, 1, cause); }
void PostCard(std::uint8_t value) { sim_event_post(sim_event_word(SIM_EV_CARD, 1), value); }

}  // namespace

// ---- Sending ----

void* sim_upl_alloc(std::uint16_t id, std::size_t size) {
    if (size < sizeof(sim_upl_msg)) size = sizeof(sim_upl_msg);
    void* block = os_block_alloc(static_cast<std::uint32_t>(size));
    if (!block) return nullptr;
    std::memset(block, 0, size);
    static_cast<sim_upl_msg*>(block)->id = id;
    return block;
}

void sim_upl_send(void* block) {
    if (!block) return;
    sim_upl_trace(static_cast<const sim_upl_msg*>(block)->id);
    os_msg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(block));
}

void sim_upl_card_lost_send() {
    sim_upl_trace(SIM_MSG_CARD_LOST);
    os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(sim_upl_const_msg(SIM_MSG_CARD_LOST)));
}

const sim_upl_msg* sim_upl_const_msg(std::uint16_t id) {
    for (const sim_upl_msg& m : kConstMsgs) {
        if (m.id == id) return &m;
    }
    return nullptr;
}

int sim_upl_code_send(std::uint16_t id, const char* code) {
    auto* r = Alloc<sim_upl_code_req>(id);
    if (!r) return 0;
    CopyCode(r->code, sizeof r->code, code);
    return Send(r);
}

int sim_upl_code_change_send(std::uint16_t id, const char* old_code, const char* new_code) {
    auto* r = Alloc<sim_upl_code_change_req>(id);
    if (!r) return 0;
    CopyCode(r->old_code, sizeof r->old_code, old_code);
    CopyCode(r->new_code, sizeof r->new_code, new_code);
    return Send(r);
}

int sim_upl_bytes_send(std::uint16_t id, std::uint8_t b0, std::uint8_t b1) {
    auto* r = Alloc<sim_upl_byte_req>(id);
    if (!r) return 0;
    r->bytes[0] = b0;
    r->bytes[1] = b1;
    return Send(r);
}

int sim_upl_value16_send(std::uint16_t id, std::uint16_t value) {
    auto* r = Alloc<sim_upl_byte_req>(id);
    if (!r) return 0;
    r->value = value;
    return Send(r);
}

int sim_upl_challenge_send(std::uint16_t id, const std::uint8_t* rand16) {
    auto* r = Alloc<sim_upl_challenge_req>(id);
    if (!r) return 0;
    if (rand16) std::memcpy(r->rand, rand16, sizeof r->rand);
    return Send(r);
}

int sim_upl_puct_send(const std::uint8_t* puct8) {
    auto* r = Alloc<sim_upl_puct_req>(SIM_UPL_PUCT_SET);
    if (!r) return 0;
    if (puct8) std::memcpy(r->puct, puct8, sizeof r->puct);
    return Send(r);
}

int sim_upl_acm_set_send(std::uint8_t kind, const std::uint8_t* value4) {
    auto* r = Alloc<sim_upl_value_req>(SIM_UPL_ACM_SET);
    if (!r) return 0;
    r->kind = kind;
    if (value4) std::memcpy(&r->value, value4, sizeof r->value);
    return Send(r);
}

int sim_upl_acm_max_send(std::uint32_t value) {
    auto* r = Alloc<sim_upl_value_req>(SIM_UPL_ACM_MAX_SET);
    if (!r) return 0;
    r->value = value;
    return Send(r);
}

int sim_upl_acm_increase_send(std::uint8_t kind, std::uint32_t increment, int (*meter_held)(std::uint8_t kind)) {
    const bool held = (kind == 0 || kind == 1) && meter_held && meter_held(kind);
    if (!held) {
        ui_sim_acm_increase_status(UI_SIM_UPDATE_IMPOSSIBLE);
        return 0;
    }
    if (increment == 0) {
        ui_sim_acm_increase_status(UI_SIM_ACM_INC_OK);
        return 0;
    }
    auto* r = Alloc<sim_upl_value_req>(SIM_UPL_ACM_INCREASE);
    if (!r) return 0;
    r->kind = kind;
    r->value = increment;
    return Send(r);
}

int sim_upl_number_send(std::uint16_t id, std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) {
    auto* r = Alloc<sim_upl_number_req>(id);
    if (!r) return 0;
    r->index = index;
    r->number = number;
    r->alpha = alpha;
    return Send(r);
}

int sim_upl_network_value_send(std::uint16_t value, std::uint8_t byte) {
    auto* r = Alloc<sim_upl_value_byte_req>(SIM_UPL_NETWORK_VALUE);
    if (!r) return 0;
    r->value = value;
    r->byte = byte;
    return Send(r);
}

int sim_upl_data_send(std::uint16_t id, const std::uint8_t* data, std::size_t length) {
    std::size_t room = 0, at = 2;
    switch (id) {
        case SIM_UPL_SMSP_WRITE: room = 46; break;
        case SIM_UPL_SMS_WRITE: room = 255; break;
        case SIM_UPL_SMS_PP: room = 254; break;
        case SIM_UPL_APDU: room = 8; at = offsetof(sim_upl_apdu_req, data); break;
        case SIM_UPL_CALL_CONTROL:
            room = sizeof(UplCallControlRequest);
            at = offsetof(sim_upl_call_control_req, request);
            break;
        default: return 0;
    }
    auto* r = static_cast<std::uint8_t*>(sim_upl_alloc(id, at + room + (at + room) % 2));
    if (!r) return 0;
    if (data) std::memcpy(r + at, data, length < room ? length : room);
    return Send(r);
}

int sim_upl_pointer_send(void* pointer) {
    auto* r = Alloc<sim_upl_pointer_req>(SIM_UPL_SMS_RECORD);
    if (!r) return 0;
    r->pointer = pointer;
    return Send(r);
}

int sim_upl_info_num_send(std::uint16_t value, void* p0, void* p1, void* p2, void* p3) {
    auto* r = Alloc<sim_upl_info_num_req>(SIM_UPL_INFO_NUM);
    if (!r) return 0;
    r->value = value;
    r->pointers[0] = p0;
    r->pointers[1] = p1;
    r->pointers[2] = p2;
    r->pointers[3] = p3;
    return Send(r);
}

int sim_upl_zizezu_send(std::uint16_t value, std::uint8_t* first, std::uint8_t* second) {
    auto* r = Alloc<sim_upl_zizezu_req>(SIM_UPL_ZIZEZU);
    if (!r) return 0;
    r->value = value;
    r->first = first;
    r->second = second;
    return Send(r);
}

// ---- Synchronous requests ----

std::uint8_t sim_sync_msisdn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha) {
    if (!sim_flags.card_active) {
        sim_event_post(sim_event_word(SIM_EV_MSISDN_READ, 1), UI_SIM_DATA_NOT_AVAIL);
        return UI_SIM_DATA_NOT_AVAIL;
    }
    auto* r = Alloc<sim_upl_number_req>(SIM_UPL_MSISDN_READ);
    if (!r) return UI_SIM_DATA_NOT_AVAIL;
    r->index = index;
    r->number = number;
    r->alpha = alpha;
    SyncSend(r);
    return 0;
}

std::uint8_t sim_sync_fdn_write(sim_number_record* record) { return SyncRecordWrite(SIM_UPL_FDN_WRITE, record); }
std::uint8_t sim_sync_adn_write(sim_number_record* record) { return SyncRecordWrite(SIM_UPL_ADN_WRITE, record); }

std::uint8_t sim_sync_fdn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value) {
    return SyncRecordRead<sim_upl_fdn_read_req>(SIM_UPL_FDN_READ, index, number, alpha, value);
}

std::uint8_t sim_sync_adn_read(std::uint16_t index, std::uint8_t* number, std::uint8_t* alpha, std::uint8_t value) {
    return SyncRecordRead<sim_upl_adn_read_req>(SIM_UPL_ADN_READ, index, number, alpha, value);
}

std::uint8_t sim_sync_sdn_read(std::uint8_t record) {
    if (!sim_flags.card_active) {
        sim_event_post(sim_event_word(SIM_EV_SDN_READ_FAIL, 1), UI_SIM_DATA_NOT_AVAIL);
        return UI_SIM_DATA_NOT_AVAIL;
    }
    auto* r = Alloc<sim_upl_byte_req>(SIM_UPL_SDN_READ);
    if (!r) return UI_SIM_DATA_NOT_AVAIL;
    r->bytes[0] = record;
    SyncSend(r);
    return 0;
}

void sim_sync_release() { os_sem_release(SIM_SYNC_SEMAPHORE); }

// ---- Simple events ----

bool sim_event_to_ui(std::uint16_t id) {
    switch (id) {
        case SIM_EV_SMS_6C:
        case SIM_EV_SMS_STORAGE:
        case SIM_EV_SMS_WRITE:
        case SIM_EV_SMS_STATUS:
        case SIM_EV_SMS_75:
        case SIM_EV_SMS_7A:
        case SIM_EV_SMS_7B: return true;
        default: return false;
    }
}

int sim_event_post(std::uint16_t word, SimWord a1, SimWord a2, SimWord a3) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return 0;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->flags = 0;
    e->word = word;
    e->args[0] = a1;
    e->args[1] = a2;
    e->args[2] = a3;
    const os_task_id to = sim_event_to_ui(word & 0x1FFF) ? SIM_UI_TASK : SIM_SERVER_TASK;
    if (!os_msg_send_no_wait(to, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return 0;
    }
    return 1;
}

void ui_sim_pin_verify_status(std::uint8_t cause) { PostCause(SIM_EV_PIN_VERIFY, cause); }
void ui_sim_pin_change_status(std::uint8_t cause) { PostCause(SIM_EV_PIN_CHANGE, cause); }
void ui_sim_pin_disable_status(std::uint8_t cause) { PostCause(SIM_EV_PIN_DISABLE, cause); }
void ui_sim_pin_enable_status(std::uint8_t cause) { PostCause(SIM_EV_PIN_ENABLE, cause); }
void ui_sim_unblock_status(std::uint8_t cause) { PostCause(SIM_EV_PIN_UNBLOCK, cause); }
void ui_sim_init_status(std::uint8_t cause) { PostCause(SIM_EV_INIT, cause); }
void ui_sim_error(std::uint8_t cause) { PostCause(SIM_EV_ERROR, cause); }
void ui_sim_info_init_status(std::uint8_t cause) {
    PostCause(SIM_EV_INFO_INIT, cause);
    sim_event_post(sim_event_word(SIM_EV_ICCID_KNOWN, 0));
}
void ui_sim_scm_init_status(std::uint8_t cause) { PostCause(SIM_EV_SCM_INIT, cause); }
void ui_sim_pin2_verify_status(std::uint8_t cause) { PostCause(SIM_EV_PIN2_VERIFY, cause); }
void ui_sim_pin2_change_status(std::uint8_t cause) { PostCause(SIM_EV_PIN2_CHANGE, cause); }
void ui_sim_pin2_unblock_status(std::uint8_t cause) { PostCause(SIM_EV_PIN2_UNBLOCK, cause); }
void ui_sim_acm_set_status(std::uint8_t cause) { PostCause(SIM_EV_ACM_SET, cause); }
void ui_sim_acm_max_set_status(std::uint8_t cause) { PostCause(SIM_EV_ACM_MAX_SET, cause); }
void ui_sim_puct_set_status(std::uint8_t cause) { PostCause(SIM_EV_PUCT_SET, cause); }
void ui_sim_fdn_enable_status(std::uint8_t cause) { PostCause(SIM_EV_FDN_ENABLE, cause); }
void ui_sim_fdn_disable_status(std::uint8_t cause) { PostCause(SIM_EV_FDN_DISABLE, cause); }
void ui_sim_fdn_init_status(std::uint8_t cause) { PostCause(SIM_EV_FDN_INIT, cause); }
void ui_sim_acm_increase_status(std::uint8_t cause) { PostCause(SIM_EV_ACM_INCREASE, cause); }

void ui_sim_disconnected() {
    if (!g_disconnect_reported) {
        g_disconnect_reported = true;
        mon_ppc_increment(kPpcItem);
    }
    PostTraced(SIM_EV_DISCONNECTED, 0);
}
void ui_sim_status_2a() { PostTraced(SIM_EV_STATUS_2A, 0); }
void ui_sim_sms_event(std::uint16_t id, SimWord a1, SimWord a2) {
    const unsigned args = (id == SIM_EV_SMS_STORAGE || id == SIM_EV_SMS_WRITE || id == SIM_EV_SMS_STATUS ||
                           id == SIM_EV_SMS_RECORD)
                              ? 2
                              : 1;
    PostTraced(id, args, a1, a2);
}
void ui_sim_trace_only() { mon_trace_id(SIM_TRACE_ONLY); }

void sim_card_connected() { PostCard(SIM_CARD_CONNECTED); }
void sim_card_removed() { PostCard(SIM_CARD_REMOVED); }
void sim_card_startup_status(std::uint8_t ok) { PostCard(ok == 1 ? SIM_CARD_STARTUP_OK : SIM_CARD_STARTUP_FAILED); }
void sim_card_second_removed() { PostCard(SIM_CARD_SECOND_REMOVED); }
void sim_card_second_connected() { PostCard(SIM_CARD_SECOND_CONNECTED); }
void sim_card_pin_rights_lost() { PostCard(SIM_CARD_PIN_RIGHTS_LOST); }
void sim_card_pin_rights_granted() { PostCard(SIM_CARD_PIN_RIGHTS_GRANTED); }

void sim_card_removed_notice() {
    if (g_removal_notified) return;
    g_removal_notified = true;
    sim_card_removed();
}
void sim_card_removed_notice_reset() { g_removal_notified = false; }

void sim_disconnect_first_reset() { g_disconnect_reported = false; }
