// libFuzzer target: texts on the IrDA state port and link-service replies
// from the peer, handed to a phone task that serves them (see
// irda_input_fuzz.h).
#include "irda_input_fuzz.h"

#include "link_fuzz_boot.h"

namespace {

constexpr os_task_id kServer = IRDA_MGR_TASK;
constexpr std::size_t kMaxInput = 512;

link_fuzz::Handover g_input;

void Server() {
    for (;;) {
        g_input.input.wait();
        irda_input_fuzz_one(g_input.data, g_input.size);
        g_input.served.post();
    }
}

// Takes the messages the module's requests post to the stack.
void Idle() {
    for (;;) (void)os_msg_receive();
}

bool Boot() {
    static kt::Tables tables;
    tables.task(kServer, "IRDA_MGR_TASK", Server, 20);
    tables.task(IRDA_TASK, "IRDA_TASK", Idle, 26);
    return link_fuzz::boot(tables, {IRDA_TASK, kServer});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > kMaxInput) return 0;
    g_input.run(data, size, "the IrDA input was not served");
    return 0;
}
