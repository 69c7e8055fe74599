/*
 * Feeds fuzz input to one static class_serv_simatk as a run of lifecycle events and messages. The
 * senders are small objects that free what they are sent and count the references taken on them,
 * and the ports likewise free outgoing messages. Local answers from the states are queued in
 * g_local and handed back to the server once the message that caused them has been handled. After
 * teardown the reference counts and the block count must match their starting values, otherwise
 * the run aborts.
 */
#include "simatk_server_fuzz_entry.h"

#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "simatk_server.h"
#include "simatk_st.h"

#include <vector>

namespace {

// A root sender lives on the stack with original null. A duplicate is an allocated block pointing
// at its root, and only the root's live count is used.
struct Sender {
    const OocClass* cls;
    std::uint16_t address;
    Sender* original;
    int live;
};

Sender* Root(void* o) {
    auto* p = static_cast<Sender*>(o);
    return p->original ? p->original : p;
}
OocWord Send(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a3));
    return 0;
}
OocWord Duplicate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Sender* root = Root(o);
    auto* d = static_cast<Sender*>(os_block_alloc(sizeof(Sender)));
    if (!d) std::abort();
    *d = *root;
    // Duplicating a duplicate also links to the root, so the references are counted in one place.
    d->original = root;
    ++root->live;
    return ooc_ptr(d);
}
OocWord Release(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* p = static_cast<Sender*>(o);
    // Roots are not allocated blocks, so releasing one changes nothing.
    if (!p->original) return 0;
    --p->original->live;
    os_block_dealloc(p);
    return 0;
}
OocWord Address(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return Root(o)->address; }
const OocEvent kEvents[] = {{CL_SEND_WITH_RESOURCE, Send}, {CL_DUPLICATE, Duplicate}, {CL_RELEASE, Release},
                            {CL_ADDRESS, Address},         {0, nullptr}};
// The 4 counts the handlers in kEvents without the closing zero entry.
const OocClass kSenderClass = {&kSenderClass, &Object_Class, kEvents, 4, sizeof(Sender), "fuzz sender"};

void ToResource(void*, std::uint8_t, std::uint8_t* msg) { CM_KMFMes_Free(msg); }
void Indicate(void*, std::uint8_t* msg) { CM_KMFMes_Free(msg); }
const SimatkServerPort kPort{ToResource, Indicate};
void Respond(void*, std::uint8_t* msg) { CM_KMFMes_Free(msg); }
const SimatkReqPort kReqPort{Respond};

std::vector<std::uint8_t*> g_local;  // the states' local answers, header pointers
void StToServer(std::uint8_t, std::uint8_t* msg) { CM_KMFMes_Free(msg); }
void StToUi(std::uint8_t* msg) { CM_KMFMes_Free(msg); }
void StLocal(std::uint8_t* header) { g_local.push_back(header); }
const SimatkStPort kStPort{StToServer, StToUi, StLocal};

// The local answers reach the server after the message that caused them.
void DeliverLocal(class_serv_simatk* server, void* from) {
    while (!g_local.empty()) {
        std::uint8_t* h = g_local.front();
        // The entry leaves the queue before it is sent, because handling it may append further
        // answers.
        g_local.erase(g_local.begin());
        std::uint8_t* p = h + KMF_HEADER_SIZE;
        const std::uint16_t key = kmf_message_key(h);
        ooc_send(server, CL_MESSAGE_IN, ooc_ptr(from), ooc_ptr(p), key);
    }
}

std::uint32_t LiveBlocks() {
    std::uint32_t n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// Index 6 is a placeholder: the step then reads its resource from the next input byte.
constexpr std::uint8_t kResources[] = {0x5A, 9, 0x32, 1, 3, 0x16, 0x5A};

}  // namespace

int simatk_server_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Sender senders[4] = {{&kSenderClass, 0xC9, nullptr, 0},
                         {&kSenderClass, 0xCA, nullptr, 0},
                         {&kSenderClass, 0x46, nullptr, 0},
                         {&kSenderClass, 0x32, nullptr, 0}};
    // Taken before the server is set up, so whatever set-up allocates must be gone after teardown.
    const std::uint32_t blocks = LiveBlocks();
    simatk_server_port_set(&kPort);
    simatk_req_port_set(&kReqPort);
    simatk_st_port_set(&kStPort);
    static class_serv_simatk server;
    simatk_server_setup(&server);
    ooc_send0(&server, CL_START);
    ooc_send0(&server, CL_ACTIVATION_COMPLETE);

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t head = data[at];
        if (head >= 0xFD) {
            static const std::uint16_t kLifecycle[] = {CL_START, CL_ACTIVATION_COMPLETE, CL_DEACTIVATE};
            ooc_send0(&server, kLifecycle[head - 0xFD]);
            ++at;
            continue;
        }
        // The low two bits pick the sender and the rest the resource: head 0x19 gives sender 1
        // (0xCA) and index 6, a resource byte from the input.
        Sender* from = &senders[head & 3];
        std::uint8_t resource = kResources[(head >> 2) % 7];
        at += 1;
        if ((head >> 2) % 7 == 6) resource = data[at++];
        if (at >= size) break;
        const std::size_t n = data[at++];
        // A length beyond the remaining input is cut: n = 200 with 10 bytes left takes 10.
        const std::size_t take = n <= size - at ? n : size - at;
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(take));
        if (!m) std::abort();
        if (take) std::memcpy(m, data + at, take);
        at += take;
        zn_resource_set(reinterpret_cast<std::uint8_t*>(CM_KMFMes_Header(m)), resource);
        const std::uint16_t key = take >= 2 ? static_cast<std::uint16_t>(resource << 8 | m[1]) : 0;
        ooc_send(&server, CL_MESSAGE_IN, ooc_ptr(from), ooc_ptr(m), key);
        DeliverLocal(&server, &senders[3]);
    }
    // A lifecycle step is not followed by DeliverLocal, so answers may still be queued here. They
    // are header pointers, hence kmf_block_free and not the payload's CM_KMFMes_Free.
    for (std::uint8_t* h : g_local) kmf_block_free(h);
    g_local.clear();

    simatk_server_teardown(&server);
    simatk_server_port_set(nullptr);
    simatk_req_port_set(nullptr);
    simatk_st_port_set(nullptr);
    for (const Sender& s : senders)
        if (s.live != 0) std::abort();
    if (LiveBlocks() != blocks) std::abort();
    return 0;
}
