/*
 * Starts, steers and stops one Java suite at a client's request, and carries messages between the
 * suite's native calls and the rest of the system. MessageIn hands an incoming payload to a
 * request handler or to Dispatch and then frees it. The handlers drive the jam layer, which
 * reports back through java_server_notify; that moves midlet_state and sends indications to the
 * client whose start was accepted for handling. Native calls leave their callbacks in one pending
 * list, which answers, state changes and indications walk. It all works on the single g_server,
 * and a suite passes through start, midlet start, events and stop in that order.
 */
#include "java_server.h"

#include <cstdio>
#include <cstring>

#include "wapsett_records.h"
#include "SimJavaSuite.h"
#include "cm_commgr.h"
#include "host/fatal.h"
#include "cm_connlayer.h"
#include "jam.h"
#include "jam_jad.h"
#include "kmf_msg.h"
#include "kvm_port.h"
#include "os_mem.h"
#include "rms_natives.h"
#include "textbox_natives.h"
#include "ui_natives.h"

namespace {

constexpr std::uint8_t kCommonVersion = 2;
constexpr std::uint8_t kCommonNotIdentified = 1;
// Slot 0 holds 0xFFFF and the last slot is kept for the closing 0, so keys occupy slots 1 to
// kMaxKeys.
constexpr int kMaxKeys = JAVA_SERVER_MAX_IND_SUBSCRIPTIONS - 2;

// base stays first, because &g_server is handed to the connection layer as a ConnLayer.
struct JavaServer {
    ConnLayer base;
    JavaPending* pending;
    // 0: no midlet runs, 1: running, 2: its exit has begun. Only java_server_notify raises it;
    // Stop and the start event put it back to 0.
    int midlet_state;
    // 1 from an accepted start until Stop or a failed midlet start. It outlasts the midlet's end,
    // so midlet_state 0 alone does not mean that the server is free.
    int start_accepted;
    int deactivated;
    // 0: no suite, 1: foreground, 2: background.
    int display_mode;
    char* argument;
    std::uint16_t exit_timeout;
    std::uint16_t midlet_number;
    std::uint16_t app;
    std::uint8_t service_setting;
    // The last transaction id given to a request; 0 is skipped when it wraps.
    std::uint8_t next_tid;
    std::uint8_t suite_flag;
    zn_address client;
    std::uint16_t subscriptions[JAVA_SERVER_MAX_IND_SUBSCRIPTIONS];
};

JavaServer g_server;
bool g_exists = false;
const std::uint16_t kNoIndications[] = {0xFFFF, 0};
const std::uint16_t* const kConstantList[] = {kNoIndications, nullptr};
// Points at the live array, so a key added there is in the list without rebuilding it; the array
// must keep its closing 0.
const std::uint16_t* g_dynamic_list[] = {g_server.subscriptions, nullptr};

// Message fields are big-endian: the bytes 0x12, 0x34 give 0x1234.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
std::uint32_t Get32(const std::uint8_t* p) { return static_cast<std::uint32_t>(Get16(p)) << 16 | Get16(p + 2); }
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v >> 16);
    Put16(p + 2, v);
}

// Covers the time between an accepted start and the running report too, but not an exit under way
// (state 2), when callbacks and new requests are held back.
bool Running() { return g_server.midlet_state == 1 || (g_server.midlet_state == 0 && g_server.start_accepted == 1); }

void SubscriptionsReset() {
    std::memset(g_server.subscriptions, 0, sizeof g_server.subscriptions);
    g_server.subscriptions[0] = 0xFFFF;
}

// A detached server has no registration whose list could be changed, so the call is skipped for
// it.
void UseConstantList() {
    if (g_server.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_SetSubscriptions(&g_server, kConstantList);
}

// ---- Answers and indications ----

void Answer(void* to, std::uint8_t tid, std::uint8_t id, std::uint32_t status, std::uint32_t value) {
    // Layout: transaction id, message id, app number (2 bytes), status (4), value (4). Without
    // memory the requester gets no answer.
    std::uint8_t* m = CM_KMFMes_Alloc(12);
    if (!m) return;
    m[0] = tid;
    m[1] = id;
    Put16(m + 2, g_server.app);
    Put32(m + 4, status);
    Put32(m + 8, value);
    ConnLayer_SendWithResource(to, &g_server, JAVA_SERVER_RESOURCE, m);
}

void NotIdentified(void* to, std::uint8_t tid, std::uint8_t id, std::uint8_t sub) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    const std::uint8_t reply[8] = {tid, JAVA_SERVER_COMMON, kCommonNotIdentified, id, 0, sub, 0, 0};
    std::memcpy(m, reply, sizeof reply);
    ConnLayer_SendResponse(to, &g_server, m);
}

void Version(void* to, std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(31);
    if (!m) return;
    // The head takes 10 of the 31 bytes and its last byte, 21, is the length of what follows; the
    // banner, copied with its full sizeof, must fit in those 21 bytes.
    const std::uint8_t head[10] = {tid, JAVA_SERVER_COMMON, 3, 1, 0, 0, 1, 4, 2, 21};
    std::memcpy(m, head, sizeof head);
    std::memcpy(m + 10, JAVA_SERVER_BANNER, sizeof JAVA_SERVER_BANNER);
    ConnLayer_SendResponse(to, &g_server, m);
}

// A new indication of `size` bytes with its head, or null.
std::uint8_t* Indication(std::uint8_t id, std::uint32_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    // Clearing the block lets callers leave out fields and trailing bytes that are to be 0.
    std::memset(m, 0, size);
    m[0] = 0;
    m[1] = id;
    Put16(m + 2, g_server.app);
    return m;
}

// Accepts null, so callers can pass on a failed Indication. The address is the one Start stored.
void SendIndication(std::uint8_t* m) {
    if (m) CM_ComMgr_SendToAddress(g_server.client, &g_server, JAVA_SERVER_RESOURCE, m);
}

void StateIndication(int state, const JamExitRecord* r) {
    // After a deactivation the client gets reason 1 with no value and no texts, whatever the
    // record says.
    const bool plain = !r || g_server.deactivated;
    const std::uint32_t l1 = plain || !r->text1 ? 0 : static_cast<std::uint32_t>(std::strlen(r->text1));
    const std::uint32_t l2 = plain || !r->text2 ? 0 : static_cast<std::uint32_t>(std::strlen(r->text2));
    // The texts start at byte 24 without terminators, and four zero bytes remain behind them. With
    // lengths 5 and 3 the message has 36 bytes: texts at 24 to 28 and 29 to 31, zeros at 32 to 35.
    std::uint8_t* m = Indication(JAVA_SERVER_STATE_IND, 28 + l1 + l2);
    if (!m) return;
    Put32(m + 4, static_cast<std::uint32_t>(state));
    if (r) {
        Put32(m + 8, g_server.deactivated ? 1u : static_cast<std::uint32_t>(r->reason));
        Put32(m + 12, plain ? 0u : static_cast<std::uint32_t>(r->value));
        Put32(m + 16, l1);
        Put32(m + 20, l2);
        if (l1) std::memcpy(m + 24, r->text1, l1);
        if (l2) std::memcpy(m + 24 + l1, r->text2, l2);
    }
    SendIndication(m);
}

// UCS-2 units in memory order.
void PutUnits(std::uint8_t* at, const std::uint16_t* text, std::uint32_t n) {
    if (n && text) std::memcpy(at, text, n * 2);
}

// Unlinks before freeing, so the list never leads to a freed block.
void PendingFree(JavaPending* e) {
    java_api_pending_unlink(&g_server, e);
    os_block_dealloc(e);
}

// Runs a callback under a guard; the VM it ends is stopped with its code.
bool Guarded(JavaPending* e, std::uint32_t event, void* sender, std::uint8_t* payload, std::uint16_t key) {
    // The guard passes one pointer to a plain function, so the callback's arguments and its result
    // travel in this record.
    struct Call {
        JavaApiCallback fn;
        void* context;
        std::uint32_t event;
        void* sender;
        std::uint8_t* payload;
        std::uint16_t key;
        bool result;
    } call{e->callback, e->context, event, sender, payload, key, false};
    const int code = kvm_port_guard(
        [](void* c) {
            auto* x = static_cast<Call*>(c);
            x->result = x->fn(x->context, x->event, x->sender, x->payload, x->key);
        },
        &call);
    // A nonzero code means that the callback did not finish normally; jam is told and the message
    // counts as not handled.
    if (code) {
        jam_vm_stopped(code, kvm_port_text(), nullptr);
        return false;
    }
    return call.result;
}

// Offers a message first to the indication entries (kind 2), then to the request entries (kind 0),
// and returns whether it was taken. A false result makes MessageIn answer "not identified".
bool Dispatch(std::uint32_t event, void* sender, std::uint8_t* payload, std::uint16_t key, std::uint32_t length) {
    const std::uint32_t resource = key >> 8;
    const std::uint8_t id = static_cast<std::uint8_t>(key);
    bool matched = false;
    for (JavaPending* e = g_server.pending; e;) {
        // Read before the callback runs, since the callback may remove its own entry.
        JavaPending* next = e->next;
        if (e->kind == 2 && e->resource == resource && e->flag == id) {
            // A subscribed indication counts as taken even if its suite is no longer the current
            // one or is exiting; only the callback is left out then.
            matched = true;
            if (e->app == g_server.app && Running()) Guarded(e, event, sender, payload, key);
        }
        e = next;
    }
    if (matched) return true;
    // The transaction id is in the first byte, so an empty payload cannot match a request.
    if (length < 1) return false;
    for (JavaPending* e = g_server.pending; e; e = e->next) {
        if (e->kind != 0 || e->resource != resource || e->tid != payload[0] || e->app != g_server.app) continue;
        // A one-shot entry (flag 0) is freed before its callback runs. The callback can then send
        // the next request to the same resource, which java_api_request_send would refuse while
        // the old entry stood. The call works on the copy.
        JavaPending copy = *e;
        if (e->flag == 0) PendingFree(e);
        // A late answer after the suite has gone is swallowed, so its sender does not get "not
        // identified".
        if (g_server.midlet_state == 0 && g_server.start_accepted == 0) return true;
        return Guarded(&copy, event, sender, payload, key);
    }
    return false;
}

// ---- Requests ----

void Start(void* sender, std::uint8_t* p, std::uint32_t n) {
    const std::uint8_t tid = p[0];
    // The argument text needs its terminator inside the payload.
    const bool fits = n >= 9 && std::memchr(p + 8, 0, n - 8) != nullptr;
    // Eight fixed bytes and at least the terminator make 9. A start is also refused while an
    // earlier suite still awaits its Stop, even if its midlet has ended.
    if (!fits || g_server.midlet_state != 0 || g_server.start_accepted != 0) return Answer(sender, tid, JAVA_SERVER_START_RESP, 1, 0);
    // Later indications go to whoever sent this start, so the address is taken while the payload
    // still exists.
    g_server.client = zn_sender(reinterpret_cast<const std::uint8_t*>(CM_KMFMes_Header(p)));
    const std::uint16_t timeout = Get16(p + 2);
    // A timeout with the top bit set is stored as 0: 0x8005 gives 0, 0x0064 gives 100.
    g_server.exit_timeout = timeout & 0x8000 ? 0 : timeout;
    os_block_dealloc(g_server.argument);
    const std::size_t length = std::strlen(reinterpret_cast<const char*>(p + 8));
    g_server.argument = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(length + 1)));
    // A failed allocation does not stop the start; the suite then gets an empty argument.
    if (g_server.argument) std::memcpy(g_server.argument, p + 8, length + 1);
    SimClassPathSource* source = SimClassPathSourceCreate(nullptr);
    if (!source) return Answer(sender, tid, JAVA_SERVER_START_RESP, 1, KVM_PORT_NO_MEMORY);
    source->ops->SetFolder(source, Get32(p + 4));
    // Looked up before the source goes to jam_midlet_start; the source is not touched after that
    // call.
    const std::uint32_t jad = source->ops->FindFile(source, SIM_CLASS_PATH_FIND_DESCRIPTOR);
    int result = 0;
    const std::uint16_t app = jam_midlet_start(source, g_server.exit_timeout, g_server.argument ? g_server.argument : "", &result);
    std::uint32_t status = 1;
    if (app) {
        // The app number must be set before the notification and the answer, which both depend on
        // it.
        g_server.app = app;
        int s = 0;
        std::uint8_t* header = jad != SIM_NO_FILE ? java_header_read(jad, &s) : nullptr;
        g_server.suite_flag = header ? header[JAVA_HEADER_SUITE_FLAG] : 0;
        // 0xFF stands for no setting: there is no descriptor, or its header could not be read.
        g_server.service_setting = header ? header[JAVA_HEADER_SERVICE_SETTING] : 0xFF;
        os_block_dealloc(header);
        SubscriptionsReset();
        g_server.start_accepted = 1;
        g_server.display_mode = 1;
        // State waiters hear "foreground" before the client gets its answer.
        java_server_state_notify(2);
        status = 0;
    }
    Answer(sender, tid, JAVA_SERVER_START_RESP, status, static_cast<std::uint32_t>(result));
}

void MidletStart(void* sender, std::uint8_t* p, std::uint32_t n) {
    std::uint32_t status = 1;
    if (n >= 6 && g_server.midlet_state == 0 && g_server.start_accepted == 1) {
        if (Get16(p + 2) == g_server.app && jam_midlet_start_event(g_server.app, Get16(p + 4))) {
            status = 0;
        } else {
            // A wrong app number or a refused start event gives up the accepted start as a whole,
            // so the client has to begin again with a start request.
            g_server.app = 0;
            g_server.start_accepted = 0;
        }
    }
    Answer(sender, p[0], JAVA_SERVER_MIDLET_START_RESP, status, 0);
}

void Destroy(void* sender, std::uint8_t* p, std::uint32_t n) {
    std::uint32_t status = 1;
    if (n >= 6 && g_server.start_accepted == 1 && Get16(p + 2) == g_server.app) {
        const std::uint16_t t = Get16(p + 4);
        // A value with the top bit set selects the timeout given at the start: 0xFFFF uses
        // exit_timeout, 0x0010 uses 16.
        std::int32_t value = t & 0x8000 ? g_server.exit_timeout : t;
        // Status 0 says that the event was accepted, not that the midlet has ended; the end comes
        // later as state indications.
        if (jam_key_event(g_server.app, 6, &value)) status = 0;
    }
    Answer(sender, p[0], JAVA_SERVER_DESTROY_RESP, status, 0);
}

void Event(std::uint8_t id, std::uint8_t* p, std::uint32_t n) {
    // These requests get no answer, so one that is too short, comes at the wrong time or names
    // another app is dropped silently.
    if (n < 4 || g_server.midlet_state != 1 || Get16(p + 2) != g_server.app) return;
    std::int32_t value = 0;
    switch (id) {
    case JAVA_SERVER_SYSTEM_EVENT_REQ:
        value = 4;
        jam_key_event(g_server.app, 7, &value);
        break;
    case JAVA_SERVER_KEY_PRESS_REQ:
    case JAVA_SERVER_KEY_REPEAT_REQ:
    case JAVA_SERVER_KEY_RELEASE_REQ:
        if (n < 8) return;
        value = static_cast<std::int32_t>(Get32(p + 4));
        // The distance from the key press id selects the jam event, so a press becomes event 1.
        jam_key_event(g_server.app, id - JAVA_SERVER_KEY_PRESS_REQ + 1, &value);
        break;
    case JAVA_SERVER_BACKGROUND_REQ:
        jam_key_event(g_server.app, 5, &value);
        // The mode changes before the waiters are called, so a callback that asks
        // java_server_state_code sees the new state.
        g_server.display_mode = 2;
        java_server_state_notify(1);
        break;
    case JAVA_SERVER_FOREGROUND_REQ:
        jam_key_event(g_server.app, 4, &value);
        g_server.display_mode = 1;
        java_server_state_notify(2);
        break;
    default:
        break;
    }
}

void Stop(std::uint8_t* p, std::uint32_t n) {
    if (n < 4 || Get16(p + 2) != g_server.app) return;
    // A suite stopped before its exit began never reports its end: its
    // state waiters (the device control's among them, which switches the
    // vibrator off and gives the lights back) hear now that it is gone,
    // as at an exit, before they are dropped with the other entries.
    if (g_server.start_accepted == 1 && g_server.midlet_state != 2) java_server_state_notify(4);
    if (g_server.start_accepted == 1) {
        rms_close_all(0);
        g_server.service_setting = 0xFF;
        os_block_dealloc(g_server.argument);
        g_server.argument = nullptr;
        g_server.start_accepted = 0;
    }
    // Gets the app number by pointer, so it must run before the number is cleared.
    jam_midlet_exit(&g_server.app);
    g_server.app = 0;
    // A suite stopped while it ran never reports its end.
    g_server.midlet_state = 0;
    g_server.exit_timeout = 0;
    g_server.display_mode = 0;
    java_api_pending_clear_all();
    // Takes back the suite's subscriptions. After a deactivation the list is left alone.
    if (!g_server.deactivated) UseConstantList();
}

// ---- Events of the class ----

OocWord MessageIn(void*, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    void* sender = ooc_as<void>(a1);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (!p) return 0;
    // The handlers check their field offsets against this count, not against anything the message
    // says about itself.
    const std::uint32_t n = kmf_payload_available(p);
    if (static_cast<std::uint8_t>(key) == JAVA_SERVER_COMMON && n >= 2) {
        const std::uint8_t sub = n > 2 ? p[2] : 0;
        if (sub == kCommonVersion) Version(sender, p[0]);
        else if (sub != kCommonNotIdentified) NotIdentified(sender, p[0], JAVA_SERVER_COMMON, sub);
    } else if (key >> 8 == JAVA_SERVER_RESOURCE && n >= 2) {
        const std::uint8_t id = static_cast<std::uint8_t>(key);
        switch (id) {
        case JAVA_SERVER_START_REQ: Start(sender, p, n); break;
        case JAVA_SERVER_MIDLET_START_REQ: MidletStart(sender, p, n); break;
        case JAVA_SERVER_DESTROY_REQ: Destroy(sender, p, n); break;
        case JAVA_SERVER_SYSTEM_EVENT_REQ:
        case JAVA_SERVER_KEY_PRESS_REQ:
        case JAVA_SERVER_KEY_REPEAT_REQ:
        case JAVA_SERVER_KEY_RELEASE_REQ:
        case JAVA_SERVER_BACKGROUND_REQ:
        case JAVA_SERVER_FOREGROUND_REQ: Event(id, p, n); break;
        case JAVA_SERVER_STOP_REQ: Stop(p, n); break;
        default:
            // Ids that are not requests to this server may still be answers or indications that a
            // native call waits for.
            if (!Dispatch(0xC009, sender, p, key, n)) NotIdentified(sender, p[0], id, 0);
            break;
        }
    } else if (!Dispatch(0xC009, sender, p, key, n) && n >= 2) {
        NotIdentified(sender, p[0], p[1], 0);
    }
    // The payload ends here on every path, so handlers and callbacks must copy what they want to
    // keep.
    CM_KMFMes_Free(p);
    return 0;
}

// Nothing to set up: both create functions clear g_server before ooc_new and fill in the other
// values after it.
OocWord Construct(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord StartEvent(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    JavaServer& s = g_server;
    s.midlet_state = s.start_accepted = s.display_mode = s.deactivated = 0;
    s.app = s.exit_timeout = 0;
    os_block_dealloc(s.argument);
    s.argument = nullptr;
    SubscriptionsReset();
    CM_ComMgr_SetReady(&g_server);
    return 0;
}

OocWord Deactivate(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // Set before the exit event, so that the state indications which follow carry the plain form.
    g_server.deactivated = 1;
    if (g_server.midlet_state == 1) {
        std::int32_t value = g_server.exit_timeout;
        jam_key_event(g_server.app, 6, &value);
    }
    return 0;
}

// Declared ahead because the table needs it, while its body needs JavaServer_Class, which in turn
// needs the table.
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

const OocEvent kEvents[] = {
    {CL_MESSAGE_IN, MessageIn}, {OOC_CONSTRUCT, Construct}, {CL_START, StartEvent},
    {CL_DEACTIVATE, Deactivate}, {OOC_FINALIZE, Finalise},   {0, nullptr},
};

}  // namespace

// The 5 counts the events without the closing null entry and must change with the table.
const OocClass JavaServer_Class = {&JavaServer_Class, &ConnLayer_Class, kEvents, 5, sizeof(JavaServer), "java_server"};

namespace {
OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_api_pending_clear_all();
    // A refused start keeps its argument until the next start.
    os_block_dealloc(g_server.argument);
    g_server.argument = nullptr;
    // The sink and the API operations are taken away first, so neither jam nor the natives can
    // reach the object while it is being finalised.
    jam_notify_sink_set(nullptr);
    eldric_ui::java_api_ops_set(nullptr);
    if (g_server.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
    g_exists = false;
    return ooc_send_super(&JavaServer_Class, o, id, a1, a2, a3);
}
}  // namespace

namespace {
// What the natives of the Java APIs reach of the server.
const eldric_ui::JavaApiOps kApiOps = {java_api_request_send,       java_api_state_wait,
                                       java_api_ind_subscribe,      java_api_pending_remove_by_resource,
                                       java_api_suite_flag_get,     java_api_engine_setting_get};
}  // namespace

void java_server_create(std::uint16_t object) {
    if (g_exists) return;
    // The clearing must come before ooc_new, which builds the object in this same storage.
    std::memset(&g_server, 0, sizeof g_server);
    ooc_new(&JavaServer_Class, &g_server, 0, 0);
    g_server.service_setting = 0xFF;
    SubscriptionsReset();
    // Registration comes before the subscription list and before SetReady, which both act on the
    // registered server.
    CM_ComMgr_Register(&g_server, object, 0);
    UseConstantList();
    jam_notify_sink_set(java_server_notify);
    kvm_port_natives_source_set(eldric_ui_natives_add);
    rms_hooks_install();
    eldric_ui::java_api_ops_set(&kApiOps);
    g_exists = true;
    CM_ComMgr_SetReady(&g_server);
}

// Makes a server without registration, jam sink or native hooks. If a server already exists, that
// one is returned as it is, registered or not.
void* java_server_detached_create() {
    if (!g_exists) {
        std::memset(&g_server, 0, sizeof g_server);
        ooc_new(&JavaServer_Class, &g_server, 0, 0);
        // This index is what makes the subscription calls and the unregistering skip this server.
        g_server.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
        g_server.service_setting = 0xFF;
        SubscriptionsReset();
        g_exists = true;
    }
    return &g_server;
}

void* java_server_object_get() { return g_exists ? &g_server : nullptr; }

// ---- The request machinery ----

int java_api_pending_add(int kind, JavaApiCallback callback, void* context, std::uint32_t resource, std::uint8_t flag) {
    // Kind 0 waits for an answer, 1 for state changes, 2 for an indication. flag holds the keep
    // value for kind 0 and the message id for kind 2. Returns the transaction id for kind 0, 1 for
    // the others, and 0 without memory.
    auto* e = static_cast<JavaPending*>(os_block_alloc(sizeof(JavaPending)));
    if (!e) return 0;
    std::uint8_t tid = 0;
    if (kind == 0) {
        // After 255 the byte wraps to 0 and becomes 1, since 0 means failure here and marks
        // messages that expect no answer.
        if (++g_server.next_tid == 0) g_server.next_tid = 1;
        tid = g_server.next_tid;
    }
    *e = JavaPending{nullptr, nullptr, callback, context, g_server.app, resource, static_cast<std::uint8_t>(kind), tid, flag};
    // New entries go to the end, so callbacks run in the order in which they were added; an empty
    // list needs no case of its own.
    JavaPending** end = &g_server.pending;
    JavaPending* prev = nullptr;
    while (*end) {
        prev = *end;
        end = &(*end)->next;
    }
    e->prev = prev;
    *end = e;
    return kind == 0 ? tid : 1;
}

void java_api_pending_unlink(void*, JavaPending* e) {
    if (!e) return;
    // Without a predecessor the entry is the head, so the list's start moves on.
    if (e->prev) e->prev->next = e->next;
    else g_server.pending = e->next;
    if (e->next) e->next->prev = e->prev;
    e->prev = e->next = nullptr;
}

void java_api_pending_clear_all() {
    while (g_server.pending) PendingFree(g_server.pending);
}

JavaPending* java_api_pending_find_by_resource(void*, std::uint32_t resource) {
    for (JavaPending* e = g_server.pending; e; e = e->next)
        if (e->kind == 0 && e->resource == resource) return e;
    return nullptr;
}

void java_api_pending_remove_by_resource(std::uint32_t resource) {
    if (JavaPending* e = java_api_pending_find_by_resource(&g_server, resource)) PendingFree(e);
}

// Takes over the message: it is freed here on refusal and otherwise handed to the sender. keep 0
// waits for one answer, 1 keeps the entry for further answers, and a higher value expects none.
bool java_api_request_send(JavaApiCallback callback, void* context, int keep, std::uint8_t resource,
                           std::uint8_t* message) {
    if (!message) return false;
    bool ok = false;
    if (keep <= 1) {
        // One waiting request per resource: a second is refused until the first entry is gone.
        ok = Running() && callback && context && !java_api_pending_find_by_resource(&g_server, resource);
        // The id goes into the first byte, where Dispatch looks for it in the answer. An id of 0
        // means that no entry could be made.
        if (ok) message[0] = static_cast<std::uint8_t>(java_api_pending_add(0, callback, context, resource,
                                                                             static_cast<std::uint8_t>(keep)));
        ok = ok && message[0] != 0;
    } else {
        // Messages without an answer may still go out while the midlet exits, unlike those above.
        ok = g_server.midlet_state != 0 || g_server.start_accepted != 0;
        if (ok) message[0] = 0;
    }
    if (!ok) {
        CM_KMFMes_Free(message);
        return false;
    }
    if (CM_ComMgr_SendToResource(resource, &g_server, message) == 0) return true;
    // Not sent: no answer will come to end the entry, and it would refuse
    // every later request to the resource.
    if (keep <= 1) java_api_pending_remove_by_resource(resource);
    return false;
}

bool java_api_state_wait(JavaApiCallback callback, void* context, int* state) {
    // The state is filled in even when the wait is then refused as a duplicate.
    if (state) *state = java_server_state_code();
    for (JavaPending* e = g_server.pending; e; e = e->next)
        if (e->kind == 1 && e->callback == callback && e->app == g_server.app) return false;
    return java_api_pending_add(1, callback, context, 0, 0) != 0;
}

bool java_api_ind_subscribe(JavaApiCallback callback, void* context, std::uint8_t resource, std::uint8_t id) {
    if (!resource || !id || !callback) return false;
    for (JavaPending* e = g_server.pending; e; e = e->next)
        if (e->kind == 2 && e->resource == resource && e->flag == id && e->callback == callback && e->context == context)
            return false;
    if (!java_server_ind_subscribe(resource, id)) return false;
    return java_api_pending_add(2, callback, context, resource, id) != 0;
}

bool java_server_ind_subscribe(std::uint8_t resource, std::uint8_t id) {
    // Resource 0x12 and id 0x34 give the key 0x1234.
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | id);
    int i = 1;
    // Stops at the key itself, at the closing 0, or past the last usable slot; a key already there
    // needs no new list.
    for (; i <= kMaxKeys && g_server.subscriptions[i]; ++i)
        if (g_server.subscriptions[i] == key) return true;
    if (i > kMaxKeys) {
        ::host::assert_report("i < (JAVA_SERVER_MAX_IND_SUBSCRIPTIONS - 1)", __FILE__, __LINE__);
        return false;
    }
    g_server.subscriptions[i] = key;
    // The terminator moves along with the new key; i + 1 is at most the array's last slot.
    g_server.subscriptions[i + 1] = 0;
    if (g_server.base.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_SetSubscriptions(&g_server, g_dynamic_list);
    return true;
}

void java_server_state_notify(int state) {
    for (JavaPending* e = g_server.pending; e;) {
        JavaPending* next = e->next;
        if (e->kind == 1) {
            // The sender argument carries the state number itself and must not be followed as a
            // pointer.
            Guarded(e, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(state)), nullptr, 0);
            // State 4 is the last one a waiter hears, so its entry ends with it.
            if (state == 4) PendingFree(e);
        }
        e = next;
    }
}

bool java_server_notify(std::uint16_t, int type, void* record) {
    // Both pointers name the same record; the type decides which of the two may be read.
    auto* ui = static_cast<JamUiRecord*>(record);
    auto* exit = static_cast<JamExitRecord*>(record);
    bool handled = true;
    switch (type) {
    case JAM_NOTIFY_LAYOUT:
        if (std::uint8_t* m = Indication(JAVA_SERVER_LAYOUT_IND, 8)) {
            Put32(m + 4, ui ? static_cast<std::uint32_t>(ui->word[0]) : 0);
            SendIndication(m);
        }
        break;
    case JAM_NOTIFY_SOFT_LABEL: {
        const std::uint32_t units = ui && ui->text ? static_cast<std::uint32_t>(ui->length) : 0;
        // The text starts at byte 10 and two zero bytes follow it: 4 units give 20 bytes, with
        // text at 10 to 17.
        if (std::uint8_t* m = Indication(JAVA_SERVER_SOFT_LABEL_IND, 12 + 2 * units)) {
            Put32(m + 4, ui ? static_cast<std::uint32_t>(ui->word[0]) : 0);
            Put16(m + 8, units);
            PutUnits(m + 10, ui ? ui->text : nullptr, units);
            SendIndication(m);
        }
        break;
    }
    case JAM_NOTIFY_STATUS_ZONE: {
        const std::uint32_t units = ui && ui->text ? static_cast<std::uint32_t>(ui->length) : 0;
        // Here the text starts at byte 6: 4 units give 16 bytes, with text at 6 to 13.
        if (std::uint8_t* m = Indication(JAVA_SERVER_STATUS_ZONE_IND, 8 + 2 * units)) {
            Put16(m + 4, units);
            PutUnits(m + 6, ui ? ui->text : nullptr, units);
            SendIndication(m);
        }
        break;
    }
    case JAM_NOTIFY_INDICATOR:
        if (std::uint8_t* m = Indication(JAVA_SERVER_INDICATOR_IND, 12)) {
            Put32(m + 4, ui ? static_cast<std::uint32_t>(ui->word[0]) : 0);
            Put32(m + 8, ui ? static_cast<std::uint32_t>(ui->word[1]) : 0);
            SendIndication(m);
        }
        break;
    case JAM_NOTIFY_SCROLL_NUMBER:
        if (std::uint8_t* m = Indication(JAVA_SERVER_SCROLL_NUMBER_IND, 8)) {
            Put32(m + 4, ui ? static_cast<std::uint32_t>(ui->word[0]) : 0);
            SendIndication(m);
        }
        break;
    case JAM_NOTIFY_RUNNING:
        StateIndication(1, nullptr);
        g_server.midlet_state = 1;
        break;
    case JAM_NOTIFY_MIDLET_START:
        g_server.midlet_number = ui ? static_cast<std::uint16_t>(ui->word[0]) : 0;
        // A midlet starting in the background does not announce itself as foreground.
        if (g_server.display_mode == 1) java_server_state_notify(2);
        break;
    case JAM_NOTIFY_MIDLET_EXIT:
        g_server.midlet_number = 0xFFFF;
        java_server_state_notify(3);
        break;
    case JAM_NOTIFY_EXIT_BEGIN:
        StateIndication(2, exit);
        // Set before the waiters are called, so that they see state 4 and can no longer send
        // requests that expect an answer.
        g_server.midlet_state = 2;
        java_server_state_notify(4);
        break;
    case JAM_NOTIFY_ENDED:
        StateIndication(0, exit);
        // start_accepted stays 1, so a further midlet start is possible, while a new suite needs a
        // Stop first.
        g_server.midlet_state = 0;
        break;
    default:
        handled = false;
        break;
    }
    // The record belongs to this function and is freed for unknown types too; the soft label and
    // status zone texts are freed with theirs.
    if (type == JAM_NOTIFY_EXIT_BEGIN || type == JAM_NOTIFY_ENDED) {
        jam_exit_record_free(exit);
    } else if (ui) {
        if (type == JAM_NOTIFY_SOFT_LABEL || type == JAM_NOTIFY_STATUS_ZONE) os_block_dealloc(ui->text);
        os_block_dealloc(ui);
    }
    return handled;
}

std::uint8_t java_api_service_setting_get() { return g_exists ? g_server.service_setting : 0xFF; }
bool java_api_suite_flag_get() { return g_server.suite_flag != 0; }

bool java_api_engine_setting_get(int index, std::uint8_t* out) {
    if (index < 0 || index > 3 || !out) return false;
    return engine_settings_get_byte(static_cast<std::uint32_t>(index), out) == 1;
}

// Gives the numbers that waiters are sent: 0 no suite, 1 background, 2 foreground or still
// starting, 4 exiting. The 3 of a midlet exit is only ever notified.
int java_server_state_code() {
    switch (g_server.midlet_state) {
    case 0: return g_server.start_accepted == 1 ? 2 : 0;
    case 1: return g_server.display_mode == 2 ? 1 : 2;
    default: return 4;
    }
}

std::size_t java_api_pending_count() {
    std::size_t n = 0;
    for (JavaPending* e = g_server.pending; e; e = e->next) ++n;
    return n;
}
