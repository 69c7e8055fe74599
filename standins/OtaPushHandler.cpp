/*
 * Implements a handler class whose instances log the events they get and do nothing else with
 * them. The log and the count of live handlers are global and share one mutex, so entries of
 * several handlers stand mixed in the order they were recorded. Construction and finalization keep
 * the count, and each message is freed once its entry is logged.
 */
#include "OtaPushHandler.h"

#include <mutex>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "wsp_server.h"

namespace {

struct OtaPushHandler {
    OocObject base;
    void* pOwner;
};

std::mutex g_lock;
std::vector<OtaPushHandlerSeen> g_seen;
unsigned g_alive = 0;

void Record(OtaPushHandlerSeen s) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_seen.push_back(std::move(s));
}

// The word must be null or the address of a ConnLayer; null gives object number 0.
std::uint16_t ObjectOf(OocWord sender) {
    auto* s = reinterpret_cast<ConnLayer*>(sender);
    return s ? s->object : 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&OtaPushHandler_Class, o, id, a1, a2, a3);
    // The owner passed to ooc_new arrives as a2; it is stored after the base class has constructed
    // the object.
    static_cast<OtaPushHandler*>(o)->pOwner = reinterpret_cast<void*>(a2);
    std::lock_guard<std::mutex> guard(g_lock);
    ++g_alive;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    {
        // The lock ends with this block, so the base class finalizes the object without g_lock
        // held.
        std::lock_guard<std::mutex> guard(g_lock);
        --g_alive;
    }
    return ooc_send_super(&OtaPushHandler_Class, o, id, a1, a2, a3);
}

// A push indication: its header block and body recorded and freed.
OocWord PushInd(void*, std::uint16_t, OocWord sender, OocWord message, OocWord key) {
    auto* m = reinterpret_cast<std::uint8_t*>(message);
    OtaPushHandlerSeen s;
    s.event = OTA_PUSH_HANDLER_PUSH_IND;
    s.key = static_cast<std::uint16_t>(key);
    s.sender = ObjectOf(sender);
    // Fields are unpacked only for the WSP push key and when the payload can hold a whole
    // WSPPushInd; otherwise the entry keeps just event, key and sender, with zero lengths and
    // empty vectors.
    if (m && key == OTA_PUSH_KEY_WSP_PUSH_IND && kmf_payload_available(m) >= sizeof(WSPPushInd)) {
        WSPPushIndRecord r;
        WSPPushInd::UNPACK(m, &r);
        // The lengths are logged as the message states them, even when a pointer is null: a
        // bodyLength of 20 beside an empty body means that pBody was null.
        s.headerLength = r.headerLength;
        s.bodyLength = r.bodyLength;
        if (r.pHTTPHeader) s.headers.assign(r.pHTTPHeader, r.pHTTPHeader + r.headerLength);
        if (r.pBody) s.body.assign(r.pBody, r.pBody + r.bodyLength);
        // Header block and body are memory blocks apart from the message, so each is released
        // here, after copying, and the message itself further down.
        if (r.pHTTPHeader) os_block_dealloc(r.pHTTPHeader);
        if (r.pBody) os_block_dealloc(r.pBody);
    }
    Record(std::move(s));
    if (m) CM_KMFMes_Free(m);
    return 0;
}

OocWord ProcessHeld(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    OtaPushHandlerSeen s;
    s.event = OTA_PUSH_HANDLER_PROCESS_HELD;
    Record(std::move(s));
    return 0;
}

// A settings reply the owner passed on.
OocWord MessageIn(void*, std::uint16_t, OocWord sender, OocWord message, OocWord key) {
    OtaPushHandlerSeen s;
    s.event = CL_MESSAGE_IN;
    s.key = static_cast<std::uint16_t>(key);
    s.sender = ObjectOf(sender);
    Record(std::move(s));
    if (message) CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(message));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {OTA_PUSH_HANDLER_PUSH_IND, PushInd},
                            {OTA_PUSH_HANDLER_PROCESS_HELD, ProcessHeld},
                            {CL_MESSAGE_IN, MessageIn},
                            {0, nullptr}};

}  // namespace

// The 5 counts the entries of kEvents without the closing {0, nullptr}, so it must change along
// with the table.
const OocClass OtaPushHandler_Class = {&OtaPushHandler_Class, &Object_Class, kEvents, 5, sizeof(OtaPushHandler),
                                       "OTA Push Handler"};

void* OtaPushHandler_Create(void* owner) { return ooc_new(&OtaPushHandler_Class, nullptr, ooc_ptr(owner), 0); }

std::vector<OtaPushHandlerSeen> OtaPushHandler_Seen() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_seen;
}

// Empties the log only; the live count stays, as it follows handlers that still exist.
void OtaPushHandler_ClearSeen() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_seen.clear();
}

unsigned OtaPushHandler_Alive() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_alive;
}
