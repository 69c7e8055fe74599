// The SSL server's connection and session records: one connection per
// secured socket, from SSL_INIT_REQ to its terminate answer or notification,
// and the sessions that outlive connections for resumption. The fields are
// read and written by the connection's operations (ssl_conn.cpp), its
// handshake messages (ssl_hs_msgs.cpp), its WIM requests (ssl_wim_req.cpp)
// and its state machine (ssl_conn_sm.cpp). Everything runs in
// APPL_PROT_TASK, one event at a time.
#pragma once

#include <cstdint>

#include "wap_common.h"

struct CryptolibHash;
struct CryptolibRsaKey;
struct FlowControl;
struct RecordSend;
struct RecordProcess;
struct HandshakeMessageHandler;
struct SslSession;

// Close reasons: the high byte is the class.
constexpr std::uint16_t SSL_CLOSE_NONE = 0;
constexpr std::uint16_t SSL_CLOSE_TERMINATE = 0x0101;         // SSL_TERMINATE_REQ close mode 0
constexpr std::uint16_t SSL_CLOSE_TERMINATE_HARD = 0x0102;    // non-zero mode, or orderly under flow control
constexpr std::uint16_t SSL_CLOSE_PIN_DECLINED = 0x0103;
constexpr std::uint16_t SSL_CLOSE_UNEXPECTED_MESSAGE = 0x020A;
constexpr std::uint16_t SSL_CLOSE_CERTIFICATE_REJECTED = 0x022A;
constexpr std::uint16_t SSL_CLOSE_ALERT = 0x0300;   // + the alert received
constexpr std::uint16_t SSL_CLOSE_WIM = 0x0400;     // + the WIM status
constexpr std::uint16_t SSL_CLOSE_SOCKET = 0x0500;  // + the socket status
constexpr std::uint16_t SSL_CLOSE_ERROR = 0x0600;   // + the server's, record layer's or handshake class's error

// Last errors.
constexpr std::uint8_t SSL_ERR_INTERNAL = 1;
constexpr std::uint8_t SSL_ERR_NO_MEMORY = 2;
constexpr std::uint8_t SSL_ERR_HANDSHAKE_FAILURE = 37;
constexpr std::uint8_t SSL_ERR_DECRYPT = 39;
constexpr std::uint8_t SSL_ERR_ILLEGAL_PARAMETER = 50;

// Handshake phases.
constexpr std::uint8_t SSL_PHASE_NONE = 0;
constexpr std::uint8_t SSL_PHASE_HELLO_SENT = 1;
constexpr std::uint8_t SSL_PHASE_SECURE = 2;

// Connection flag bits.
constexpr std::uint16_t SSL_CONN_DELETE_ME = 0x0001;
constexpr std::uint16_t SSL_CONN_SEND_PENDING = 0x0002;
constexpr std::uint16_t SSL_CONN_RECV_PENDING = 0x0004;
constexpr std::uint16_t SSL_CONN_FLOW_CONTROL_ON = 0x0008;
constexpr std::uint16_t SSL_CONN_RESUMED = 0x0010;
constexpr std::uint16_t SSL_CONN_CERT_REQUEST = 0x0020;

// Version flags of a capability entry.
constexpr std::uint8_t SSL_CAP_SSL30 = 0x01;
constexpr std::uint8_t SSL_CAP_TLS10 = 0x02;

// One entry of the WIM's TLS capability answer of this handshake.
struct SslCapEntry {
    WapNode node;
    std::uint32_t wimSession;  // the WIM session handle, 0 for none
    std::uint16_t suite;
    std::uint8_t versions;     // SSL_CAP_*
    std::uint8_t offered;      // 1 when the ClientHello offers it
};

// A byte buffer of the connection (owned, phone memory).
struct SslBuffer {
    std::uint8_t* data;
    std::uint32_t length;
};

struct SslConnection {
    WapNode node;  // first: the node of the server's connection list
    WapEventQueue queue;
    WapRef client;  // the client's proxy: every response goes there
    WapList capabilities;  // SslCapEntry
    FlowControl* flowControl;          // with the connection
    RecordSend* recordSend;            // from the handshake on
    RecordProcess* recordProcess;      // from the handshake on
    HandshakeMessageHandler* handshakeMessages;  // from the handshake on
    SslSession* session;
    // The peer identifier: a 16-bit big-endian length n counting the whole
    // buffer, the client identity, then the port, address and host name
    // bytes of SSL_HANDSHAKE_REQ.
    SslBuffer peerId;
    CryptolibHash* md5;
    CryptolibHash* sha1;
    CryptolibRsaKey* keyExchangeKey;
    WapEvent* savedApplicationData;  // arrived with no receive request waiting
    WapEvent* heldClose;             // the peer's orderly close, held until the client has read what came before it
    std::uint8_t dataSinceSend;      // application data came after the client's last send
    std::uint8_t* clientRandom;      // 32 bytes
    std::uint8_t* serverRandom;      // 32 bytes
    SslBuffer serverCertificates;    // the Certificate message's list as received
    std::uint8_t* sessionId;
    std::uint8_t sessionIdLength;
    std::uint8_t* certificateTypes;  // CertificateRequest
    std::uint8_t certificateTypeCount;
    std::uint8_t* distinguishedNames;
    std::uint16_t distinguishedNamesLength;
    std::uint8_t* finished;          // received verify data: 12 bytes TLS 1.0, 36 SSL 3.0
    std::uint8_t finishedLength;
    SslBuffer outgoing;              // handed over with the record send request
    std::uint32_t keyExchangeKeySize;  // bytes
    std::uint16_t userInteraction;   // link address, 0 for none
    std::uint16_t sendLength;        // of the send request in progress
    std::uint16_t closeReason;
    std::uint16_t version;           // 0x0301 at construction, then the ServerHello's
    std::uint16_t suite;
    std::uint16_t clientCertificatesLength;  // always 0
    std::uint16_t flags;             // SSL_CONN_*
    std::uint8_t socket;
    std::uint8_t clientIdentity;
    std::uint8_t state;              // 255 at construction
    std::uint8_t lastError;
    std::uint8_t wimContext;         // 0 for none
    std::uint8_t lastWimStatus;
    std::uint8_t wimTransaction;     // outstanding, 0 for none
    std::uint8_t phase;              // SSL_PHASE_*
    std::uint8_t handshakeTransaction, sendTransaction, receiveTransaction, terminateTransaction,
        interactionTransaction;
    std::uint8_t socketStatus;       // of the last SCKT_RECV_RESP
    std::uint8_t socketTransaction;  // the next one for the socket server
    std::uint8_t receiveFlags, sendFlags;
    std::uint8_t certRequestRsaSign;  // type 1 is among the CertificateRequest's types
    std::uint8_t compression;
    std::uint8_t offeredSuites;
    std::uint8_t certificateStatus;  // mapped
    std::uint8_t wimSelector;        // 1 when byte 4 of SSL_HANDSHAKE_REQ was 0
};

// The 12-byte server-certificate sub-block of the WIM's certificate check
// (0xFF06: id, length, 4 bytes, the certificate reference), kept with a
// session; the reference is pointer-sized here.
struct SslCertificateRecord {
    std::uint8_t bytes[8];
    void* certificate;  // CertObject*, one use count held
};

struct SslSession {
    WapNode node;  // first: the node of the server's session list
    SslCertificateRecord certificate;
    SslBuffer peerId;
    std::uint8_t* sessionId;
    std::uint32_t wimSession;
    std::uint32_t keyExchangeKeySize;
    std::uint16_t version;
    std::uint16_t suite;
    std::uint8_t compression;
    std::uint8_t clientIdentity;
    std::uint8_t sessionIdLength;
    std::uint8_t references;  // 1 at construction
    std::uint8_t resumable;   // 1 at construction
};
