// Drives the objects as the connection would: in the handshake it asks for
// one handshake message after another; in the session for one record after
// another. Every answer must keep to what the objects promise: a delivered
// message is whole and at most as long as the bytes that came in, and once
// a failure is reported nothing more is delivered.
#include "rec_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>

#include "rec_harness.h"
#include "record_oracle.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

rh::Bytes Filled(std::size_t n, std::uint8_t seed) {
    rh::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 5);
    return b;
}

// In the handshake: one SSL_HS_MSG_RECV_REQ after each good answer.
void Handshake(rh::Harness& h, std::size_t in) {
    bool failed = false;
    for (int step = 0; step < 4096; ++step) {
        h.hs_recv_req();
        h.run();
        const auto got = h.take();
        if (got.empty()) return;  // waiting for bytes that never come
        for (const rh::Got& g : got) {
            Check(!failed || g.id != SSL_HS_MSG_RECV_RESP || g.status != 0);
            if (g.id == SSL_RP_FAIL_IND || (g.id == SSL_HS_MSG_RECV_RESP && g.status)) failed = true;
            if (g.id == SSL_HS_MSG_RECV_RESP && g.status == 0 && g.type == 22) {
                Check(g.data.size() >= 4 && g.data.size() <= in);
                Check(g.data.size() == 4 + (std::size_t{g.data[1]} << 16 | g.data[2] << 8 | g.data[3]));
            }
            // Application data is never empty; an alert may be (its reader checks its length).
            if (g.id == SSL_RP_APPL_DATA_IND) Check(!g.data.empty());
            if (g.id == SSL_RP_APPL_DATA_IND || g.id == SSL_RP_ALERT_IND) Check(g.data.size() <= 0x4000);
        }
        if (failed) return;
    }
}

// In the session: one SSL_RP_RECV_REQ after each record.
void Session(rh::Harness& h) {
    for (int step = 0; step < 4096; ++step) {
        h.rp_recv_req();
        h.run();
        const auto got = h.take();
        if (got.empty()) return;
        for (const rh::Got& g : got) {
            // Application data is never empty; an alert may be (its reader checks its length).
            if (g.id == SSL_RP_APPL_DATA_IND) Check(!g.data.empty());
            if (g.id == SSL_RP_APPL_DATA_IND || g.id == SSL_RP_ALERT_IND) Check(g.data.size() <= 0x4000);
            if (g.id == SSL_RP_FAIL_IND) {
                Check(g.status != 0);
                return;
            }
        }
    }
}

// Records sealed with the AES keys the session installs: each is a type
// byte, an option byte (bit 0 a wrong MAC, bit 1 a wrong padding byte, bits
// 2-3 longer padding), a length byte and that much content.
rh::Bytes Sealed(const rh::Bytes& in) {
    oracle::Direction server(0x2F, Filled(16, 1), Filled(16, 2), Filled(20, 3), true);
    rh::Bytes out;
    std::size_t at = 0;
    while (at + 3 <= in.size()) {
        const std::uint8_t type = in[at], options = in[at + 1];
        const std::size_t n = std::min<std::size_t>(in[at + 2], in.size() - at - 3);
        const rh::Bytes content(in.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                in.begin() + static_cast<std::ptrdiff_t>(at + 3 + n));
        at += 3 + n;
        oracle::Direction::Options o;
        o.bad_mac = options & 1;
        o.extra_pad_blocks = options >> 2 & 3;
        if (options & 2) o.bad_pad_byte = 0;
        const rh::Bytes r = server.seal(type, 0x0301, content, o);
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

}  // namespace

int ssl_record_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t phase = data[0] % 5;
    const std::size_t chunk = data[1];
    rh::Bytes bytes(data + 2, data + size);
    if (phase == 4) bytes = Sealed(bytes);
    rh::Harness h;
    if (phase == 0) {
        h.feed_bytes(bytes, chunk);
        Handshake(h, bytes.size());
        return 0;
    }
    h.rp_set_version(0x0301);
    if (phase == 2 || phase == 4) h.rp_keys(0x2F, Filled(16, 1), Filled(16, 2), Filled(20, 3));
    if (phase == 3) h.rp_keys(0x05, Filled(16, 1), {}, Filled(20, 3));
    // The server's ChangeCipherSpec makes the keys current.
    h.feed.push_back({20, 3, 1, 0, 1, 1});
    h.rp_recv_req();
    h.run();
    h.take();
    h.feed_bytes(bytes, chunk);
    Session(h);
    return 0;
}
