// The messages of resource 0x86: each payload copied into a KMF message and
// back, read within the message.
#include <cstring>

#include "inbox_server.h"
#include "kmf_msg.h"

namespace {

template <class T>
std::uint8_t* Pack(const T& r, std::uint8_t id) {
    if (r.id != id) return nullptr;
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
    if (m) std::memcpy(m, &r, sizeof(T));
    return m;
}

template <class T>
bool Unpack(const std::uint8_t* m, T* r, std::uint8_t id) {
    if (!m || !r || kmf_payload_available(m) < sizeof(T) || m[1] != id) return false;
    std::memcpy(r, m, sizeof(T));
    return true;
}

bool ItemId(std::uint8_t id) { return id == INBOX_MSG_DELETE_REQ || id == INBOX_MSG_DETAILS_REQ; }

}  // namespace

std::uint8_t* InboxMsg_ListReqPack(const INBOX_LIST_REQ& r) { return Pack(r, INBOX_MSG_LIST_REQ); }
bool InboxMsg_ListReqUnpack(const std::uint8_t* m, INBOX_LIST_REQ* r) { return Unpack(m, r, INBOX_MSG_LIST_REQ); }
std::uint8_t* InboxMsg_ListReplyPack(const INBOX_LIST_REPLY& r) { return Pack(r, INBOX_MSG_LIST_REPLY); }
bool InboxMsg_ListReplyUnpack(const std::uint8_t* m, INBOX_LIST_REPLY* r) {
    return Unpack(m, r, INBOX_MSG_LIST_REPLY);
}
std::uint8_t* InboxMsg_OpenReqPack(const INBOX_OPEN_REQ& r) { return Pack(r, INBOX_MSG_OPEN_REQ); }
bool InboxMsg_OpenReqUnpack(const std::uint8_t* m, INBOX_OPEN_REQ* r) { return Unpack(m, r, INBOX_MSG_OPEN_REQ); }
std::uint8_t* InboxMsg_OpenReplyPack(const INBOX_OPEN_REPLY& r) { return Pack(r, INBOX_MSG_OPEN_REPLY); }
bool InboxMsg_OpenReplyUnpack(const std::uint8_t* m, INBOX_OPEN_REPLY* r) {
    return Unpack(m, r, INBOX_MSG_OPEN_REPLY);
}
std::uint8_t* InboxMsg_NewIndPack(const INBOX_NEW_IND& r) { return Pack(r, INBOX_MSG_NEW_IND); }
bool InboxMsg_NewIndUnpack(const std::uint8_t* m, INBOX_NEW_IND* r) { return Unpack(m, r, INBOX_MSG_NEW_IND); }
std::uint8_t* InboxMsg_ItemReqPack(const INBOX_ITEM_REQ& r) { return ItemId(r.id) ? Pack(r, r.id) : nullptr; }
bool InboxMsg_ItemReqUnpack(const std::uint8_t* m, INBOX_ITEM_REQ* r) {
    return m && kmf_payload_available(m) >= 2 && ItemId(m[1]) && Unpack(m, r, m[1]);
}
std::uint8_t* InboxMsg_DeleteReplyPack(const INBOX_DELETE_REPLY& r) { return Pack(r, INBOX_MSG_DELETE_REPLY); }
bool InboxMsg_DeleteReplyUnpack(const std::uint8_t* m, INBOX_DELETE_REPLY* r) {
    return Unpack(m, r, INBOX_MSG_DELETE_REPLY);
}
std::uint8_t* InboxMsg_DetailsReplyPack(const INBOX_DETAILS_REPLY& r) { return Pack(r, INBOX_MSG_DETAILS_REPLY); }
bool InboxMsg_DetailsReplyUnpack(const std::uint8_t* m, INBOX_DETAILS_REPLY* r) {
    return Unpack(m, r, INBOX_MSG_DETAILS_REPLY);
}
