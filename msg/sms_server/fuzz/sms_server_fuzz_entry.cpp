// The SMS server without the framework under a series of arbitrary inputs:
// received TPDUs, clients' requests, the answers of the SIM server, the SMS
// memory server and the others, the network's primitives and the timer.
#include "sms_server_fuzz_entry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "sms_sim.h"
#include "sms_srv_internal.h"

namespace {

// ---- Senders: objects whose held references are counted ----

struct Sender {
    // A root has a null original and counts in live the duplicates still held. A duplicate points
    // to its root, and its own live is a mere copy that nothing reads.
    const OocClass* cls;
    std::uint16_t address;
    Sender* original;
    int live;
};

// One hop is enough, since a duplicate of a duplicate is also tied to the root and not to the
// object it was made from.
Sender* Root(void* o) {
    auto* p = static_cast<Sender*>(o);
    return p->original ? p->original : p;
}
// Here the message is the third argument, in the two other sends the second; both handlers take
// ownership and free it.
OocWord SendWithResource(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a3));
    return 0;
}
OocWord SendOther(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Sender* root = Root(o);
    // Taken from the block pools, so a duplicate that is never released shows up in LiveBlocks as
    // well as in live.
    auto* d = static_cast<Sender*>(os_block_alloc(sizeof(Sender)));
    if (!d) std::abort();
    *d = *root;
    d->original = root;
    ++root->live;
    return ooc_ptr(d);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Sender*>(o);
    if (!p->original) return 0;  // a root: nothing was held
    // More releases than duplicates end the run at once.
    if (--p->original->live < 0) std::abort();
    os_block_dealloc(p);
    return 0;
}
OocWord Address(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Root(o)->address; }
const OocEvent kSenderEvents[] = {{CL_SEND_WITH_RESOURCE, SendWithResource},
                                  {CL_SEND_REQUEST, SendOther},
                                  {CL_SEND_RESPONSE, SendOther},
                                  {CL_DUPLICATE, Duplicate},
                                  {CL_RELEASE, Release},
                                  {CL_ADDRESS, Address},
                                  {0, nullptr}};
// The 6 counts the events without the closing {0, nullptr} entry and has to follow the table when
// it changes.
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kSenderEvents, 6, sizeof(Sender), "fuzz sender"};

// The clients, the SIM server and the WDP server.
Sender g_senders[4];
// Indexes 0 and 1 are clients, 2 is the SIM server and 3 the WDP server; the remainder keeps any
// byte within the array.
Sender* SenderOf(std::uint8_t pick) { return &g_senders[pick % 4]; }

// ---- The server's ways out: every message and block freed ----

void Reply(void*, std::uint8_t* m) { CM_KMFMes_Free(m); }
void Request(std::uint8_t, std::uint8_t* m) { CM_KMFMes_Free(m); }
void Indicate(std::uint8_t* m) { CM_KMFMes_Free(m); }
void ToAddress(std::uint32_t, std::uint8_t* m) { CM_KMFMes_Free(m); }
// As SMS_TASK frees a request: its first block, the second of a submit.
void PrimitiveOut(std::uint8_t* b) {
    // Only a block large enough for an SmsLlRequest has its fields read; a smaller one is freed as
    // it is, without looking for inner blocks.
    if (os_block_requested_size(b) >= sizeof(SmsLlRequest)) {
        auto* r = reinterpret_cast<SmsLlRequest*>(b);
        os_block_dealloc(r->first);
        if (r->id == SMS_LL_SUBMIT_REQ) os_block_dealloc(r->second);
    }
    os_block_dealloc(b);
}
bool g_timer = false;
// Only notes that the timer runs, whatever the duration; a later input of the timer kind makes it
// expire.
void TimerStart(std::uint16_t) { g_timer = true; }
// Hands out a duplicate, so the server owes a release for each successful lookup.
void* Find(std::uint8_t resource) {
    return ooc_as<void>(ooc_send0(SenderOf(resource == SMS_SRV_SIM_RESOURCE ? 2 : 3), CL_DUPLICATE));
}
void* AtAddress(std::uint32_t) { return ooc_as<void>(ooc_send0(SenderOf(1), CL_DUPLICATE)); }
const SmsSrvSends kSends = {Reply, Request, Indicate, ToAddress, PrimitiveOut, TimerStart, Find, AtAddress};

// Counts pool blocks and heap allocations together, so a leak from either changes the sum.
std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// ---- Inputs ----

std::uint8_t* Block(const std::uint8_t* bytes, std::size_t n) {
    // An empty input still gets a block of one byte, so the result is never null.
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (!b) std::abort();
    if (n) std::memcpy(b, bytes, n);
    return b;
}

template <class T>
T* Primitive(std::uint16_t id) {
    // At least 16 bytes, all zeroed, so fields the caller leaves unset read as 0 or null.
    auto* p = static_cast<T*>(os_block_alloc(sizeof(T) < 16 ? 16 : sizeof(T)));
    if (!p) std::abort();
    std::memset(static_cast<void*>(p), 0, sizeof(T) < 16 ? 16 : sizeof(T));
    p->head = SmsLlHeader{1, SMS_SIM_LOWER_LAYER, id};
    return p;
}

// Primitives come in with no object, no sender and key 0, unlike framework messages, which carry
// all three.
void ToServer(void* block) { SMS_Server_receive(nullptr, nullptr, static_cast<std::uint8_t*>(block), 0); }

// The key joins the resource and the message id: resource 0x02 with byte 1 = 0x0B gives 0x020B.
void Message(std::uint8_t resource, const std::uint8_t* p, std::size_t n, Sender* sender) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) std::abort();
    if (n) std::memcpy(m, p, n);
    // As the framework keys a message: none for one without an id.
    const auto key = static_cast<std::uint16_t>(n >= 2 ? resource << 8 | p[1] : 0);
    SMS_Server_receive(SMS_Server_object(), sender, m, key);
}

// Example: {1, 2, a, b, 5, x, y, z} gives a centre of 2 bytes, then the length 5 and a TPDU of 3
// bytes. The stated length can thus differ from the block's real size.
void Received(const std::uint8_t* p, std::size_t n) {
    const std::uint8_t flags = n > 0 ? p[0] : 0;
    const std::size_t centre = n > 1 ? std::min<std::size_t>(p[1], n - 2) : 0;
    std::size_t at = 2 + centre;
    std::uint8_t length = 0;
    if ((flags & 1) && at < n) length = p[at++];
    const std::size_t tpdu = n > at ? n - at : 0;
    if (!(flags & 1)) length = static_cast<std::uint8_t>(std::min<std::size_t>(tpdu, 255));
    auto* b = Primitive<SmsLlTpduInd>(SMS_LL_TPDU_IND);
    b->length = length;
    // min(2, n) keeps the pointer within the input when it has fewer than two bytes.
    b->address = Block(p + std::min<std::size_t>(2, n), centre);
    b->tpdu = tpdu ? Block(p + at, tpdu) : nullptr;
    ToServer(b);
}

void OtherPrimitive(const std::uint8_t* p, std::size_t n) {
    // The remainder spans eleven consecutive ids: a first byte of 13 gives 13 % 11 = 2, the second
    // id after SMS_LL_SUBMIT_FAIL.
    const std::uint16_t id = static_cast<std::uint16_t>(SMS_LL_SUBMIT_FAIL + (n > 0 ? p[0] % 11 : 0));
    const std::uint8_t* rest = n > 1 ? p + 1 : p;
    const std::size_t left = n > 1 ? n - 1 : 0;
    // Bytes past the end read as 0, so short inputs still fill every field.
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < left ? rest[i] : 0; };
    switch (id) {
        case SMS_LL_SUBMIT_FAIL: {
            auto* b = Primitive<SmsLlSubmitFail>(id);
            b->cause = at(0);
            b->zero = at(1);
            b->length = at(2);
            b->report = left > 3 ? Block(rest + 3, left - 3) : nullptr;
            return ToServer(b);
        }
        case SMS_LL_SUBMIT_ACK: {
            auto* b = Primitive<SmsLlSubmitAck>(id);
            b->length = at(0);
            b->report = left > 1 ? Block(rest + 1, left - 1) : nullptr;
            return ToServer(b);
        }
        case SMS_LL_CB_PAGE_1:
        case SMS_LL_CB_PAGE_2:
        case SMS_SRV_PRIM_PACKET_DATA: {
            auto* b = Primitive<SmsLlCbPage>(id);
            std::uint8_t page[SMS_SIM_CB_PAGE_SIZE];
            std::memset(page, SMS_SIM_CB_FILL, sizeof page);
            std::memcpy(page, rest, std::min(left, sizeof page));
            // A broadcast page always has its full size, cut or padded with the fill byte, while
            // packet data keeps the length of the input.
            b->page = id == SMS_SRV_PRIM_PACKET_DATA ? Block(rest, left) : Block(page, sizeof page);
            return ToServer(b);
        }
        default: {
            // The header and the fields as given.
            const std::size_t size = std::max<std::size_t>(16, sizeof(SmsLlHeader) + left);
            auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
            if (!b) std::abort();
            std::memset(b, 0, size);
            const SmsLlHeader head{1, SMS_SIM_LOWER_LAYER, id};
            std::memcpy(b, &head, sizeof head);
            if (left) std::memcpy(b + sizeof head, rest, left);
            return ToServer(b);
        }
    }
}

// The order must match kinds 1 to 7 of SmsServerFuzzKind, as the index is kind - SMS_FUZZ_SEND.
constexpr std::uint8_t kRequestIds[] = {SMS_SEND_REQ,         SMS_PORT_REG_REQ, SMS_CB_TOPICS_REQ, SMS_CB_ROUTING_REQ,
                                        SMS_PARAMS_WRITE_REQ, SMS_SPLIT_REQ,    SMS_DELIVERY_REPORT};
constexpr std::uint8_t kOtherResources[] = {SMS_SRV_MEMORY_RESOURCE, SMS_SRV_NET_RESOURCE, SMS_SRV_PACKET_RESOURCE,
                                            SMS_SRV_NVD_RESOURCE, SMS_RESOURCE};

}  // namespace

int sms_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < 4; ++i)
        g_senders[i] = Sender{&kSenderClass, static_cast<std::uint16_t>(0x31 + i), nullptr, 0};
    g_timer = false;
    // Measured before the server starts and compared after it stops, so its own start-up blocks
    // must be returned too.
    const std::uint32_t live = LiveBlocks();
    sms_srv_sends_set(&kSends);
    sms_srv_start_detached();
    unsigned inputs = 0;
    std::size_t at = 0;
    // At most 64 inputs a run keep a large input from taking too long.
    while (at + 2 <= size && inputs < 64) {
        const std::size_t n = data[at];
        const std::uint8_t kind = data[at + 1] % 12;
        at += 2;
        // A record that claims more bytes than remain ends the series; the server is still stopped
        // and checked.
        if (at + n > size) break;
        const std::uint8_t* p = data + at;
        at += n;
        ++inputs;
        Sender* sender = SenderOf(static_cast<std::uint8_t>(inputs));
        if (kind == SMS_FUZZ_RECEIVED) {
            Received(p, n);
        } else if (kind >= SMS_FUZZ_SEND && kind <= SMS_FUZZ_ROUTED_ANSWER) {
            // The input is const, so the id is set in a copy. n comes from one byte, at most 255,
            // and fits.
            std::uint8_t m[256];
            std::memcpy(m, p, n);
            if (n > 1) m[1] = kRequestIds[kind - SMS_FUZZ_SEND];
            Message(SMS_RESOURCE, m, n, kind == SMS_FUZZ_ROUTED_ANSWER ? SenderOf(3) : sender);
        } else if (kind == SMS_FUZZ_SIM) {
            Message(SMS_SRV_SIM_RESOURCE, p, n, SenderOf(2));
        } else if (kind == SMS_FUZZ_OTHER) {
            const std::uint8_t resource = kOtherResources[(n > 0 ? p[0] : 0) % sizeof kOtherResources];
            Message(resource, n > 0 ? p + 1 : p, n > 0 ? n - 1 : 0, sender);
        } else if (kind == SMS_FUZZ_PRIMITIVE) {
            OtherPrimitive(p, n);
        } else if (g_timer) {
            // Cleared before the expiry is delivered, so that a restart from within the handler is
            // kept.
            g_timer = false;
            SMS_Server_timer(SMS_Server_object(), 0, 1);
        }
    }
    // The sinks stay in place until the server has stopped, so whatever it sends while stopping is
    // still freed.
    sms_srv_stop_detached();
    sms_srv_sends_set(nullptr);
    // Every input, answer and block freed, every held reference given back.
    for (const Sender& s : g_senders)
        if (s.live != 0) std::abort();
    if (LiveBlocks() != live) std::abort();
    return 0;
}
