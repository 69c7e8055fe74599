// The proactive command decoder under arbitrary FETCH data.
#include "upl_atk_decode_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "sim_msg.h"
#include "upl_atk_decode.h"
#include "upl_task.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Counts for one input: g_events takes each post, g_records only the posts that carry a record,
// g_responses the calls of Respond. They outlive a call, so each input zeroes them before
// decoding.
unsigned g_events = 0, g_records = 0, g_responses = 0;
// Volatile, so that the compiler has to keep the reads whose bytes are folded into it.
volatile std::uint8_t g_sink = 0;

// Reads every byte the record says a buffer holds.
void Touch(const std::uint8_t* p, std::size_t n) {
    // A null pointer passes only with length 0, and the loop then reads nothing.
    if (n) Check(p != nullptr);
    for (std::size_t i = 0; p && i < n; ++i) g_sink = static_cast<std::uint8_t>(g_sink ^ p[i]);
}

// The packed item list: a count, then identifier, length, text per item.
void TouchItems(const std::uint8_t* list) {
    if (!list) return;
    // The offset starts past the count and moves by 2 plus the text's length. With the bytes 2, 1,
    // 3, a, b, c, 2, 0 the items start at 1 and 6 and the walk ends at 8.
    std::size_t at = 1;
    for (unsigned i = 0; i < list[0]; ++i) {
        Touch(list + at, 2);
        Touch(list + at + 2, list[at + 1]);
        at += 2 + list[at + 1];
    }
}

// Picks the record's type by the event number and reads the buffers it names. An event without a
// case aborts, so one newly posted with a record needs a case here.
void Look(std::uint16_t id, const void* record) {
    switch (id) {
    case UPL_ATK_EV_DISPLAY_TEXT:
    case UPL_ATK_EV_GET_INKEY: {
        auto* r = static_cast<const ProactiveDisplayText*>(record);
        Touch(r->text, r->text_length);
        break;
    }
    case UPL_ATK_EV_GET_INPUT: {
        auto* r = static_cast<const ProactiveGetInput*>(record);
        Touch(r->text, r->text_length);
        Touch(r->default_text, r->default_text_length);
        break;
    }
    case UPL_ATK_EV_PLAY_TONE: {
        auto* r = static_cast<const ProactivePlayTone*>(record);
        Touch(r->alpha, r->alpha_length);
        break;
    }
    case UPL_ATK_EV_SELECT_ITEM: {
        auto* r = static_cast<const ProactiveSelectItem*>(record);
        Touch(r->alpha, r->alpha_length);
        TouchItems(r->item_list);
        break;
    }
    case UPL_ATK_EV_SET_UP_MENU: {
        auto* r = static_cast<const ProactiveSetUpMenu*>(record);
        Touch(r->alpha, r->alpha_length);
        TouchItems(r->item_list);
        break;
    }
    case UPL_ATK_EV_SEND_SMS: {
        auto* r = static_cast<const ProactiveSendSms*>(record);
        Touch(r->alpha, r->alpha_length);
        Touch(r->address, r->address_length);
        Touch(r->tpdu, r->tpdu_length);
        break;
    }
    case UPL_ATK_EV_SEND_SS: {
        auto* r = static_cast<const ProactiveSendSs*>(record);
        Touch(r->alpha, r->alpha_length);
        Touch(r->ss, r->ss_length);
        break;
    }
    case UPL_ATK_EV_SEND_USSD: {
        auto* r = static_cast<const ProactiveSendUssd*>(record);
        Touch(r->alpha, r->alpha_length);
        Touch(r->ussd, r->ussd_length);
        break;
    }
    case UPL_ATK_EV_SET_UP_CALL: {
        auto* r = static_cast<const ProactiveSetUpCall*>(record);
        Touch(r->alpha, r->alpha_length);
        // Touch would let an empty address pass, so the length is checked on its own: a call must
        // come with an address.
        Check(r->address_length > 0);
        Touch(r->address, r->address_length);
        Touch(r->capability, r->capability_length);
        break;
    }
    case UPL_ATK_EV_LOCAL_INFO: Check(static_cast<const ProactiveLocalInfo*>(record)->qualifier <= 3); break;
    default: Check(false);
    }
}

int Post(std::uint16_t word, std::uintptr_t a1, std::uintptr_t, std::uintptr_t) {
    // Only the low 13 bits are the event number here; a word of 0xE123 gives 0x0123.
    const std::uint16_t id = word & 0x1FFF;
    ++g_events;
    // These two events count as events, but their argument is not taken as a record, so nothing is
    // read or freed for them.
    if (id == UPL_ATK_EV_REFRESH || id == SIM_EV_PROACTIVE_SESSION_END) return 1;
    ++g_records;
    Look(id, reinterpret_cast<const void*>(a1));
    // The poster has to free the record it was handed, and only after Look, which reads the
    // buffers the record points to.
    upl_proactive_record_free(id, reinterpret_cast<void*>(a1));
    return 1;
}

std::uint16_t Respond(ProactiveCommandContext& c) {
    ++g_responses;
    if (c.item_list) Touch(c.item_list, c.item_list_size);
    // Byte 0 is the number of bytes after it: a 3 there means that capability[1] to capability[3]
    // are read.
    if (c.capability) Touch(c.capability + 1, c.capability[0]);
    return 1;
}

}  // namespace

int upl_atk_decode_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Both hooks must be in place before the decoder runs, or its events and answers would not
    // reach the counters.
    upl_proactive_poster_set(Post);
    upl_proactive_responder_set(Respond);
    g_events = g_records = g_responses = 0;
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), data, size);
    const std::uint8_t r = upl_proactive_decode(copy.get(), size);
    Check(r <= 0x03 || r == 0x20 || r == 0x30 || r == 0x31 || r == 0x32 || r == 0x36);
    Check(g_events <= 1 && g_responses <= 1);
    Check(!(g_records && g_responses));
    const ProactiveCommandContext& c = upl_proactive_context();
    // The decoder must have let go of raw by the time it returns, while text, alpha and capability
    // may still be set and are read before the context is cleared.
    Check(c.raw == nullptr);
    if (c.text) Touch(c.text, c.text_length);
    if (c.alpha) Touch(c.alpha, c.alpha_length);
    if (c.capability) Touch(c.capability + 1, c.capability[0]);
    upl_proactive_context_clear(upl_proactive_context());
    upl_proactive_poster_set(nullptr);
    upl_proactive_responder_set(nullptr);
    return 0;
}
