/*
 * Feeds a byte string to the detached content dispatcher as a run of messages and aborts when
 * something it sends breaks a size or addressing rule. cont_disp_fuzz_one starts a server with
 * Output and Request as its two ways out, builds one message per record and delivers it. What
 * those callbacks put in g_queue is delivered by Drain before the next record is read, so a
 * verdict does not re-enter the server from inside its own send. g_sent, g_queue and g_refuse are
 * shared by the callbacks and the loop, so two runs must not overlap.
 */
#include "cont_disp_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <deque>

#include "cm_connlayer.h"
#include "cont_disp_internal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "zn.h"

namespace {

ConnLayer g_first{&ConnLayer_Class, 0x120, 0, COMMMGR_NOT_REGISTERED_INDEX};
ConnLayer g_second{&ConnLayer_Class, 0x121, 0, COMMMGR_NOT_REGISTERED_INDEX};

struct Queued {
    void* sender;
    std::uint8_t* message;
};
std::deque<Queued> g_queue;
std::vector<std::vector<std::uint8_t>> g_sent;
bool g_refuse = false;

std::uint8_t* Message(const std::uint8_t* bytes, std::size_t n, std::uint8_t device) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) std::abort();
    if (n) std::memcpy(m, bytes, n);
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    zn_resource_set(h, CONTDISP_RESOURCE);
    zn_media_set(h, 0);
    zn_sender_set(h, zn_address_make(device, 0x120));
    zn_sdev_set(h, device);
    return m;
}

std::uint16_t KeyOf(const std::uint8_t* m, std::size_t n) {
    return static_cast<std::uint16_t>(CONTDISP_RESOURCE << 8 | (n >= 2 ? m[1] : 0));
}

void Check(bool ok) {
    if (!ok) std::abort();
}

// Every message of the server: its size by its id.
void Output(void* to, std::uint8_t* m) {
    const std::uint32_t n = kmf_payload_available(m);
    g_sent.emplace_back(m, m + n);
    Check(n >= 3);
    switch (m[1]) {
    case CONT_DISP_SUBSCRIBE_RESP:
    case CONT_DISP_UNSUBSCRIBE_RESP:
    case CONT_DISP_DISPATCH_RESP:
    case CONT_DISP_IS_SUPPORTED_RESP:
    case CONT_DISP_EXT_DISPATCH_RESP:
    case CONT_DISP_EXT_FRAGMENT_RESP:
    case CONT_DISP_DYN_SUBSCRIBE_RESP:
    case CONT_DISP_DYN_UNSUBSCRIBE_RESP: Check(n == 8 && to != nullptr); break;
    case CONT_DISP_DISPATCH_IND_ACK: Check(n == 4 && to != nullptr); break;
    case CONT_DISP_EXT_DISPATCH_READY: Check(n == 3 && to != nullptr); break;
    // m[5] counts the bytes after itself. For a MIME string of 9 characters it is 19, so n must be
    // 25 and the string's zero must stand at byte 21.
    case CONT_DISP_TYPE_STATUS_IND: Check(to == nullptr && n >= 16 && m[5] + 6u == n && m[m[5] + 2] == 0); break;
    case COMMON_MESSAGE: Check(n == CONTDISP_VERSION_RESP_SIZE || n == CONTDISP_NOT_IDENTIFIED_SIZE); break;
    case CONT_DISP_DISPATCH_IND: {
        Check(to != nullptr && n >= CONTDISP_DISPATCH_FIXED);
        // The subscriber takes the content and answers.
        ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(m);
        Check(ind != nullptr);
        // Copied out because the record is freed before the verdict that needs the key is built.
        const std::uint8_t key = ind->key;
        ContDisp_FreeDispatchInd(ind);
        const std::uint8_t verdict[8] = {key, CONT_DISP_DISPATCH_IND_RESP, 0, 0,
                                         static_cast<std::uint8_t>(g_refuse ? 1 : 0), 0, 0, 0};
        g_queue.push_back({to, Message(verdict, sizeof verdict, ZN_DEV_OWN)});
        break;
    }
    default: Check(false);
    }
    // The verdict on the server's own dispatch goes back to it.
    if (to == ContDisp_Instance() && m[1] == CONT_DISP_DISPATCH_RESP) {
        // The queue owns the message from here, so this path must return before the free below.
        g_queue.push_back({to, m});
        return;
    }
    CM_KMFMes_Free(m);
}

bool Request(void* from, std::uint8_t* m) {
    g_queue.push_back({from, m});
    return true;
}

void Drain() {
    while (!g_queue.empty()) {
        const Queued q = g_queue.front();
        g_queue.pop_front();
        ContDisp_Deliver(q.sender, q.message, KeyOf(q.message, kmf_payload_available(q.message)));
    }
}

}  // namespace

void cont_disp_fuzz_start() { os_mem_ready_once_with_heap_b(); }

std::vector<std::vector<std::uint8_t>> cont_disp_fuzz_one(const std::uint8_t* data, std::size_t size) {
    cont_disp_fuzz_start();
    g_sent.clear();
    ContDisp_InitDetached(Output, Request);
    std::size_t at = 0;
    while (at < size) {
        const std::uint8_t flags = data[at++];
        std::size_t n = at < size ? data[at++] : 0;
        // For the input {0, 5, 0xAA}, n is read as 5 and cut to 1, the one byte left.
        if (n > size - at) n = size - at;
        // Set before the delivery, since Output reads it when an offer goes out during this
        // record.
        g_refuse = flags & 8;
        void* sender = flags & 2 ? &g_second : &g_first;
        std::uint8_t* m = Message(data + at, n, flags & 1 ? 0x14 : ZN_DEV_OWN);
        ContDisp_Deliver(sender, m, KeyOf(data + at, n));
        at += n;
        Drain();
        if (flags & 4) {
            ContDisp_DetachedTimeout();
            Drain();
        }
    }
    ContDisp_EndDetached();
    CM_Source_ParkedTableFree();
    return g_sent;
}
