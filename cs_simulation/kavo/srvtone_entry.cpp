#include "srvtone_entry.h"

#include <mutex>

#include "cm_taskloop.h"
#include "ooc.h"
#include "srvtone_tuneplayer.h"

namespace {
std::mutex g_seen_lock;
std::vector<SimWord> g_seen;
}  // namespace

void srvtone_tuneplayer_create(std::uint16_t object) {
    ooc_send(const_cast<OocClass*>(&SRVTONE_TunePlayer_Class), OOC_NEW, 0, object, 0);
}

std::uint8_t srvtone_tuneplayer_os_msg_handle(SimWord message) {
    {
        std::lock_guard<std::mutex> lock(g_seen_lock);
        g_seen.push_back(message);
    }
    srvtone_tuneplayer_os_msg(message);
    return 1;
}

std::vector<SimWord> srvtone_tuneplayer_messages_seen() {
    std::lock_guard<std::mutex> lock(g_seen_lock);
    return g_seen;
}
