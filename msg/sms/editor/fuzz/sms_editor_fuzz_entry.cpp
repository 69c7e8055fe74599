/*
 * Builds one message from raw bytes, runs the editor's text functions on it and aborts when a rule
 * breaks, so a failure shows as a crash. Each text goes into a fresh Buffer that is checked right
 * after the call. One message serves all calls and is freed at the end; its own text is taken
 * before the limit, which is measured on it.
 */
#include "sms_editor_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "sms_editor.h"
#include "sms_msg.h"

namespace {

constexpr std::size_t kGuard = 16;
constexpr ucs2_char kGuardUnit = 0xA5A5;

struct Buffer {
    ucs2_char units[SMSMO_TEXT_UNITS + kGuard];
    Buffer() {
        for (ucs2_char& u : units) u = kGuardUnit;
        // An empty string to start with, because smsmo_stored_text may leave the buffer's text as
        // it was.
        units[0] = 0;
    }
    void Check() const {
        for (std::size_t i = SMSMO_TEXT_UNITS; i < SMSMO_TEXT_UNITS + kGuard; ++i)
            if (units[i] != kGuardUnit) std::abort();
        bool terminated = false;
        for (std::size_t i = 0; i < SMSMO_TEXT_UNITS && !terminated; ++i) terminated = units[i] == 0;
        if (!terminated) std::abort();
    }
};

}  // namespace

int sms_editor_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    SmsMessage* m = sms_msg_new();
    m->pid = data[2];
    m->dcs = data[3];
    if (data[6] & 2) m->first_octet |= SMS_FO_REPLY_PATH;
    // An odd last byte is dropped: 12 bytes give 2 units.
    const std::size_t units = (size - 7) / 2;
    if (units) {
        m->text = static_cast<ucs2_char*>(sms_buf_alloc((units + 1) * sizeof(ucs2_char)));
        for (std::size_t i = 0; i < units; ++i)
            m->text[i] = static_cast<ucs2_char>(data[7 + 2 * i] | data[8 + 2 * i] << 8);
        m->text[units] = 0;
    }
    if (data[6] & 1) {
        // The picture's sizes as they came; its data as long as they say.
        m->picture_width = data[4];
        m->picture_height = data[5];
        const std::size_t octets = (static_cast<std::size_t>(data[4]) * data[5] + 7) / 8;
        // At least 1, since HasPicture takes a length of 0 as no picture; 255 by 255 gives 8129,
        // which fits 16 bits.
        m->picture_length = static_cast<std::uint16_t>(octets ? octets : 1);
        m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(m->picture_length));
    }
    for (std::uint8_t kind = 0; kind <= 2; ++kind) {
        SmsEditRequest r{};
        // The first round takes the kind from the data; the kinds 1 and 2 follow.
        r.kind = static_cast<std::uint8_t>(kind == 0 ? data[0] : kind);
        r.memory = data[1];
        r.message = m;
        Buffer b;
        smsmo_stored_text(&r, b.units);
        b.Check();
    }
    Buffer own, picked;
    smsmo_own_text(m, own.units);
    own.Check();
    smsmo_picked_text(m, picked.units);
    picked.Check();
    const std::uint16_t limit = smsmo_text_limit(m, own.units);
    if (limit > 459) std::abort();
    if (m->picture && limit > 183) std::abort();
    sms_msg_free(m);
    return 0;
}
