// The HTTP loader's network interface layer: the only contact of the
// connection manager with the network. It turns the manager's requests into
// messages to the socket server (resource 0x2B) and the SSL server (0x6C),
// matches their answers, which the HTTP server hands it, and calls the
// manager back through a set of twelve functions. Network links and sockets
// each run a state machine with an event queue (http_nif_esm.cpp); events a
// state does not take are saved and offered again after the next one taken.
#pragma once

#include <cstdint>

#include "http_mem.h"

// ---- Connection settings of an HTTP context ----
// The server-message layer fills them from the client's settings; this
// layer reads them when it opens a link and creates sockets. Each sub-block
// copy holds the whole sub-block with its 4-byte header.
enum HttpConnSub : int {
    HTTP_CONNSUB_AUTH = 0,         // sub-block 20
    HTTP_CONNSUB_PACKET = 1,       // sub-block 14, the access point name
    HTTP_CONNSUB_COMPRESSION = 2,  // sub-block 15
    HTTP_CONNSUB_CIRCUIT = 3,      // sub-block 21, data call type and number
};
struct HttpConnSettings {
    std::uint8_t* sub[4];
    std::uint16_t subLength[4];
    std::uint16_t promptValue;      // request bytes 8-9
    std::uint16_t securityParam;    // request bytes 10-11
    std::uint16_t appId;            // request bytes 12-13
    std::uint8_t promptByte;        // request byte 4
    std::uint8_t securityMode;      // request byte 5
    std::uint8_t securityOptions;   // request byte 14
    std::uint8_t bearerKind;        // 0 circuit-switched, 2 packet
};
void HttpConnSettings_Init(HttpConnSettings* settings);
void HttpConnSettings_Free(HttpConnSettings* settings);
// Stores a copy of `length` bytes of a sub-block (header included); 1, or 3
// without memory.
std::uint32_t HttpConnSettings_SetSub(HttpConnSettings* settings, HttpConnSub which, const std::uint8_t* data,
                                      std::uint16_t length);

// ---- Results handed to the owner ----
struct HTTP_NIF_Address {
    std::uint32_t family;  // 0 IPv4, 1 IPv6
    std::uint8_t bytes[16];
};
// A host lookup result; the owner keeps it and frees it with
// HTTP_NIF_HostResult_Free.
struct HTTP_NIF_HostResult {
    char* name;
    std::uint32_t count;
    HTTP_NIF_Address* entries;
};
void HTTP_NIF_HostResult_Free(HTTP_NIF_HostResult* result);

// Security info of a finished handshake: copies of three sub-blocks of the
// handshake answer (absent ones none).
struct HTTP_NIF_SecInfo {
    std::uint8_t* connection;   // 0xFE01
    std::uint8_t* certificate;  // 0xFF06 (holds the certificate reference)
    std::uint8_t* extra;        // 0xFF08
};
inline void HTTP_NIF_SecInfo_Free(HTTP_NIF_SecInfo* info) {
    if (!info) return;
    HTTP_Mem_Free(&info->connection);
    HTTP_Mem_Free(&info->certificate);
    HTTP_Mem_Free(&info->extra);
    HTTP_Mem_Free(&info);
}

// The owner's callback set, in this order.
struct HTTP_NIF_Callbacks {
    void (*NetworkLinkOpenCb)(void* lRef, void* nwl, std::uint32_t status);
    void (*NetworkCloseOpenCb)(void* lRef, void* nwl, std::uint32_t status);
    void (*GetHostByNameCb)(HTTP_NIF_HostResult* result, void* conn, std::uint32_t status);
    void (*NewSocketCb)(void* sckt, std::uint32_t scktId, std::uint32_t status);
    void (*ConnectCb)(std::uint32_t scktId, std::uint32_t status);
    void (*SendCb)(std::uint32_t scktId, std::uint32_t nrOfBytes, std::uint32_t status);
    void (*ReceiveCb)(std::uint32_t scktId, std::uint8_t* data, std::uint32_t len, std::uint32_t status);
    void (*SecureCb)(std::uint32_t scktId, HTTP_NIF_SecInfo* scI, std::uint32_t status);
    void (*SecureCloseCb)(std::uint32_t scktId, std::uint32_t status);
    void (*CloseCb)(std::uint32_t scktId, std::uint32_t status);
    void (*nwlStatusCb)(void* lRef, std::uint32_t status);
    void (*secureStatusCb)(std::uint32_t scktId, std::uint32_t status);
};

std::uint32_t HTTP_NIF_Init(const HTTP_NIF_Callbacks* cbSet);
std::uint32_t HTTP_NIF_Done();
// Opens a network link for the owner; the link reference is written to the
// first field of `nwl` (a void* slot).
std::uint32_t HTTP_NIF_NetworkLinkOpen(void** nwl, HttpConnSettings* settings, void* owner);
std::uint32_t HTTP_NIF_NetworkLinkClose(void* lRef, void* owner);
std::uint32_t HTTP_NIF_NewSocket(void* lRef, std::uint32_t options, std::uint16_t localPort, void* owner);
std::uint32_t HTTP_NIF_GetHostByName(const char* hostName, void* lRef, void* owner);
std::uint32_t HTTP_NIF_Connect(std::uint32_t scktId, const HTTP_NIF_Address* address, std::uint16_t port);
// The data (an HTTP_Mem block) passes to the SSL server.
std::uint32_t HTTP_NIF_Send(std::uint32_t scktId, std::uint8_t* data, std::uint32_t length);
std::uint32_t HTTP_NIF_Receive(std::uint32_t scktId, std::uint32_t length);
std::uint32_t HTTP_NIF_Secure(std::uint32_t scktId, const HTTP_NIF_Address* address, std::uint16_t port);
std::uint32_t HTTP_NIF_SecureClose(std::uint32_t scktId, std::uint32_t graceful);
std::uint32_t HTTP_NIF_Close(std::uint32_t scktId);
// Every message of the socket and SSL servers that the HTTP server gets;
// the layer takes the payload over.
void HTTP_NIF_RecvMessage(std::uint16_t msgKey, void* sender, std::uint8_t* payload);

// ---- Helpers with their own rules (tests read them) ----
// The next request transaction id: 2, 3, ..., 255, 1, 2, ... never 0.
std::uint8_t HTTP_NIF_NextTid();
// The phone number in the called-party BCD form {length, type, digits...};
// the bytes written (at most 12).
std::uint32_t HTTP_NIF_PhoneNumber(const char* number, std::uint32_t length, std::uint8_t* out);
// The modem init string of a data call type, or none.
const char* HTTP_NIF_ModemInit(std::uint8_t callType);
// Socket-server socket, SSL and link statuses as this layer passes them on.
std::uint32_t HTTP_NIF_MapSocketStatus(std::uint32_t status);
std::uint32_t HTTP_NIF_MapSslStatus(std::uint32_t status);
std::uint32_t HTTP_NIF_MapLinkStatus(std::uint32_t status);
// The SCKT_OPENNWKLINK_REQ payload for these settings (a KMF message), or none.
std::uint8_t* HTTP_NIF_OpenLinkRequest(const HttpConnSettings* settings, std::uint8_t tid);
