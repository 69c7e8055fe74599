#include "sim_drv_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os_mem.h"
#include "sim_drv.h"
#include "sim_l2.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"

namespace {

std::uint8_t g_ins = 0;
std::size_t g_events = 0;

void NoCard(const std::uint8_t*, std::uint32_t) {}

void Free(void* block, bool fast) {
    if (fast && sim_flags.direct_apdu) {
        std::uint16_t code;
        std::memcpy(&code, block, sizeof code);
        if (code == SIM_ANS_OK || code == SIM_ANS_STATUS) os_block_dealloc(static_cast<sim_l2_answer_direct*>(block)->data);
    }
    os_block_dealloc(block);
}

void Event(sim_drv_event* e) {
    ++g_events;
    if (e == &sim_drv_sent_event) return;
    if (e->count > SIM_DRV_RX_MAX) std::abort();
    std::vector<std::uint8_t> record(2 + e->count);
    std::memcpy(record.data(), &e->count, 2);
    std::memcpy(record.data() + 2, e->bytes, e->count);
    if (e->kind == SIM_DRV_EV_ATR) {
        if (e->count > SIM_DRV_ATR_MAX) std::abort();
        sim_l2_received_set(record.data() + 2, e->count);
        sim_l2_atr_parse();
    } else {
        sim_l2_answer(g_ins, e->kind, record.data());
    }
    os_block_dealloc(e);
}

void Init() {
    static bool done = false;
    if (done) return;
    done = true;
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
}

}  // namespace

int sim_drv_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Init();
    if (size < 6) return 0;
    sim_drv_reset_for_test();
    sim_drv_transmit_use(NoCard);
    sim_drv_event_sink_use(Event);
    sim_l2_answer_sink_use(Free);
    const sim_layer_flags saved = sim_flags;
    const std::uint8_t mode = data[0];
    sim_flags.direct_apdu = (mode >> 1) & 1;
    sim_flags.command_class = static_cast<std::uint8_t>((mode >> 2) & 7);
    g_ins = data[1];
    std::size_t at = 5;
    const std::uint8_t n = data[at++];
    const std::size_t data_length = n <= size - at ? n : size - at;
    // The command record the answer building reads.
    std::vector<std::uint8_t> command(SIM_L2_RECORD_SIZE, 0);
    const auto length = static_cast<std::uint16_t>(5 + data_length);
    std::memcpy(command.data() + 2, &length, 2);
    command[4] = SIM_L2_COMMAND;
    command[5] = SIM_CLA_GSM;
    std::memcpy(command.data() + 6, data + 1, 4);
    std::memcpy(command.data() + 10, data + at, data_length);
    at += data_length;
    sim_l2_command_set(command.data());
    sim_drv_idle();
    sim_drv_counters_reset();
    if (mode & 1) {
        sim_drv_atr_start();
    } else {
        const std::uint8_t header[] = {5, SIM_CLA_GSM, data[1], data[2], data[3], data[4]};
        const std::uint16_t expected = data_length ? 1 : data[4] ? data[4] + 3 : 259;
        sim_drv_send(header, expected, SIM_DRV_MODE_T0);
    }
    while (at < size) {
        const std::size_t k = data[at] <= size - at - 1 ? data[at] : size - at - 1;
        std::vector<std::uint8_t> block(3 + k);
        const auto count = static_cast<std::uint16_t>(k);
        std::memcpy(block.data(), &count, 2);
        block[2] = 1;
        std::memcpy(block.data() + 3, data + at + 1, k);
        sim_drv_receive(block.data(), static_cast<std::uint32_t>(block.size()));
        at += 1 + k;
    }
    sim_drv_transmit_use(nullptr);
    sim_drv_event_sink_use(nullptr);
    sim_l2_answer_sink_use(nullptr);
    sim_flags = saved;
    return 1;
}
