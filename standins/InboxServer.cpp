#include "InboxServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"

InboxSi* pendingSi = nullptr;
std::uint8_t inboxUiBusy = 0;

namespace {

ConnLayer g_server;
std::mutex g_lock;
std::vector<std::uint8_t> g_messages;
std::vector<InboxRequestSeen> g_requests;
std::vector<std::u16string> g_processed;
std::vector<InboxItemFields> g_list;
InboxSiFields g_detailsSi{};
InboxSlFields g_detailsSl{};

std::u16string Text(const ucs2_char* s) {
    std::u16string out;
    for (; s && *s; ++s) out += static_cast<char16_t>(*s);
    return out;
}

// A phone block holding the text; null for an empty one.
ucs2_char* Block(const std::u16string& s) {
    if (s.empty()) return nullptr;
    auto* b = static_cast<ucs2_char*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 1) * sizeof(ucs2_char))));
    if (!b) return nullptr;
    std::memcpy(b, s.data(), s.size() * sizeof(ucs2_char));
    b[s.size()] = 0;
    return b;
}

void FreeText(ucs2_char* s) {
    if (s) os_block_dealloc(s);
}

template <class T>
std::uint8_t* Message(const T& payload) {
    std::uint8_t* m = CM_KMFMes_Alloc(sizeof(T));
    if (m) std::memcpy(m, &payload, sizeof(T));
    return m;
}

void Reply(void* sender, std::uint8_t* m) {
    if (!m) return;
    void* to = reinterpret_cast<void*>(ooc_send0(sender, CL_DUPLICATE));
    ConnLayer_SendResponse(to, &g_server, m);
    ooc_send0(to, CL_RELEASE);
}

InboxListItem* ListNew() {
    std::vector<InboxItemFields> items;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        items = g_list;
    }
    if (items.empty()) return nullptr;
    auto* list = static_cast<InboxListItem*>(
        os_block_alloc(static_cast<std::uint32_t>((items.size() + 1) * sizeof(InboxListItem))));
    if (!list) return nullptr;
    std::memset(list, 0, (items.size() + 1) * sizeof(InboxListItem));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const InboxItemFields& s = items[i];
        list[i].index = s.index;
        list[i].isNew = s.isNew;
        list[i].openable = s.openable;
        list[i].action = s.action;
        list[i].isSl = s.isSl;
        list[i].text = Block(s.text.empty() ? u" " : s.text);
    }
    return list;
}

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* payload = reinterpret_cast<std::uint8_t*>(a2);
    void* sender = reinterpret_cast<void*>(a1);
    if (!payload) return 0;
    const std::uint32_t length = kmf_payload_available(payload);
    const std::uint8_t id = length >= 2 ? payload[1] : 0;
    const std::uint8_t tid = length >= 1 ? payload[0] : 0;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_messages.push_back(id);
    }
    InboxRequestSeen seen{id, 0, 0, false, {}};
    if (id == INBOX_MSG_OPEN_REQ && length >= sizeof(INBOX_OPEN_REQ)) {
        INBOX_OPEN_REQ r;
        std::memcpy(&r, payload, sizeof r);
        seen.index = r.index;
        seen.type = r.type;
        seen.hasUrl = r.url != nullptr;
        seen.url = Text(r.url);
        // The link was the server's to keep: this one opens nothing.
        FreeText(r.url);
        Reply(sender, Message(INBOX_OPEN_REPLY{tid, INBOX_MSG_OPEN_REPLY, 0}));
    } else if ((id == INBOX_MSG_DELETE_REQ || id == INBOX_MSG_DETAILS_REQ) && length >= sizeof(INBOX_ITEM_REQ)) {
        seen.index = payload[2];
        seen.type = payload[3];
        if (id == INBOX_MSG_DELETE_REQ) {
            Reply(sender, Message(INBOX_DELETE_REPLY{tid, INBOX_MSG_DELETE_REPLY, 0, 0}));
        } else {
            InboxSiFields si;
            InboxSlFields sl;
            {
                std::lock_guard<std::mutex> lock(g_lock);
                si = g_detailsSi;
                sl = g_detailsSl;
            }
            void* record = seen.type == 1 ? static_cast<void*>(inbox_server_sl_new(sl))
                                          : static_cast<void*>(inbox_server_si_new(si));
            INBOX_DETAILS_REPLY r{};
            r.tid = tid;
            r.id = INBOX_MSG_DETAILS_REPLY;
            r.record = record;
            r.type = seen.type;
            Reply(sender, Message(r));
        }
    } else if (id == INBOX_MSG_LIST_REQ) {
        INBOX_LIST_REPLY r{};
        r.tid = tid;
        r.id = INBOX_MSG_LIST_REPLY;
        r.items = ListNew();
        Reply(sender, Message(r));
    } else if (id == INBOX_MSG_OPEN_INBOX) {
        inbox_server_indicate_open();
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(seen);
    }
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "INBOXServer"};

}  // namespace

void INBOXServer_SiProcess(InboxSi* si) {
    if (!si) return;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_processed.push_back(Text(si->text));
    }
    InboxSi_Free(si);
}

void inbox_server_create(std::uint16_t object) {
    ooc_new(&kClass, &g_server, 0, 0);
    CM_ComMgr_Register(&g_server, object, INBOX_SERVER_RESOURCE);
    CM_ComMgr_SetReady(&g_server);
}

std::vector<std::uint8_t> inbox_server_messages() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messages;
}

std::vector<InboxRequestSeen> inbox_server_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

std::vector<std::u16string> inbox_server_si_processed() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_processed;
}

void inbox_server_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messages.clear();
    g_requests.clear();
    g_processed.clear();
    g_list.clear();
    g_detailsSi = {};
    g_detailsSl = {};
}

void inbox_server_list_set(const std::vector<InboxItemFields>& items) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_list = items;
}

void inbox_server_details_set(const InboxSiFields& si, const InboxSlFields& sl) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_detailsSi = si;
    g_detailsSl = sl;
}

InboxSi* inbox_server_si_new(const InboxSiFields& fields) {
    auto* si = static_cast<InboxSi*>(os_block_alloc(sizeof(InboxSi)));
    if (!si) return nullptr;
    std::memset(si, 0, sizeof *si);
    si->next = 0xFFFF;
    si->isNew = 1;
    si->action = fields.action;
    si->created = fields.created;
    si->expires = fields.expires;
    si->href = Block(fields.href);
    si->siId = Block(fields.siId);
    si->text = Block(fields.text);
    return si;
}

InboxSl* inbox_server_sl_new(const InboxSlFields& fields) {
    auto* sl = static_cast<InboxSl*>(os_block_alloc(sizeof(InboxSl)));
    if (!sl) return nullptr;
    std::memset(sl, 0, sizeof *sl);
    sl->action = fields.action;
    sl->date = fields.date;
    sl->url = Block(fields.url);
    sl->isNew = 1;
    return sl;
}

void inbox_server_indicate_new(void* record, std::uint16_t storeFull, std::uint8_t stored, std::uint8_t isSl) {
    INBOX_NEW_IND ind{};
    ind.id = INBOX_MSG_NEW_IND;
    ind.record = record;
    ind.storeFull = storeFull;
    ind.stored = stored;
    ind.isSl = isSl;
    if (std::uint8_t* m = Message(ind)) CM_ComMgr_SendInd(&g_server, m);
}

void inbox_server_indicate_open() {
    if (std::uint8_t* m = Message(INBOX_LIST_REQ{0, INBOX_MSG_OPEN_INBOX, {0, 0}})) CM_ComMgr_SendInd(&g_server, m);
}
