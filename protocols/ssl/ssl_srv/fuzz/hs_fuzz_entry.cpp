/*
 * Runs one fuzz input through one handshake routine on a fresh hs::TestConn and always returns 0.
 * The first two bytes become the selector and the mode bits, the rest becomes an event owned by an
 * hs::Ev. The routine's error code decides whether the follow-up steps run. Connection, key and
 * event are all released on return, so no state of the connection carries over to the next input.
 */
#include "hs_fuzz_entry.h"

#include "cryptolib.h"
#include "hs_support.h"
#include "ssl_hs_msgs.h"

namespace {

// A 1024-bit RSA key of fixed bytes (not a real key: the signature check
// fails on it, which is a path of its own).
CryptolibRsaKey* FixedKey() {
    std::uint8_t modulus[128];
    for (std::size_t i = 0; i < sizeof modulus; ++i) modulus[i] = static_cast<std::uint8_t>(0xC5 ^ (i * 7));
    modulus[0] |= 0x80;
    // An RSA modulus must be odd, and the pattern alone ends even: 127 * 7 is 0x379, and 0xC5 ^
    // 0x79 is 0xBC, which this turns into 0xBD.
    modulus[127] |= 1;
    const std::uint8_t exponent[] = {1, 0, 1};
    CryptolibRsaKey* key = nullptr;
    cryptolib_rsa_key_from_modulus(&key, modulus, sizeof modulus, exponent, sizeof exponent);
    return key;
}

}  // namespace

int ssl_hs_msgs_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // Both control bytes must be there before they are read; an input of exactly two bytes still
    // runs, with an empty message.
    if (size < 2) return 0;
    const std::uint8_t which = data[0] % 7;
    const std::uint8_t mode = data[1];
    const hs::Bytes message(data + 2, data + size);
    hs::TestConn t;
    t.c.version = (mode & 1) ? 0x0300 : 0x0301;
    t.c.phase = (mode & 2) ? SSL_PHASE_SECURE : SSL_PHASE_HELLO_SENT;
    // Bit 0x20 chooses between a session with a 32-byte id and one with an empty id; a session is
    // attached in both cases.
    t.UseSession(hs::Bytes(mode & 0x20 ? 32 : 0, 0x5A));
    t.session.suite = 0x0005;
    t.session.version = 0x0301;
    hs::Ev ev(which == 6 ? hs::AlertEvent(message)
                         : hs::HsEvent(message, which == 5 ? SSL_CT_CHANGE_CIPHER_SPEC : SSL_CT_HANDSHAKE));
    std::uint8_t error = 0;
    switch (which) {
        case 0:
            error = SSLServer_conn_process_server_hello_msg(&t.c, ev.event);
            if (!error) SSLServer_conn_check_abbrev_handshake_params(&t.c);
            break;
        case 1: error = SSLServer_conn_process_certificate_msg(&t.c, ev.event); break;
        case 2: error = SSLServer_conn_process_cert_req_msg(&t.c, ev.event); break;
        case 3: {
            t.c.suite = (mode & 0x10) ? 0x0003 : 0x002F;  // an export suite, or one without the message
            // The connection takes ownership of the key, and the TestConn destructor frees it.
            t.c.keyExchangeKey = FixedKey();
            hs::Bytes random(32, 0x33);
            t.SetServerRandom(random);
            error = SSLServer_conn_process_server_key_exch_msg(&t.c, ev.event);
            if (!error) SSLServer_conn_check_key_exch_key_length(&t.c);
            break;
        }
        case 4: error = SSLServer_conn_process_finished_msg(&t.c, ev.event); break;
        case 5: error = SSLServer_conn_process_ccsp_msg(&t.c, ev.event); break;
        case 6:
            SSLServer_conn_process_alert_msg(&t.c, ev.event);
            SSLServer_conn_map_alert_to_ssl_status(static_cast<std::uint8_t>(t.c.closeReason));
            SSLServer_conn_make_alert_msg_from_close_reason(&t.c);
            break;
        default: break;
    }
    // Alerts and ChangeCipherSpec are not handshake messages, so they stay out of the handshake
    // hashes, as do messages their routine rejected.
    if (!error && which != 6 && which != 5) SSLServer_conn_update_incomplete_hash(&t.c, ev.event);
    return 0;
}
