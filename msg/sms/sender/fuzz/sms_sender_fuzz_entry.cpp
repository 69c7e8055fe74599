// The sender's intake of requests under arbitrary input: the first byte
// picks the start event, the next bytes the request's flag bytes, then
// 16-bit lengths cut the rest into texts (UCS-2, host order) and, for a
// picture request, the picture's size and data; the intake reads the
// request into the 540-unit text buffer and the 21-character numbers, and
// a picture's data block is built into a buffer of exactly 420 bytes.
#include "sms_sender_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sms_msg.h"
#include "sms_sender.h"

namespace {

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | Byte() << 8); }
    // A text of at most `max` units (its length from the input), terminated.
    std::vector<ucs2_char> Text(std::size_t max) {
        std::size_t units = Word() % (max + 1);
        std::vector<ucs2_char> t;
        while (units-- && n >= 2) t.push_back(static_cast<ucs2_char>(Word()));
        t.push_back(0);
        return t;
    }
};

}  // namespace

int sms_sender_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::uint8_t pick = in.Byte() % 3;
    std::uint8_t flags[10];
    for (auto& f : flags) f = in.Byte();
    auto* a = static_cast<smssendApplication*>(os_block_alloc(sizeof(smssendApplication)));
    if (!a) return 0;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    if (pick == 0) {
        const auto number = in.Text(40), text = in.Text(1200), centre = in.Text(30);
        SmsSendRequest r{};
        std::memcpy(&r.set, flags, 10);
        r.number = in.Byte() & 1 ? number.data() : nullptr;
        r.text = in.Byte() & 1 ? text.data() : nullptr;
        for (std::size_t i = 0; i < centre.size() && i < SMSSEND_NUMBER_MAX + 1; ++i) r.centre[i] = centre[i];
        smssend_intake(a, SMSSEND_START_PLAIN, &r);
    } else if (pick == 1) {
        const auto address = in.Text(200), subject = in.Text(200), body = in.Text(1200);
        SmsEmailSendRequest r{};
        r.show_notes = flags[0];
        r.ask_recipient = flags[1];
        r.no_store = flags[2];
        r.address = flags[3] & 1 ? address.data() : nullptr;
        r.subject = flags[4] & 1 ? subject.data() : nullptr;
        r.body = flags[5] & 1 ? body.data() : nullptr;
        smssend_intake(a, SMSSEND_START_EMAIL, &r);
    } else {
        SmsMessage* m = sms_msg_new();
        const auto text = in.Text(600);
        const auto address = in.Text(30);
        m->dcs = flags[0];
        m->text = static_cast<ucs2_char*>(sms_buf_alloc(text.size() * sizeof(ucs2_char)));
        if (m->text) std::memcpy(m->text, text.data(), text.size() * sizeof(ucs2_char));
        for (std::size_t i = 0; i < address.size() && i + 1 < SMS_ADDRESS_LEN; ++i) m->address[i] = address[i];
        m->picture_width = in.Byte();
        m->picture_height = in.Byte();
        const std::uint16_t bytes = in.Word() % 3000;
        if (bytes) {
            m->picture = static_cast<std::uint8_t*>(sms_buf_alloc(bytes));
            if (m->picture) {
                m->picture_length = bytes;
                for (std::uint16_t i = 0; i < bytes; ++i) m->picture[i] = in.Byte();
            }
        }
        SmsPictureSendRequest r{};
        r.ask_recipient = flags[1];
        r.message = m;
        if (smssend_intake(a, SMSSEND_START_PICTURE, &r)) {
            std::vector<std::uint8_t> block(SMSSEND_PICTURE_BLOCK);
            const std::uint16_t n = smssend_picture_block_build(a->message, block.data());
            if (n > SMSSEND_PICTURE_BLOCK) __builtin_trap();
        }
        sms_msg_free(m);
    }
    // The buffers hold what the intake promises.
    if (a->text && a->text[SMSSEND_TEXT_UNITS - 1] != 0) __builtin_trap();
    if (a->recipient && a->recipient[SMSSEND_NUMBER_MAX] != 0) __builtin_trap();
    if (a->centre && a->centre[SMSSEND_NUMBER_MAX] != 0) __builtin_trap();
    smssend_intake_free(a);
    os_block_dealloc(a);
    return 0;
}
