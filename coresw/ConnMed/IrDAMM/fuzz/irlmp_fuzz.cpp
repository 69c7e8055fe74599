// libFuzzer target: LM-PDUs, connectionless segments, IAS queries and IAS
// answers (see irlmp_fuzz.h), handed to a phone task that serves them.
#include "irlmp_fuzz.h"

#include "irda_harness.h"
#include "link_fuzz_boot.h"

namespace {

constexpr os_task_id kServer = 2;

link_fuzz::Handover g_input;

void Server() {
    for (;;) {
        g_input.input.wait();
        irlmp_fuzz_one(g_input.data, g_input.size);
        g_input.served.post();
    }
}

// The stack's tasks only take what IrLMP posts to them.
void Sink() {
    for (;;) (void)os_msg_receive();
}

bool Boot() {
    static kt::Tables tables;
    irda_test::timers(tables);
    irda_test::tasks(tables, Sink, Sink);
    tables.task(kServer, "IRLMP_FUZZ", Server, 90);
    return link_fuzz::boot(tables, {IRDA_TASK, IRDA_MGR_TASK, kServer});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    g_input.run(data, size, "the IrLMP input was not served");
    return 0;
}
