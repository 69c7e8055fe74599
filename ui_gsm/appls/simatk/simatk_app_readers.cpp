// The readers of the toolkit messages into the application's records. The
// messages come from another task (and their texts from the card), so each
// reader reads only inside the payload: every count it keeps is checked
// against the bytes the message holds, and a message shorter than its
// counts say is refused with nothing kept.
#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_app.h"
#include "srv_atk.h"

namespace {

// A bounded cursor over a payload.
struct Cursor {
    const std::uint8_t* p;
    std::uint32_t length;
    std::uint32_t at;
    bool Has(std::uint32_t n) const { return at <= length && n <= length - at; }
    const std::uint8_t* Take(std::uint32_t n) {
        if (!Has(n)) return nullptr;
        const std::uint8_t* here = p + at;
        at += n;
        return here;
    }
};

void* Zeroed(std::uint32_t bytes) {
    void* b = os_block_alloc(bytes);
    if (b) std::memset(b, 0, bytes);
    return b;
}

void Release(void* p) {
    os_block_dealloc(p);
}

// `n` big-endian characters at the cursor into a new host-order buffer;
// null for none. False when the message holds fewer or no memory.
bool Text(Cursor& c, std::uint32_t n, ucs2_char** out) {
    *out = nullptr;
    if (n == 0) return true;
    const std::uint8_t* bytes = c.Take(2 * n);
    if (!bytes) return false;
    // One more character, zero, so that a text can be shown as it is.
    auto* t = static_cast<ucs2_char*>(Zeroed(2 * n + 2));
    if (!t) return false;
    for (std::uint32_t i = 0; i < n; ++i) t[i] = static_cast<ucs2_char>(bytes[2 * i] << 8 | bytes[2 * i + 1]);
    *out = t;
    return true;
}

bool Bytes(Cursor& c, std::uint32_t n, std::uint8_t** out) {
    *out = nullptr;
    if (n == 0) return true;
    const std::uint8_t* bytes = c.Take(n);
    if (!bytes) return false;
    auto* b = static_cast<std::uint8_t*>(Zeroed(n));
    if (!b) return false;
    std::memcpy(b, bytes, n);
    *out = b;
    return true;
}

template <typename R>
bool Header(const std::uint8_t* p, std::uint32_t length, std::uint32_t fixed, std::uint8_t id, R* r) {
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    return p && length >= fixed && p[1] == id;
}

}  // namespace

// ---- DISPLAY TEXT, GET INKEY ----

bool simatk_app_read_display_text(const std::uint8_t* p, std::uint32_t length, SimatkAppDisplayText* r) {
    if (!Header(p, length, 6, SIMATK_DISPLAY_TEXT_CONS, r)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->qualifier = p[3];
    r->high_priority = p[3] & 0x01;
    r->wait_for_user = (p[3] & 0x80) ? 1 : 0;
    Cursor c{p, length, 6};
    r->count = p[4];
    if (Text(c, p[4], &r->text)) return true;
    simatk_app_free_display_text(r);
    return false;
}

bool simatk_app_read_get_inkey(const std::uint8_t* p, std::uint32_t length, SimatkAppGetInkey* r) {
    if (!Header(p, length, 6, SIMATK_GET_INKEY_CONS, r)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->qualifier = p[3];
    r->alphabet = p[3] & 0x01;
    r->help_available = (p[3] & 0x80) ? 1 : 0;
    Cursor c{p, length, 6};
    r->count = p[4];
    if (Text(c, p[4], &r->text)) return true;
    simatk_app_free_get_inkey(r);
    return false;
}

void simatk_app_free_display_text(SimatkAppDisplayText* r) {
    if (!r) return;
    Release(r->text);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

void simatk_app_free_get_inkey(SimatkAppGetInkey* r) {
    if (!r) return;
    Release(r->text);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// ---- GET INPUT ----

bool simatk_app_read_get_input(const std::uint8_t* p, std::uint32_t length, SimatkAppGetInput* r) {
    if (!Header(p, length, 8, SIMATK_GET_INPUT_CONS, r)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->qualifier = p[3];
    r->min_length = p[4];
    r->max_length = p[5];
    r->alphabet = p[3] & 0x01;
    r->hidden = (p[3] & 0x04) ? 1 : 0;
    r->packed = (p[3] & 0x08) ? 1 : 0;
    r->help_available = (p[3] & 0x80) ? 1 : 0;
    Cursor c{p, length, 8};
    r->count = p[6];
    r->default_count = p[7];
    if (Text(c, p[6], &r->text) && Text(c, p[7], &r->default_text)) return true;
    simatk_app_free_get_input(r);
    return false;
}

void simatk_app_free_get_input(SimatkAppGetInput* r) {
    if (!r) return;
    Release(r->text);
    Release(r->default_text);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// ---- PLAY TONE ----

bool simatk_app_read_play_tone(const std::uint8_t* p, std::uint32_t length, SimatkAppPlayTone* r) {
    if (!Header(p, length, 8, SIMATK_PLAY_TONE_CONS, r)) return false;
    std::memcpy(r->bytes, p, 6);
    Cursor c{p, length, 8};
    r->count = p[6];
    if (Text(c, p[6], &r->alpha)) return true;
    simatk_app_free_play_tone(r);
    return false;
}

void simatk_app_free_play_tone(SimatkAppPlayTone* r) {
    if (!r) return;
    Release(r->alpha);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// ---- SELECT ITEM, SET UP MENU ----

bool simatk_app_read_item_list(const std::uint8_t* p, std::uint32_t length, SimatkAppItemList* r) {
    std::memset(static_cast<void*>(r), 0, sizeof *r);
    if (!p || length < 8 || (p[1] != SIMATK_SELECT_ITEM_CONS && p[1] != SIMATK_SETUP_MENU_CONS)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->qualifier = p[3];
    r->flags = p[4];
    r->alpha_count_byte = p[5];
    r->default_item = p[7];
    r->help_available = (p[3] & 0x80) ? 1 : 0;
    r->attributes_present = p[4] & 0x01;
    const std::uint8_t items = p[6];
    Cursor c{p, length, 8};
    r->alpha_count = p[5];
    bool ok = Text(c, p[5], &r->alpha);
    if (ok && r->attributes_present) ok = Bytes(c, items, &r->attributes);
    if (ok && items > 0) {
        r->items = static_cast<SimatkAppItem*>(Zeroed(items * static_cast<std::uint32_t>(sizeof(SimatkAppItem))));
        ok = r->items != nullptr;
        // The count of items read grows with each one read whole, so that
        // the record never claims an item it does not hold.
        for (std::uint32_t i = 0; ok && i < items; ++i) {
            const std::uint8_t* head = c.Take(2);
            ok = head != nullptr;
            if (!ok) break;
            SimatkAppItem& item = r->items[i];
            item.identifier = head[0];
            item.count = head[1];
            ok = Text(c, head[1], &item.text);
            if (ok) r->item_count = static_cast<std::uint8_t>(i + 1);
        }
    }
    if (ok) return true;
    simatk_app_free_item_list(r);
    return false;
}

void simatk_app_free_item_list(SimatkAppItemList* r) {
    if (!r) return;
    Release(r->alpha);
    Release(r->attributes);
    if (r->items) {
        for (std::uint32_t i = 0; i < r->item_count; ++i) Release(r->items[i].text);
        Release(r->items);
    }
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// ---- SEND SMS ----

bool simatk_app_read_send_sms(const std::uint8_t* p, std::uint32_t length, SimatkAppSendSms* r) {
    if (!Header(p, length, 10, SIMATK_SEND_SMS_CONS, r)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->alpha_present = p[3];
    r->qualifier = p[4];
    r->ton_npi = p[5];
    r->alpha_count_byte = p[6];
    r->address_length = p[7];
    r->tpdu_length = p[8];
    r->packing = p[4] & 0x01;
    Cursor c{p, length, 10};
    r->alpha_count = p[6];
    if (Text(c, p[6], &r->alpha) && Bytes(c, p[7], &r->address) && Bytes(c, p[8], &r->tpdu)) return true;
    simatk_app_free_send_sms(r);
    return false;
}

void simatk_app_free_send_sms(SimatkAppSendSms* r) {
    if (!r) return;
    Release(r->alpha);
    Release(r->address);
    Release(r->tpdu);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

// ---- REFRESH, end of session ----

bool simatk_app_read_refresh(const std::uint8_t* p, std::uint32_t length, SimatkAppRefresh* r) {
    if (!Header(p, length, 6, SIMATK_REFRESH_CONS, r)) return false;
    r->transaction = p[0];
    r->message_id = p[1];
    r->byte2 = p[2];
    r->kind = p[3];
    Cursor c{p, length, 6};
    r->count = p[4];
    if (Text(c, p[4], &r->text)) return true;
    simatk_app_free_refresh(r);
    return false;
}

void simatk_app_free_refresh(SimatkAppRefresh* r) {
    if (!r) return;
    Release(r->text);
    std::memset(static_cast<void*>(r), 0, sizeof *r);
}

bool simatk_app_read_session_end(const std::uint8_t* p, std::uint32_t length, SimatkAppSessionEnd* r) {
    std::memset(r, 0, sizeof *r);
    if (!p || length < 2 || p[1] != SIMATK_CC_STATUS_IND) return false;
    std::memcpy(r->bytes, p, length < 3 ? length : 3);
    return true;
}

// ---- By message id ----

std::uint16_t simatk_app_event_of(std::uint8_t id) {
    switch (id) {
    case 0x06: return SIMATK_EV_LIST;
    case SIMATK_ALPHA_NTF: return SIMATK_EV_ALPHA;
    case SIMATK_DISPLAY_TEXT_CONS: return SIMATK_EV_DISPLAY_TEXT;
    case SIMATK_GET_INKEY_CONS: return SIMATK_EV_GET_INKEY;
    case SIMATK_GET_INPUT_CONS: return SIMATK_EV_GET_INPUT;
    case SIMATK_PLAY_TONE_CONS: return SIMATK_EV_PLAY_TONE;
    case SIMATK_SELECT_ITEM_CONS: return SIMATK_EV_SELECT_ITEM;
    case SIMATK_SEND_SMS_CONS: return SIMATK_EV_SEND_SMS;
    case SIMATK_SEND_SS_REQ: return SIMATK_EV_SEND_SS;
    case SIMATK_SETUP_CALL_REQ: return SIMATK_EV_SETUP_CALL;
    case SIMATK_SETUP_MENU_CONS: return SIMATK_EV_SETUP_MENU;
    case SIMATK_REFRESH_CONS: return SIMATK_EV_REFRESH;
    case SIMATK_CC_STATUS_IND: return SIMATK_EV_SESSION_END;
    case SIMATK_SEND_USSD_REQ: return SIMATK_EV_SEND_USSD;
    default: return 0;
    }
}

namespace {

template <typename R, bool (*Read)(const std::uint8_t*, std::uint32_t, R*)>
void* ReadNew(const std::uint8_t* p, std::uint32_t length) {
    auto* r = static_cast<R*>(Zeroed(sizeof(R)));
    if (!r) return nullptr;
    if (Read(p, length, r)) return r;
    Release(r);
    return nullptr;
}

template <typename R, bool (*Unpack)(const std::uint8_t*, std::uint32_t, R*)>
void* UnpackNew(const std::uint8_t* p, std::uint32_t length) {
    auto* r = static_cast<R*>(Zeroed(sizeof(R)));
    if (!r) return nullptr;
    // Texts start empty (tlv_text_init's state is all zero).
    if (Unpack(p, length, r)) return r;
    Release(r);
    return nullptr;
}

}  // namespace

void* simatk_app_record_read(const std::uint8_t* p, std::uint32_t length, std::uint16_t* event) {
    *event = 0;
    if (!p || length < 2) return nullptr;
    void* r = nullptr;
    switch (p[1]) {
    case SIMATK_ALPHA_NTF: r = UnpackNew<SimatkAlphaNtf, simatk_alpha_ntf_unpack>(p, length); break;
    case SIMATK_DISPLAY_TEXT_CONS: r = ReadNew<SimatkAppDisplayText, simatk_app_read_display_text>(p, length); break;
    case SIMATK_GET_INKEY_CONS: r = ReadNew<SimatkAppGetInkey, simatk_app_read_get_inkey>(p, length); break;
    case SIMATK_GET_INPUT_CONS: r = ReadNew<SimatkAppGetInput, simatk_app_read_get_input>(p, length); break;
    case SIMATK_PLAY_TONE_CONS: r = ReadNew<SimatkAppPlayTone, simatk_app_read_play_tone>(p, length); break;
    case SIMATK_SELECT_ITEM_CONS:
    case SIMATK_SETUP_MENU_CONS: r = ReadNew<SimatkAppItemList, simatk_app_read_item_list>(p, length); break;
    case SIMATK_SEND_SMS_CONS: r = ReadNew<SimatkAppSendSms, simatk_app_read_send_sms>(p, length); break;
    case SIMATK_SEND_SS_REQ: r = UnpackNew<SimatkSendSs, simatk_send_ss_req_unpack>(p, length); break;
    case SIMATK_SETUP_CALL_REQ: r = UnpackNew<SimatkSetupCall, simatk_setup_call_req_unpack>(p, length); break;
    case SIMATK_REFRESH_CONS: r = ReadNew<SimatkAppRefresh, simatk_app_read_refresh>(p, length); break;
    case SIMATK_CC_STATUS_IND: r = ReadNew<SimatkAppSessionEnd, simatk_app_read_session_end>(p, length); break;
    case SIMATK_SEND_USSD_REQ: r = UnpackNew<SimatkSendUssd, simatk_send_ussd_req_unpack>(p, length); break;
    default: return nullptr;
    }
    if (r) *event = simatk_app_event_of(p[1]);
    return r;
}

void simatk_app_record_free(std::uint16_t event, void* record) {
    if (!record) return;
    switch (event) {
    case SIMATK_EV_ALPHA: tlv_text_free(&static_cast<SimatkAlphaNtf*>(record)->alpha); break;
    case SIMATK_EV_DISPLAY_TEXT: simatk_app_free_display_text(static_cast<SimatkAppDisplayText*>(record)); break;
    case SIMATK_EV_GET_INKEY: simatk_app_free_get_inkey(static_cast<SimatkAppGetInkey*>(record)); break;
    case SIMATK_EV_GET_INPUT: simatk_app_free_get_input(static_cast<SimatkAppGetInput*>(record)); break;
    case SIMATK_EV_PLAY_TONE: simatk_app_free_play_tone(static_cast<SimatkAppPlayTone*>(record)); break;
    case SIMATK_EV_SELECT_ITEM:
    case SIMATK_EV_SETUP_MENU: simatk_app_free_item_list(static_cast<SimatkAppItemList*>(record)); break;
    case SIMATK_EV_SEND_SMS: simatk_app_free_send_sms(static_cast<SimatkAppSendSms*>(record)); break;
    case SIMATK_EV_SEND_SS: tlv_text_free(&static_cast<SimatkSendSs*>(record)->alpha); break;
    case SIMATK_EV_SETUP_CALL: tlv_text_free(&static_cast<SimatkSetupCall*>(record)->alpha); break;
    case SIMATK_EV_REFRESH: simatk_app_free_refresh(static_cast<SimatkAppRefresh*>(record)); break;
    case SIMATK_EV_SEND_USSD: tlv_text_free(&static_cast<SimatkSendUssd*>(record)->alpha); break;
    default: break;
    }
    Release(record);
}
