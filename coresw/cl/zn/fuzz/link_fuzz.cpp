// libFuzzer target: any bytes arrive from a link medium as one message. The
// link layer refuses or routes them and ZN_TASK serves what is its own (pipe
// requests and answers among them); no input may crash the phone or stop its
// link task.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kmf_msg.h"
#include "link_fuzz_boot.h"
#include "zn.h"

namespace {

constexpr os_task_id kZnTask = 12;
constexpr os_task_id kDriverTask = 13;  // hosts object 0x09
constexpr zn_address kDriver = 0x0009;
constexpr std::uint8_t kMedia[] = {ZN_MEDIA_YBUS, ZN_MEDIA_MDI, ZN_MEDIA_STI};
constexpr std::size_t kMaxMessage = 600;

link_fuzz::Handover g_input;

// A name query of the driver through ZN_TASK: once it is answered, ZN_TASK
// has served everything the input left in its queues.
void Barrier() {
    static std::uint8_t tid = 0;
    ++tid;
    std::uint8_t* q = kmf_message_new(KMF_HEADER_SIZE + 12, true, ZN_RES_NAME);
    zn_sender_set(q, kDriver);
    zn_tid_set(q, tid);
    zn_msg_id_set(q, 1);
    const std::uint8_t body[] = {0, 0, 0, 0, 0, ZN_MTC, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(zn_body(q), body, sizeof body);
    if (zn_send(q) != ZN_OK) {
        std::fprintf(stderr, "ZN_TASK refused the barrier\n");
        std::abort();
    }
    for (;;) {
        auto* r = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        const bool answer = zn_resource(r) == ZN_RES_NAME && zn_msg_id(r) == 2 && zn_tid(r) == tid;
        kmf_block_free(r);
        if (answer) return;
    }
}

// A medium's receive side: the first byte picks the medium, the rest is the
// message as it arrived.
void Driver() {
    zn_init();
    for (;;) {
        g_input.input.wait();
        if (g_input.size > KMF_HEADER_SIZE) {
            const auto size = static_cast<std::uint32_t>(g_input.size - 1);
            std::uint8_t* m = kmf_block_alloc(size, true);
            std::memcpy(m, g_input.data + 1, size);
            zn_media_set(m, kMedia[g_input.data[0] % sizeof kMedia]);
            if (zn_send_checked(m) != ZN_OK) kmf_block_free(m);
            Barrier();
        }
        g_input.served.post();
    }
}

bool Boot() {
    static kt::Tables tables;
    const unsigned zn = kZnTask - OS_FIRST_STATIC_TASK;
    tables.tasks[zn] = os_builtin_tables.tasks[zn];
    tables.task_names[zn] = os_builtin_tables.task_names[zn];
    // The pipe timers: pipe requests among the input start them.
    for (os_timer_id id = 56; id <= 65; ++id) {
        const unsigned i = id - OS_FIRST_STATIC_TIMER;
        tables.timers[i] = os_builtin_tables.timers[i];
        tables.timer_names[i] = os_builtin_tables.timer_names[i];
    }
    tables.task(kDriverTask, "MONITOR_TASK", Driver, 55, 32, 5);
    return link_fuzz::boot(tables, {kZnTask, kDriverTask});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool booted = Boot();
    (void)booted;
    if (size > kMaxMessage) return 0;
    g_input.run(data, size, "the link layer did not serve the input");
    return 0;
}
