// The toolkit's TERMINAL RESPONSE, its filling from the toolkit service's
// answers, the REFRESH response sequencing, POLL INTERVAL and POLLING OFF,
// and the task loop's entry for the toolkit requests.
#include "upl_atk_response.h"

#include <algorithm>
#include <cstring>

#include "mon_trace.h"
#include "os_mem.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_atk_envelope.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace {

UplRefreshState g_refresh{};
UplAtkContextSource g_context = nullptr;

constexpr std::uint8_t kTagResult = 0x03, kTagDuration = 0x04, kTagText = 0x0D, kTagItemId = 0x10,
                       kTagLocation = 0x13, kTagImei = 0x14, kTagMeasurement = 0x16, kTagChannels = 0x1D,
                       kTagDateTime = 0x26, kTagCcResult = 0x27;
// The REFRESH qualifier of a card reset.
constexpr std::uint8_t kRefreshReset = 4;
// Text coding: UCS-2 (two bytes a character).
constexpr std::uint8_t kCodingUcs2 = 0x08;

void FreeIf(void* p) {
    if (p) os_block_dealloc(p);
}
template <typename T>
void Drop(T*& p) {
    FreeIf(p);
    p = nullptr;
}

// The response block: every write checks the room left.
struct Block {
    std::uint8_t* out;
    std::size_t n = 0;
    std::size_t room() const { return UPL_TR_BLOCK - n; }
    bool put(std::initializer_list<std::uint8_t> bytes) {
        if (bytes.size() > room()) return false;
        for (const std::uint8_t b : bytes) out[n++] = b;
        return true;
    }
    bool put(const std::uint8_t* p, std::size_t k) {
        if (k > room()) return false;
        if (k) std::memcpy(out + n, p, k);
        n += k;
        return true;
    }
    // A length of an object whose value is `k` bytes: 0x81 from `from`.
    bool length(std::size_t k, std::size_t from) {
        return k < from ? put({static_cast<std::uint8_t>(k)}) : put({0x81, static_cast<std::uint8_t>(k)});
    }
};

// The value bytes of an object that fit after its tag and length, with
// `extra` bytes of the value before them, a length byte more from `from`.
std::size_t Fitting(const Block& b, std::size_t want, std::size_t extra, std::size_t from) {
    for (std::size_t k = want + 1; k-- > 0;) {
        const std::size_t length = k + extra >= from ? 2 : 1;
        if (1 + length + extra + k <= b.room()) return k;
    }
    return 0;
}

void ResultObject(Block& b, const ProactiveCommandContext& c) {
    if (c.additional_info_present) b.put({kTagResult, 0x02, c.general_result, c.additional_info});
    else b.put({kTagResult, 0x01, c.general_result});
}

// The result object with return data (SEND SS, SEND USSD): length n + 1,
// coded 0x81 when n is above 125.
void ReturnObject(Block& b, const ProactiveCommandContext& c, const std::uint8_t* data, std::uint8_t present,
                  std::uint8_t length) {
    if (!present || !data) {
        b.put({kTagResult, 0x01, c.general_result});
        return;
    }
    // 0x81 from a length of 127 (n above 125).
    if (b.room() < 3) return;
    const std::size_t n = Fitting(b, length, 1, 127);
    b.put({kTagResult});
    b.length(n + 1, 127);
    b.put({c.general_result});
    b.put(data, n);
}

// The text string object: 0D 00 when empty, else length t + 1 (0x81 when t
// is above 126), the coding and the t bytes, cut to whole characters.
void TextObject(Block& b, const std::uint8_t* text, std::size_t t, std::uint8_t coding) {
    if (!text || t == 0) {
        b.put({kTagText, 0x00});
        return;
    }
    if (b.room() < 3) return;
    std::size_t k = Fitting(b, t, 1, 128);
    if (coding == kCodingUcs2) k &= ~static_cast<std::size_t>(1);
    b.put({kTagText});
    b.length(k + 1, 128);
    b.put({coding});
    b.put(text, k);
}

void DataObject(Block& b, std::uint8_t tag, const std::uint8_t* data, std::size_t k) {
    if (!data) return;
    // A data object is written whole or not at all.
    if (b.room() < 1 + (k < 0x80 ? 1 : 2) + k) return;
    b.put({tag});
    b.length(k, 0x80);
    b.put(data, k);
}

std::uint16_t StatusOf(std::uint16_t answer) {
    switch (answer) {
    case SIM_ANS_OK: return 1;
    case SIM_ANS_NO_CARD: return SIM_ANS_NO_CARD;
    case SIM_ANS_TECHNICAL:
    case SIM_ANS_TERMINAL_RESPONSE_OK: return UPL_RC_PROACTIVE_END;
    default: return 2;
    }
}

void SessionEnd() { sim_event_post(sim_event_word(SIM_EV_PROACTIVE_SESSION_END, 0)); }

// A refusal of the refresh: result 0x20 with `info`, the response, the
// session ended, the file-change refresh dropped.
std::uint16_t RefreshRefuse(ProactiveCommandContext& ctx, std::uint8_t info) {
    ctx.general_result = UPL_ATK_UNABLE_NOW;
    ctx.additional_info_present = 1;
    ctx.additional_info = info;
    const std::uint16_t status = upl_terminal_response_send(ctx);
    SessionEnd();
    upl_file_change_refresh_set(false);
    return status == SIM_ANS_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

bool In(std::uint8_t r, std::initializer_list<std::uint8_t> set) {
    return std::find(set.begin(), set.end(), r) != set.end();
}

void AdditionalInfo(ProactiveCommandContext& ctx, std::uint8_t info) {
    ctx.additional_info_present = 1;
    ctx.additional_info = info;
}

template <typename T>
std::uint8_t* Take(T*& pointer) {
    auto* p = static_cast<std::uint8_t*>(pointer);
    pointer = nullptr;
    return p;
}

void Replace(std::uint8_t*& field, std::uint8_t* p) {
    FreeIf(field);
    field = p;
}

std::uint16_t MessageId(const void* message) {
    std::uint16_t id;
    std::memcpy(&id, message, sizeof id);
    return id;
}

}  // namespace

// ---- Building and sending ----

std::size_t upl_terminal_response_build(ProactiveCommandContext& c, std::uint8_t* out) {
    Block b{out};
    const std::uint8_t tag = c.details_tag == 0x81 ? 0x81 : 0x01;
    b.put({tag, 0x03, c.command_number, c.command_type, c.qualifier});
    b.put({0x02, 0x02, 0x82, 0x81});
    const std::uint8_t type = c.response_type ? c.response_type : c.command_type;
    const bool modified = c.cc_modified != 0;

    if (c.cc_modified) {
        if (c.cc_additional_info_present) b.put({kTagResult, 0x02, c.cc_result, c.cc_additional_info});
        else b.put({kTagResult, 0x01, c.cc_result});
        if (type == UPL_ATK_SEND_USSD && c.cc_result < 0x10) b.put({kTagText, 0x00});
        if (const std::uint8_t* r = c.cc_response) {
            // The response after its result byte: its length (0x81 and a
            // byte, or one byte) and the objects.
            const std::size_t head = r[1] == 0x81 ? 2 : 1;
            const std::size_t k = r[1] == 0x81 ? r[2] : r[1];
            if (b.room() >= 1 + head + k) {
                b.put({kTagCcResult});
                b.put(r + 1, head + k);
            }
        }
        Drop(c.cc_response);
        c.cc_modified = 0;
    }

    const std::uint8_t result = c.general_result;
    switch (type) {
    case UPL_ATK_MORE_TIME:
    case UPL_ATK_POLLING_OFF: b.put({kTagResult, 0x01, result}); break;
    case UPL_ATK_POLL_INTERVAL:
        b.put({kTagResult, 0x01, result});
        if (result < 2) b.put({kTagDuration, 0x02, c.duration_unit, c.duration_interval});
        break;
    case UPL_ATK_SEND_SS: ReturnObject(b, c, c.ss_return, c.ss_return_present, c.ss_return_length); break;
    case UPL_ATK_SEND_USSD: {
        ReturnObject(b, c, c.ussd_return, c.ussd_return_present, c.ussd_return_length);
        if ((modified ? c.cc_result : result) < 0x10) TextObject(b, c.text, c.text_length, c.text_coding);
        break;
    }
    case UPL_ATK_GET_INKEY:
    case UPL_ATK_GET_INPUT:
        ResultObject(b, c);
        if (result == 0x00 || result == 0x01) TextObject(b, c.text, c.text_length, c.text_coding);
        break;
    case UPL_ATK_SELECT_ITEM:
        ResultObject(b, c);
        if ((result < 2 || result == 0x13) && c.item_id_present) b.put({kTagItemId, 0x01, c.item_id});
        break;
    case UPL_ATK_LOCAL_INFO:
        ResultObject(b, c);
        if (result < 2) {
            switch (c.qualifier) {
            case 0: DataObject(b, kTagLocation, c.location_info, c.location_info_length); break;
            case 1: DataObject(b, kTagImei, c.imei, 8); break;
            case 2:
                DataObject(b, kTagMeasurement, c.measurement_results, c.measurement_results_length);
                DataObject(b, kTagChannels, c.channel_list, c.channel_list_length);
                break;
            case 3: DataObject(b, kTagDateTime, c.date_time, 7); break;
            default: break;
            }
        }
        break;
    default: ResultObject(b, c); break;
    }
    // What the response consumed.
    Drop(c.ss_return);
    Drop(c.ussd_return);
    c.ss_return_present = c.ussd_return_present = 0;
    if (type == UPL_ATK_SEND_USSD || type == UPL_ATK_GET_INKEY || type == UPL_ATK_GET_INPUT) {
        Drop(c.text);
        c.text_length = 0;
    }
    Drop(c.location_info);
    Drop(c.imei);
    Drop(c.measurement_results);
    Drop(c.channel_list);
    Drop(c.date_time);
    return b.n;
}

std::uint16_t upl_terminal_response_send(ProactiveCommandContext& ctx) {
    std::uint8_t block[UPL_TR_BLOCK];
    const std::size_t n = upl_terminal_response_build(ctx, block);
    return StatusOf(sim_cmd_terminal_response(block, static_cast<std::uint8_t>(n)));
}

void upl_cc_result_adjust(ProactiveCommandContext& ctx, std::uint8_t r) {
    switch (r & 0xF0) {
    case 0x00:
    case 0x10: ctx.cc_result = 0x05; break;
    case 0x20: ctx.cc_result = 0x25; break;
    case 0x30:
        ctx.cc_result = 0x39;
        ctx.cc_additional_info_present = 1;
        ctx.cc_additional_info = 0x02;
        break;
    default: break;
    }
}

// ---- The toolkit service's answers ----

std::uint16_t upl_atk_response_fill(ProactiveCommandContext& ctx, void* message) {
    const std::uint16_t id = MessageId(message);
    switch (id) {
    case SIM_UPL_TR_5C: {  // SET UP CALL
        const auto* m = static_cast<const sim_upl_byte_req*>(message);
        Drop(ctx.capability);
        if (ctx.command_type != UPL_ATK_SET_UP_CALL) ctx.response_type = UPL_ATK_SET_UP_CALL;
        if (ctx.cc_modified) upl_cc_result_adjust(ctx, m->bytes[0]);
        if (m->bytes[0]) ctx.general_result = m->bytes[0];
        if (In(ctx.general_result, {0x20, 0x21, 0x34, 0x39})) AdditionalInfo(ctx, m->bytes[1]);
        break;
    }
    case SIM_UPL_TR_5D: {  // SEND SS
        auto* m = static_cast<sim_upl_tr_pointer_req*>(message);
        if (ctx.command_type != UPL_ATK_SEND_SS) ctx.response_type = UPL_ATK_SEND_SS;
        if (ctx.cc_modified) upl_cc_result_adjust(ctx, m->bytes[0]);
        ctx.general_result = m->bytes[0];
        Replace(ctx.ss_return, Take(m->pointer));
        const bool with = In(ctx.general_result, {0x00, 0x20, 0x21, 0x34, 0x39});
        ctx.ss_return_present = with && ctx.ss_return ? 1 : 0;
        ctx.ss_return_length = with ? m->bytes[1] : 0;
        break;
    }
    case SIM_UPL_TR_5E: {  // SEND SHORT MESSAGE
        const auto* m = static_cast<const sim_upl_byte_req*>(message);
        if (m->bytes[0]) ctx.general_result = m->bytes[0];
        if (In(ctx.general_result, {0x20, 0x35, 0x21})) AdditionalInfo(ctx, m->bytes[1]);
        break;
    }
    case SIM_UPL_TR_5F:  // PLAY TONE
    case SIM_UPL_TR_60:  // DISPLAY TEXT
    case SIM_UPL_TR_64: {  // SET UP MENU
        const auto* m = static_cast<const sim_upl_byte_req*>(message);
        if (m->bytes[0]) ctx.general_result = m->bytes[0];
        if (ctx.general_result == 0x20) AdditionalInfo(ctx, m->bytes[1]);
        break;
    }
    case SIM_UPL_TR_61:  // GET INKEY
    case SIM_UPL_TR_62: {  // GET INPUT
        auto* m = static_cast<sim_upl_tr_pointer_req*>(message);
        if (m->bytes[0]) {
            ctx.general_result = m->bytes[0];
            if (ctx.general_result == 0x20) AdditionalInfo(ctx, m->bytes[1]);
        }
        // The entered text's coding and length go with its buffer (the
        // command's length does not describe the new one).
        Replace(ctx.text, Take(m->pointer));
        ctx.text_coding = m->bytes[2];
        ctx.text_length = ctx.text ? m->bytes[3] : 0;
        break;
    }
    case SIM_UPL_TR_63: {  // SELECT ITEM
        const auto* m = static_cast<const sim_upl_byte3_req*>(message);
        if (m->bytes[0]) ctx.general_result = m->bytes[0];
        if (ctx.general_result == 0x20) AdditionalInfo(ctx, m->bytes[1]);
        if (ctx.general_result == 0x13 || m->bytes[0] == 0) {
            ctx.item_id = m->bytes[2];
            ctx.item_id_present = 1;
        }
        break;
    }
    case SIM_UPL_TR_67: {  // SEND USSD
        auto* m = static_cast<sim_upl_tr_two_pointer_req*>(message);
        if (ctx.command_type != UPL_ATK_SEND_USSD) ctx.response_type = UPL_ATK_SEND_USSD;
        if (ctx.cc_modified) upl_cc_result_adjust(ctx, m->bytes[0]);
        ctx.general_result = m->bytes[0];
        Replace(ctx.ussd_return, Take(m->first));
        const bool with = In(ctx.general_result, {0x00, 0x20, 0x21, 0x37, 0x39}) && m->bytes[1] != 0;
        ctx.ussd_return_present = with && ctx.ussd_return ? 1 : 0;
        ctx.ussd_return_length = with ? m->bytes[1] : 0;
        ctx.text_coding = m->more[0];
        Replace(ctx.text, Take(m->second));
        ctx.text_length = ctx.text ? m->more[1] : 0;
        break;
    }
    case SIM_UPL_TR_6C: {  // PROVIDE LOCAL INFORMATION
        auto* m = static_cast<sim_upl_tr_two_pointer_req*>(message);
        if (m->bytes[0]) {
            ctx.general_result = m->bytes[0];
            AdditionalInfo(ctx, m->bytes[2]);
            break;  // the data stay in the message and are freed with it
        }
        switch (ctx.qualifier) {
        case 0:
            Replace(ctx.location_info, Take(m->first));
            ctx.location_info_length = m->bytes[1];
            break;
        case 1: Replace(ctx.imei, Take(m->first)); break;
        case 2:
            Replace(ctx.measurement_results, Take(m->first));
            ctx.measurement_results_length = m->bytes[1];
            Replace(ctx.channel_list, Take(m->second));
            ctx.channel_list_length = m->more[0];
            break;
        case 3: Replace(ctx.date_time, Take(m->first)); break;
        default: break;
        }
        break;
    }
    default: return UPL_RC_DONE;
    }
    const std::uint16_t status = upl_terminal_response_send(ctx);
    return status == SIM_ANS_NO_CARD ? UPL_RC_CARD_LOST : status;
}

// ---- REFRESH ----

UplRefreshState& upl_refresh_state() { return g_refresh; }

std::uint16_t upl_refresh_consultation_answer(ProactiveCommandContext& ctx, std::uint8_t accepted,
                                              std::uint8_t info) {
    if (accepted != 1) return RefreshRefuse(ctx, info);
    const SimWord mode = ctx.qualifier == kRefreshReset ? 1 : ctx.full_init ? 2 : 0;
    sim_event_post(sim_event_word(UPL_ATK_EV_REFRESH_MODE, 1), mode);
    return UPL_RC_DONE;
}

std::uint16_t upl_refresh_step_answer(ProactiveCommandContext& ctx, std::uint8_t done) {
    if (done != 1) return RefreshRefuse(ctx, 0x02);
    if (ctx.qualifier != kRefreshReset) {
        g_refresh.pending = 1;
        g_refresh.bits = 0;
    }
    return UPL_RC_DONE;
}

std::uint16_t upl_refresh_progress(std::uint16_t bits) {
    if (!g_refresh.pending) return UPL_RC_DONE;
    g_refresh.bits = static_cast<std::uint16_t>(g_refresh.bits | bits);
    if (g_refresh.bits != (UPL_REFRESH_READ_DONE | UPL_REFRESH_PHONEBOOK_READY)) return UPL_RC_DONE;
    g_refresh.pending = 0;
    upl_file_change_refresh_set(false);
    if (!g_context) {
        mon_trace(0, UPL_TRACE_ATK_NO_CONTEXT, nullptr);
        return UPL_RC_DONE;
    }
    const std::uint16_t status = upl_terminal_response_send(g_context());
    SessionEnd();
    return status == SIM_ANS_NO_CARD ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

// ---- POLL INTERVAL and POLLING OFF ----

void upl_poll_interval_apply(ProactiveCommandContext& ctx) {
    if (ctx.general_result > UPL_ATK_PARTIAL) return;
    std::uint16_t ticks = 0;
    switch (ctx.duration_unit) {
    case 0:  // minutes: as often as the card allows in seconds
        ctx.duration_unit = 1;
        ctx.duration_interval = 25;
        ticks = UPL_POLL_DEFAULT;
        break;
    case 1:
        ctx.duration_interval = std::clamp<std::uint8_t>(ctx.duration_interval, 10, 25);
        ticks = static_cast<std::uint16_t>(ctx.duration_interval * 1000u / 5u);
        break;
    case 2:
        ctx.duration_interval = std::clamp<std::uint8_t>(ctx.duration_interval, 100, 250);
        ticks = static_cast<std::uint16_t>(ctx.duration_interval * 100u / 5u);
        break;
    default: ctx.general_result = UPL_ATK_DATA_NOT_UNDERSTOOD; return;
    }
    upl_poll_period_set(ticks, UPL_POLL_KIND_TOOLKIT);
}

void upl_polling_off_apply(ProactiveCommandContext& ctx) {
    if (ctx.general_result > UPL_ATK_PARTIAL) return;
    upl_poll_period_set(UPL_POLL_DEFAULT, UPL_POLL_KIND_TOOLKIT);
}

// ---- The task loop's entry ----

void upl_atk_context_source_set(UplAtkContextSource source) { g_context = source; }

std::uint16_t upl_atk_request(void* message, bool* handled) {
    *handled = true;
    const std::uint16_t id = MessageId(message);
    switch (id) {
    case SIM_UPL_TR_65: {
        const auto* m = static_cast<const sim_upl_byte_req*>(message);
        return upl_menu_selection_send(m->bytes[0], m->bytes[1] != 0);
    }
    case SIM_UPL_TR_66: {
        const auto* m = static_cast<const sim_upl_sms_tr_req*>(message);
        std::uint8_t page[UPL_CB_PAGE];
        std::memcpy(page, m->head, sizeof m->head);
        std::memcpy(page + sizeof m->head, m->body, sizeof m->body);
        return upl_cb_download_send(page);
    }
    case SIM_UPL_SMS_PP: {
        const auto* m = static_cast<const sim_upl_data_req<254>*>(message);
        return upl_sms_pp_download(m->data, sizeof m->data);
    }
    case SIM_UPL_CALL_CONTROL:
        return upl_call_control(&static_cast<sim_upl_call_control_req*>(message)->request, g_context ? &g_context() : nullptr);
    case SIM_UPL_TR_6F: return upl_refresh_progress(UPL_REFRESH_PHONEBOOK_READY);
    case SIM_UPL_TR_5C: case SIM_UPL_TR_5D: case SIM_UPL_TR_5E: case SIM_UPL_TR_5F: case SIM_UPL_TR_60:
    case SIM_UPL_TR_61: case SIM_UPL_TR_62: case SIM_UPL_TR_63: case SIM_UPL_TR_64: case SIM_UPL_TR_67:
    case SIM_UPL_TR_6C: case SIM_UPL_TOOLKIT_BYTE: case SIM_UPL_TOOLKIT_1B: break;
    default: *handled = false; return UPL_RC_DONE;
    }
    if (!g_context) {
        mon_trace(sizeof id, UPL_TRACE_ATK_NO_CONTEXT, &id);
        return UPL_RC_DONE;
    }
    ProactiveCommandContext& ctx = g_context();
    if (id == SIM_UPL_TOOLKIT_BYTE) return upl_refresh_step_answer(ctx, static_cast<sim_upl_byte_req*>(message)->bytes[0]);
    if (id == SIM_UPL_TOOLKIT_1B) {
        const auto* m = static_cast<const sim_upl_byte_req*>(message);
        return upl_refresh_consultation_answer(ctx, m->bytes[0], m->bytes[1]);
    }
    return upl_atk_response_fill(ctx, message);
}

void upl_atk_request_buffers_free(void* message) {
    switch (MessageId(message)) {
    case SIM_UPL_TR_5D:
    case SIM_UPL_TR_61:
    case SIM_UPL_TR_62: {
        auto* m = static_cast<sim_upl_tr_pointer_req*>(message);
        Drop(m->pointer);
        break;
    }
    case SIM_UPL_TR_67:
    case SIM_UPL_TR_6C: {
        auto* m = static_cast<sim_upl_tr_two_pointer_req*>(message);
        Drop(m->first);
        Drop(m->second);
        break;
    }
    case SIM_UPL_CALL_CONTROL: {
        UplCallControlRequest& r = static_cast<sim_upl_call_control_req*>(message)->request;
        Drop(r.value);
        Drop(r.second);
        Drop(r.ccp1);
        Drop(r.ccp2);
        break;
    }
    default: break;
    }
}
