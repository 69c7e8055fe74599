// Received TPDUs for the reception and routing tests: SMS-DELIVERs and
// SMS-STATUS-REPORTs with their addresses, time stamps and user data
// (7-bit texts packed behind an optional user data header) made with
// libosmocore when it is there (its headers; the test program links it
// when it is installed), else by the same rules here; and the received-message records the server's functions take, in
// phone memory.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "os_mem.h"
#include "sms_srv_receive.h"

#if !defined(R740_HAVE_OSMOGSM) && __has_include(<osmocom/gsm/gsm_utils.h>)
#define R740_HAVE_OSMOGSM 1
#endif
#ifdef R740_HAVE_OSMOGSM
extern "C" {
#include <osmocom/gsm/gsm_utils.h>
#include <osmocom/gsm/protocol/gsm_04_11.h>
#include <osmocom/gsm/gsm0411_utils.h>
}
#endif

namespace rxt {

using Bytes = std::vector<std::uint8_t>;

// A TP address {digits, type, semi-octets} of a number of digits.
inline Bytes Address(const std::string& digits, std::uint8_t type = 0x91) {
#ifdef R740_HAVE_OSMOGSM
    std::uint8_t oa[32] = {};
    // libosmocore writes 0x80 | ton << 4 | npi.
    const int n = gsm340_gen_oa(oa, sizeof oa, (type >> 4) & 7, type & 0x0F, digits.c_str());
    // (It refuses numbers above 20 digits, which the tests also need.)
    if (n == static_cast<int>(2 + (digits.size() + 1) / 2)) return Bytes(oa, oa + n);
#endif
    Bytes a = {static_cast<std::uint8_t>(digits.size()), type};
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const std::uint8_t lo = static_cast<std::uint8_t>(digits[i] - '0');
        const std::uint8_t hi = i + 1 < digits.size() ? static_cast<std::uint8_t>(digits[i + 1] - '0') : 0x0F;
        a.push_back(static_cast<std::uint8_t>(hi << 4 | lo));
    }
    return a;
}

// Septets (GSM default alphabet codes; ASCII letters, digits, space and
// '/' are their own codes) packed behind `fill` fill bits.
inline Bytes Pack(const Bytes& septets, unsigned fill = 0) {
#ifdef R740_HAVE_OSMOGSM
    std::uint8_t out[256] = {};
    const int n = gsm_septet_pack(out, septets.data(), septets.size(), static_cast<std::uint8_t>(fill));
    return Bytes(out, out + n);
#else
    Bytes out((septets.size() * 7 + fill + 7) / 8, 0);
    for (std::size_t i = 0; i < septets.size(); ++i) {
        const std::size_t bit = fill + i * 7;
        out[bit / 8] |= static_cast<std::uint8_t>(septets[i] << (bit % 8));
        if (bit % 8 > 1) out[bit / 8 + 1] |= static_cast<std::uint8_t>(septets[i] >> (8 - bit % 8));
    }
    return out;
#endif
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A fixed time stamp (swapped semi-octets, time zone 0).
inline Bytes Scts() {
#ifdef R740_HAVE_OSMOGSM
    std::uint8_t scts[7];
    gsm340_gen_scts(scts, 1700000000);
    scts[6] = 0;
    return Bytes(scts, scts + 7);
#else
    return {0x32, 0x11, 0x41, 0x22, 0x31, 0x02, 0x00};
#endif
}

struct Deliver {
    std::uint8_t first = 0x04;  // MTI 00, no more messages
    Bytes originator = Address("447700900123");
    std::uint8_t pid = 0;
    std::uint8_t dcs = 0;
    std::uint8_t udl = 0;
    Bytes ud;  // as it stands in the TPDU
};

inline Bytes Tpdu(const Deliver& d) {
    Bytes t = {d.first};
    t.insert(t.end(), d.originator.begin(), d.originator.end());
    t.push_back(d.pid);
    t.push_back(d.dcs);
    const Bytes scts = Scts();
    t.insert(t.end(), scts.begin(), scts.end());
    t.push_back(d.udl);
    t.insert(t.end(), d.ud.begin(), d.ud.end());
    return t;
}

// A 7-bit text DELIVER (TP-UDL its septets).
inline Deliver TextDeliver(const std::string& text, std::uint8_t dcs = 0) {
    Deliver d;
    d.dcs = dcs;
    d.udl = static_cast<std::uint8_t>(text.size());
    d.ud = Pack(Text(text));
    return d;
}

// A 7-bit DELIVER with a user data header (UDHI set): the header's
// elements, then the text from the next septet boundary.
inline Deliver HeaderTextDeliver(const Bytes& elements, const std::string& text) {
    Deliver d;
    d.first |= 0x40;
    const std::size_t udhl = elements.size();
    const std::size_t bits = (udhl + 1) * 8;
    const std::size_t skip = (bits + 6) / 7;
    d.ud = {static_cast<std::uint8_t>(udhl)};
    d.ud.insert(d.ud.end(), elements.begin(), elements.end());
    const Bytes packed = Pack(Text(text), static_cast<unsigned>(skip * 7 - bits));
    // The first octet after the header holds the fill bits and the start
    // of the text.
    d.ud.insert(d.ud.end(), packed.begin(), packed.end());
    d.udl = static_cast<std::uint8_t>(skip + text.size());
    return d;
}

// An 8-bit DELIVER (TP-DCS 0x04 unless said) with an optional header.
inline Deliver OctetDeliver(const Bytes& elements, const Bytes& data, std::uint8_t dcs = 0x04) {
    Deliver d;
    d.dcs = dcs;
    if (!elements.empty()) {
        d.first |= 0x40;
        d.ud = {static_cast<std::uint8_t>(elements.size())};
        d.ud.insert(d.ud.end(), elements.begin(), elements.end());
    }
    d.ud.insert(d.ud.end(), data.begin(), data.end());
    d.udl = static_cast<std::uint8_t>(d.ud.size());
    return d;
}

// An SMS-STATUS-REPORT: TP-MR, the recipient, both time stamps, TP-ST and
// the optional TP-PI with what it indicates.
struct Report {
    std::uint8_t first = 0x06;
    std::uint8_t mr = 0x21;
    Bytes recipient = Address("447700900123");
    std::uint8_t st = 0x00;
    Bytes pi;  // empty: no TP-PI
    std::uint8_t pid = 0, dcs = 0, udl = 0;
    Bytes ud;
};

inline Bytes Tpdu(const Report& r) {
    Bytes t = {r.first, r.mr};
    t.insert(t.end(), r.recipient.begin(), r.recipient.end());
    const Bytes scts = Scts();
    t.insert(t.end(), scts.begin(), scts.end());
    t.insert(t.end(), scts.begin(), scts.end());
    t.push_back(r.st);
    if (r.pi.empty()) return t;
    t.insert(t.end(), r.pi.begin(), r.pi.end());
    if (r.pi[0] & 1) t.push_back(r.pid);
    if (r.pi[0] & 2) t.push_back(r.dcs);
    if (r.pi[0] & 4) {
        t.push_back(r.udl);
        t.insert(t.end(), r.ud.begin(), r.ud.end());
    }
    return t;
}

// The service-centre test number in the RP form (8 bytes).
inline Bytes Centre() {
    Bytes a = Address("447700900123");
    a[0] = static_cast<std::uint8_t>(a.size() - 1);
    return a;
}

// A received message as the server holds one: the TPDU in a buffer of
// exactly its bytes (so that a read past it shows), the service-centre
// address in a phone memory block as the network gives it (null when
// empty). Freed with the record.
class Rx {
public:
    explicit Rx(const Bytes& tpdu, const Bytes& centre = Centre()) : tpdu_(new std::uint8_t[tpdu.empty() ? 1 : tpdu.size()]) {
        if (!tpdu.empty()) std::memcpy(tpdu_.get(), tpdu.data(), tpdu.size());
        rx_.length = static_cast<std::uint8_t>(tpdu.size());
        rx_.dcs = 0;
        rx_.tpdu = tpdu_.get();
        rx_.address = centre.empty() ? nullptr : Block(centre);
    }
    ~Rx() { os_block_dealloc(rx_.address); }
    Rx(const Rx&) = delete;
    Rx& operator=(const Rx&) = delete;
    SmsSrvRx* get() { return &rx_; }
    SmsSrvRx* operator->() { return &rx_; }

    static std::uint8_t* Block(const Bytes& b) {
        auto* p = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(b.empty() ? 1 : b.size())));
        if (!b.empty()) std::memcpy(p, b.data(), b.size());
        return p;
    }

private:
    std::unique_ptr<std::uint8_t[]> tpdu_;
    SmsSrvRx rx_{};
};

// The bytes of a sub-block (its length byte's worth) and frees it.
inline Bytes Take(std::uint8_t* sb) {
    if (!sb) return {};
    Bytes b(sb, sb + sb[1]);
    os_block_dealloc(sb);
    return b;
}

// The nested sub-blocks of a sub-block from `at`: each {id, length, ...}.
inline std::vector<Bytes> Nested(const Bytes& sb, std::size_t at) {
    std::vector<Bytes> out;
    while (at + 2 <= sb.size() && sb[at + 1] >= 2 && at + sb[at + 1] <= sb.size()) {
        out.emplace_back(sb.begin() + static_cast<long>(at), sb.begin() + static_cast<long>(at + sb[at + 1]));
        at += sb[at + 1];
    }
    return out;
}

}  // namespace rxt
