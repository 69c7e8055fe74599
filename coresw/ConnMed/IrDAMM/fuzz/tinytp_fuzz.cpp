// libFuzzer target: connect, data and disconnect PDUs from the peer and the
// service's flow control, handed to a phone task that serves them (see
// tinytp_fuzz.h).
#include "tinytp_fuzz.h"

#include "irda_tasks.h"
#include "link_fuzz_boot.h"

namespace {

constexpr os_task_id kServer = 2;
constexpr std::size_t kMaxInput = 2048;

link_fuzz::Handover g_input;

void Server() {
    for (;;) {
        g_input.input.wait();
        tinytp_fuzz_one(g_input.data, g_input.size);
        g_input.served.post();
    }
}

// What TinyTP posts to the stack's tasks is taken and dropped.
void Sink() {
    for (;;) os_msg_receive();
}

bool Boot() {
    static kt::Tables tables;
    tables.task(kServer, "TTP_FUZZ_TASK", Server, 20);
    tables.task(IRDA_TASK, "IRDA_TASK", Sink, 26, 20, 10);
    tables.task(IRDA_MGR_TASK, "IRDA_MGR_TASK", Sink, 78, 20, 5);
    return link_fuzz::boot(tables, {IRDA_TASK, IRDA_MGR_TASK, kServer});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > kMaxInput) return 0;
    g_input.run(data, size, "the TinyTP input was not served");
    return 0;
}
