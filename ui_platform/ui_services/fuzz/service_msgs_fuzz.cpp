#include "service_msgs_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "service_msgs.h"
#include "soft_ind_appl.h"
#include "soft_notif_appl.h"

namespace {

void Setup() {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        // Without a communication manager the services register nowhere and
        // send nothing: no panel of theirs is open.
        SoftNotifAppl_create(UI_SERVICE_SOFT_NOTIFICATIONS);
        SoftIndAppl_create(UI_SERVICE_SOFT_INDICATIONS);
        return true;
    }();
    (void)ready;
}

std::uint8_t* Message(const std::uint8_t* p, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n ? n : 1));
    if (m && n) std::memcpy(m, p, n);
    return m;
}

// The message to a service's message-in handler, which frees it.
void Deliver(void* service, const std::uint8_t* p, std::size_t n, std::uint16_t key) {
    std::uint8_t* m = Message(p, n);
    if (!m || !service) {
        if (m) CM_KMFMes_Free(m);
        return;
    }
    ooc_send(service, CL_MESSAGE_IN, ooc_ptr(service), ooc_ptr(m), key);
}

}  // namespace

unsigned service_msgs_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Setup();
    unsigned whole = 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at] & 3;
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* p = data + at + 2;
        at += 2 + n;
        switch (selector) {
            case 0:
            case 1: {
                const std::uint16_t key = selector == 0 ? 0x0121 : 0x0E54;
                Deliver(SoftNotifAppl_object(), p, n, key);
                Deliver(SoftIndAppl_object(), p, n, key);
                break;
            }
            case 2: {
                std::uint8_t* m = Message(p, n);
                if (!m) break;
                PANEL_MSG_SERVICE r;
                if (uisvc::read_request(m, kmf_payload_available(m), &r)) ++whole;
                CM_KMFMes_Free(m);
                break;
            }
            default: {
                std::uint8_t* m = Message(p, n);
                if (!m) break;
                uisvc::CallList list;
                const std::uint32_t length = kmf_payload_available(m);
                if (uisvc::read_call_list(m, length, &list)) {
                    ++whole;
                    // Never a record beyond the payload nor beyond the count.
                    if (list.records > list.count ||
                        (list.records && uisvc::CALL_LIST_HEADER + list.records * uisvc::CALL_RECORD_SIZE > length))
                        std::abort();
                }
                CM_KMFMes_Free(m);
                break;
            }
        }
    }
    return whole;
}
