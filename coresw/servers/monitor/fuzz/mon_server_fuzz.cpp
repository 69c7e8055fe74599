// Any payload on resource 0x38, as a tool on another device may send it:
// the monitor server reads nothing past the payload and answers with the
// request's transaction id, or holds the reply of a configuration change.
// The permanent memory runs in a temporary folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "mon_init.h"
#include "mon_ppc.h"
#include "mon_server.h"
#include "mon_trace.h"
#include "os_mem.h"
#include "pmm.h"

namespace {

bool LinkSink(const std::uint8_t*, std::uint32_t) { return true; }

bool Setup() {
    std::string folder = (std::filesystem::temp_directory_path() / "r740-monfuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    MonTraceSinks sinks;
    sinks.link_send = &LinkSink;
    mon_trace_sinks_set(sinks);
    mon_trace_start(true);
    mon_ppc_ram_layout();
    mon_ppc_init();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Setup();
    (void)ready;
    if (size < 1) return 0;
    // Byte 0 picks the message key's low byte; the rest is the payload, in an
    // exact-size copy so that a read past it is caught.
    std::vector<std::uint8_t> payload(data + 1, data + size);
    const std::uint16_t key = static_cast<std::uint16_t>(0x3800 | data[0]);
    if (key == 0x3813 && payload.size() > 2 && payload[2] == 1) return 0;  // removing the marker resets the phone
    const MonReply r = mon_server_message(key, payload.data(), static_cast<std::uint32_t>(payload.size()));
    if (r.kind != MonReplyKind::none && (r.bytes.empty() || r.bytes[0] != payload[0])) std::abort();
    std::vector<std::uint8_t> held;
    mon_server_pending_check(&held);
    mon_server_pending_drop();
    return 0;
}
