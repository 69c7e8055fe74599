// An event harness for the record layer: the four companion objects of one
// connection, a stand-in for the connection (its queue collects what the
// objects send it, its pass gives each object one event at a time) and a
// socket server stub that keeps every request and answers them as a test
// asks: receive requests from a feed of server bytes, send requests with a
// status. Used by the tests and the fuzz target (no gtest here).
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "ssl_events.h"
#include "ssl_flowctrl.h"
#include "ssl_hs_msg.h"
#include "ssl_rec_process.h"
#include "ssl_rec_send.h"

namespace rh {

using Bytes = std::vector<std::uint8_t>;

// What reached the connection's queue, decoded.
struct Got {
    std::uint16_t id = 0;
    Bytes data;                // content, message or unsent bytes
    std::uint8_t status = 0;   // status, or the flow-control state (on/off)
    std::uint8_t type = 0;     // content type
    std::uint16_t sent = 0;    // SSL_FC_SEND_RESP
    std::uint8_t flags = 0;    // SSL_FC_SEND_RESP
};

// A request the socket server got.
struct Request {
    Bytes payload;  // the message as sent
    Bytes data;     // SCKT_SEND_REQ: the bytes (inline or the referenced block's)
};

// The stub's object: the framework sends it the socket requests.
struct SocketStub {
    const void* cls;
    struct Harness* harness;
};

struct Harness {
    explicit Harness(std::uint8_t socket = 7);
    ~Harness();
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // ---- Into the objects ----
    void post(WapEvent* event);  // where its id belongs
    void rp_recv_req();          // SSL_RP_RECV_REQ
    void hs_recv_req();          // SSL_HS_MSG_RECV_REQ
    void rp_set_version(std::uint16_t version);
    void rp_deliver(const Bytes& bytes);  // SSL_RP_PROCESS_REQ, as the connection passes socket bytes on
    void hs_ind(std::uint16_t id, const Bytes& content);  // SSL_RP_HANDSHAKE_IND or SSL_RP_CCSP_IND
    // Pending keys for either direction (RecordProcess: decrypting).
    void rp_keys(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac_secret);
    void rs_keys(std::uint16_t suite, const Bytes& key, const Bytes& iv, const Bytes& mac_secret);
    void rs_send(std::uint8_t type, const Bytes& data, std::uint16_t version = 0x0301);
    void fc_send(const Bytes& data, std::uint8_t flags);  // from the connection itself
    // The socket server's answers.
    void sckt_send_resp(std::uint8_t status, std::uint16_t sent, const Bytes& unsent = {}, std::uint8_t flags = 0,
                        bool by_ref = false);
    void sckt_flowcontrol_ntf();

    // Passes until every queue is empty and no answer is due.
    void run();

    // ---- Socket stub ----
    // Each SCKT_RECV_REQ takes the next chunk; none left: it waits (starved).
    std::deque<Bytes> feed;
    // Server bytes cut into chunks of `chunk` bytes (0: one chunk).
    void feed_bytes(const Bytes& bytes, std::size_t chunk = 0);
    // Each SCKT_SEND_REQ answered with status 0 (else the test answers).
    bool auto_send_ok = true;
    std::vector<Request> requests;
    int recv_reqs = 0;
    int starved = 0;
    std::vector<Bytes> records_sent() const;  // the data of every SCKT_SEND_REQ
    // Record contents for the handshake handler go to the connection's list
    // instead (to look at the record receiver alone).
    bool hs_to_connection = false;
    // Events the objects sent through the server's routing, by id.
    int routed(std::uint16_t id) const;
    std::vector<std::uint16_t> routed_ids;
    // What the connection got, in order; each taken with take().
    std::vector<Got> got;
    std::vector<Got> take();
    std::vector<std::uint16_t> ids() const;

    // The objects.
    RecordProcess rp;
    RecordSend rs;
    HandshakeMessageHandler hs;
    FlowControl fc;
    WapEventQueue connection;
    SocketStub stub;
    WapRef socket_ref;
    SslServerLinks links;
    std::uint8_t socket;
    std::deque<WapEvent*> due;  // the socket server's answers not yet delivered

    void on_request(std::uint8_t* message);
};

// The suites whose keys the tests install, with their key and IV lengths.
struct Suite {
    const char* name;
    std::uint16_t code;
    std::size_t key, iv;
};
inline const Suite kSuites[] = {
    {"RC4_128_SHA", 0x05, 16, 0}, {"AES_128_CBC_SHA", 0x2F, 16, 16}, {"AES_256_CBC_SHA", 0x35, 32, 16}};

// The payload bytes of a record.
Bytes record(std::uint8_t type, std::uint16_t version, const Bytes& body);
Bytes concat(std::initializer_list<Bytes> parts);
// A handshake message: type, 24-bit length, body.
Bytes hs_message(std::uint8_t type, const Bytes& body);

}  // namespace rh
