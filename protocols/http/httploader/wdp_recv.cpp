// The WDP core's receiving: the ports and concatenation of each short
// message (user data header elements, or the text headers "//SCKL" and
// "//SCK"), reassembly, delivery to the handle of the port, the delivery
// report to the network and the WCMP messages it carries.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "coding.h"
#include "os_mem.h"
#include "wdp_core.h"
#include "wdp_messages.h"
#include "wdp_sms.h"

namespace {

constexpr unsigned kStoredMax = 30;
constexpr unsigned kWcmpMemory = 3;
constexpr std::uint16_t kBusinessCardPort = 5501;
constexpr std::uint8_t kRefused = 10;
constexpr std::uint8_t kCauseRefused = 111;
constexpr std::uint8_t kCauseMemoryExceeded = 22;
constexpr std::uint8_t kWcmpElement = 0x09;
constexpr std::uint8_t kWcmpUnreachable = 51, kWcmpTooBig = 60, kWcmpParameter = 61;
constexpr std::uint8_t kWcmpEchoRequest = 178, kWcmpEchoReply = 179;
constexpr std::uint8_t kPortUnreachable = 4;
constexpr std::size_t kEchoDataMax = 64;

// What a received short message says about itself.
struct Received {
    WdpShortMessage sms;
    std::uint8_t coding;
    bool ports;
    std::uint16_t destinationPort, sourcePort;
    bool concatenated;
    std::uint16_t reference;
    std::uint8_t referenceWidth;  // 8 or 16
    std::uint8_t total, sequence;
    const std::uint8_t* wcmp;
    std::uint8_t wcmpLength;
    std::uint8_t data[SMS_CHARACTERS_MAX];  // the datagram's part: octets, or one septet a byte
    std::uint32_t length;
};

// A stored segment of a concatenated datagram.
struct Segment {
    std::uint16_t reference;
    std::uint8_t referenceWidth, total, sequence, coding;
    std::uint16_t destinationPort, sourcePort;
    SmsAddress originator, centre;
    std::uint8_t timeStamp[7];
    std::uint32_t length;
    std::uint8_t data[SMS_CHARACTERS_MAX];
};

// A WCMP error sent to the network.
struct SentError {
    bool used;
    std::uint8_t type;
    std::uint16_t destinationPort, sourcePort, reference;
    std::uint8_t total, coding;
    SmsAddress originator;
};

Segment* g_stored[kStoredMax];  // oldest first
unsigned g_storedCount = 0;
SentError g_sentErrors[kWcmpMemory];
unsigned g_nextSentError = 0;

void Log(const char* text) { SimTraceWrite(text); }

std::uint8_t Alphabet(std::uint8_t dcs) {
    if ((dcs & 0xC0) == 0x00 || (dcs & 0xC0) == 0x40) {  // general coding
        switch (dcs & 0x0C) {
            case 0x00: return WDP_CODING_7BIT;
            case 0x08: return WDP_CODING_UCS2;
            default: return WDP_CODING_8BIT;
        }
    }
    if ((dcs & 0xF0) == 0xF0) return dcs & 0x04 ? WDP_CODING_8BIT : WDP_CODING_7BIT;
    if ((dcs & 0xF0) == 0xC0 || (dcs & 0xF0) == 0xD0) return WDP_CODING_7BIT;
    if ((dcs & 0xF0) == 0xE0) return WDP_CODING_UCS2;
    return WDP_CODING_8BIT;
}

bool SameAddress(const SmsAddress& a, const SmsAddress& b) {
    return a.length == b.length && std::memcmp(a.bytes, b.bytes, a.length) == 0;
}

// The user data header's elements; false when one overruns the header
// (then there are no ports).
void ReadHeader(Received& r, const std::uint8_t* h, unsigned length) {
    for (unsigned i = 0; i < length;) {
        if (i + 2 > length || i + 2 + h[i + 1] > length) {
            r.ports = false;
            return;
        }
        const std::uint8_t id = h[i], n = h[i + 1];
        const std::uint8_t* v = h + i + 2;
        if (id == 0x04 && n == 2) {
            r.ports = true;
            r.destinationPort = v[0];
            r.sourcePort = v[1];
        } else if (id == 0x05 && n == 4) {
            r.ports = true;
            r.destinationPort = static_cast<std::uint16_t>(v[0] << 8 | v[1]);
            r.sourcePort = static_cast<std::uint16_t>(v[2] << 8 | v[3]);
        } else if (id == 0x00 && n == 3) {
            r.concatenated = true;
            r.reference = v[0];
            r.referenceWidth = 8;
            r.total = v[1];
            r.sequence = v[2];
        } else if (id == 0x08 && n == 4) {
            r.concatenated = true;
            r.reference = static_cast<std::uint16_t>(v[0] << 8 | v[1]);
            r.referenceWidth = 16;
            r.total = v[2];
            r.sequence = v[3];
        } else if (id == kWcmpElement && n >= 2) {
            r.wcmp = v;
            r.wcmpLength = n;
        }
        i += 2u + n;
    }
}

bool Hex(std::uint8_t c, unsigned* v) {
    if (c >= '0' && c <= '9') *v = c - '0';
    else if (c >= 'a' && c <= 'f') *v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') *v = c - 'A' + 10;
    else return false;
    return true;
}

// `count` hexadecimal digits at `p` as a number; false when one is not.
bool HexNumber(const std::uint8_t* p, unsigned count, unsigned* value) {
    *value = 0;
    for (unsigned i = 0; i < count; ++i) {
        unsigned v;
        if (!Hex(p[i], &v)) return false;
        *value = *value << 4 | v;
    }
    return true;
}

bool StartsWith(const std::uint8_t* p, std::uint32_t n, const char* text) {
    const std::size_t k = std::strlen(text);
    return n >= k && std::memcmp(p, text, k) == 0;
}

// A text header word: "//SCKL" with 4 or 14 hexadecimal digits, or "//SCK"
// with 2 or 10; fills the ports (and the concatenation).
bool TextHeader(Received& r, const std::uint8_t* w, unsigned n) {
    unsigned width, digits = 0;
    if (StartsWith(w, n, "//SCKL")) {
        width = 4;
        digits = n - 6;
        w += 6;
        if (digits != 4 && digits != 14) return false;
    } else if (StartsWith(w, n, "//SCK")) {
        width = 2;
        digits = n - 5;
        w += 5;
        if (digits != 2 && digits != 10) return false;
    } else {
        return false;
    }
    unsigned destination, source = 0, reference = 0, total = 0, sequence = 0;
    if (!HexNumber(w, width, &destination)) return false;
    if (digits > width &&
        (!HexNumber(w + width, width, &source) || !HexNumber(w + 2 * width, 2, &reference) ||
         !HexNumber(w + 2 * width + 2, 2, &total) || !HexNumber(w + 2 * width + 4, 2, &sequence))) {
        return false;
    }
    r.ports = true;
    r.destinationPort = static_cast<std::uint16_t>(destination);
    r.sourcePort = static_cast<std::uint16_t>(digits > width ? source : destination);
    if (digits > width) {
        r.concatenated = true;
        r.reference = static_cast<std::uint16_t>(reference);
        r.referenceWidth = 8;
        r.total = static_cast<std::uint8_t>(total);
        r.sequence = static_cast<std::uint8_t>(sequence);
    }
    return true;
}

// 7-bit text without a port element: a business card, or a text header
// among the leading "//" words (removed with the blank after it).
void TextPorts(Received& r) {
    if (StartsWith(r.data, r.length, "Business Card")) {
        r.ports = true;
        r.destinationPort = r.sourcePort = kBusinessCardPort;
        return;
    }
    std::uint32_t i = 0;
    while (i < r.length && StartsWith(r.data + i, r.length - i, "//")) {
        std::uint32_t end = i;
        while (end < r.length && r.data[end] != ' ') ++end;
        if (TextHeader(r, r.data + i, end - i)) {
            if (end < r.length) ++end;  // the separator
            std::memmove(r.data + i, r.data + end, r.length - end);
            r.length -= end - i;
            return;
        }
        i = end;
        while (i < r.length && r.data[i] == ' ') ++i;
    }
}

// Reads a received message; false when it cannot be read.
bool Read(const std::uint8_t* payload, std::uint32_t size, Received& r) {
    r = Received{};
    if (!sms_received_unpack(payload, size, &r.sms)) return false;
    r.coding = Alphabet(r.sms.dcs);
    const WdpShortMessage& m = r.sms;
    unsigned headerOctets = 0;
    if (m.firstOctet & 0x40 && m.octets > 0 && 1u + m.userData[0] <= m.octets) {
        headerOctets = 1u + m.userData[0];
        ReadHeader(r, m.userData + 1, m.userData[0]);
    }
    if (r.coding == WDP_CODING_7BIT) {
        const std::uint32_t septets = std::min<std::uint32_t>(m.characters, m.octets * 8u / 7u);
        std::uint8_t all[SMS_CHARACTERS_MAX];
        code_gsm7_unpack(all, m.userData, static_cast<int>(septets));
        const std::uint32_t skip = std::min<std::uint32_t>((headerOctets * 8 + 6) / 7, septets);
        r.length = septets - skip;
        std::memcpy(r.data, all + skip, r.length);
        if (!r.ports && !r.wcmp) TextPorts(r);
    } else {
        r.length = m.octets - headerOctets;
        std::memcpy(r.data, m.userData + headerOctets, r.length);
    }
    return true;
}

void Report(std::uint8_t result, std::uint8_t cause, const std::uint8_t* wcmp = nullptr, std::uint8_t wcmpLength = 0) {
    std::uint8_t userData[SMS_SB_USER_DATA_MAX];
    if (!wcmp) {
        wdp_to_sms_server(sms_delivery_report_pack(result, cause, nullptr, 0));
        return;
    }
    wcmpLength = std::min<std::uint8_t>(wcmpLength, SMS_SB_USER_DATA_MAX - 3);
    userData[0] = static_cast<std::uint8_t>(wcmpLength + 2);
    userData[1] = kWcmpElement;
    userData[2] = wcmpLength;
    std::memcpy(userData + 3, wcmp, wcmpLength);
    wdp_to_sms_server(sms_delivery_report_pack(result, cause, userData, static_cast<std::uint8_t>(wcmpLength + 3)));
}

// A WCMP error about the received message, in a positive report, unless
// the same error is among the last three sent.
void WcmpError(const Received& r, std::uint8_t type, std::uint8_t code) {
    const SentError e{true, type, r.destinationPort, r.sourcePort, r.reference, r.total, r.coding, r.sms.party};
    for (const SentError& s : g_sentErrors) {
        if (s.used && s.type == e.type && s.destinationPort == e.destinationPort && s.sourcePort == e.sourcePort &&
            s.reference == e.reference && s.total == e.total && s.coding == e.coding &&
            SameAddress(s.originator, e.originator)) {
            Report(0, 0);
            return;
        }
    }
    g_sentErrors[g_nextSentError] = e;
    g_nextSentError = (g_nextSentError + 1) % kWcmpMemory;
    const std::uint8_t wcmp[10] = {type,
                                   code,
                                   static_cast<std::uint8_t>(r.destinationPort >> 8),
                                   static_cast<std::uint8_t>(r.destinationPort),
                                   static_cast<std::uint8_t>(r.sourcePort >> 8),
                                   static_cast<std::uint8_t>(r.sourcePort),
                                   static_cast<std::uint8_t>(r.reference >> 8),
                                   static_cast<std::uint8_t>(r.reference),
                                   r.total,
                                   r.sequence};
    Report(0, 0, wcmp, sizeof wcmp);
}

void ErrorIndication(const WdpHandle* h, std::uint8_t cause, const std::uint8_t* bytes, std::uint8_t count) {
    WDP_ErrorIndRecord ind{0, h->id, 2, 0, cause, 0, {}};
    ind.count = std::min<std::uint8_t>(count, WDP_ERROR_BYTES_MAX);
    std::memcpy(ind.bytes, bytes, ind.count);
    wdp_to_client(h->client, wdp_unitdata_error_ind_pack(WDP_UNITDATA_ERROR_IND, &ind));
}

// A WCMP message received without ports.
void Wcmp(const Received& r) {
    const std::uint8_t type = r.wcmp[0], code = r.wcmp[1];
    if (type == kWcmpEchoRequest && r.wcmpLength >= 6) {
        std::uint8_t reply[6 + kEchoDataMax];
        const std::uint8_t n = static_cast<std::uint8_t>(std::min<std::size_t>(r.wcmpLength, sizeof reply));
        std::memcpy(reply, r.wcmp, n);
        reply[0] = kWcmpEchoReply;
        Report(0, 0, reply, n);
        return;
    }
    const bool error = (type == kWcmpUnreachable && (code <= 1 || code == 3 || code == 4)) ||
                       (type == kWcmpTooBig && code == 0) || (type == kWcmpParameter && (code == 1 || code == 2));
    // The returned header names the port the datagram was sent from.
    if (error && r.wcmpLength >= 6) {
        const std::uint16_t port = static_cast<std::uint16_t>(r.wcmp[4] << 8 | r.wcmp[5]);
        if (const WdpHandle* h = wdp_handle_for_port(port)) {
            ErrorIndication(h, type, r.wcmp + 1, static_cast<std::uint8_t>(r.wcmpLength - 1));
        }
    }
    Report(0, 0);
}

// Digit i from the end of an address {digit count, type, semi-octets}.
std::uint8_t DigitFromEnd(const std::uint8_t* a, unsigned i) {
    const unsigned at = a[0] - 1 - i;
    const std::uint8_t b = a[2 + at / 2];
    return at % 2 ? b >> 4 : b & 0x0F;
}

// Numbers match digit by digit from the end over the shorter one.
bool NumberMatches(const std::uint8_t* remote, const SmsAddress& originator) {
    if (originator.length < 2) return remote[0] == 0;
    const unsigned a = std::min<unsigned>(remote[0], 20);
    const unsigned b = std::min<unsigned>({originator.bytes[0], 20u, 2u * (originator.length - 2u)});
    if ((a == 0) != (b == 0)) return false;
    std::uint8_t o[12];
    std::memcpy(o, originator.bytes, originator.length);
    o[0] = static_cast<std::uint8_t>(b);
    std::uint8_t rm[12];
    std::memcpy(rm, remote, 12);
    rm[0] = static_cast<std::uint8_t>(a);
    for (unsigned i = 0; i < std::min(a, b); ++i) {
        if (DigitFromEnd(rm, i) != DigitFromEnd(o, i)) return false;
    }
    return true;
}

void Deliver(const WdpHandle* h, const Received& r, const std::uint8_t* data, std::uint32_t length) {
    WDP_UnitdataRecord u{};
    u.handle = h->id;
    u.port[0] = static_cast<std::uint8_t>(h->localPort >> 8);
    u.port[1] = static_cast<std::uint8_t>(h->localPort);
    u.coding = r.coding;
    u.truncated = length > WDP_RECEIVED_MAX;
    u.dataLength = static_cast<std::uint16_t>(std::min<std::uint32_t>(length, WDP_RECEIVED_MAX));
    if (u.dataLength) {
        u.data = static_cast<std::uint8_t*>(os_block_alloc(u.dataLength));
        if (!u.data) return;
        std::memcpy(u.data, data, u.dataLength);
    }
    if (h->options & WDP_OPT_ORIGIN) {
        u.hasAddress = 1;
        const std::uint8_t six[6] = {1,
                                     static_cast<std::uint8_t>(r.sourcePort >> 8),
                                     static_cast<std::uint8_t>(r.sourcePort),
                                     static_cast<std::uint8_t>(r.destinationPort >> 8),
                                     static_cast<std::uint8_t>(r.destinationPort),
                                     0};
        std::memcpy(u.six, six, 6);
        std::memcpy(u.field12, r.sms.centre.bytes, r.sms.centre.length);
        u.addressLen = r.sms.party.length;
        std::memcpy(u.address, r.sms.party.bytes, u.addressLen);
        u.extraLen = 9;
        u.extra[0] = 0x50;
        u.extra[1] = 7;
        std::memcpy(u.extra + 2, r.sms.timeStamp, 7);
    }
    std::uint8_t* m = h->inlineIndication ? wdp_unitdata_inline_ind_pack(WDP_UNITDATA_INLINE_IND, &u)
                                          : wdp_unitdata_ind_pack(WDP_UNITDATA_IND, &u);
    if (!m && u.data && !h->inlineIndication) os_block_dealloc(u.data);
    wdp_to_client(h->client, m);
}

bool SameSet(const Segment& s, const Received& r) {
    return s.reference == r.reference && s.referenceWidth == r.referenceWidth && s.total == r.total &&
           s.destinationPort == r.destinationPort && SameAddress(s.originator, r.sms.party);
}

void Unstore(unsigned i) {
    os_block_dealloc(g_stored[i]);
    std::memmove(g_stored + i, g_stored + i + 1, (g_storedCount - i - 1) * sizeof g_stored[0]);
    --g_storedCount;
}

// A segment: the whole datagram when its set is complete, else stored.
void Assemble(const WdpHandle* h, const Received& r) {
    const Segment* parts[256] = {};
    unsigned have = 0;
    for (unsigned i = 0; i < g_storedCount; ++i) {
        const Segment& s = *g_stored[i];
        if (SameSet(s, r) && s.sequence != r.sequence && !parts[s.sequence]) {
            parts[s.sequence] = &s;
            ++have;
        }
    }
    if (have + 1 == r.total) {
        static std::uint8_t joined[WDP_SEGMENTS_MAX * SMS_CHARACTERS_MAX];
        std::uint32_t length = 0;
        for (unsigned k = 1; k <= r.total; ++k) {
            const std::uint8_t* data = k == r.sequence ? r.data : parts[k]->data;
            const std::uint32_t n = k == r.sequence ? r.length : parts[k]->length;
            std::memcpy(joined + length, data, n);
            length += n;
        }
        for (unsigned i = g_storedCount; i-- > 0;) {
            if (SameSet(*g_stored[i], r)) Unstore(i);
        }
        Deliver(h, r, joined, length);
        return;
    }
    for (unsigned i = 0; i < g_storedCount; ++i) {
        if (SameSet(*g_stored[i], r) && g_stored[i]->sequence == r.sequence) Unstore(i);
    }
    if (g_storedCount == kStoredMax) Unstore(0);
    auto* s = static_cast<Segment*>(os_block_alloc(sizeof(Segment)));
    if (!s) return;
    *s = Segment{r.reference, r.referenceWidth, r.total, r.sequence, r.coding, r.destinationPort, r.sourcePort,
                 r.sms.party, r.sms.centre, {}, r.length, {}};
    std::memcpy(s->timeStamp, r.sms.timeStamp, 7);
    std::memcpy(s->data, r.data, r.length);
    g_stored[g_storedCount++] = s;
}

}  // namespace

void wdp_recv_init() {
    g_storedCount = 0;
    std::memset(g_sentErrors, 0, sizeof g_sentErrors);
    g_nextSentError = 0;
}

void wdp_recv_done() {
    while (g_storedCount) Unstore(g_storedCount - 1);
}

void wdp_sms_received(const std::uint8_t* payload, std::uint32_t length) {
    static Received r;
    if (!Read(payload, length, r)) {
        Log("WDP: a received short message that cannot be read, dropped");
        return;
    }
    if (!r.ports) {
        if (r.wcmp) Wcmp(r);
        else Report(0, 0);
        return;
    }
    if (r.concatenated && r.total > WDP_SEGMENTS_MAX) {
        WcmpError(r, kWcmpTooBig, 0);
        return;
    }
    if (r.concatenated && (r.total == 0 || r.sequence == 0 || r.sequence > r.total)) {
        Log("WDP: a segment with impossible concatenation numbers, dropped");
        Report(0, 0);
        return;
    }
    WdpHandle* h = wdp_handle_for_port(r.destinationPort);
    if (!h) {
        WcmpError(r, kWcmpUnreachable, kPortUnreachable);
        return;
    }
    if (h->options & WDP_OPT_REMOTE_ONLY &&
        (r.sourcePort != h->remotePort || !NumberMatches(h->remote, r.sms.party))) {
        Report(0, 0);
        return;
    }
    if (h->receiveState != WDP_RECV_ACCEPTING) {
        const bool full = h->receiveState != WDP_RECV_REFUSING;
        const std::uint8_t cause = full ? kCauseMemoryExceeded : kCauseRefused;
        if (full) h->receiveState = WDP_RECV_FULL_REFUSED;
        Report(1, cause);
        ErrorIndication(h, kRefused, &cause, 1);
        return;
    }
    Report(0, 0);
    if (r.concatenated && r.total > 1) {
        Assemble(h, r);
    } else {
        Deliver(h, r, r.data, r.length);
    }
}
