// INBOXServer: the service inbox server of the UI task (object 0x3B,
// resource 0x86). It subscribes the service indication and service loading
// types at the content dispatcher, decides what of a pushed SI or SL is
// kept, shown, opened or loaded, and serves the inbox UI with the list of
// the stored messages, their details, opening and deleting.
//
// The messages of resource 0x86 are defined here, once: byte 0 is the
// transaction id, byte 1 the message id; the other fields are in host byte
// order, one struct per payload. Messages carry pointers of this device
// only: their pointer fields are pointer-sized, and the blocks they point to
// (a list, an SI or SL record, a URL) pass to the receiver. Receivers take
// them only from an object of this device.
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
    // The browser's "open the inbox" to the server (which takes no action on
    // it), and the indication 0x8614 the inbox UI opens on.
    INBOX_MSG_OPEN_INBOX = 0x14,
};
constexpr std::uint16_t INBOX_KEY_LIST_REQ = 0x8601;
constexpr std::uint16_t INBOX_KEY_LIST_REPLY = 0x8602;
constexpr std::uint16_t INBOX_KEY_OPEN_REQ = 0x8603;
constexpr std::uint16_t INBOX_KEY_OPEN_REPLY = 0x8604;
constexpr std::uint16_t INBOX_KEY_NEW_IND = 0x8605;
constexpr std::uint16_t INBOX_KEY_DELETE_REQ = 0x8607;
constexpr std::uint16_t INBOX_KEY_DELETE_REPLY = 0x8608;
constexpr std::uint16_t INBOX_KEY_DETAILS_REQ = 0x8609;
constexpr std::uint16_t INBOX_KEY_DETAILS_REPLY = 0x860A;
constexpr std::uint16_t INBOX_KEY_OPEN_INBOX = 0x8614;

// The item type of the requests.
constexpr std::uint8_t INBOX_ITEM_SI = 0;
constexpr std::uint8_t INBOX_ITEM_SL = 1;

// ---- Payloads ----

struct INBOX_LIST_REQ {  // also the open-inbox message (id 0x14)
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t zero[2];
};
struct INBOX_LIST_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    InboxListItem* items;  // ends with an item whose text is null; null when the inbox is empty
};
struct INBOX_OPEN_REQ {
    std::uint8_t tid;
    std::uint8_t id;
    ucs2_char* url;  // a link whose block passes to the server, or null
    std::uint8_t index;
    std::uint8_t type;  // INBOX_ITEM_SL, other: SI
};
struct INBOX_OPEN_REPLY {
    std::uint8_t tid;
    std::uint8_t id;
    std::uint8_t status;
};
// Store-full flag, stored flag (1 kept in the inbox, 0 to be shown at once)
// and the SL flag (1 the record is an InboxSl, else an InboxSi).
struct INBOX_NEW_IND {
    std::uint8_t tid;
    std::uint8_t id;
    void* record;
    std::uint16_t storeFull;
    std::uint8_t stored;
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

// Pack: a new KMF message of the payload (null when out of memory). Unpack:
// false for a message shorter than its payload or of another id.
std::uint8_t* InboxMsg_ListReqPack(const INBOX_LIST_REQ& r);
bool InboxMsg_ListReqUnpack(const std::uint8_t* m, INBOX_LIST_REQ* r);
std::uint8_t* InboxMsg_ListReplyPack(const INBOX_LIST_REPLY& r);
bool InboxMsg_ListReplyUnpack(const std::uint8_t* m, INBOX_LIST_REPLY* r);
std::uint8_t* InboxMsg_OpenReqPack(const INBOX_OPEN_REQ& r);
bool InboxMsg_OpenReqUnpack(const std::uint8_t* m, INBOX_OPEN_REQ* r);
std::uint8_t* InboxMsg_OpenReplyPack(const INBOX_OPEN_REPLY& r);
bool InboxMsg_OpenReplyUnpack(const std::uint8_t* m, INBOX_OPEN_REPLY* r);
std::uint8_t* InboxMsg_NewIndPack(const INBOX_NEW_IND& r);
bool InboxMsg_NewIndUnpack(const std::uint8_t* m, INBOX_NEW_IND* r);
std::uint8_t* InboxMsg_ItemReqPack(const INBOX_ITEM_REQ& r);  // delete or details, by its id
bool InboxMsg_ItemReqUnpack(const std::uint8_t* m, INBOX_ITEM_REQ* r);
std::uint8_t* InboxMsg_DeleteReplyPack(const INBOX_DELETE_REPLY& r);
bool InboxMsg_DeleteReplyUnpack(const std::uint8_t* m, INBOX_DELETE_REPLY* r);
std::uint8_t* InboxMsg_DetailsReplyPack(const INBOX_DETAILS_REPLY& r);
bool InboxMsg_DetailsReplyUnpack(const std::uint8_t* m, INBOX_DETAILS_REPLY* r);

// ---- The server ----

// Registers the one server as `object` on resource 0x86 in the running task
// (the UI task's start table); checks the store.
void INBOXServer_Create(std::uint16_t object);
// The server object, null before it is created.
void* INBOXServer_Instance();

// ---- Shared with the inbox UI (same task) ----

// One SI waiting to be processed while the inbox UI is busy, or null.
extern InboxSi* pendingSi;
// Set by the inbox UI while it shows the message list or a message.
extern std::uint8_t inboxUiBusy;
// Processes an SI: checks its dates, applies the si-id rules, stores and
// announces it (the record passes to the server).
void INBOXServer_SiProcess(InboxSi* si);

// ---- Timers, for tests on running tasks ----

// The framework timer handles of the idle period and the execute delay
// (0 while not made); a test restarts a running one with a few ticks.
std::uint32_t INBOXServer_IdleTimer();
std::uint32_t INBOXServer_ExecuteTimer();
// Cache loads go through the loader `create` makes for the server (null:
// the HTTP loader delegate). The reset forgets everything the server held
// (a test's new phone, whose heap is new) and the loader made.
void INBOXServer_LoaderFactorySet(void* (*create)(void* client));
void INBOXServer_ResetForTest();
// The messages of resource 0x86 the server was sent, oldest first: message
// id, the index and type of a request, and the link of an open request
// (hasUrl when it had one).
struct InboxRequestSeen {
    std::uint8_t id;
    std::uint8_t index;
    std::uint8_t type;
    bool hasUrl;
    std::u16string url;
};
std::vector<InboxRequestSeen> INBOXServer_RequestsForTest();
