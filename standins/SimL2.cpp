#include "SimL2.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "SimServer.h"
#include "os.h"
#include "os_mem.h"
#include "sim_simulator_if.h"

namespace {

// The task's own messages: {1, kind, 16-bit length, bytes}.
constexpr std::uint8_t kAnswer = 0x5A;
constexpr std::uint8_t kResetRequest = 0x5B;
constexpr std::uint8_t kFrameCommand = 1, kFrameControl = 3;

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_received;
std::vector<std::uint8_t> g_receiving;  // the receiver's bytes of the block in hand
std::atomic<bool> g_started{false};

void Post(std::uint8_t kind, const std::vector<std::uint8_t>& bytes) {
    auto* m = static_cast<std::uint8_t*>(os_block_alloc_no_wait(static_cast<std::uint32_t>(bytes.size() + 4)));
    if (!m) return;
    m[0] = 1;
    m[1] = kind;
    const auto length = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(m + 2, &length, sizeof length);
    if (!bytes.empty()) std::memcpy(m + 4, bytes.data(), bytes.size());
    if (!os_msg_send_no_wait(SIM_L2_TASK_ID, reinterpret_cast<SimWord>(m))) os_block_dealloc(m);
}

void Transmit(std::uint8_t type, const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> frame(3 + bytes.size());
    const auto length = static_cast<std::uint16_t>(bytes.size());
    std::memcpy(frame.data(), &length, sizeof length);
    frame[2] = type;
    std::copy(bytes.begin(), bytes.end(), frame.begin() + 3);
    sim_l2_send_hook(frame.data());
}

void Reset() { Transmit(kFrameControl, {1}); }

// Waits for the card's next answer; reset requests that come meanwhile are
// carried out.
std::vector<std::uint8_t> NextAnswer() {
    for (;;) {
        auto* m = reinterpret_cast<std::uint8_t*>(os_msg_receive());
        if (!os_block_known(m)) continue;
        const std::uint8_t kind = m[1];
        std::uint16_t length;
        std::memcpy(&length, m + 2, sizeof length);
        std::vector<std::uint8_t> bytes(m + 4, m + 4 + length);
        os_block_dealloc(m);
        if (kind == kAnswer) return bytes;
        if (kind == kResetRequest) Reset();
    }
}

// One T=0 command: the header, and after the procedure byte the data. The
// answer that ends it (status words, with data for a reading command).
std::vector<std::uint8_t> Command(const std::vector<std::uint8_t>& header, const std::vector<std::uint8_t>& data) {
    Transmit(kFrameCommand, header);
    std::vector<std::uint8_t> answer = NextAnswer();
    if (data.empty() || answer.size() != 1 || answer[0] != header[1]) return answer;
    Transmit(kFrameCommand, data);
    return NextAnswer();
}

bool StatusIs(const std::vector<std::uint8_t>& answer, std::uint8_t sw1) {
    return answer.size() >= 2 && answer[answer.size() - 2] == sw1;
}

// The start: the interface set up, the card reset, EF IMSI read.
void Start() {
    hw_sim_voltage_set(HW_SIM_3V);
    hw_sim_clock_setup(HW_SIM_CLOCK_SETUP_3MHZ);
    hw_sim_uart_setup(HW_SIM_UART_372E);
    hw_sim_power(HW_SIM_INTERFACE_ON);
    hw_sim_clock_start();
    Reset();
    NextAnswer();  // the ATR
    if (!StatusIs(Command({0xA0, 0xA4, 0x00, 0x00, 0x02}, {0x7F, 0x20}), 0x9F)) return;
    if (!StatusIs(Command({0xA0, 0xA4, 0x00, 0x00, 0x02}, {0x6F, 0x07}), 0x9F)) return;
    const std::vector<std::uint8_t> imsi = Command({0xA0, 0xB0, 0x00, 0x00, 0x09}, {});
    if (imsi.size() != 12 || imsi[0] != 0xB0 || imsi[10] != 0x90) return;
    sim_server_standin_imsi_post(imsi.data() + 1);
    g_started.store(true);
}

}  // namespace

void sim_l2_send_hook(const std::uint8_t* frame) {
    std::uint16_t length;
    std::memcpy(&length, frame, sizeof length);
    if (frame[2] == kFrameCommand) {
        sim_simulator_if_transfer(length, frame + 3, SIM_DIRECTION_TO_CARD);
    } else if (frame[2] == kFrameControl && length >= 1 && frame[3] == 1) {
        sim_simulator_if_reset();
    }
}

std::uint32_t sim_l2_receive(const std::uint8_t* block, std::uint32_t size) {
    if (!block || size < 3) return 0;
    std::uint16_t length;
    std::memcpy(&length, block, sizeof length);
    if (length > size - 3) length = static_cast<std::uint16_t>(size - 3);
    std::vector<std::uint8_t> answer;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_receiving.clear();
        for (std::uint16_t i = 0; i < length; ++i) g_receiving.push_back(block[3 + i]);
        answer = g_receiving;
        g_received.push_back(answer);
    }
    Post(kAnswer, answer);
    return length;
}

void sim_l2_standin_entry() {
    sim_simulator_receiver_set(sim_l2_receive);
    Start();
    for (;;) NextAnswer();
}

std::vector<std::vector<std::uint8_t>> sim_l2_standin_received() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_received;
}

void sim_l2_standin_reset_request() { Post(kResetRequest, {}); }

bool sim_l2_standin_started() { return g_started.load(); }
