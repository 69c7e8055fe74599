/*
 * Turns the simulated network's answers into UI-task events. Each receiver copies what it needs
 * from the network's record into a fresh zeroed block, frees the network's record and hands the
 * block to Post, which sends it through a replaceable function. Results, USSD answers and errors
 * also set the shared busy byte back to idle before posting, so the step has ended even when its
 * answer is dropped. Notifications and raw results leave that state alone.
 */
#include "ss_server_net.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cm_taskloop.h"
#include "os.h"
#include "os_mem.h"

std::uint8_t ss_call_count = 0;

namespace {

constexpr os_task_id kUiTask = 28;

SsNetState g_state{};

void Trace(const char* text) { std::fprintf(stderr, "SS_SERVER : network side: %s\n", text); }

// A simple event with one pointer argument into the UI task's queue.
bool PostToUi(std::uint16_t event, void* record) {
    auto* e = static_cast<CM_SimpleEvent*>(os_block_alloc(sizeof(CM_SimpleEvent)));
    if (!e) return false;
    std::memset(e, 0, sizeof *e);
    e->kind = CM_SIMPLE_EVENT_KIND;
    e->word = static_cast<std::uint16_t>(0x4000 | event);
    e->args[0] = reinterpret_cast<SimWord>(record);
    if (!os_msg_send_no_wait(kUiTask, reinterpret_cast<SimWord>(e))) {
        os_block_dealloc(e);
        return false;
    }
    return true;
}

SsNetPost g_post = PostToUi;

template <class Record>
Record* NewRecord() {
    auto* r = static_cast<Record*>(os_block_alloc(sizeof(Record)));
    if (r) std::memset(static_cast<void*>(r), 0, sizeof(Record));
    return r;
}

// Takes ownership of the record in every case: a successful post passes it on, a failed one frees
// it. Null means the allocation failed earlier, so callers can pass the result of NewRecord
// without checking it.
void Post(std::uint16_t event, void* record) {
    if (!record) {
        Trace("no memory for an answer, dropped");
        return;
    }
    if (!g_post(event, record)) {
        Trace("answer could not be posted, dropped");
        os_block_dealloc(record);
    }
}

// Lets through the origins 1, 2 and 4 and reports any other value as 0.
std::uint8_t CurrentOrigin() {
    const std::uint8_t o = g_state.origin;
    return (o == 1 || o == 2 || o == 4) ? o : 0;
}

// Copies a field when its flag is set; otherwise the entry keeps what it held, which is zero in a
// block from NewRecord. Number and subaddress are copied at the full size of the destination, and
// their lengths are capped to that size.
void ForwardingEntry(const SsForwardingFeature& f, SsForwardingEntry* e) {
    if (f.flags & SS_FEATURE_BASIC_SERVICE) e->basic_service = f.basic_service;
    if (f.flags & SS_FEATURE_STATUS) e->status = f.status;
    if (f.flags & SS_FEATURE_NUMBER) {
        std::memcpy(e->number, f.number, sizeof e->number);
        e->number_length = std::min<std::uint8_t>(f.number_length, sizeof e->number);
    }
    if (f.flags & SS_FEATURE_SUBADDRESS) {
        std::memcpy(e->subaddress, f.subaddress, sizeof e->subaddress);
        e->subaddress_length = std::min<std::uint8_t>(f.subaddress_length, sizeof e->subaddress);
    }
    if (f.flags & SS_FEATURE_NO_REPLY_TIME) e->noreply_time = f.no_reply_time;
}

void ForwardingList(std::uint8_t count, const SsForwardingFeature* features, SsResult* out) {
    // The network's record holds at most SS_SIM_GROUPS features.
    const std::uint8_t n = std::min<std::uint8_t>(count, SS_SIM_GROUPS);
    out->result_kind = SS_RESULT_KIND_FORWARDING;
    out->count = n;
    for (std::uint8_t i = 0; i < n; ++i) ForwardingEntry(features[i], &out->forwarding[i]);
}

// `room` is the number of codes the source really holds, so a larger count cannot make the copy
// read past it. A count of 3 with room 1 gives one code.
void CodeList(std::uint8_t count, const std::uint8_t* codes, std::uint8_t room, SsResult* out) {
    const std::uint8_t n = std::min<std::uint8_t>(count, std::min<std::uint8_t>(room, SS_LIST_MAX));
    out->result_kind = SS_RESULT_KIND_BASIC_SERVICES;
    out->count = n;
    std::memcpy(out->basic_services, codes, n);
}

}  // namespace

SsNetState& ss_net_state() { return g_state; }
// Clears a pending WAP end along with the step, but leaves the post function and the call count as
// they are.
void ss_net_state_reset() { g_state = SsNetState{}; }
std::uint8_t ss_net_busy_get() { return g_state.busy; }

void ss_net_post_set(SsNetPost post) { g_post = post ? post : PostToUi; }

void ss_net_result_convert(std::uint8_t kind, const SsResultRecord* r, SsResult* out) {
    // Set first so that a null record, a kind outside 1 to 6 or an unhandled form leaves a valid
    // answer without data.
    out->result_kind = SS_RESULT_KIND_NONE;
    if (!r || kind < 1 || kind > 6) return;
    if (kind == SS_RESULT_PASSWORD) {
        // The record holds the new password.
        out->result_kind = SS_RESULT_KIND_PASSWORD;
        std::memcpy(out->password, r->password.password, sizeof out->password);
        return;
    }
    const SsFormResult& f = r->result;
    // The kind decides how the record is read: an interrogation has its own set of forms, while
    // the remaining kinds share the forwarding and data forms below.
    if (kind == SS_RESULT_INTERROGATE) {
        switch (f.form) {
        case SS_FORM_STATUS:
            out->result_kind = SS_RESULT_KIND_STATUS;
            out->status = f.status;
            break;
        case SS_FORM_GROUPS: CodeList(f.groups.count, f.groups.codes, SS_SIM_GROUPS, out); break;
        case SS_FORM_FEATURES: ForwardingList(f.features.count, f.features.features, out); break;
        case SS_FORM_RESTRICTION:
            out->result_kind = SS_RESULT_KIND_STATUS_OPTION;
            out->status = f.restriction.status;
            out->option = f.restriction.option;
            break;
        default: break;
        }
        return;
    }
    switch (f.form) {
    case SS_FORM_FORWARDING: ForwardingList(f.forwarding.count, f.forwarding.features, out); break;
    case SS_FORM_DATA:
        if (f.data.flags & SS_DATA_BASIC_SERVICE_LIST) {
            // This form carries a single basic service byte, hence room 1 whatever count the
            // network gives. The list wins over the status when both flags are set.
            CodeList(f.data.basic_service_count, &f.data.basic_service, 1, out);
        } else if (f.data.flags & 0x02) {
            out->result_kind = SS_RESULT_KIND_STATUS;
            out->status = f.data.status;
        }
        break;
    default: break;
    }
}

void ss_net_service_result(std::uint8_t kind, std::uint16_t ss_code, SsResultRecord* record) {
    // A result that arrives after the step has ended has no request to belong to, so it is freed
    // without an event.
    if (g_state.busy == SS_NET_IDLE) {
        Trace("result with nothing under way, dropped");
        if (record) os_block_dealloc(record);
        return;
    }
    auto* r = NewRecord<SsResult>();
    if (r) {
        r->operation = g_state.operation;
        r->ss_code = ss_code;
        r->origin = g_state.origin;
        r->basic_service = g_state.basic_service;
        ss_net_result_convert(kind, record, r);
    }
    // The conversion copied everything by value, so the record can go before the post.
    if (record) os_block_dealloc(record);
    g_state.busy = SS_NET_IDLE;
    Post(SS_EV_RESULT, r);
}

void ss_net_ussd_result(UssdRecord* record) {
    auto* d = NewRecord<UssdData>();
    if (record) {
        if (d) {
            // Must run before busy is cleared below: a WAP message arriving while idle was not an
            // answer to a request here, and the flag makes the later null record end that dialogue
            // with scheme 0xE0 instead of 0x0F.
            if (g_state.busy == SS_NET_IDLE && ss_dcs_is_wap(record->dcs)) g_state.wap_end_pending = SS_NET_WAP_END;
            d->status = 0;
            d->dcs = record->dcs;
            switch (record->type) {
            case USSD_TYPE_NOTIFY: d->kind = 3; break;
            case USSD_TYPE_REQUEST: d->kind = 1; break;
            default: d->kind = 2; break;
            }
            // The cap is applied at 32 bits, before narrowing; a length of 256 narrowed first
            // would become 0.
            d->length = static_cast<std::uint8_t>(std::min<std::uint32_t>(record->length, SS_USSD_DATA_MAX));
            if (record->data) std::memcpy(d->data, record->data, d->length);
            else d->length = 0;
        }
        // The text is a block of its own and is freed before the record that points to it. Both go
        // even when no answer could be allocated.
        if (record->data) os_block_dealloc(record->data);
        os_block_dealloc(record);
    } else if (d) {
        d->kind = 3;
        d->length = 0;
        d->dcs = 0x0F;
        if (g_state.wap_end_pending == SS_NET_WAP_END) {
            d->dcs = 0xE0;
            g_state.wap_end_pending = 0;
        }
    }
    g_state.busy = SS_NET_IDLE;
    Post(SS_EV_USSD, d);
}

void ss_net_error_post(std::uint8_t kind, std::uint8_t detail1, std::uint8_t detail2) {
    auto* e = NewRecord<SsError>();
    if (e) {
        e->origin = CurrentOrigin();
        e->kind = kind;
        e->detail1 = detail1;
        e->detail2 = detail2;
    }
    g_state.busy = SS_NET_IDLE;
    Post(SS_EV_ERROR, e);
}

void ss_net_error_kind1(std::uint8_t code) { ss_net_error_post(1, code, 0); }
// The record's contents are not used, but it still belongs to this side and has to be freed.
void ss_net_error_kind2(std::uint8_t code, void* record) {
    if (record) os_block_dealloc(record);
    ss_net_error_post(2, code, 0);
}
void ss_net_error_kind3(std::uint8_t code1, std::uint8_t code2) { ss_net_error_post(3, code1, code2); }
void ss_net_error_kind4(std::uint8_t code1, std::uint8_t code2) { ss_net_error_post(4, code1, code2); }
void ss_net_error_kind6() { ss_net_error_post(6, 0, 0); }
void ss_net_error_kind7(std::uint8_t code) { ss_net_error_post(7, code, 0); }
void ss_net_error_kind8() { ss_net_error_post(8, 0, 0); }

void ss_net_notify(SsNotifyRecord* record) {
    if (!record) return;
    auto* n = NewRecord<SsNotification>();
    if (n) {
        n->presence = record->present;
        n->ss_code = record->ss_code;
        n->status = record->ss_status;
        n->notification = record->notification;
        n->call_waiting = record->call_waiting;
        n->call_on_hold = record->call_on_hold;
        n->multiparty = record->multiparty;
        n->cug_index = record->cug_index;
        n->clir_suppression_rejected = record->clir_suppression_rejected;
        n->ect_presence = record->ect_indicator;
        n->presentation = record->name_indicator;
    }
    os_block_dealloc(record);
    Post(SS_EV_NOTIFY, n);
}

void ss_net_raw_result(std::uint8_t* record) {
    if (!record) return;
    auto* r = NewRecord<SsRawResult>();
    if (r) {
        // Byte 0 is the length plus one; the data follows the operation byte
        // within the record's SS_INFO_TEXT_SIZE bytes.
        const unsigned length = record[0] ? record[0] - 1u : 0u;
        r->operation = record[1];
        r->length = static_cast<std::uint8_t>(std::min<unsigned>(length, SS_INFO_TEXT_SIZE - 2));
        std::memcpy(r->data, record + 2, r->length);
    }
    os_block_dealloc(record);
    Post(SS_EV_RAW_RESULT, r);
}
