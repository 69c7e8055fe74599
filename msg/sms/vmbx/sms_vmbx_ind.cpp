// The voice message indications' readers of outside input and their
// arithmetic: the indication of an announcing message, the SMS server's
// indication 0x05, the SIM's flags file answer, the waiting flags and the
// merge of a message into the file and the permanent flags.
#include <cstdio>
#include <cstring>

#include "sms_msg.h"
#include "sms_subblock.h"
#include "sms_vmbx.h"

namespace {

void Log(const char* what) { std::fprintf(stderr, "SMS_VMBX : %s\n", what); }

constexpr std::uint8_t kIeiSpecial = 0x01;  // special SMS message indication
constexpr std::uint32_t kIndFixed = 8;      // the indication's fixed part

// The kind bit and the count byte of a kind (bits 0-1 of the octet).
void Kind(SmsvmbxIndication& mi, std::uint8_t kind, std::uint8_t count) {
    // The mask leaves four values, so default stands for 3 alone. Kinds add up across calls, while
    // a repeat of one kind replaces its earlier count.
    switch (kind & 0x03) {
    case 0: mi.flags |= SMSVMBX_MI_VOICE, mi.voice_count = count; break;
    case 1: mi.flags |= SMSVMBX_MI_FAX, mi.fax_count = count; break;
    case 2: mi.flags |= SMSVMBX_MI_EMAIL, mi.email_count = count; break;
    default: mi.flags |= SMSVMBX_MI_OTHER, mi.other_count = count; break;
    }
}

// Every special indication element of the header (UDHL first, the
// elements read only within UDHL and the bytes held); true when one with
// a non-zero length was found.
bool HeaderElements(const SmsMessage* msg, SmsvmbxIndication& mi) {
    if (!msg->udh || msg->udh_length < 1) return false;
    // UDHL doesn't count itself, hence the 1. The header 04 01 02 00 03 gives end 5: element 0x01
    // with two data bytes, kind 0 and count 3, so three voice messages.
    std::uint32_t end = 1u + msg->udh[0];
    if (end > msg->udh_length) end = msg->udh_length;
    bool found = false;
    // The condition guarantees that both the identifier and the length byte lie before end.
    for (std::uint32_t at = 1; at + 2 <= end;) {
        const std::uint8_t iei = msg->udh[at], length = msg->udh[at + 1];
        const std::uint32_t data = at + 2;
        if (data + length > end) break;  // an element past the header ends the walk
        if (iei == kIeiSpecial && length > 0) {
            found = true;
            // An element with only its kind byte counts as zero waiting. The upper bits of that
            // octet don't matter here, as Kind masks them off.
            Kind(mi, msg->udh[data], length >= 2 ? msg->udh[data + 1] : 0);
        }
        // Even an element of length 0 moves the walk on by two bytes, so the loop ends.
        at = data + length;
    }
    return found;
}

bool SingleSpace(const ucs2_char* t) { return t && t[0] == u' ' && t[1] == 0; }

}  // namespace

// Three sources are tried in order and the first that applies decides alone: header elements, then
// the coding group, then the originator's marking.
SmsvmbxIndication smsvmbx_message_indication(const SmsMessage* msg) {
    SmsvmbxIndication mi{};
    if (!msg) return mi;
    const std::uint8_t group = msg->dcs >> 4;
    const bool waiting_group = group == 0xC || group == 0xD || group == 0xE;
    const bool store_group = group == 0xD || group == 0xE;
    if (HeaderElements(msg, mi)) {
        // With a header element the coding group alone decides on keeping the message, even when
        // the count is zero.
        if (store_group) mi.flags |= SMSVMBX_MI_STORE;
        return mi;
    }
    if (waiting_group) {
        // Bit 3 of the coding tells active from inactive and serves as the count, 1 or 0. Coding
        // 0xD9 gives one fax and a stored message; 0xD1 gives fax count 0 and nothing to store.
        const std::uint8_t sense = (msg->dcs >> 3) & 1;
        Kind(mi, msg->dcs, sense);
        if (store_group && sense) mi.flags |= SMSVMBX_MI_STORE;
        return mi;
    }
    const std::uint8_t vm = msg->vm_indication;
    if (!(vm & SMS_VM_PRESENT)) return mi;
    const std::uint8_t state = (vm & SMS_VM_SET) ? 1 : 0;
    // The marking speaks for one line only, so at most one of the two line bits is set, with its
    // state 1 for waiting and 0 for cleared.
    if (vm & SMS_VM_LINE2) {
        mi.flags |= SMSVMBX_MI_LINE2;
        mi.line2_state = state;
    } else {
        mi.flags |= SMSVMBX_MI_MARKING | SMSVMBX_MI_LINE1;
        mi.line1_state = state;
    }
    // Class 0 in either coding form; the masks drop the bits that don't affect the class. 0x18 and
    // 0xF4 both match, for example.
    const bool class0 = (msg->dcs & 0xD3) == 0x10 || (msg->dcs & 0xFB) == 0xF0;
    // Only real text is worth keeping: a message that is empty, a single space or class 0 just
    // updates the indication.
    if (msg->text && msg->text[0] && !SingleSpace(msg->text) && !class0) mi.flags |= SMSVMBX_MI_STORE;
    if (SingleSpace(msg->text)) mi.flags &= static_cast<std::uint8_t>(~SMSVMBX_MI_STORE);
    return mi;
}

SmsMessage* smsvmbx_received_message(const std::uint8_t* ind, std::uint32_t length, std::uint16_t* location) {
    // Cleared first, so each null return leaves location 0.
    if (location) *location = 0;
    // The two extra bytes are the sub-block's own first two; its length is read from the second.
    if (!ind || length < kIndFixed + 2) {
        if (ind) Log("an indication too short; dropped");
        return nullptr;
    }
    if (ind[7] != 1) {
        Log("an indication without exactly one sub-block; dropped");
        return nullptr;
    }
    const std::uint32_t sb = ind[kIndFixed + 1];
    // The length includes those two bytes, so less than 2 is impossible. The subtraction can't
    // wrap, since length is at least 10 here.
    if (sb < 2 || sb > length - kIndFixed) {
        Log("a sub-block whose length passes the indication; dropped");
        return nullptr;
    }
    SmsMessage* m = sms_msg_parse_subblocks(ind + kIndFixed, sb, 1);
    if (!m) return nullptr;
    std::uint8_t sequence = 0, total = 0;
    std::uint16_t reference = 0;
    if (m->udh && sms_udh_concat_info(m->udh, &sequence, &total, &reference) && sequence > 1) {
        sms_msg_free(m);  // a later part of a concatenated message
        return nullptr;
    }
    if (location) *location = static_cast<std::uint16_t>(ind[4] << 8 | ind[5]);
    return m;
}

SmsvmbxFile smsvmbx_file_read(const std::uint8_t* answer, std::uint32_t length) {
    SmsvmbxFile f{};
    if (!answer) return f;
    // The clamp keeps the copy within the twelve bytes and records how far the nibbles may be
    // trusted.
    f.held = static_cast<std::uint8_t>(length < SMSVMBX_FILE_SIZE ? length : SMSVMBX_FILE_SIZE);
    std::memcpy(f.bytes, answer, f.held);
    f.present = length > 3 && answer[3] == 1;
    return f;
}

bool smsvmbx_file_waiting(const SmsvmbxFile& file, unsigned nibble) {
    const unsigned at = 8 + nibble / 2;
    if (nibble > 3 || at >= file.held) return false;  // not in the answer: not waiting
    const std::uint8_t b = file.bytes[at];
    return ((nibble & 1) ? b >> 4 : b & 0x0F) == SMSVMBX_NIBBLE_WAITING;
}

void smsvmbx_file_nibble_set(SmsvmbxFile& file, unsigned nibble, bool waiting) {
    if (nibble > 3) return;
    const unsigned at = 8 + nibble / 2;
    const std::uint8_t v = waiting ? SMSVMBX_NIBBLE_WAITING : SMSVMBX_NIBBLE_NONE;
    // The other half of the byte is preserved: setting nibble 1 as waiting turns 0x55 into 0xA5.
    // This doesn't look at held, so a nibble beyond it stays unseen by smsvmbx_file_waiting until
    // held grows.
    std::uint8_t& b = file.bytes[at];
    b = (nibble & 1) ? static_cast<std::uint8_t>((b & 0x0F) | v << 4) : static_cast<std::uint8_t>((b & 0xF0) | v);
}

// At most one of the four voice bits comes out set. Two waiting lines are given as BOTH alone,
// never as LINE1 with LINE2, and smsvmbx_merge relies on that when it expands BOTH.
std::uint32_t smsvmbx_waiting_flags(const SmsvmbxFile& file, std::uint32_t permanent, std::uint32_t sim_state) {
    const bool two = (sim_state & SMSVMBX_SIM_TWO_LINES) != 0;
    std::uint32_t w = 0;
    if (file.present) {
        const bool l1 = smsvmbx_file_waiting(file, 0), l2 = smsvmbx_file_waiting(file, 1);
        if (!two) {
            if (l1) w |= SMSVMBX_WAIT_VOICE;
        } else if (l1 && l2) {
            w |= SMSVMBX_WAIT_BOTH;
        } else {
            if (l1) w |= SMSVMBX_WAIT_LINE1;
            if (l2) w |= SMSVMBX_WAIT_LINE2;
        }
        if (smsvmbx_file_waiting(file, 2)) w |= SMSVMBX_WAIT_FAX;
        if (smsvmbx_file_waiting(file, 3)) w |= SMSVMBX_WAIT_EMAIL;
        // The file's four nibbles have no place for other messages, so this flag comes from the
        // permanent record even when the file is present.
        if (permanent & SMSVMBX_PERM_OTHER) w |= SMSVMBX_WAIT_OTHER;
        return w;
    }
    // The permanent voice bit, which carries no line, takes precedence over the line bits.
    if (permanent & SMSVMBX_PERM_VOICE) {
        w |= SMSVMBX_WAIT_VOICE;
    } else if (two) {
        const bool l1 = (permanent & SMSVMBX_PERM_LINE1) != 0, l2 = (permanent & SMSVMBX_PERM_LINE2) != 0;
        if (l1 && l2) w |= SMSVMBX_WAIT_BOTH;
        else if (l1) w |= SMSVMBX_WAIT_LINE1;
        else if (l2) w |= SMSVMBX_WAIT_LINE2;
    }
    if (permanent & SMSVMBX_PERM_FAX) w |= SMSVMBX_WAIT_FAX;
    if (permanent & SMSVMBX_PERM_EMAIL) w |= SMSVMBX_WAIT_EMAIL;
    if (permanent & SMSVMBX_PERM_OTHER) w |= SMSVMBX_WAIT_OTHER;
    return w;
}

namespace {

void Bit(std::uint32_t& v, std::uint32_t bit, bool on) { v = on ? v | bit : v & ~bit; }

}  // namespace

void smsvmbx_merge(const SmsvmbxIndication& mi, std::uint32_t waiting, std::uint32_t sim_state, SmsvmbxFile& file,
                   std::uint32_t& permanent) {
    // Changes go to a copy that is dropped at the end if the file is absent; the permanent flags
    // are updated in either case.
    SmsvmbxFile f = file;
    const std::uint32_t services = sim_state & SMSVMBX_SIM_SERVICE_MASK;
    if ((mi.flags & SMSVMBX_MI_ANY_VOICE) && (sim_state & SMSVMBX_SIM_INFO_READ)) {
        const bool m1 = (mi.flags & SMSVMBX_MI_LINE1) != 0, m2 = (mi.flags & SMSVMBX_MI_LINE2) != 0;
        const bool both = (waiting & SMSVMBX_WAIT_BOTH) != 0;
        const bool w1 = both || (waiting & SMSVMBX_WAIT_LINE1), w2 = both || (waiting & SMSVMBX_WAIT_LINE2);
        if ((m1 && w2) || (m2 && w1) || ((m1 || m2) && both)) {
            smsvmbx_file_nibble_set(f, 0, true);
            smsvmbx_file_nibble_set(f, 1, true);
            permanent |= SMSVMBX_PERM_LINE1 | SMSVMBX_PERM_LINE2;
            if (m1 && mi.line1_state == 0) {
                smsvmbx_file_nibble_set(f, 0, false);
                permanent &= ~SMSVMBX_PERM_LINE1;
            }
            if (m2 && mi.line2_state == 0) {
                smsvmbx_file_nibble_set(f, 1, false);
                permanent &= ~SMSVMBX_PERM_LINE2;
            }
        } else if (m1 || m2) {
            // No other line is waiting, so only the announced line's nibble and bit change.
            if (m1) {
                smsvmbx_file_nibble_set(f, 0, mi.line1_state != 0);
                Bit(permanent, SMSVMBX_PERM_LINE1, mi.line1_state != 0);
            }
            if (m2) {
                smsvmbx_file_nibble_set(f, 1, mi.line2_state != 0);
                Bit(permanent, SMSVMBX_PERM_LINE2, mi.line2_state != 0);
            }
        } else {
            smsvmbx_file_nibble_set(f, 0, mi.voice_count != 0);
            smsvmbx_file_nibble_set(f, 1, false);
            Bit(permanent, SMSVMBX_PERM_VOICE, mi.voice_count != 0);
        }
    }
    // Without any CPHS service bits fax indications are accepted as they are; otherwise the SIM
    // must allow them. E-mail below follows the same rule.
    if ((mi.flags & SMSVMBX_MI_FAX) && (services == 0 || (sim_state & SMSVMBX_SIM_FAX))) {
        smsvmbx_file_nibble_set(f, 2, mi.fax_count != 0);
        Bit(permanent, SMSVMBX_PERM_FAX, mi.fax_count != 0);
    }
    if ((mi.flags & SMSVMBX_MI_EMAIL) && (services == 0 || (sim_state & SMSVMBX_SIM_EMAIL))) {
        smsvmbx_file_nibble_set(f, 3, mi.email_count != 0);
        Bit(permanent, SMSVMBX_PERM_EMAIL, mi.email_count != 0);
    }
    if ((mi.flags & SMSVMBX_MI_OTHER) && (sim_state & SMSVMBX_SIM_INFO_READ))
        Bit(permanent, SMSVMBX_PERM_OTHER, mi.other_count != 0);
    if (file.present) {
        // The write carries the whole content: the nibbles the answer
        // lacked are now written too.
        f.held = static_cast<std::uint8_t>(SMSVMBX_FILE_SIZE);
        file = f;
    }
}

// Since smsvmbx_waiting_flags sets at most one voice bit, the order of these tests doesn't matter
// for its results.
std::uint32_t smsvmbx_voice_picture(std::uint32_t waiting) {
    if (waiting & SMSVMBX_WAIT_VOICE) return SMSVMBX_PIC_VOICE;
    if (waiting & SMSVMBX_WAIT_LINE1) return SMSVMBX_PIC_LINE1;
    if (waiting & SMSVMBX_WAIT_LINE2) return SMSVMBX_PIC_LINE2;
    if (waiting & SMSVMBX_WAIT_BOTH) return SMSVMBX_PIC_BOTH;
    return 0;
}
