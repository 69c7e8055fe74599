// The receiving half of the record layer (one per connection): collects the
// bytes the socket server delivers, cuts whole records out of them, checks
// each header, decrypts with the current read cipher, checks the padding
// and the MAC, and hands one record's content on per SSL_RP_RECV_REQ:
// alerts and application data to the connection, handshake and
// ChangeCipherSpec content to the handshake-message handler. A
// ChangeCipherSpec makes the pending read keys current.
#pragma once

#include <cstdint>

#include "ssl_events.h"

struct CryptolibCipher;

// States (the waiting ones; the others are passed within one step).
constexpr std::uint8_t SSL_RP_STATE_WAIT_FOR_DATA = 0;
constexpr std::uint8_t SSL_RP_STATE_CHECK_CONTENT_TYPE = 1;
constexpr std::uint8_t SSL_RP_STATE_IDLE = 2;

// Record limits: a body of at most 2^14 + 2048 bytes, content of at most 2^14.
constexpr std::uint16_t SSL_RECORD_BODY_MAX = 0x4800;
constexpr std::uint16_t SSL_RECORD_CONTENT_MAX = 0x4000;
constexpr std::uint8_t SSL_RECORD_HEADER = 5;

struct RecordProcess {
    WapEventQueue queue;  // SSL_RP_RECV_REQ, SSL_RP_PROCESS_REQ, SSL_RP_PENDING_KEYS, SSL_RP_SET_VERSION
    std::uint8_t* buffer;     // received bytes not yet processed
    std::uint8_t* plaintext;  // content of the record just processed
    CryptolibCipher* cipher;
    CryptolibCipher* pending_cipher;
    std::uint8_t* mac_secret;
    std::uint8_t* pending_mac_secret;
    std::uint8_t* computed_mac;
    std::uint32_t buffered;
    std::uint32_t mac_secret_length;
    std::uint32_t pending_mac_secret_length;
    std::uint16_t content_length;
    std::uint16_t record_length;
    std::uint16_t padding_length;
    std::uint16_t mac_length;
    std::uint16_t version;  // 0 until set or fixed by the first record
    std::uint16_t suite;
    std::uint16_t pending_suite;
    std::uint16_t record_version;
    std::uint8_t sequence[8];  // read sequence number
    std::uint8_t status;       // once set it stays set
    std::uint8_t socket;
    std::uint8_t content_type;
    std::uint8_t state;
    std::uint8_t transaction;  // of the SCKT_RECV_REQs
    bool bad_record;           // padding or length unfit: the record fails as a bad MAC
    const SslServerLinks* links;
};

void SSLServer_rec_process_construct(RecordProcess* rp, std::uint8_t socket, const SslServerLinks* links);
void SSLServer_rec_process_destruct(RecordProcess* rp);
// Runs the machine with `event` and then with the queue's further events
// until none is left.
void ssl_rec_process_process_events(RecordProcess* rp, WapEvent* event);
