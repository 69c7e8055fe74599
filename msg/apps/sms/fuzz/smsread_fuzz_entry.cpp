/*
 * Takes a SIM string answer and a read reply from one input and puts them through the message
 * reader's steps in order: check, message, details, SIM string, name. Each step works on what the
 * one before left, and the bounds are checked along the way. Any broken bound aborts.
 */
#include "smsread_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sms_msg.h"
#include "sms_ui_params.h"
#include "smsread_detail.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

// Stops one past max when no terminator is found, which makes the caller's comparison fail: with
// max 2 and three non-zero units it returns 3. It reads s[max] at the furthest, so the buffer
// needs max + 1 units.
std::uint32_t Units(const ucs2_char* s, std::uint32_t max) {
    std::uint32_t n = 0;
    while (n <= max && s[n] != 0) ++n;
    return n;
}

}  // namespace

int smsread_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    // The SIM part is cut to what the input holds: a first byte of 70 asks for 6 bytes, but size 5
    // leaves 3, and the reply is then empty.
    const std::size_t sim_length = data[0] % 64u < size - 2 ? data[0] % 64u : size - 2;
    const std::uint8_t layout = data[1];
    // Copies of exactly the bytes given: a read past them is a fault.
    std::vector<std::uint8_t> sim(data + 2, data + 2 + sim_length);
    std::vector<std::uint8_t> reply(data + 2 + sim_length, data + size);
    const auto n = static_cast<std::uint32_t>(reply.size());
    const std::uint8_t* r = reply.empty() ? nullptr : reply.data();

    const SmsreadReadReply kind = smsread_read_reply_check(r, n, 2, 1);
    // A failed reply is read as an empty one, and even that must yield a message.
    SmsMessage* m = smsread_read_reply_message(kind == SmsreadReadReply::Failed ? nullptr : r,
                                               kind == SmsreadReadReply::Failed ? 0 : n);
    Check(m != nullptr);

    ucs2_char sim_string[SMSREAD_SIM_UNITS + 1];
    const std::uint16_t units =
        smsread_sim_string_of(sim.empty() ? nullptr : sim.data(), static_cast<std::uint32_t>(sim.size()), sim_string);
    Check(units <= SMSREAD_SIM_UNITS && sim_string[units] == 0);

    SmsreadDetail d;
    SmsreadDetailInput in{};
    in.layout = layout;
    in.memory = 2;
    // One byte sets several options: 0xC1 gives text size 1, given name first and a given name
    // present.
    in.text_size = layout & 3;
    in.given_first = (layout & 0x80) != 0;
    const ucs2_char given[] = {'G', 0};
    in.given_name = layout & 0x40 ? given : nullptr;
    smsread_detail_build(m, in, &d);
    Check(Units(d.header, SMSREAD_HEADER_UNITS) <= SMSREAD_HEADER_UNITS);
    Check(Units(d.number, SMSREAD_NUMBER_UNITS) <= SMSREAD_NUMBER_UNITS);
    if (m->special_originator == 1)
        smsread_detail_sim_string(&d, sim_string, in.text_size);
    const ucs2_char name[] = {'A', 'n', 'n', 'a', 0};
    smsread_detail_name(&d, m, name, in.text_size);
    Check(Units(d.header, SMSREAD_HEADER_UNITS) <= SMSREAD_HEADER_UNITS);
    if (d.items) {
        Check(d.items->count <= d.items->capacity);
        for (std::uint8_t i = 0; i < d.items->count; ++i) {
            const UddItemHead* h = d.items->items[i];
            Check(h != nullptr);
            if (h->kind == UDD_ITEM_TEXT) {
                const auto* t = reinterpret_cast<const UddTextItem*>(h);
                if (t->text) Check(Units(static_cast<const ucs2_char*>(t->text), 0xFFFF) < 0xFFFF);
            }
        }
    }
    smsread_detail_free(&d);
    sms_msg_free(m);
    return 0;
}
