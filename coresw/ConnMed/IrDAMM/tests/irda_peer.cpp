// The test peer's codec: SIR framing, IrLAP, IrLMP, IAS and TinyTP PDUs.
#include "irda_peer.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>


namespace irpeer {

namespace {

// Shifting the value instead of copying its memory gives little-endian output on a host of either
// byte order: 0x12345678 goes out as 78 56 34 12. get32 reads the same order back.
void put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The bytes are widened to 32 bits before shifting, because p[3] << 24 done in int would reach the
// sign bit for 0x80 and up. There is no length here, so the caller must have checked that four
// bytes are present.
std::uint32_t get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// A framing value inside a frame would be taken by SirReader for a flag, so it goes out as CE
// followed by the byte with bit 5 flipped: 0xC0 becomes 7D E0 and 0x7D becomes 7D 5D. None of the
// flipped values is itself a framing byte. 0xFF needs no escape, as it has no special meaning once
// a frame has begun.
void put_escaped(Bytes& out, std::uint8_t b) {
    if (b == kBof || b == kEof || b == kCe) {
        out.push_back(kCe);
        out.push_back(static_cast<std::uint8_t>(b ^ 0x20));
    } else {
        out.push_back(b);
    }
}

}  // namespace

// ---- SIR framing ----

std::uint16_t fcs16(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // The register runs low bit first: the bit shifted out at the bottom decides whether the
        // polynomial is folded in.
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : crc >> 1;
    }
    // The complement is computed in int, so the cast cuts it back to 16 bits. For no input at all
    // the result is 0.
    return static_cast<std::uint16_t>(~crc);
}

bool fcs_good(const Bytes& b) {
    // Besides keeping size() - 2 from wrapping, this refuses a bare FCS: the FCS of nothing is 0,
    // so the two bytes 00 00 would otherwise pass as a good frame.
    if (b.size() < 3) return false;
    const std::uint16_t got = static_cast<std::uint16_t>(b[b.size() - 2] | b[b.size() - 1] << 8);
    return fcs16(b.data(), b.size() - 2) == got;
}

Bytes with_fcs(const Bytes& frame) {
    Bytes b = frame;
    const std::uint16_t f = fcs16(frame);
    b.push_back(static_cast<std::uint8_t>(f));
    b.push_back(static_cast<std::uint8_t>(f >> 8));
    return b;
}

Bytes sir_wrap(const Bytes& frame, unsigned extra_bofs) {
    Bytes out(extra_bofs, kXbof);
    out.push_back(kBof);
    // The FCS is added before escaping, so it covers the plain bytes, and its own two bytes are
    // escaped as well when they happen to equal a framing value.
    for (std::uint8_t b : with_fcs(frame)) put_escaped(out, b);
    out.push_back(kEof);
    return out;
}

// A BOF restarts the reader from any state, even after a CE, so it finds its place again after a
// damaged frame. Bytes outside a frame are dropped. The FCS is not checked here.
bool SirReader::feed(std::uint8_t byte) {
    if (byte == kBof) {
        // Repeated BOFs with nothing between them are not an abort; only a frame that had already
        // gathered bytes counts.
        if (in_frame_ && !current_.empty()) ++aborted;
        in_frame_ = true;
        escaped_ = false;
        current_.clear();
        return false;
    }
    if (!in_frame_) return false;  // extra BOFs and noise between frames
    if (byte == kEof) {
        in_frame_ = false;
        // A CE directly before the EOF has no byte to apply to, so the frame is dropped. The bytes
        // left in current_ do no harm, since the next BOF clears them.
        if (escaped_) {
            ++aborted;
            return false;
        }
        // A BOF followed at once by an EOF is delivered as an empty frame, which fcs_good then
        // rejects for its length.
        frames.push_back(current_);
        current_.clear();
        return true;
    }
    if (byte == kCe) {
        escaped_ = true;
        return false;
    }
    // The escape holds for one byte only, so the flag is dropped right after use.
    current_.push_back(escaped_ ? static_cast<std::uint8_t>(byte ^ 0x20) : byte);
    escaped_ = false;
    return false;
}

// ---- IrLAP ----

std::optional<Lap> lap_parse(const Bytes& frame) {
    if (frame.size() < 2) return std::nullopt;
    Lap f;
    f.address = frame[0] & 0xFE;
    f.command = (frame[0] & 1) != 0;
    f.control = frame[1];
    f.pf = (frame[1] & kPF) != 0;
    // The low bits of the control byte select the kind: bit 0 clear is I, 01 is S, 11 is U. For
    // example, 0x74 is an I-frame with N(R) 3, N(S) 2 and the P/F bit set.
    if ((frame[1] & 1) == 0) {
        f.kind = LapKind::I;
        f.nr = frame[1] >> 5;
        f.ns = (frame[1] >> 1) & 7;
    } else if ((frame[1] & 3) == 1) {
        f.kind = LapKind::S;
        f.nr = frame[1] >> 5;
        f.s_type = (frame[1] >> 2) & 3;
    } else {
        f.kind = LapKind::U;
        // With the P/F bit masked out, the value compares directly with the U_ constants: 0x93
        // yields U_SNRM, and pf holds the bit.
        f.u = frame[1] & static_cast<std::uint8_t>(~kPF);
    }
    f.info.assign(frame.begin() + 2, frame.end());
    return f;
}

// The address is expected already shifted, with bit 0 clear. The C/R bit is only OR-ed in, so an
// odd address would mark the frame as a command whatever `command` says.
Bytes lap_u(std::uint8_t address, bool command, std::uint8_t u, bool pf, const Bytes& info) {
    Bytes b{static_cast<std::uint8_t>(address | (command ? 1 : 0)), static_cast<std::uint8_t>(u | (pf ? kPF : 0))};
    b.insert(b.end(), info.begin(), info.end());
    return b;
}

Bytes lap_s(std::uint8_t address, bool command, std::uint8_t s_type, std::uint8_t nr, bool pf) {
    // Sequence numbers are taken modulo 8. An RR with N(R) 3 and the P/F bit set has the control
    // byte 0x71.
    return {static_cast<std::uint8_t>(address | (command ? 1 : 0)),
            static_cast<std::uint8_t>((nr & 7) << 5 | (pf ? kPF : 0) | (s_type & 3) << 2 | 1)};
}

Bytes lap_i(std::uint8_t address, bool command, std::uint8_t nr, std::uint8_t ns, bool pf, const Bytes& info) {
    Bytes b{static_cast<std::uint8_t>(address | (command ? 1 : 0)),
            static_cast<std::uint8_t>((nr & 7) << 5 | (pf ? kPF : 0) | (ns & 7) << 1)};
    b.insert(b.end(), info.begin(), info.end());
    return b;
}

// ---- XID ----

Bytes xid_info(std::uint32_t source, std::uint32_t destination, std::uint8_t flags, std::uint8_t slot,
               const Bytes& discovery) {
    Bytes b{0x01};
    put32(b, source);
    put32(b, destination);
    b.push_back(flags);
    b.push_back(slot);
    b.push_back(0x00);
    b.insert(b.end(), discovery.begin(), discovery.end());
    return b;
}

std::optional<Xid> xid_parse(const Bytes& info) {
    // Twelve bytes are the fixed part: format, two addresses, flags, slot and version. Discovery
    // information may be absent, and then the hints, character set and nickname keep their
    // defaults.
    if (info.size() < 12 || info[0] != 0x01) return std::nullopt;
    Xid x;
    x.source = get32(&info[1]);
    x.destination = get32(&info[5]);
    x.flags = info[9];
    x.slot = info[10];
    x.version = info[11];
    x.discovery.assign(info.begin() + 12, info.end());
    std::size_t i = 0;
    // Bit 7 of a hint byte says that another follows. The discovery bytes 82 04 00 41 42 give
    // hints 82 04, character set 0 and nickname "AB". A chain that runs off the end simply stops
    // there.
    while (i < x.discovery.size()) {
        x.hints.push_back(x.discovery[i]);
        if ((x.discovery[i++] & 0x80) == 0) break;
    }
    if (i < x.discovery.size()) x.charset = x.discovery[i++];
    std::string name(x.discovery.begin() + static_cast<std::ptrdiff_t>(i), x.discovery.end());
    // A terminating zero some stations send is not part of the name.
    if (const auto z = name.find('\0'); z != std::string::npos) name.resize(z);
    x.nickname = name;
    return x;
}

// The hints are copied as given, so bit 7 must be set in all but the last one; otherwise xid_parse
// would take the second hint for the character set.
Bytes discovery_info(const Bytes& hints, std::uint8_t charset, const std::string& nickname) {
    Bytes b = hints;
    b.push_back(charset);
    b.insert(b.end(), nickname.begin(), nickname.end());
    return b;
}

std::uint8_t slot_code(unsigned slots) {
    switch (slots) {
        case 6: return 1;
        case 8: return 2;
        case 16: return 3;
        // One slot, and any count that has no code of its own, gives 0.
        default: return 0;
    }
}

// ---- Parameters ----

std::uint16_t top_bit(std::uint16_t v) {
    std::uint16_t t = 0;
    // The cast back to 16 bits is what ends the loop, as 0x8000 shifted left becomes 0. The last
    // set bit met is the highest: 0x3E gives 0x20, and 0 gives 0.
    for (std::uint16_t bit = 1; bit != 0; bit = static_cast<std::uint16_t>(bit << 1)) {
        if (v & bit) t = bit;
    }
    return t;
}

// This matches exactly one bit, so a mask of several speeds gives 0; reduce it with top_bit first.
unsigned baud_bps(std::uint16_t bit) {
    switch (bit) {
        case 0x01: return 2400;
        case 0x02: return 9600;
        case 0x04: return 19200;
        case 0x08: return 38400;
        case 0x10: return 57600;
        case 0x20: return 115200;
        case 0x40: return 576000;
        case 0x80: return 1152000;
        case 0x100: return 4000000;
        default: return 0;
    }
}

Bytes params_encode(const Params& p) {
    Bytes b{0x01};
    // A second byte is sent only when a bit above the low eight is set: 0x3E goes out as 01 01 3E,
    // and 0x102 as 01 02 02 01.
    if (p.baud < 0x100) {
        b.push_back(1);
        b.push_back(static_cast<std::uint8_t>(p.baud));
    } else {
        b.push_back(2);
        b.push_back(static_cast<std::uint8_t>(p.baud));
        b.push_back(static_cast<std::uint8_t>(p.baud >> 8));
    }
    const std::uint8_t rest[][2] = {{0x82, p.max_turnaround}, {0x83, p.data_size},      {0x84, p.window},
                                    {0x85, p.add_bofs},       {0x86, p.min_turnaround}, {0x08, p.disconnect}};
    for (const auto& r : rest) {
        b.push_back(r[0]);
        b.push_back(1);
        b.push_back(r[1]);
    }
    return b;
}

// Parameters may come in any order. One that is absent stays 0, and if one is repeated the last
// value wins.
std::optional<Params> params_parse(const std::uint8_t* p, std::size_t n) {
    Params out;
    std::size_t i = 0;
    while (i < n) {
        if (i + 2 > n) return std::nullopt;
        const std::uint8_t pi = p[i], pl = p[i + 1];
        // This must come before the value is read, because the length byte is the sender's claim
        // and may point past the end.
        if (i + 2 + pl > n) return std::nullopt;
        const std::uint8_t* v = p + i + 2;
        // A zero-length value is skipped and leaves the field as it was, since v[0] would belong
        // to the next parameter or lie past the end.
        if (pl >= 1) {
            switch (pi) {
                case 0x01: out.baud = pl >= 2 ? static_cast<std::uint16_t>(v[0] | v[1] << 8) : v[0]; break;
                case 0x82: out.max_turnaround = v[0]; break;
                case 0x83: out.data_size = v[0]; break;
                case 0x84: out.window = v[0]; break;
                case 0x85: out.add_bofs = v[0]; break;
                case 0x86: out.min_turnaround = v[0]; break;
                case 0x08: out.disconnect = v[0]; break;
                default: break;
            }
        }
        // Advancing by the stated length also steps over unknown identifiers and over value bytes
        // that were not used.
        i += 2u + pl;
    }
    return out;
}

Bytes snrm_info(std::uint32_t source, std::uint32_t destination, std::uint8_t conn, const Params& p) {
    Bytes b;
    put32(b, source);
    put32(b, destination);
    b.push_back(conn);
    const Bytes ps = params_encode(p);
    b.insert(b.end(), ps.begin(), ps.end());
    return b;
}

std::optional<Snrm> snrm_parse(const Bytes& info) {
    // Nine bytes are the two addresses and the connection address. With nothing after them the
    // parameter list is empty, which is valid and leaves the parameters at 0.
    if (info.size() < 9) return std::nullopt;
    Snrm s;
    s.source = get32(&info[0]);
    s.destination = get32(&info[4]);
    s.conn = info[8] & 0xFE;
    const auto p = params_parse(info.data() + 9, info.size() - 9);
    if (!p) return std::nullopt;
    s.params = *p;
    return s;
}

Bytes ua_info(std::uint32_t source, std::uint32_t destination, const std::optional<Params>& p) {
    Bytes b;
    put32(b, source);
    put32(b, destination);
    if (p) {
        const Bytes ps = params_encode(*p);
        b.insert(b.end(), ps.begin(), ps.end());
    }
    return b;
}

std::optional<Ua> ua_parse(const Bytes& info) {
    Ua u;
    // A UA without an information field is accepted: the addresses stay 0 and params stays empty.
    // From 1 to 7 bytes is an error, as the addresses would be incomplete.
    if (info.empty()) return u;
    if (info.size() < 8) return std::nullopt;
    u.source = get32(&info[0]);
    u.destination = get32(&info[4]);
    if (info.size() > 8) {
        // Parameters that are present but malformed fail the whole parse, so an empty params in a
        // result means that none were sent.
        u.params = params_parse(info.data() + 8, info.size() - 8);
        if (!u.params) return std::nullopt;
    }
    return u;
}

// ---- IrLMP ----

Bytes lm_data(std::uint8_t dlsap, std::uint8_t slsap, const Bytes& data) {
    // The top bit of the first byte tells data from control, so it is cleared here and set in
    // lm_control; lm_parse branches on it.
    Bytes b{static_cast<std::uint8_t>(dlsap & 0x7F), static_cast<std::uint8_t>(slsap & 0x7F)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes lm_control(std::uint8_t dlsap, std::uint8_t slsap, std::uint8_t opcode, std::uint8_t param,
                 const Bytes& data) {
    Bytes b{static_cast<std::uint8_t>(dlsap | 0x80), static_cast<std::uint8_t>(slsap & 0x7F), opcode, param};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::optional<Lm> lm_parse(const Bytes& info) {
    if (info.size() < 2) return std::nullopt;
    Lm m;
    m.dlsap = info[0] & 0x7F;
    m.slsap = info[1] & 0x7F;
    m.control = (info[0] & 0x80) != 0;
    if (m.control) {
        // A control PDU needs its opcode, but the parameter byte may be missing. Three bytes parse
        // with param 0 and no data.
        if (info.size() < 3) return std::nullopt;
        m.opcode = info[2];
        if (info.size() > 3) m.param = info[3];
        if (info.size() > 4) m.data.assign(info.begin() + 4, info.end());
    } else {
        m.data.assign(info.begin() + 2, info.end());
    }
    return m;
}

// ---- IAS ----

Bytes ias_query(const std::string& cls, const std::string& attr) {
    Bytes b{IAS_GET_VALUE_BY_CLASS, static_cast<std::uint8_t>(cls.size())};
    b.insert(b.end(), cls.begin(), cls.end());
    b.push_back(static_cast<std::uint8_t>(attr.size()));
    b.insert(b.end(), attr.begin(), attr.end());
    return b;
}

std::optional<IasQuery> ias_query_parse(const Bytes& b) {
    if (b.size() < 2) return std::nullopt;
    IasQuery q;
    q.control = b[0];
    const std::size_t cl = b[1];
    // The extra 1 is the attribute's length byte, which must exist before b[2 + cl] is read. With
    // a 6-byte class name it sits at index 8, so at least 9 bytes are needed.
    if (2 + cl + 1 > b.size()) return std::nullopt;
    q.cls.assign(b.begin() + 2, b.begin() + 2 + static_cast<std::ptrdiff_t>(cl));
    const std::size_t al = b[2 + cl];
    // Bytes beyond the attribute name are ignored.
    if (3 + cl + al > b.size()) return std::nullopt;
    q.attr.assign(b.begin() + 3 + static_cast<std::ptrdiff_t>(cl),
                  b.begin() + 3 + static_cast<std::ptrdiff_t>(cl + al));
    return q;
}

Bytes ias_answer(const IasAnswer& a) {
    Bytes b{a.control, a.rc};
    // An answer with a non-zero return code ends here, and ias_answer_parse stops at the same
    // point.
    if (a.rc != 0) return b;
    // Numbers in IAS go high byte first, unlike the little-endian addresses written by put32.
    b.push_back(static_cast<std::uint8_t>(a.list >> 8));
    b.push_back(static_cast<std::uint8_t>(a.list));
    b.push_back(static_cast<std::uint8_t>(a.object >> 8));
    b.push_back(static_cast<std::uint8_t>(a.object));
    b.push_back(a.type);
    switch (a.type) {
        case IAS_INTEGER:
            for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(a.integer >> s));
            break;
        case IAS_OCTETS:
            b.push_back(static_cast<std::uint8_t>(a.octets.size() >> 8));
            b.push_back(static_cast<std::uint8_t>(a.octets.size()));
            b.insert(b.end(), a.octets.begin(), a.octets.end());
            break;
        case IAS_STRING:
            b.push_back(a.charset);
            // A string has a character set and a one-byte length where an octet sequence has a
            // two-byte length, so in both the content begins at offset 9.
            b.push_back(static_cast<std::uint8_t>(a.octets.size()));
            b.insert(b.end(), a.octets.begin(), a.octets.end());
            break;
        default: break;
    }
    return b;
}

std::optional<IasAnswer> ias_answer_parse(const Bytes& b) {
    if (b.size() < 2) return std::nullopt;
    IasAnswer a;
    a.control = b[0];
    a.rc = b[1];
    if (a.rc != 0) return a;
    // Seven bytes cover the control byte, return code, list length, object identifier and type.
    // They are required only of a successful answer.
    if (b.size() < 7) return std::nullopt;
    a.list = static_cast<std::uint16_t>(b[2] << 8 | b[3]);
    a.object = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    a.type = b[6];
    switch (a.type) {
        case IAS_INTEGER:
            if (b.size() < 11) return std::nullopt;
            a.integer = static_cast<std::uint32_t>(b[7]) << 24 | static_cast<std::uint32_t>(b[8]) << 16 |
                        static_cast<std::uint32_t>(b[9]) << 8 | b[10];
            break;
        case IAS_OCTETS: {
            if (b.size() < 9) return std::nullopt;
            const std::size_t n = static_cast<std::size_t>(b[7] << 8 | b[8]);
            if (9 + n > b.size()) return std::nullopt;
            a.octets.assign(b.begin() + 9, b.begin() + 9 + static_cast<std::ptrdiff_t>(n));
            break;
        }
        case IAS_STRING: {
            if (b.size() < 9) return std::nullopt;
            a.charset = b[7];
            const std::size_t n = b[8];
            if (9 + n > b.size()) return std::nullopt;
            a.octets.assign(b.begin() + 9, b.begin() + 9 + static_cast<std::ptrdiff_t>(n));
            break;
        }
        // IAS_MISSING and unknown types carry no value here; the answer is still returned, with
        // its type kept for the caller to check.
        default: break;
    }
    return a;
}

// ---- TinyTP ----

Bytes ttp_connect(std::uint8_t credit, std::optional<std::uint32_t> max_sdu, const Bytes& user) {
    Bytes b{static_cast<std::uint8_t>(credit & 0x7F)};
    if (max_sdu) {
        // Bit 7 of the credit byte announces a parameter block before the user data. Credit 5 with
        // a maximum SDU of 1024 gives 85 04 01 02 04 00.
        b[0] |= 0x80;
        b.push_back(4);  // parameter length: PI, PL, 2-byte value
        b.push_back(0x01);
        b.push_back(2);
        b.push_back(static_cast<std::uint8_t>(*max_sdu >> 8));
        b.push_back(static_cast<std::uint8_t>(*max_sdu));
    }
    b.insert(b.end(), user.begin(), user.end());
    return b;
}

std::optional<TtpConnect> ttp_connect_parse(const Bytes& b) {
    if (b.empty()) return std::nullopt;
    TtpConnect c;
    c.credit = b[0] & 0x7F;
    // This is the offset where user data starts: right after the credit byte, or past the
    // parameter block when there is one.
    std::size_t user = 1;
    if (b[0] & 0x80) {
        if (b.size() < 2) return std::nullopt;
        const std::size_t plen = b[1];
        if (2 + plen > b.size()) return std::nullopt;
        std::size_t i = 2;
        while (i < 2 + plen) {
            if (i + 2 > 2 + plen) return std::nullopt;
            const std::uint8_t pi = b[i], pl = b[i + 1];
            // The bound is the end of the parameter block, not of the PDU, so that a wrong length
            // cannot take in user data. Values of 1 to 4 bytes are accepted, which is as much as
            // fits the 32-bit result.
            if (i + 2 + pl > 2 + plen || pl == 0 || pl > 4) return std::nullopt;
            if (pi == 0x01) {
                std::uint32_t v = 0;
                // The value is built high byte first, whatever its length: 04 00 gives 1024.
                for (std::size_t k = 0; k < pl; ++k) v = v << 8 | b[i + 2 + k];
                c.max_sdu = v;
            }
            i += 2u + pl;
        }
        user = 2 + plen;
    }
    c.user.assign(b.begin() + static_cast<std::ptrdiff_t>(user), b.end());
    return c;
}

Bytes ttp_data(std::uint8_t credit, const Bytes& data, bool more) {
    // The credit is masked to 7 bits so that it cannot spill into the more flag. With no data the
    // PDU only grants credit: credit 3 is the single byte 03.
    Bytes b{static_cast<std::uint8_t>((more ? 0x80 : 0) | (credit & 0x7F))};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

std::optional<TtpData> ttp_data_parse(const Bytes& b) {
    if (b.empty()) return std::nullopt;
    TtpData d;
    d.more = (b[0] & 0x80) != 0;
    d.credit = b[0] & 0x7F;
    d.data.assign(b.begin() + 1, b.end());
    return d;
}

// ---- crcmod ----

int crcmod_mismatches(const std::vector<Bytes>& frames) {
    // mkdtemp writes the generated name over the X characters, so this has to be a modifiable
    // array and not a pointer to a literal.
    char dir[] = "/tmp/irpeer_fcs_XXXXXX";
    if (mkdtemp(dir) == nullptr) return -1;
    const std::string list = std::string(dir) + "/frames", script = std::string(dir) + "/check.py";
    {
        // The enclosing block closes both streams, and so flushes them, before python3 opens the
        // files.
        std::ofstream out(list);
        for (const Bytes& f : frames) {
            for (std::uint8_t b : f) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", b);
                out << hex;
            }
            out << '\n';
        }
        std::ofstream py(script);
        // The script reads one frame per line in hex and applies the same rules as fcs_good: at
        // least three bytes, FCS last with the low byte first. Its only output is the count.
        py << "import sys, crcmod.predefined\n"
              "f = crcmod.predefined.mkPredefinedCrcFun('x-25')\n"
              "bad = 0\n"
              "for line in open(sys.argv[1]):\n"
              "    b = bytes.fromhex(line.strip())\n"
              "    if len(b) < 3 or f(b[:-2]) != (b[-2] | b[-1] << 8):\n"
              "        bad += 1\n"
              "print(bad)\n";
    }
    const std::string cmd = "/usr/bin/python3 " + script + " " + list;
    int result = -1;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        int n = -1;
        if (std::fscanf(p, "%d", &n) == 1) result = n;
        // A failing exit status overrides a count that was already read. If the crcmod import
        // fails, nothing is printed and the result stays -1 as well.
        if (pclose(p) != 0) result = -1;
    }
    std::remove(list.c_str());
    std::remove(script.c_str());
    // rmdir removes only an empty directory, so both files have to go first.
    rmdir(dir);
    return result;
}

}  // namespace irpeer
