// The SIM toolkit application's readers under arbitrary received payloads.
// Each payload lies in a block of exactly its size, so that a read past it
// is caught.
#include "simatk_app_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "simatk_app.h"
#include "srv_atk.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// `count` characters after `at` bytes lie inside `size`.
void Inside(std::size_t at, std::size_t count, std::size_t unit, std::size_t size) {
    // With 5 two-byte characters after 6 bytes, the payload must hold at least 16 bytes.
    Check(at + count * unit <= size);
}

// Copies a text as the application would. The result may be cut to the buffer but may not grow,
// and the extra element leaves room for the terminating zero.
void Shown(const ucs2_char* text, std::uint32_t count) {
    ucs2_char buffer[SIMATK_TEXT_BUFFER_CHARS + 1];
    const std::uint32_t n = simatk_app_text_to_buffer(buffer, text, count);
    Check(n <= SIMATK_TEXT_BUFFER_CHARS && n <= count && buffer[n] == 0);
}

// Checks that the payload was long enough for the counts the reader reports. The constants are the
// bytes that come before the characters, and they differ by event.
void CheckRecord(std::uint16_t event, const void* record, std::size_t size) {
    switch (event) {
    case SIMATK_EV_DISPLAY_TEXT: {
        const auto* r = static_cast<const SimatkAppDisplayText*>(record);
        Inside(6, r->count, 2, size);
        Check((r->count == 0) == (r->text == nullptr));
        Shown(r->text, r->count);
        break;
    }
    case SIMATK_EV_GET_INKEY: {
        const auto* r = static_cast<const SimatkAppGetInkey*>(record);
        Inside(6, r->count, 2, size);
        Shown(r->text, r->count);
        break;
    }
    case SIMATK_EV_GET_INPUT: {
        const auto* r = static_cast<const SimatkAppGetInput*>(record);
        // Both texts share the payload, so their counts are added: 3 and 2 characters need 8 + 10
        // = 18 bytes.
        Inside(8, r->count + r->default_count, 2, size);
        Shown(r->text, r->count);
        Shown(r->default_text, r->default_count);
        break;
    }
    case SIMATK_EV_PLAY_TONE: {
        const auto* r = static_cast<const SimatkAppPlayTone*>(record);
        Inside(8, r->count, 2, size);
        Shown(r->alpha, r->count);
        break;
    }
    case SIMATK_EV_SELECT_ITEM:
    case SIMATK_EV_SETUP_MENU: {
        const auto* r = static_cast<const SimatkAppItemList*>(record);
        // The attributes, when present, take one byte per item. An alpha of 4 characters and 3
        // items with attributes give 8 + 8 + 3 = 19.
        std::size_t at = 8 + 2u * r->alpha_count + (r->attributes_present ? r->item_count : 0);
        Check(at <= size);
        Shown(r->alpha, r->alpha_count);
        for (std::uint32_t i = 0; i < r->item_count; ++i) {
            // Each item adds 2 bytes and its characters, so 5 characters move 19 to 31. The check
            // comes before Shown reads the item's text.
            at += 2 + 2u * r->items[i].count;
            Check(at <= size);
            Shown(r->items[i].text, r->items[i].count);
        }
        break;
    }
    case SIMATK_EV_SEND_SMS: {
        const auto* r = static_cast<const SimatkAppSendSms*>(record);
        // The alpha is counted in two-byte characters but the address and TPDU in bytes, hence the
        // unit of 1.
        Inside(10 + 2u * r->alpha_count, r->address_length + r->tpdu_length, 1, size);
        Shown(r->alpha, r->alpha_count);
        break;
    }
    case SIMATK_EV_REFRESH: {
        const auto* r = static_cast<const SimatkAppRefresh*>(record);
        Inside(6, r->count, 2, size);
        break;
    }
    case SIMATK_EV_SEND_SS: {
        const auto* r = static_cast<const SimatkSendSs*>(record);
        Check(r->ss.length <= SIMATK_MAX_LEN_DEST);
        Inside(8, r->alpha.length, 2, size);
        break;
    }
    case SIMATK_EV_SETUP_CALL: Inside(12, static_cast<const SimatkSetupCall*>(record)->alpha.length, 2, size); break;
    case SIMATK_EV_SEND_USSD: Inside(8, static_cast<const SimatkSendUssd*>(record)->alpha.length, 2, size); break;
    case SIMATK_EV_ALPHA: Check(static_cast<const SimatkAlphaNtf*>(record)->alpha.length * 2u <= size); break;
    case SIMATK_EV_SESSION_END: break;
    // A record with any other event aborts, so an event added to the reader needs a case here too.
    default: Check(false);
    }
}

}  // namespace

// Runs the same input once under each message id, so the fuzzer needn't find the id byte by
// itself.
int simatk_app_fuzz_one(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kIds[] = {SIMATK_ALPHA_NTF,        SIMATK_DISPLAY_TEXT_CONS, SIMATK_GET_INKEY_CONS,
                                        SIMATK_GET_INPUT_CONS,   SIMATK_PLAY_TONE_CONS,    SIMATK_SELECT_ITEM_CONS,
                                        SIMATK_SEND_SMS_CONS,    SIMATK_SEND_SS_REQ,       SIMATK_SETUP_CALL_REQ,
                                        SIMATK_SETUP_MENU_CONS,  SIMATK_REFRESH_CONS,      SIMATK_CC_STATUS_IND,
                                        SIMATK_SEND_USSD_REQ};
    if (size > 0xFFFF) return 0;
    for (const std::uint8_t id : kIds) {
        // The copy is made anew for each id and lives until the iteration ends, after the record
        // has been released.
        std::unique_ptr<std::uint8_t[]> payload(new std::uint8_t[size ? size : 1]);
        if (size) std::memcpy(payload.get(), data, size);
        // Byte 1 carries the message id. Shorter inputs stay as they are and must yield no record,
        // which is checked below.
        if (size >= 2) payload[1] = id;
        std::uint16_t event = 0;
        void* record = simatk_app_record_read(size ? payload.get() : nullptr, static_cast<std::uint32_t>(size), &event);
        if (!record) {
            // A refused payload must leave no event behind.
            Check(event == 0);
            continue;
        }
        Check(size >= 2 && event == simatk_app_event_of(id));
        CheckRecord(event, record, size);
        // The release takes the event along with the record, so it needs the value the reader set.
        simatk_app_record_free(event, record);
    }
    return 0;
}
