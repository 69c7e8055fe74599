// A connection record of the handshake routines' tests and fuzz target:
// capability entries, hash contexts, randoms and a record sender and
// receiver whose routed events are kept; events carrying a server message
// as the reassembly and the record receiver hand them over. No gtest here.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ssl_conn.h"
#include "ssl_events.h"
#include "ssl_rec_process.h"
#include "ssl_rec_send.h"

namespace hs {

using Bytes = std::vector<std::uint8_t>;

struct Cap {
    std::uint16_t suite;
    std::uint8_t versions;  // SSL_CAP_*
    std::uint8_t offered;
    std::uint32_t wimSession = 0;
};

// The offered rows of the WIM: 0x0005 for both versions, 0x002F for TLS 1.0.
std::vector<Cap> DefaultCaps();

struct TestConn {
    explicit TestConn(const std::vector<Cap>& caps = DefaultCaps());
    ~TestConn();
    TestConn(const TestConn&) = delete;
    TestConn& operator=(const TestConn&) = delete;

    SslConnection c{};
    SslSession session{};
    RecordSend rs{};
    RecordProcess rp{};
    SslServerLinks links{};
    std::vector<WapEvent*> routed;  // what the routines sent the record layer, in order

    // The session (the one found for resumption) with this id.
    void UseSession(const Bytes& id);
    Bytes Outgoing() const;
    void SetServerRandom(const Bytes& random32);
};

// The SSL_HS_MSG_RECV_RESP of a message (content type 22) or ChangeCipherSpec (20).
WapEvent* HsEvent(const Bytes& message, std::uint8_t contentType = SSL_CT_HANDSHAKE);
// The SSL_RP_ALERT_IND of an alert record's content.
WapEvent* AlertEvent(const Bytes& content);

// Deletes the event at the end of the scope.
struct Ev {
    explicit Ev(WapEvent* e) : event(e) {}
    ~Ev() { wap_event_dispose(event); }
    Ev(const Ev&) = delete;
    Ev& operator=(const Ev&) = delete;
    WapEvent* event;
};

Bytes Be(std::uint32_t value, int bytes);
Bytes Cat(std::initializer_list<Bytes> parts);
// A handshake message: type, 24-bit body length, body.
Bytes HsMessage(std::uint8_t type, const Bytes& body);

}  // namespace hs
