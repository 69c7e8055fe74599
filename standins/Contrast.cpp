#include "Contrast.h"

#include <atomic>

#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

std::atomic<unsigned long> g_seen{0};

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    g_seen.fetch_add(1);
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a2));
    return 0;
}

struct ContrastStandin {
    const OocClass* cls;
    void* owner;
};
OocWord Construct(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    static_cast<ContrastStandin*>(o)->owner = reinterpret_cast<void*>(a2);
    return ooc_ptr(o);
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass Contrast_Class = {&Contrast_Class, &Object_Class, kEvents, 2, sizeof(ContrastStandin), "Contrast"};

unsigned long contrast_messages_seen() { return g_seen.load(); }
