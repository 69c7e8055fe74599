// The sending half of the record layer (one per connection): cuts each
// block the connection gives it into records of at most 16384 content
// bytes, adds header, MAC and block-cipher padding, encrypts with the
// current write cipher, hands each record to the flow control and answers
// once all are out or one failed. Sending a ChangeCipherSpec makes the
// pending write keys current for the next record.
#pragma once

#include <cstdint>

#include "ssl_events.h"

struct CryptolibCipher;

constexpr std::uint8_t SSL_RS_STATE_IDLE = 0;
constexpr std::uint8_t SSL_RS_STATE_WAIT_SEND_RESP = 1;

struct RecordSend {
    WapEventQueue queue;  // SSL_RS_SEND_REQ, SSL_RS_PENDING_KEYS, SSL_FC_SEND_RESP
    CryptolibCipher* cipher;
    CryptolibCipher* pending_cipher;
    std::uint8_t* mac_secret;
    std::uint8_t* pending_mac_secret;
    std::uint8_t* record;     // the record being built
    std::uint8_t* fragment;   // its content in the first bytes
    std::uint8_t* remaining;  // still to be cut into records
    std::uint8_t sequence[8];  // write sequence number
    std::uint32_t mac_secret_length;
    std::uint32_t pending_mac_secret_length;
    std::uint32_t fragment_length;
    std::uint32_t record_length;  // header included
    std::uint32_t remaining_length;
    std::uint16_t padding_length;
    std::uint16_t mac_length;
    std::uint16_t version;  // of the record headers
    std::uint16_t suite;
    std::uint8_t status;    // once set it stays set
    std::uint16_t pending_suite;
    std::uint8_t content_type;
    std::uint8_t socket;
    std::uint8_t state;
    const SslServerLinks* links;
};

void SSLServer_rec_send_construct(RecordSend* rs, std::uint8_t socket, const SslServerLinks* links);
void SSLServer_rec_send_destruct(RecordSend* rs);
// Runs the machine with `event` and then with the queue's further events
// until none is left.
void ssl_rec_send_process_events(RecordSend* rs, WapEvent* event);
