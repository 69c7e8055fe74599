// The byte formats of the profiles application: the stored timed-profile
// record, the time server's date-time sub-block, the profile server's read
// answers, and the calendar arithmetic of an expiry.
#include <cstring>

#include "upf_app.h"

// Turns raw message and storage bytes into structs and back, and works out when a timed profile
// ends. The decoders check lengths before they read and report failure through their bool result.
// The three readers of profile answers share one block walker, which checks each block's bounds
// before handing it to their callbacks. The expiry calculation takes a decoded time and moves to
// the next day through the calendar helpers. Nothing here keeps state between calls.
std::uint8_t upf_mode_byte(std::uint8_t mode) {
    switch (mode) {
        case UPF_MODE_NORMAL: return 0;
        case UPF_MODE_TIMED: return 1;
        default: return 3;
    }
}

// Must stay byte for byte the mirror of upf_timed_record_decode. Nothing is validated here, so bad
// fields only show up when the record is read back.
void upf_timed_record_encode(const UpfTimedRecord& r, std::uint8_t out[UPF_TIMED_RECORD_BYTES]) {
    std::memcpy(out, &r.expiry.year, 2);  // host byte order, as stored
    out[2] = r.expiry.month;
    out[3] = r.expiry.day;
    out[4] = r.expiry.hour;
    out[5] = r.expiry.minute;
    out[6] = r.expiry.second;
    out[7] = r.previous;
    out[8] = r.mode;
    out[9] = 0;
}

// On false, *out is left untouched.
bool upf_timed_record_decode(const std::uint8_t* bytes, std::size_t length, UpfTimedRecord* out) {
    if (!bytes || length < UPF_TIMED_RECORD_BYTES) return false;
    UpfTimedRecord r{};
    std::memcpy(&r.expiry.year, bytes, 2);
    r.expiry.month = bytes[2];
    r.expiry.day = bytes[3];
    r.expiry.hour = bytes[4];
    r.expiry.minute = bytes[5];
    r.expiry.second = bytes[6];
    r.previous = bytes[7];
    r.mode = bytes[8];
    // A never written record is all zeros: no timed profile.
    if (r.mode == 0) {
        *out = UpfTimedRecord{};
        out->mode = UPF_MODE_NORMAL;
        return true;
    }
    if (r.mode != UPF_MODE_NORMAL && r.mode != UPF_MODE_TIMED && r.mode != UPF_MODE_ENDS && r.mode != UPF_MODE_EXPIRED)
        return false;
    if (r.previous > 5) return false;
    // Only a timed record needs a usable expiry and a previous profile of 1 to 5; in the other
    // modes the expiry is not checked and previous may be 0.
    if (r.mode == UPF_MODE_TIMED) {
        if (r.expiry.month < 1 || r.expiry.month > 12 || r.expiry.day < 1 || r.expiry.day > 31 ||
            r.expiry.hour > 23 || r.expiry.minute > 59 || r.expiry.second > 59 || r.previous < 1)
            return false;
    }
    *out = r;
    return true;
}

bool upf_time_decode(const std::uint8_t* p, std::uint32_t length, std::uint32_t at, bool with_state, UpfDateTime* out) {
    // {1, 12, 1, kind, year (2), month, day, hour, minute, second, 0} then {4, 4, state, 0}.
    if (!p || length < at + 12 + (with_state ? 4u : 0u)) return false;
    const std::uint8_t* d = p + at;
    if (d[0] != 1 || d[1] != 12) return false;
    UpfDateTime t{};
    t.kind = d[3];
    // High byte first, unlike the stored record: bytes 0x07, 0xD5 give 2005.
    t.year = static_cast<std::uint16_t>(d[4] << 8 | d[5]);
    t.month = d[6];
    t.day = d[7];
    t.hour = d[8];
    t.minute = d[9];
    t.second = d[10];
    if (with_state) {
        const std::uint8_t* s = d + 12;
        if (s[0] != 4) return false;
        t.state = s[2];
    }
    *out = t;
    return true;
}

bool upf_leap_year(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

namespace {
unsigned DaysIn(unsigned month, unsigned year) {
    switch (month) {
        case 4: case 6: case 9: case 11: return 30;
        case 2: return upf_leap_year(year) ? 29 : 28;
        default: return 31;
    }
}
}  // namespace

UpfDateTime upf_next_day(const UpfDateTime& t) {
    UpfDateTime n = t;
    // Using >= also rolls over a day beyond the month's end. 31 December 2023 becomes 1 January
    // 2024; the time of day is carried over unchanged.
    if (n.day >= DaysIn(n.month, n.year)) {
        n.day = 1;
        if (n.month >= 12) {
            n.month = 1;
            ++n.year;
        } else {
            ++n.month;
        }
    } else {
        ++n.day;
    }
    return n;
}

// Fields are compared from year down to second, so the first difference decides. Kind and state
// play no part.
int upf_time_compare(const UpfDateTime& a, const UpfDateTime& b) {
    const unsigned av[] = {a.year, a.month, a.day, a.hour, a.minute, a.second};
    const unsigned bv[] = {b.year, b.month, b.day, b.hour, b.minute, b.second};
    for (unsigned i = 0; i < 6; ++i)
        if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
    return 0;
}

bool upf_expiry_compute(const UpfDateTime& now, std::uint8_t hour, std::uint8_t minute, UpfDateTime* expiry) {
    if (now.year == 0) return false;
    // The current minute counts as past: at 22:15, a request for 22:15 means tomorrow and 22:16
    // means today.
    const bool today = hour > now.hour || (hour == now.hour && minute > now.minute);
    // *expiry is input as well as output: the caller sets its second beforehand, and it is saved
    // here before the struct is overwritten.
    const std::uint8_t second = expiry->second;
    UpfDateTime e = today ? now : upf_next_day(now);
    e.hour = hour;
    e.minute = minute;
    e.second = second;
    *expiry = e;
    return true;
}

// ---- Answers 0x02 of the profile server ----
// {transaction, 0x02, 0, count, count x {2, length, setting, status,
// profile, own-name flag, 0, data length, data, padding}}.

namespace {
// Blocks are handed over as they are checked, so callbacks may already have run when a later bad
// block makes this return false.
template <typename F>
bool Walk(const std::uint8_t* p, std::uint32_t length, F&& each) {
    if (!p || length < 4) return false;
    std::uint32_t at = 4;
    for (unsigned n = 0; n < p[3]; ++n) {
        if (at + 8 > length) return false;
        const std::uint8_t* b = p + at;
        const std::uint32_t size = b[1];
        // A size of at least 8 keeps the walk moving forward, and the data must fit inside its
        // block: size 12 allows at most 4 data bytes.
        if (b[0] != 2 || size < 8 || at + size > length || 8u + b[7] > size) return false;
        each(b);
        at += size;
    }
    return true;
}
}  // namespace

bool upf_names_decode(const std::uint8_t* p, std::uint32_t length, std::uint16_t names[4][UPF_NAME_UNITS],
                      std::uint8_t* own) {
    // Starts from the caller's flags, so profiles absent from the answer keep their bits.
    std::uint8_t flags = own ? *own : 0;
    const bool ok = Walk(p, length, [&](const std::uint8_t* b) {
        const std::uint8_t profile = b[4];
        if (b[2] != 12 || profile < 2 || profile > 5) return;
        std::uint16_t* name = names[profile - 2];
        // Clearing the whole row supplies the terminator and removes the tail of a longer earlier
        // name.
        std::memset(name, 0, UPF_NAME_UNITS * 2);
        // UCS-2 in host byte order, as the profile server keeps it, with
        // its terminator; at most 17 characters kept.
        const unsigned units = b[7] / 2;
        for (unsigned i = 0; i < units && i < UPF_NAME_UNITS - 1; ++i) {
            std::uint16_t c;
            std::memcpy(&c, b + 8 + 2 * i, 2);
            if (c == 0) break;
            name[i] = c;
        }
        // Profiles 2 to 5 map to bits 0 to 3.
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (profile - 2));
        flags = b[5] ? (flags | bit) : (flags & ~bit);
    });
    if (own) *own = flags;
    return ok;
}

// The first block with the setting wins, even if the walk fails further on. Without a match the
// outputs stay unchanged. Empty data yields value 0, which data_length tells apart from a real 0.
bool upf_setting_value(const std::uint8_t* p, std::uint32_t length, std::uint8_t setting, std::uint8_t* value,
                       std::uint8_t* status, std::uint8_t* data_length) {
    bool found = false;
    Walk(p, length, [&](const std::uint8_t* b) {
        if (found || b[2] != setting) return;
        found = true;
        *value = b[7] ? b[8] : 0;
        if (status) *status = b[3];
        if (data_length) *data_length = b[7];
    });
    return found;
}

// *data points into the caller's buffer, so it is valid only as long as that buffer; check
// *data_length before reading, as it can be 0.
bool upf_setting_data(const std::uint8_t* p, std::uint32_t length, std::uint8_t setting, const std::uint8_t** data,
                      std::uint8_t* data_length) {
    bool found = false;
    Walk(p, length, [&](const std::uint8_t* b) {
        if (found || b[2] != setting) return;
        found = true;
        *data = b + 8;
        *data_length = b[7];
    });
    return found;
}
