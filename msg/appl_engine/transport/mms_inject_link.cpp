/*
 * Moves a PDU between tasks by sending the address of a phone memory block instead of the bytes.
 * mms_inject_post fills the block, enters it in flight and sends the message; receive checks the
 * message, takes the block out of flight and passes it to the client. Whoever succeeds in taking
 * the block owns it and must free it or hand it on.
 */
#include "mms_inject_link.h"

#include <atomic>
#include <cstring>

#include "cm_commgr.h"
#include "engine_in_flight.h"
#include "engine_runner.h"
#include "engine_trace.h"
#include "kmf_msg.h"
#include "mms_client.h"
#include "mms_transactions.h"
#include "os_mem.h"
#include "task_dispatcher.h"
#include "zn.h"

namespace {

// Read by the caller's task, written in MESSAGING_TASK.
std::atomic<MmsInjectLink*> g_link{nullptr};

// Two id bytes, the address and the length: 2 + 8 + 4 = 14 bytes with 64-bit pointers.
constexpr std::uint32_t kPayload = 2 + sizeof(void*) + sizeof(std::uint32_t);

}  // namespace

MmsInjectLink::MmsInjectLink(TaskDispatcher* dispatcher, MmsClient* client)
    : dispatcher_(dispatcher), client_(client) {
    // Registered before the link is published, so that mms_inject_open turns true only once
    // messages can be routed here; the destructor undoes this in reverse order.
    if (dispatcher_) dispatcher_->register_link(this, MMS_INJECT_RESOURCE);
    g_link.store(this, std::memory_order_release);
}

MmsInjectLink::~MmsInjectLink() {
    MmsInjectLink* self = this;
    g_link.compare_exchange_strong(self, nullptr);
    if (dispatcher_) dispatcher_->unregister_link(this);
}

EngineMessage* MmsInjectLink::convert(std::uint8_t* kmf) {
    if (kmf) CM_KMFMes_Free(kmf);
    return nullptr;
}

int MmsInjectLink::receive(std::uint8_t* kmf) {
    if (!kmf) return 0;
    std::uint8_t header[KMF_HEADER_SIZE];
    // The header lies in front of the payload pointer. It is copied because the trace below still
    // needs the sender after kmf is freed.
    std::memcpy(header, kmf - KMF_HEADER_SIZE, KMF_HEADER_SIZE);
    const char* fault = nullptr;
    void* block = nullptr;
    std::uint32_t length = 0;
    if ((zn_sdev(header) & 0xFC) != ZN_DEV_OWN) {
        fault = "from another device";
    } else if (kmf_payload_available(kmf) < kPayload || kmf[KMF_MESSAGE_ID] != MMS_INJECT_MESSAGE) {
        fault = "not a PDU message";
    } else {
        // The address starts at offset 2, which is not aligned for a pointer, so it is copied out
        // rather than read through a cast.
        std::memcpy(&block, kmf + 2, sizeof block);
        std::memcpy(&length, kmf + 2 + sizeof block, sizeof length);
        // A second message with the same address fails here, so a block is never used twice. A
        // block that cannot be taken is not ours and is not freed.
        if (!block || !engine_in_flight::take(block)) fault = "with a block that is not in flight";
    }
    CM_KMFMes_Free(kmf);
    if (fault) {
        engine_debug_printf("MMS INJECT : message %s (sender 0x%04X), dropped\n", fault,
                            unsigned{zn_sender(header)});
        return 0;
    }
    if (!client_) {
        os_block_dealloc(block);
        return 0;
    }
    ++taken_;
    client_->InjectPdu(static_cast<std::uint8_t*>(block), length);
    return 0;
}

bool mms_inject_open() { return g_link.load(std::memory_order_acquire) != nullptr; }

int mms_inject_post(const std::uint8_t* pdu, std::size_t length) {
    if (!pdu || length == 0 || !mms_inject_open()) return 0;
    if (length > MMS_RETRIEVE_LIMIT) {
        engine_debug_printf("MMS INJECT : PDU of %zu octets ignored\n", length);
        return 0;
    }
    if (!CM_ComMgr_Instance()) {
        engine_debug_printf("MMS INJECT : not called in a phone task\n");
        return 0;
    }
    const auto size = static_cast<std::uint32_t>(length);
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size));
    std::uint8_t* message = block ? CM_KMFMes_Alloc(kPayload) : nullptr;
    // Entering comes last, so in this branch the block is not in flight and can be freed without a
    // take.
    if (!message || !engine_in_flight::enter(block)) {
        engine_debug_printf("MMS INJECT : no memory for a PDU of %zu octets\n", length);
        if (message) CM_KMFMes_Free(message);
        if (block) os_block_dealloc(block);
        return 0;
    }
    // The block must be complete before the send, since the receiving task may run at once.
    std::memcpy(block, pdu, length);
    void* address = block;
    message[KMF_TRANSACTION_ID] = 0;
    message[KMF_MESSAGE_ID] = MMS_INJECT_MESSAGE;
    std::memcpy(message + 2, &address, sizeof address);
    std::memcpy(message + 2 + sizeof address, &size, sizeof size);
    if (CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, ENGINE_TRANSPORT_SERVER_OBJECT), nullptr,
                                MMS_INJECT_RESOURCE, message) != 0) {
        engine_debug_printf("MMS INJECT : PDU not sent\n");
        // Not delivered: the message is gone, the block is still ours.
        if (engine_in_flight::take(block)) os_block_dealloc(block);
        return 0;
    }
    return 1;
}
