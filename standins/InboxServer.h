// Stand-in for the service inbox server (resource 0x86; the real one comes
// later). It defines the server's messages and records, records every
// request it is sent and answers the inbox UI's requests as a test sets:
// the list (1), opening (3), deleting (7) and details (9). A test makes it
// indicate a new message (0x8605) or ask the inbox to open (0x8614). The
// browser's "open the inbox" (message 0x14) becomes indication 0x8614.
//
// Every record, string and array the server hands over is a phone memory
// block (os_block_alloc) that passes to the receiver: an SI or SL record is
// freed with InboxSi_Free or InboxSl_Free, a list with InboxList_Free.
// Messages carry pointers of this device only: their pointer fields are
// pointer-sized, in host byte order, and a receiver takes them only from an
// object of its own device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "inbox_lib.h"
#include "ucs2.h"

constexpr std::uint8_t INBOX_SERVER_RESOURCE = 0x86;
// The object the name service gives for the resource (a member of the UI
// task's start-up groups).
constexpr std::uint16_t INBOX_SERVER_OBJECT = 0x3B;

// Message ids (payload byte 1); a message's key is 0x86 << 8 | id.
enum : std::uint8_t {
    INBOX_MSG_LIST_REQ = 0x01,
    INBOX_MSG_LIST_REPLY = 0x02,
    INBOX_MSG_OPEN_REQ = 0x03,
    INBOX_MSG_OPEN_REPLY = 0x04,
    INBOX_MSG_NEW_IND = 0x05,
    INBOX_MSG_DELETE_REQ = 0x07,
    INBOX_MSG_DELETE_REPLY = 0x08,
    INBOX_MSG_DETAILS_REQ = 0x09,
    INBOX_MSG_DETAILS_REPLY = 0x0A,
    INBOX_MSG_OPEN_INBOX = 0x14,  // to the server: open the inbox; as indication 0x8614
};
constexpr std::uint16_t INBOX_KEY_LIST_REPLY = 0x8602;
constexpr std::uint16_t INBOX_KEY_OPEN_REPLY = 0x8604;
constexpr std::uint16_t INBOX_KEY_NEW_IND = 0x8605;
constexpr std::uint16_t INBOX_KEY_DELETE_REPLY = 0x8608;
constexpr std::uint16_t INBOX_KEY_DETAILS_REPLY = 0x860A;
constexpr std::uint16_t INBOX_KEY_OPEN_INBOX = 0x8614;

// The records (InboxDate, InboxSi, InboxSl, InboxListItem) are the
// store's (inbox_lib.h).

// ---- Payloads ----

struct INBOX_LIST_REQ {  // also the open-inbox request (id 0x14)
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t zero[2];
};
struct INBOX_LIST_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    InboxListItem* items;  // null when the inbox is empty
};
struct INBOX_OPEN_REQ {
    std::uint8_t tid;
    std::uint8_t id;
    ucs2_char* url;  // a link whose block passes to the server, or null
    std::uint8_t index;
    std::uint8_t type;
};
struct INBOX_OPEN_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t status;
};
struct INBOX_NEW_IND {
    std::uint8_t tid;
    std::uint8_t id;
    void* record;            // InboxSl when isSl, else InboxSi
    std::uint16_t storeFull;
    std::uint8_t stored;     // 1 kept in the inbox, 0 to be shown at once
    std::uint8_t isSl;
};
struct INBOX_ITEM_REQ {  // delete and details
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t index;
    std::uint8_t type;
};
struct INBOX_DELETE_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t status;
    std::uint8_t zero;
};
struct INBOX_DETAILS_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    void* record;  // InboxSl for type 1, else InboxSi; null when unreadable
    std::uint8_t type;
};

// ---- Shared with the inbox UI (same task) ----

// One SI waiting to be processed while the inbox UI is busy, or null.
extern InboxSi* pendingSi;
// Set by the inbox UI while it shows the message list or a message.
extern std::uint8_t inboxUiBusy;
// Processes an SI (the record passes to the server).
void INBOXServer_SiProcess(InboxSi* si);

// Registers the server as `object` on resource 0x86 in the running task.
void inbox_server_create(std::uint16_t object);

// ---- Test view ----

// The message ids of every message the server was sent.
std::vector<std::uint8_t> inbox_server_messages();
// The requests of the inbox UI: message id, index and type, the link of an
// open request (empty when none) and whether it had one.
struct InboxRequestSeen {
    std::uint8_t id;
    std::uint8_t index;
    std::uint8_t type;
    bool hasUrl;
    std::u16string url;
};
std::vector<InboxRequestSeen> inbox_server_requests();
// The texts of the SIs handed to INBOXServer_SiProcess, in order.
std::vector<std::u16string> inbox_server_si_processed();
void inbox_server_reset();

// What a test makes the server hold or send.
struct InboxItemFields {
    std::uint16_t index;
    std::uint8_t isNew;
    std::uint8_t openable;
    std::uint8_t action;
    std::uint8_t isSl;
    std::u16string text;
};
// The list request's answer: no items answers a null list.
void inbox_server_list_set(const std::vector<InboxItemFields>& items);
struct InboxSiFields {
    std::uint8_t action;
    std::u16string text, href, siId;
    InboxDate created, expires;
};
struct InboxSlFields {
    std::uint8_t action;
    std::u16string url;
    InboxDate date;
};
// The details request's answer: an SI record for type 0, an SL record for
// type 1 (the type of the request).
void inbox_server_details_set(const InboxSiFields& si, const InboxSlFields& sl);
// New records as the server makes them (phone blocks).
InboxSi* inbox_server_si_new(const InboxSiFields& fields);
InboxSl* inbox_server_sl_new(const InboxSlFields& fields);
// Indications to the subscribers (in the UI task): a new message (the
// record passes to the receiver), and opening the inbox.
void inbox_server_indicate_new(void* record, std::uint16_t storeFull, std::uint8_t stored, std::uint8_t isSl);
void inbox_server_indicate_open();
