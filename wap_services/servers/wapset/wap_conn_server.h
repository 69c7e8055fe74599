// WAP_CONNServer: the WAP connection settings server of the UI task (object
// 0x3C, resource 0x3F). Through it other objects read and change the WAP
// connection settings and the bookmarks with KMF messages: a client
// registers with a settings type (0 browser, 1 MMS), sends its requests and
// unregisters; one client at a time. After a change of the active set or of
// a set the server sends WAP_CONN_SETTINGS_CHANGED_IND to its subscribers.
// On the factory-reset indication it empties every unprotected set and the
// bookmark store.
//
// The messages of resource 0x3F are defined here, once. Byte 0 is the
// transaction id, byte 1 the message id; multi-byte fields are big-endian;
// a text is a one-byte character count and the UCS-2 characters, high byte
// first. A failure answer is {transaction, request id + 2, cause}.
//
// Only this device's tasks are served (a request carries passwords, a write
// changes the proxy): a message from another device is dropped with a log
// line. Every field is read within the message; a count or a sub-block
// length that runs past it is refused with cause 5. Messages are traced by
// key and length only, and the blocks that held passwords are zeroed before
// they are freed.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"

constexpr std::uint16_t WAP_CONN_SERVER_OBJECT = 0x3C;
constexpr std::uint8_t WAP_CONN_RESOURCE = 0x3F;

// ---- Messages ----
constexpr std::uint8_t WAP_CONN_REGISTER_REQ = 0x00;  // [type: 1 selects type 1; absent or other: 0]
constexpr std::uint8_t WAP_CONN_REGISTER_OK_RESP = 0x01;    // {6}
constexpr std::uint8_t WAP_CONN_REGISTER_FAIL_RESP = 0x02;  // {6, cause}
constexpr std::uint8_t WAP_CONN_UNREGISTER_REQ = 0x03;
constexpr std::uint8_t WAP_CONN_UNREGISTER_OK_RESP = 0x04;
constexpr std::uint8_t WAP_CONN_UNREGISTER_FAIL_RESP = 0x05;        // {0}
constexpr std::uint8_t WAP_CONN_BOOKMARK_READ_REQ = 0x06;           // {u16 list position}
constexpr std::uint8_t WAP_CONN_BOOKMARK_READ_OK_RESP = 0x07;       // {u16 index, 0, title, 0, URL, 0, 0}
constexpr std::uint8_t WAP_CONN_BOOKMARK_READ_FAIL_RESP = 0x08;
constexpr std::uint8_t WAP_CONN_BOOKMARK_WRITE_REQ = 0x09;          // {u16 index, x, title, 0, URL, flag, pad, [sub-block]}
constexpr std::uint8_t WAP_CONN_BOOKMARK_WRITE_OK_RESP = 0x0A;      // {u16 position, u16 index}
constexpr std::uint8_t WAP_CONN_BOOKMARK_WRITE_FAIL_RESP = 0x0B;
constexpr std::uint8_t WAP_CONN_BOOKMARK_DELETE_REQ = 0x0C;         // {u16 index}
constexpr std::uint8_t WAP_CONN_BOOKMARK_DELETE_OK_RESP = 0x0D;
constexpr std::uint8_t WAP_CONN_BOOKMARK_DELETE_FAIL_RESP = 0x0E;
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_READ_REQ = 0x0F;
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_READ_OK_RESP = 0x10;     // {set}
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_READ_FAIL_RESP = 0x11;
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_WRITE_REQ = 0x12;        // {set}
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_WRITE_OK_RESP = 0x13;
constexpr std::uint8_t WAP_CONN_ACTIVE_SET_WRITE_FAIL_RESP = 0x14;
constexpr std::uint8_t WAP_CONN_SETTING_SET_READ_REQ = 0x15;        // {set}
constexpr std::uint8_t WAP_CONN_SETTING_SET_READ_OK_RESP = 0x16;    // packed set
constexpr std::uint8_t WAP_CONN_SETTING_SET_READ_FAIL_RESP = 0x17;
constexpr std::uint8_t WAP_CONN_SETTING_SET_WRITE_REQ = 0x18;       // packed set
constexpr std::uint8_t WAP_CONN_SETTING_SET_WRITE_OK_RESP = 0x19;
constexpr std::uint8_t WAP_CONN_SETTING_SET_WRITE_FAIL_RESP = 0x1A;
constexpr std::uint8_t WAP_CONN_RESERVED_1B_REQ = 0x1B;             // accepted, never answered
constexpr std::uint8_t WAP_CONN_RESERVED_1E_REQ = 0x1E;
constexpr std::uint8_t WAP_CONN_RESERVED_21_REQ = 0x21;             // {u16}: always answered 23 with cause 3
constexpr std::uint8_t WAP_CONN_RESERVED_24_REQ = 0x24;             // {u16}: always answered 26 with cause 3
constexpr std::uint8_t WAP_CONN_PROTECT_REQ = 0x27;                 // {set}
constexpr std::uint8_t WAP_CONN_PROTECT_OK_RESP = 0x28;
constexpr std::uint8_t WAP_CONN_PROTECT_FAIL_RESP = 0x29;
constexpr std::uint8_t WAP_CONN_UNPROTECT_REQ = 0x2A;               // {set}
constexpr std::uint8_t WAP_CONN_UNPROTECT_OK_RESP = 0x2B;
constexpr std::uint8_t WAP_CONN_UNPROTECT_FAIL_RESP = 0x2C;
constexpr std::uint8_t WAP_CONN_MODE_READ_REQ = 0x2D;
constexpr std::uint8_t WAP_CONN_MODE_READ_RESP = 0x2E;              // {1 when the fixed mode is 4}
constexpr std::uint8_t WAP_CONN_MODE_WRITE_REQ = 0x30;              // {value}
constexpr std::uint8_t WAP_CONN_MODE_WRITE_OK_RESP = 0x31;
constexpr std::uint8_t WAP_CONN_MODE_WRITE_FAIL_RESP = 0x32;
constexpr std::uint8_t WAP_CONN_SETTINGS_CHANGED_IND = 0x36;        // indication, no fields
constexpr std::uint8_t WAP_CONN_INFO_REQ = 0x37;
constexpr std::uint8_t WAP_CONN_INFO_RESP = 0x38;                   // the ten bytes below

constexpr std::uint8_t WAP_CONN_REGISTER_BYTE = 6;  // first field of the registration answers
constexpr std::uint8_t WAP_CONN_INFO_BYTES[10] = {0x00, 0x01, 0x0D, 0x00, 0x00, 0x08, 0x03, 0x01, 0x00, 0x00};
constexpr std::uint16_t WAP_CONN_BOOKMARK_NEW = 0xFFFF;  // index of a bookmark write that adds an entry
constexpr std::uint16_t WAP_CONN_BOOKMARK_LIMIT = 30;    // entries of kinds other than 32
constexpr unsigned WAP_CONN_SUBBLOCKS_READ = 7;          // of a set write

// Causes of the failure answers.
constexpr std::uint8_t WAP_CONN_CAUSE_NOT_REGISTERED = 0;
constexpr std::uint8_t WAP_CONN_CAUSE_BUSY = 1;  // also "already registered": try again later
constexpr std::uint8_t WAP_CONN_CAUSE_INVALID = 2;
constexpr std::uint8_t WAP_CONN_CAUSE_STORE = 3;
constexpr std::uint8_t WAP_CONN_CAUSE_LIST_FULL = 4;
constexpr std::uint8_t WAP_CONN_CAUSE_REFUSED = 5;
constexpr std::uint8_t WAP_CONN_CAUSE_PROTECTED = 8;
constexpr std::uint8_t WAP_CONN_CAUSE_MODE_ZERO = 10;

// Packed set (answer 16, request 18) after the two header bytes: first byte
// (0 in the answer, the set index in the request), name, separator 0, home
// page, session mode, connection security, bearer, [protected: answer only],
// sub-block count, zero padding to a multiple of 4 from the payload start,
// the sub-blocks.
constexpr std::uint8_t WAP_CONN_BEARER_DATA_CALL = 1;  // selector 1
constexpr std::uint8_t WAP_CONN_BEARER_DATA_CALL_4 = 4;  // request only: a data call as well
constexpr std::uint8_t WAP_CONN_BEARER_GPRS = 3;       // selector 4
constexpr std::uint8_t WAP_CONN_BEARER_OTHER = 255;

// Sub-blocks: kind, a zero byte (the use-proxy flag in kind 6), u16 length
// of the whole sub-block (a multiple of 4), the content, zero padding.
//  1 data call: authentication, call type, call speed, second speed byte,
//    login byte; gateway IP, 0, dial-up number, 0, user name, 0, password.
//  3 GPRS: authentication, 0, login byte; access point name, 0, gateway IP,
//    0, user name, 0, password.
//  6 proxies: length of address 0, length of address 1, u16 port 0, u16
//    port 1, the two addresses as 8-bit characters.
//  10 second URL: 0, the URL.
//  7 fixed: four zero bytes.
constexpr std::uint8_t WAP_CONN_SB_DATA_CALL = 1;
constexpr std::uint8_t WAP_CONN_SB_GPRS = 3;
constexpr std::uint8_t WAP_CONN_SB_DATA_CALL_4 = 4;  // a data call in a write request
constexpr std::uint8_t WAP_CONN_SB_PROXIES = 6;
constexpr std::uint8_t WAP_CONN_SB_FIXED = 7;
constexpr std::uint8_t WAP_CONN_SB_SECOND_URL = 10;

// The factory-reset indication it listens to (resource 0x30, message 0x01;
// first field 0xFF: everything).
constexpr std::uint16_t WAP_CONN_FACTORY_RESET_KEY = 0x3001;
constexpr std::uint8_t WAP_CONN_FACTORY_RESET_ALL = 0xFF;

// ---- The server ----

constexpr unsigned WAP_CONN_CLEANUP_SLOTS = 30;

struct WAP_CONNServer {
    ConnLayer cl;
    void** cleanupTop;                             // next free slot
    void* cleanup[WAP_CONN_CLEANUP_SLOTS + 1];     // blocks of the request in progress; a zero end slot
    std::uint32_t settingsType;                    // the registered client's type, 0 or 1
    std::uint8_t registrations;                    // 0 or 1
    std::uint8_t state;                            // 0 idle, 1 serving
};

extern const OocClass WAP_CONNServer_Class;

// The start table's create function: registers the server (object number,
// resource 0x3F), subscribes to the factory reset, starts the settings store
// and the bookmark store.
void WAP_CONNServer_Create(std::uint16_t object);
// The running instance, null before its creation.
WAP_CONNServer* WAP_CONNServer_Instance();

// ---- Outside a task (the message-in fuzz target and its seed replay) ----

// Receives each answer and indication (payload bytes) instead of the
// framework.
using WapConnOutput = void (*)(const std::uint8_t* payload, std::uint32_t size, bool indication);
// The instance made without registering it; its answers go to `out`.
void WAP_CONNServer_InitDetached(WAP_CONNServer* memory, WapConnOutput out);
// One message as the framework's message-in hands it over (the message is
// taken and freed).
void WAP_CONNServer_Deliver(WAP_CONNServer* server, void* sender, std::uint8_t* payload, std::uint16_t key);
