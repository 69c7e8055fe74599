/*
 * Plays both peers of the WTA server in a test: payloads go out in the name of a requester or a
 * client object, and what those objects receive is read back from the object recorder and decoded.
 * Start comes first, since it registers the two objects and creates the server the requests are
 * sent to. A UI request reaching the client runs Hook, which answers at once or queues it until
 * Release. The answer table, hold flags and queue are shared by the hook and the test's calls, so
 * g_lock guards them.
 */
#include "wta_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "object_recorder.h"
#include "os.h"
#include "os_mem.h"
#include "text.h"
#include "wta_server.h"
#include "wta_sm.h"

namespace wta_test {

namespace {

constexpr int kRequesterSlot = 0;
constexpr int kClientSlot = 1;

std::mutex g_lock;
// Indexed by UI request type, 0 to 8. Hook answers a higher type with 1 and never holds it.
std::uint32_t g_answer[9];
bool g_hold[9];
// What an answer must echo of its request, kept so that Release can build it after the request's
// bytes are gone.
struct Held {
    std::uint8_t transaction;
    OocWord context;
    std::uint32_t type;
};
std::deque<Held> g_held;
void* g_client = nullptr;
void* g_requester = nullptr;

void SendAnswer(void* from, std::uint8_t transaction, OocWord context, std::uint32_t type, std::uint32_t result) {
    auto* m = reinterpret_cast<WTA_UI_RESP*>(CM_KMFMes_Alloc(sizeof(WTA_UI_RESP)));
    if (!m) return;
    // Padding and fields not set below go out as zero.
    std::memset(m, 0, sizeof *m);
    m->transaction = transaction;
    m->id = WTA_MSG_UI_RESP;
    m->context = context;
    m->type = type;
    m->result = result;
    CM_ComMgr_SendToResource(WTA_SERVER_RESOURCE, from, reinterpret_cast<std::uint8_t*>(m));
}

// The client answers each UI request at once, unless its type is held.
void Hook(int slot, void* self, OocWord, const std::uint8_t* p, std::uint32_t n) {
    // The length is tested before p[1] is read, so a short payload is ignored without reading past
    // its end.
    if (slot != kClientSlot || n < WTA_UI_REQ_HEAD_SIZE || p[1] != WTA_MSG_UI_REQ) return;
    OocWord context;
    std::uint32_t type;
    std::memcpy(&context, p + WTA_UI_REQ_CONTEXT_OFFSET, sizeof context);
    std::memcpy(&type, p + WTA_UI_REQ_TYPE_OFFSET, sizeof type);
    std::uint32_t result = 1;
    {
        // The lock ends before SendAnswer: std::mutex is not recursive, so a send that led back
        // into Hook would otherwise deadlock.
        std::lock_guard<std::mutex> lock(g_lock);
        if (type < 9 && g_hold[type]) {
            g_held.push_back({p[0], context, type});
            return;
        }
        if (type < 9) result = g_answer[type];
    }
    SendAnswer(self, p[0], context, type, result);
}

// Reads a 16-bit count in host order, then zero-terminated UTF-16 strings. On a little-endian host
// 02 00 61 00 00 00 62 00 00 00 gives "a" and "b". A count larger than the bytes hold yields fewer
// strings, and an unterminated last string is kept as far as it goes.
std::vector<std::u16string> Unpack(const std::uint8_t* p, std::size_t n) {
    std::vector<std::u16string> out;
    if (n < 2) return out;
    std::uint16_t count;
    std::memcpy(&count, p, 2);
    std::size_t at = 2;
    for (unsigned i = 0; i < count && at + 1 < n; ++i) {
        std::u16string s;
        for (; at + 1 < n; at += 2) {
            std::uint16_t c;
            std::memcpy(&c, p + at, 2);
            if (!c) break;
            s += static_cast<char16_t>(c);
        }
        // Steps over the terminator; after an unterminated string it moves past the end and so
        // stops the outer loop.
        at += 2;
        out.push_back(s);
    }
    return out;
}

std::vector<Raw> Of(int slot) {
    std::vector<Raw> out;
    for (const object_recorder::Message& m : object_recorder::Messages(slot)) out.push_back({m.key, m.payload});
    return out;
}

}  // namespace

void Start(bool register_client) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        std::memset(g_answer, 0, sizeof g_answer);
        std::memset(g_hold, 0, sizeof g_hold);
        g_held.clear();
    }
    object_recorder::Clear();
    object_recorder::SetHooks(Hook, nullptr);
    std::uint8_t* routes = object_recorder::Routes();
    dialog_test::InUi([routes] {
        // The routes need the UI task's own id, which is why this is read inside InUi.
        const auto ui = static_cast<std::uint8_t>(os_running_task_get());
        for (std::uint16_t o : {kServerObject, kRequesterObject, kClientObject}) routes[o] = ui;
        object_recorder::UseRoutes();
        ASSERT_NE(object_recorder::Register(kRequesterSlot, kRequesterObject, 0), 0);
        ASSERT_NE(object_recorder::Register(kClientSlot, kClientObject, 0), 0);
        g_requester = object_recorder::Object(kRequesterSlot);
        g_client = object_recorder::Object(kClientSlot);
        WTA_Manager_Server_create(kServerObject);
        ASSERT_NE(WTA_Manager_Server_get(), nullptr);
    });
    if (register_client) {
        Send({0, WTA_MSG_UI_REGISTER_REQ}, true);
        // Registration is asynchronous: it is done once the dispatcher holds a client, and a
        // missing dispatcher counts as not yet.
        ASSERT_TRUE(dialog_test::SettleUntil([] {
            WTA_Message_Dispatcher* d = wta_server_dispatcher();
            return d && d->uiClient;
        }));
    }
    // Messages recorded during the setup are dropped, so a test counts from zero.
    Clear();
}

// The type is used directly as the index, so it must be 0 to 8; the same holds for Hold.
void SetAnswer(std::uint32_t type, std::uint32_t result) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answer[type] = result;
}

void Hold(std::uint32_t type, bool hold) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_hold[type] = hold;
}

void Release(std::uint32_t result) {
    Held h{};
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // With nothing held the test fails here and no answer is sent.
        ASSERT_FALSE(g_held.empty());
        h = g_held.front();
        g_held.pop_front();
    }
    // The result is the one passed in, not the table's, and the request's own transaction and
    // context go back with it.
    dialog_test::InUi([h, result] { SendAnswer(g_client, h.transaction, h.context, h.type, result); });
}

void Send(const std::vector<std::uint8_t>& payload, bool from_client) {
    dialog_test::InUi([payload, from_client] {
        object_recorder::SendFrom(from_client ? g_client : g_requester, WTA_SERVER_RESOURCE, kServerObject,
                                  payload);
    });
}

// Host byte order plus a two-byte terminator: "ab" becomes 6 bytes, an empty string 2.
std::vector<std::uint8_t> Utf16Bytes(const std::u16string& s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        const auto v = static_cast<std::uint16_t>(c);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
        out.insert(out.end(), b, b + 2);
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

void UrlRequest(const std::u16string& uri, std::uint8_t transaction) {
    std::vector<std::uint8_t> p = {transaction, WTA_MSG_WTAI_URL_REQ};
    const std::vector<std::uint8_t> u = Utf16Bytes(uri);
    p.insert(p.end(), u.begin(), u.end());
    Send(p);
}

void ScriptRequest(std::uint16_t library, std::uint16_t function, const std::vector<std::u16string>& args,
                   std::uint8_t transaction) {
    // The head is 8 bytes, with library and function written into it below. The count and the
    // strings follow, so one argument "1" makes 8 + 2 + 4 = 14 bytes.
    std::vector<std::uint8_t> p = {transaction, WTA_MSG_WTAI_SCRIPT_REQ, 0, 0, 0, 0, 0, 0};
    std::memcpy(p.data() + WTAI_SCRIPT_REQ_LIBRARY_OFFSET, &library, 2);
    std::memcpy(p.data() + WTAI_SCRIPT_REQ_FUNCTION_OFFSET, &function, 2);
    const auto count = static_cast<std::uint16_t>(args.size());
    const auto* c = reinterpret_cast<const std::uint8_t*>(&count);
    p.insert(p.end(), c, c + 2);
    for (const std::u16string& a : args) {
        const std::vector<std::uint8_t> u = Utf16Bytes(a);
        p.insert(p.end(), u.begin(), u.end());
    }
    Send(p);
}

std::vector<UiRequest> UiRequests() {
    std::vector<UiRequest> out;
    for (const Raw& m : ClientMessages()) {
        // The client also gets other messages, such as the answer to its unregistering, which are
        // not UI requests.
        if (m.key != WTA_KEY_UI_REQ || m.payload.size() < WTA_UI_REQ_HEAD_SIZE) continue;
        UiRequest r{};
        const std::uint8_t* p = m.payload.data();
        std::memcpy(&r.context, p + WTA_UI_REQ_CONTEXT_OFFSET, sizeof r.context);
        std::memcpy(&r.type, p + WTA_UI_REQ_TYPE_OFFSET, sizeof r.type);
        const bool value = r.type == WTA_UI_PANEL_OPEN || r.type == WTA_UI_NOTE || r.type == WTA_UI_BROWSER_CLOSE;
        // A payload too short for the value leaves it at 0.
        if (value && m.payload.size() >= WTA_UI_REQ_VALUE_SIZE)
            std::memcpy(&r.value, p + WTA_UI_REQ_VALUE_OFFSET, sizeof r.value);
        // A confirmation's list has no value before it, while a panel's or note's list follows the
        // value. For other types the offset is the payload's end, which means no list.
        const std::size_t at = r.type == WTA_UI_CONFIRM ? WTA_UI_REQ_CONFIRM_LIST_OFFSET
                               : value && r.type != WTA_UI_BROWSER_CLOSE ? WTA_UI_REQ_VALUE_LIST_OFFSET
                                                                         : m.payload.size();
        if (at < m.payload.size()) r.strings = Unpack(p + at, m.payload.size() - at);
        out.push_back(r);
    }
    return out;
}

std::vector<std::uint32_t> UiTypes() {
    std::vector<std::uint32_t> out;
    for (const UiRequest& r : UiRequests()) out.push_back(r.type);
    return out;
}

std::vector<Answer> Answers() {
    std::vector<Answer> out;
    for (const Raw& m : RequesterMessages()) {
        if (m.key != WTA_KEY_WTAI_URL_RESP && m.key != WTA_KEY_WTAI_SCRIPT_RESP) continue;
        Answer a{m.key, 0, u"", m.payload.size()};
        // The signed result sits in bytes 2 and 3: 38 FF on a little-endian host is -200. A
        // shorter payload reads as 0.
        if (m.payload.size() >= 4) std::memcpy(&a.result, m.payload.data() + 2, 2);
        // Only a URL answer carries a name, starting at byte 4; a script answer leaves it empty.
        for (std::size_t at = 4; m.key == WTA_KEY_WTAI_URL_RESP && at + 1 < m.payload.size(); at += 2) {
            std::uint16_t c;
            std::memcpy(&c, m.payload.data() + at, 2);
            if (!c) break;
            a.name += static_cast<char16_t>(c);
        }
        out.push_back(a);
    }
    return out;
}

std::vector<Raw> RequesterMessages() { return Of(kRequesterSlot); }
std::vector<Raw> ClientMessages() { return Of(kClientSlot); }
void Clear() { object_recorder::Clear(); }

// Counts everything recorded since the last Clear, so earlier answers count towards n.
bool WaitAnswers(std::size_t n) {
    return dialog_test::SettleUntil([n] { return Answers().size() >= n; });
}
bool WaitUi(std::size_t n) {
    return dialog_test::SettleUntil([n] { return UiRequests().size() >= n; });
}

void* Dispatcher() { return wta_server_dispatcher(); }
void* Library() {
    WTA_Message_Dispatcher* d = wta_server_dispatcher();
    return d ? d->library : nullptr;
}

std::u16string Text(std::uint16_t id) {
    std::u16string out;
    dialog_test::InUi([&] {
        const ucs2_char* t = text_get(TEXT_ID(id), text_current_language);
        for (; t && *t; ++t) out += static_cast<char16_t>(*t);
    });
    return out;
}

std::u16string Format(std::uint16_t id, const std::u16string& argument) {
    std::u16string out;
    dialog_test::InUi([&] {
        std::vector<ucs2_char> a(argument.begin(), argument.end());
        // The copied argument has no terminator of its own.
        a.push_back(0);
        ucs2_char* t = wta_text_format_dup(id, a.data());
        for (const ucs2_char* c = t; c && *c; ++c) out += static_cast<char16_t>(*c);
        // The formatted text is a block this caller owns, freed once it is copied.
        if (t) os_block_dealloc(t);
    });
    return out;
}

}  // namespace wta_test
