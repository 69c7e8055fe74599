// The card commands of the upper layer, their exchange with the link layer,
// and the character driver's hooks to the simulated card.
#include "sim_l2_cmd.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "gsm_lib.h"
#include "os.h"
#include "os_mem.h"
#include "sim_msg.h"
#include "sim_simulator_if.h"
#include "sim_trace.h"

namespace {

sim_l2_exchange_hooks g_hooks{};

// The control records and the upper layer's own messages.
constexpr sim_l2_record ControlRecord(std::uint8_t kind) {
    sim_l2_record r{};
    r.kind = kind;
    return r;
}
const sim_l2_record kActivate = ControlRecord(SIM_L2_ACTIVATE);
const sim_l2_record kDeactivate = ControlRecord(SIM_L2_DEACTIVATE);
const sim_l2_record kVoltageCheck = ControlRecord(SIM_L2_VOLTAGE_CHECK);
const sim_l2_record kSwitch3V = ControlRecord(SIM_L2_SWITCH_3V);
const sim_upl_msg kPresencePoll = {SIM_MSG_PRESENCE_POLL};

const std::uint8_t* g_rx = nullptr;
std::uint16_t g_rx_length = 0;
std::atomic<sim_card_capture_fn> g_capture{nullptr};

void Free(void* block) { os_block_dealloc(block); }

// Frees a record whose data may hold a code: zeroed first.
void FreeZeroed(void* block, std::size_t size) {
    if (!block) return;
    volatile std::uint8_t* p = static_cast<std::uint8_t*>(block);
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
    os_block_dealloc(block);
}

sim_l2_record* NewCommand(std::uint8_t cla, std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3,
                          const std::uint8_t* data, std::size_t length) {
    auto* r = static_cast<sim_l2_record*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    if (!r) return nullptr;
    std::memset(r, 0, SIM_L2_RECORD_SIZE);
    length = std::min(length, SIM_APDU_DATA_MAX);
    r->id = 0;
    r->length = static_cast<std::uint16_t>(SIM_APDU_HEADER + length);
    r->kind = SIM_L2_COMMAND;
    r->apdu[0] = cla;
    r->apdu[1] = ins;
    r->apdu[2] = p1;
    r->apdu[3] = p2;
    r->apdu[4] = p3;
    if (data && length) std::memcpy(r->apdu + SIM_APDU_HEADER, data, length);
    return r;
}

// A code padded with 0xFF to 8 bytes (its terminator ends it).
void PadCode(std::uint8_t* out, const char* code) {
    std::memset(out, 0xFF, SIM_CODE_DIGITS);
    for (std::size_t i = 0; code && i < SIM_CODE_DIGITS && code[i] != '\0'; ++i) out[i] = static_cast<std::uint8_t>(code[i]);
}

// Receives the next fast message; words that are no memory block (expiries
// of the upper layer's timers) go back to its normal queue for its loop.
SimWord ReceiveAnswer() {
    for (;;) {
        os_fastmsg_select();
        const SimWord w = os_msg_receive();
        if (os_block_known(reinterpret_cast<void*>(w))) return w;
        os_msg_send_no_wait(SIM_UPL_TASK, w);
    }
}

std::uint16_t CodeOf(SimWord w) {
    std::uint16_t code;
    std::memcpy(&code, reinterpret_cast<const void*>(w), sizeof code);
    return code;
}

void PutOwnFast(const void* message) {
    os_fastmsg_send_wait(SIM_UPL_TASK, reinterpret_cast<SimWord>(message));
}

// The presence poll after a failed exchange.
std::uint16_t NotReady(std::uint16_t code) {
    sim_flags.card_ready = 0;
    if (g_hooks.card_not_ready) g_hooks.card_not_ready();
    PutOwnFast(&kPresencePoll);
    sim_flags.never_repeat = 0;
    return code;
}

// Runs the exchange and takes the code alone, or the whole block.
std::uint16_t Code(sim_l2_record* r) {
    if (!r) return 0;
    sim_l2_exchange(r);
    return sim_l2_answer_code();
}
std::uint16_t Block(sim_l2_record* r, void** answer) {
    if (answer) *answer = nullptr;
    if (!r) return 0;
    sim_l2_exchange(r);
    void* block = sim_l2_answer_block();
    const std::uint16_t code = block ? CodeOf(reinterpret_cast<SimWord>(block)) : 0;
    if (answer) {
        *answer = block;
    } else {
        Free(block);
    }
    return code;
}

// A card holder verification command: one code, or two (the second after
// the first), each padded to 8 bytes; never repeated; the copy of the codes
// zeroed after the exchange.
std::uint16_t CodeCommand(std::uint8_t ins, std::uint8_t p2, const char* code, const char* second) {
    std::uint8_t data[2 * SIM_CODE_DIGITS];
    PadCode(data, code);
    const std::uint8_t n = second ? 2 * SIM_CODE_DIGITS : SIM_CODE_DIGITS;
    if (second) PadCode(data + SIM_CODE_DIGITS, second);
    sim_flags.never_repeat = 1;
    const std::uint16_t r = Code(NewCommand(SIM_CLA_GSM, ins, 0, p2, n, data, n));
    volatile std::uint8_t* p = data;
    for (std::size_t i = 0; i < sizeof data; ++i) p[i] = 0;
    return r;
}

void SetClass(std::uint8_t cls, std::uint16_t expected) {
    sim_flags.command_class = cls;
    sim_flags.expected_length = expected;
}

// A control record sent to the link layer directly.
std::uint16_t Control(const sim_l2_record* record, bool answered) {
    sim_trace_msg(record);
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(record));
    return answered ? sim_l2_answer_code() : 0;
}

std::size_t PutLength(std::uint8_t* out, std::size_t length) {
    std::size_t n = 0;
    if (length > 127) out[n++] = 0x81;
    out[n++] = static_cast<std::uint8_t>(length);
    return n;
}

}  // namespace

void sim_l2_exchange_hooks_set(const sim_l2_exchange_hooks& hooks) { g_hooks = hooks; }

// ---- The exchange ----

std::uint16_t sim_l2_exchange(sim_l2_record* record) {
    if (!record) return 0;
    sim_trace_msg(record);
    if (!sim_flags.card_active && !sim_flags.card_reachable) {
        FreeZeroed(record, SIM_L2_RECORD_SIZE);
        auto* answer = static_cast<sim_l2_answer*>(os_block_alloc(sizeof(sim_l2_answer)));
        if (answer) {
            answer->code = SIM_ANS_ERROR;
            PutOwnFast(answer);
        }
        sim_flags.card_active = 1;
        return NotReady(SIM_ANS_ERROR);
    }
    os_timer_stop(SIM_ALIVE_TIMER);
    // The copy is a whole record: the link layer reads every command as one.
    auto* copy = static_cast<sim_l2_record*>(os_block_alloc(SIM_L2_RECORD_SIZE));
    if (copy) std::memcpy(copy, record, SIM_L2_RECORD_SIZE);
    const std::uint8_t ins = record->apdu[1];
    sim_flags.last_ins = ins;
    os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(record));
    SimWord answer = ReceiveAnswer();
    std::uint16_t code = CodeOf(answer);
    if (code == SIM_ANS_ERROR && !sim_flags.never_repeat && copy) {
        os_timer_stop(SIM_ALIVE_TIMER);
        Free(reinterpret_cast<void*>(answer));
        os_msg_send_wait(SIM_L2_TASK, reinterpret_cast<SimWord>(copy));
        copy = nullptr;
        answer = ReceiveAnswer();
        code = CodeOf(answer);
    }
    FreeZeroed(copy, SIM_L2_RECORD_SIZE);
    PutOwnFast(reinterpret_cast<void*>(answer));
    if (code != SIM_ANS_ERROR || ins == SIM_INS_STATUS || sim_flags.status_length == 0) {
        sim_flags.never_repeat = 0;
        return code;
    }
    return NotReady(code);
}

std::uint16_t sim_l2_answer_code() {
    const SimWord w = ReceiveAnswer();
    const std::uint16_t code = CodeOf(w);
    Free(reinterpret_cast<void*>(w));
    return code;
}

void* sim_l2_answer_block() { return reinterpret_cast<void*>(ReceiveAnswer()); }

// ---- Builders ----

std::uint16_t sim_cmd_select_df(std::uint16_t file_id) {
    const std::uint8_t fid[2] = {static_cast<std::uint8_t>(file_id >> 8), static_cast<std::uint8_t>(file_id)};
    sim_flags.current_df = file_id;
    sim_flags.current_ef = 0;
    SetClass(SIM_CMD_CLASS_SELECT_DF, 0);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_SELECT, 0, 0, 2, fid, 2));
}

std::uint16_t sim_cmd_select_ef(std::uint16_t file_id) {
    const std::uint8_t fid[2] = {static_cast<std::uint8_t>(file_id >> 8), static_cast<std::uint8_t>(file_id)};
    sim_flags.current_ef = file_id;
    SetClass(SIM_CMD_CLASS_SELECT_EF, 0);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_SELECT, 0, 0, 2, fid, 2));
}

std::uint16_t sim_cmd_verify_chv(const char* code, std::uint8_t n) {
    return CodeCommand(SIM_INS_VERIFY_CHV, n == 2 ? 2 : 1, code, nullptr);
}

std::uint16_t sim_cmd_change_chv(const char* old_code, const char* new_code, std::uint8_t n) {
    return CodeCommand(SIM_INS_CHANGE_CHV, n == 2 ? 2 : 1, old_code, new_code);
}

std::uint16_t sim_cmd_disable_chv1(const char* code) { return CodeCommand(SIM_INS_DISABLE_CHV, 1, code, nullptr); }
std::uint16_t sim_cmd_enable_chv1(const char* code) { return CodeCommand(SIM_INS_ENABLE_CHV, 1, code, nullptr); }

std::uint16_t sim_cmd_unblock_chv(const char* unblock_code, const char* new_code, std::uint8_t n) {
    return CodeCommand(SIM_INS_UNBLOCK_CHV, n == 17 ? 2 : 0, unblock_code, new_code);
}

std::uint16_t sim_cmd_run_gsm_algorithm(const std::uint8_t* rand16) {
    SetClass(SIM_CMD_CLASS_GSM_ALGORITHM, 12);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_RUN_GSM_ALGORITHM, 0, 0, 16, rand16, rand16 ? 16 : 0));
}

std::uint16_t sim_cmd_read_binary(std::uint16_t offset, std::uint8_t length, void** answer) {
    return Block(NewCommand(SIM_CLA_GSM, SIM_INS_READ_BINARY, static_cast<std::uint8_t>(offset >> 8),
                            static_cast<std::uint8_t>(offset), length, nullptr, 0),
                 answer);
}

std::uint16_t sim_cmd_read_record(std::uint8_t record, std::uint8_t mode, std::uint8_t length, void** answer) {
    return Block(NewCommand(SIM_CLA_GSM, SIM_INS_READ_RECORD, record, mode, length, nullptr, 0), answer);
}

std::uint16_t sim_cmd_get_response(void** answer) {
    const std::uint16_t want = sim_flags.expected_length ? sim_flags.expected_length : sim_flags.get_response_length;
    return Block(NewCommand(SIM_CLA_GSM, SIM_INS_GET_RESPONSE, 0, 0, static_cast<std::uint8_t>(want), nullptr, 0),
                 answer);
}

std::uint16_t sim_cmd_update_binary(std::uint16_t offset, std::uint8_t length, const std::uint8_t* data) {
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_UPDATE_BINARY, static_cast<std::uint8_t>(offset >> 8),
                           static_cast<std::uint8_t>(offset), length, data, data ? length : 0));
}

std::uint16_t sim_cmd_update_record(std::uint8_t record, std::uint8_t mode, std::uint8_t length,
                                    const std::uint8_t* data) {
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_UPDATE_RECORD, record, mode, length, data, data ? length : 0));
}

std::uint16_t sim_cmd_status(void** answer) {
    return Block(NewCommand(SIM_CLA_GSM, SIM_INS_STATUS, 0, 0, sim_flags.status_length, nullptr, 0), answer);
}

std::uint16_t sim_cmd_rehabilitate() { return Code(NewCommand(SIM_CLA_GSM, SIM_INS_REHABILITATE, 0, 0, 0, nullptr, 0)); }
std::uint16_t sim_cmd_invalidate() { return Code(NewCommand(SIM_CLA_GSM, SIM_INS_INVALIDATE, 0, 0, 0, nullptr, 0)); }

std::uint16_t sim_cmd_increase(std::uint32_t value24) {
    const std::uint8_t v[3] = {static_cast<std::uint8_t>(value24 >> 16), static_cast<std::uint8_t>(value24 >> 8),
                               static_cast<std::uint8_t>(value24)};
    SetClass(SIM_CMD_CLASS_INCREASE, 0);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_INCREASE, 0, 0, 3, v, 3));
}

std::uint16_t sim_cmd_terminal_profile(const std::uint8_t* profile) {
    if (!profile) return 0;
    // P3 is the record's first byte; the profile bytes are at most nine.
    const std::uint8_t n = std::min<std::uint8_t>(profile[0], 9);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_TERMINAL_PROFILE, 0, 0, n, profile + 1, n));
}

std::uint16_t sim_cmd_fetch(std::uint8_t length, void** answer) {
    return Block(NewCommand(SIM_CLA_GSM, SIM_INS_FETCH, 0, 0, length, nullptr, 0), answer);
}

std::uint16_t sim_cmd_terminal_response(const std::uint8_t* data, std::uint8_t length) {
    if (g_hooks.proactive_arm) g_hooks.proactive_arm();
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_TERMINAL_RESPONSE, 0, 0, length, data, data ? length : 0));
}

std::uint16_t sim_cmd_envelope(const std::uint8_t* data, std::uint8_t length) {
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_ENVELOPE, 0, 0, length, data, data ? length : 0));
}

std::size_t sim_sms_pp_envelope_build(const sim_sms_pp_record& m, std::uint8_t* out) {
    if ((m.first_octet & 0x03) != 0 || m.oa_digits > 20) return 0;
    std::uint8_t ud_octets = 0;
    if (!gsm_ud_length_by_dcs(m.dcs, m.udl, 140, &ud_octets)) return 0;
    ud_octets = std::min<std::uint8_t>(ud_octets, 140);
    // The TPDU.
    std::uint8_t tpdu[1 + 2 + 10 + 2 + 7 + 1 + 140];
    std::size_t t = 0;
    tpdu[t++] = m.first_octet;
    tpdu[t++] = m.oa_digits;
    tpdu[t++] = m.oa_type;
    const std::size_t oa_bytes = (m.oa_digits + 1u) / 2u;
    std::memcpy(tpdu + t, m.oa, oa_bytes);
    t += oa_bytes;
    tpdu[t++] = m.pid;
    tpdu[t++] = m.dcs;
    std::memcpy(tpdu + t, m.scts, sizeof m.scts);
    t += sizeof m.scts;
    tpdu[t++] = m.udl;
    std::memcpy(tpdu + t, m.ud, ud_octets);
    t += ud_octets;
    // The objects inside the envelope.
    std::uint8_t body[4 + 2 + 12 + 3 + sizeof tpdu];
    std::size_t b = 0;
    const std::uint8_t devices[] = {0x82, 0x02, 0x83, 0x81};
    std::memcpy(body, devices, sizeof devices);
    b += sizeof devices;
    const std::size_t sca = std::min<std::size_t>(m.sca_length, sizeof m.sca);
    if (sca) {
        body[b++] = 0x06;
        body[b++] = static_cast<std::uint8_t>(sca);
        std::memcpy(body + b, m.sca, sca);
        b += sca;
    }
    body[b++] = 0x8B;
    b += PutLength(body + b, t);
    std::memcpy(body + b, tpdu, t);
    b += t;
    std::size_t n = 0;
    out[n++] = 0xD1;
    n += PutLength(out + n, b);
    std::memcpy(out + n, body, b);
    return n + b;
}

std::uint16_t sim_cmd_envelope_sms_pp(const sim_sms_pp_record& record) {
    std::uint8_t envelope[SIM_APDU_DATA_MAX];
    const std::size_t n = sim_sms_pp_envelope_build(record, envelope);
    if (n == 0) return SIM_SMS_PP_UNUSABLE;
    SetClass(SIM_CMD_CLASS_SMS_PP, 0);
    return Code(NewCommand(SIM_CLA_GSM, SIM_INS_ENVELOPE, 0, 0, static_cast<std::uint8_t>(n), envelope, n));
}

std::uint16_t sim_cmd_raw_apdu(const std::uint8_t* header, bool with_length, const std::uint8_t* data,
                               std::uint8_t data_length, void** answer) {
    if (answer) *answer = nullptr;
    if (!header) return 0;
    const std::uint8_t p3 = (with_length || data_length) ? header[4] : 0;
    if (sim_ins_is_chv(header[1])) sim_flags.never_repeat = 1;
    sim_flags.direct_apdu = 1;
    const std::uint16_t code =
        Block(NewCommand(header[0], header[1], header[2], header[3], p3, data, data ? data_length : 0), answer);
    sim_flags.direct_apdu = 0;
    return code;
}

std::uint16_t sim_cmd_get_response_cla(std::uint8_t cla, std::uint8_t length, void** answer) {
    sim_flags.direct_apdu = 1;
    const std::uint16_t code = Block(NewCommand(cla, SIM_INS_GET_RESPONSE, 0, 0, length, nullptr, 0), answer);
    sim_flags.direct_apdu = 0;
    return code;
}

std::uint16_t sim_cmd_activate() {
    const std::uint16_t code = Control(&kActivate, true);
    sim_flags.never_repeat = 1;
    return code;
}
void sim_cmd_deactivate() { Control(&kDeactivate, false); }
std::uint16_t sim_cmd_voltage_check() { return Control(&kVoltageCheck, true); }
std::uint16_t sim_cmd_switch_3v() { return Control(&kSwitch3V, true); }

// ---- The character driver's hooks ----

void sim_card_transmit(const std::uint8_t* record, std::uint32_t length) {
    if (!record || length < 3) return;
    const std::uint8_t kind = record[2];
    sim_card_captured(SIM_DIRECTION_TO_CARD, kind, record + 3, length - 3);
    if (kind == 1) {
        sim_simulator_if_transfer(length - 3, record + 3, SIM_DIRECTION_TO_CARD);
    } else if (kind == 3 && length > 3 && record[3] == 1) {
        sim_simulator_if_reset();
    }
}

const std::uint8_t* sim_card_rx_get(std::uint16_t* length) {
    if (length) *length = g_rx_length;
    return g_rx;
}

void sim_card_rx_set(const std::uint8_t* block, std::uint16_t length) {
    g_rx = block;
    g_rx_length = length;
}

int sim_card_aux_get(std::uint32_t* out) {
    if (out) *out = 0;
    return 0;
}

void sim_card_capture_use(sim_card_capture_fn fn) { g_capture.store(fn); }

void sim_card_captured(std::uint8_t direction, std::uint8_t kind, const std::uint8_t* bytes, std::uint32_t count) {
    if (const sim_card_capture_fn fn = g_capture.load()) fn(direction, kind, bytes, count);
}
