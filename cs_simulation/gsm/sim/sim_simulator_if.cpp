/*
 * Carries bytes between the phone side and the simulated card's task, through a mailbox one way
 * and the phone's message queue the other. A command or request becomes a message block, which the
 * link loop turns into a frame for the registered message function; the answer returns through the
 * link send, and the phone task hands it to the registered receiver. A block is the sender's until
 * a queue takes it, then the reader's to free. Creation must run before any transfer or request,
 * since it fills in the handles they use.
 */
#include "sim_simulator_if.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "SimOS.h"
#include "SimTrace.h"
#include "gpds_stub.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"
#include "sim_simulator.h"
#include "sms_sim.h"
#include "simulation_ext_if.h"

SimHandle sim_simulator_task_handle;
SimHandle sim_simulator_mailbox;
SimHandle sim_simulator_to_sim_port;
SimHandle sim_simulator_from_sim_port;
SimHandle sim_simulator_test_input_port;

namespace {

SimHandle g_hw_semaphore;
SimHandle g_sim_semaphore;
SimHandle g_semaphore;
// The callbacks are atomic because they may be set on one thread and called on another. Each user
// loads the pointer once into a local, so the null test and the call see the same function.
std::atomic<SimSimulatorMessageFunc> g_message_func{nullptr};
std::atomic<std::uint8_t> g_server_state{0};
std::atomic<SimServerStateFunc> g_server_state_source{nullptr};
std::atomic<SimCardReceiveFunc> g_receiver{nullptr};
std::atomic<std::uint8_t> g_start_flag{0};
constexpr std::uint16_t kTaskPriority = 1;
constexpr std::uint16_t kTaskStack = 16384;

void Refused(const char* what) {
    char line[160];
    std::snprintf(line, sizeof line, "SIM link: %s", what);
    SimTraceWriteFolded("sim link refused", line);
}

// Sends a mailbox message of `kind` with `count` bytes.
SimResult Post(std::uint8_t kind, std::uint32_t count, const std::uint8_t* bytes) {
    // The length field and the mailbox's own length argument are both 16 bits wide. The limit
    // leaves room for the head, so neither cast below can wrap. A longer request is traced and
    // dropped, and the caller still gets SIM_OK.
    if (count > 0xFFFFu - SIM_MESSAGE_HEAD) {
        Refused("a request too long for a mailbox message");
        return SIM_OK;
    }
    auto* m = static_cast<std::uint8_t*>(simulation_os_if_alloc(count + SIM_MESSAGE_HEAD));
    if (!HOST_CHECK(m != nullptr && "msg")) return SIM_OK;
    const auto length = static_cast<std::uint16_t>(count);
    // The head is the length of the bytes alone, in host order, then the kind. Five bytes of data
    // give length 5 in a block of 5 plus the head.
    std::memcpy(m, &length, sizeof length);
    m[2] = kind;
    // Requests without data pass a null pointer, so the copy is skipped for a zero count.
    if (count > 0) std::memcpy(m + SIM_MESSAGE_HEAD, bytes, count);
    const SimResult result =
        OSMboxWrite(sim_simulator_mailbox, reinterpret_cast<SimWord>(m), static_cast<std::uint16_t>(count + 3), 0);
    // A message the mailbox did not take stays the sender's.
    if (result != SIM_OK) simulation_os_if_free(m);
    return result;
}

}  // namespace

// ---- Creation and tasks ----

void sim_simulator_create() {
    static std::once_flag once;
    // Runs the creation once however many callers arrive; a concurrent caller waits until it has
    // finished and then finds the handles filled in.
    std::call_once(once, [] {
        gpds_stub_ports_init();
        kavo_sms_simulation_init();
        // The task comes last: it reads the mailbox's and the ports' handles
        // from its start on.
        HOST_ASSERT(SIM_OK == OSMboxCreate("SimSimulatorMailbox", MBOX_TYPE_FIFO, &sim_simulator_mailbox));
        // The create calls are themselves the assertion's argument, here and in the port setup, so
        // HOST_ASSERT must evaluate it in every build or nothing would be created.
        HOST_ASSERT(SIM_OK == OSSemCreate("SimSimulatorHwSemaphore", SEM_TYPE_RESERVE, &g_hw_semaphore));
        HOST_ASSERT(SIM_OK == OSSemCreate("SimSimulatorSimSemaphore", SEM_TYPE_RESERVE, &g_sim_semaphore));
        HOST_ASSERT(SIM_OK == OSSemCreate("SimSimulatorSemaphore", SEM_TYPE_RESERVE, &g_semaphore));
        sim_simulator_if_create_ports();
        HOST_ASSERT(SIM_OK == OSTaskCreate("SimSimulatorTask", kavo_sim_simulator_task, kTaskPriority, kTaskStack,
                                           TASK_STATUS_READY, &sim_simulator_task_handle));
    });
}

// The task's body is the card's start followed by the link's receive loop, so it does not return.
void kavo_sim_simulator_task(SimWord) { sim_simulator_init(); }

void sim_simulator_if_create_ports() {
    HOST_ASSERT(SIM_OK == HWCreate("SIMToSIM", "SIM_IF", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &sim_simulator_to_sim_port));
    HOST_ASSERT(SIM_OK == HWCreate("SIMFromSIM", "SIM_IF", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &sim_simulator_from_sim_port));
    HOST_ASSERT(SIM_OK == HWCreate("SIMTestInput", "SIM_IF", KAVO_HW_DIRECTION_OUTPUT, 8, KAVO_HW_LENGTH_UNKNOWN,
                                   KAVO_HW_NOT_BUFFERED, 0, nullptr, &sim_simulator_test_input_port));
    HOST_ASSERT(SIM_OK == IntVectorCreate(SIM_TEST_INPUT_VECTOR));
    HOST_ASSERT(SIM_OK == IntVectorSetClearType(SIM_TEST_INPUT_VECTOR, KAVO_INT_CLEAR_AUTOMATICALLY));
    // The handler is attached before the port is tied to the vector, and the vector is enabled
    // last, so the first input change already finds its handler and its port in place.
    IntVectorAttach(SIM_TEST_INPUT_VECTOR, sim_simulator_test_input_interrupt);
    HOST_ASSERT(SIM_OK == HWSetInterruptVector(sim_simulator_test_input_port, SIM_TEST_INPUT_VECTOR,
                                               KAVO_INT_RANGE_ANY_CHANGE, 0, 0, 0, 0, KAVO_INT_TYPE_EDGE));
    HOST_ASSERT(SIM_OK == IntVectorEnable(SIM_TEST_INPUT_VECTOR));
}

// Blocks until a message arrives. The block returned is the caller's, which has to free it.
std::uint8_t* sim_simulator_mailbox_read() {
    SimWord location = 0;
    const SimResult result =
        OSMboxRead(sim_simulator_mailbox, KAVO_FOREVER, &location, nullptr, nullptr, nullptr, nullptr, nullptr);
    HOST_ASSERT(result == SIM_OK);
    return reinterpret_cast<std::uint8_t*>(location);
}

void sim_simulator_phone_task() {
    for (;;) {
        const SimWord word = os_msg_receive();
        auto* message = reinterpret_cast<std::uint8_t*>(word);
        // Only the card's answer blocks come here; anything else is dropped.
        if (!os_block_known(message)) continue;
        std::uint16_t length;
        std::memcpy(&length, message, sizeof length);
        // The length in the head is checked against the size the block was allocated with, so the
        // copy below can't read past its end.
        if (os_block_requested_size(message) < length + SIM_MESSAGE_HEAD) {
            os_block_dealloc(message);
            continue;
        }
        const SimCardReceiveFunc receiver = g_receiver.load();
        // The receiver gets a copy of its own with the kind byte set to 1. That copy is freed as
        // soon as the receiver returns, so it must not keep the pointer.
        auto* copy = receiver ? static_cast<std::uint8_t*>(os_block_alloc(length + SIM_MESSAGE_HEAD)) : nullptr;
        if (copy) {
            std::memcpy(copy, &length, sizeof length);
            copy[2] = 1;
            std::memcpy(copy + SIM_MESSAGE_HEAD, message + SIM_MESSAGE_HEAD, length);
            receiver(copy, static_cast<std::uint32_t>(length + SIM_MESSAGE_HEAD));
            os_block_dealloc(copy);
        } else if (!receiver) {
            Refused("a card answer before the link layer named its receiver");
        }
        os_block_dealloc(message);
    }
}

void sim_simulator_receiver_set(SimCardReceiveFunc receiver) { g_receiver.store(receiver); }

// ---- Link ----

void sim_simulator_link_register(const char*, SimSimulatorMessageFunc func) {
    // The function is stored before the flag, so whoever reads the flag as 1 also finds a function
    // to call.
    g_message_func.store(func);
    g_start_flag.store(1);
}

std::uint8_t sim_simulator_start_flag() { return g_start_flag.load(); }

void sim_simulator_link_send(const char*, const std::uint8_t* frame, unsigned size) {
    // Only answer frames go to the phone; a null, short or differently typed frame is dropped
    // silently. The frame's head is cut off here and the transfer writes a message head in its
    // place.
    if (!frame || size < SIM_FRAME_HEAD || sim_link_frame_type(frame) != SIM_FRAME_ANSWER) return;
    sim_simulator_if_transfer(size - SIM_FRAME_HEAD, frame + SIM_FRAME_HEAD, SIM_DIRECTION_TO_PHONE);
}

// Translates a message kind into a frame type and its leading bytes. It trusts the length in the
// head, which Post wrote together with the block. An unknown kind gives an empty vector, which the
// loop takes as nothing to deliver.
std::vector<std::uint8_t> sim_simulator_link_frame_build(const std::uint8_t* message) {
    std::uint16_t length;
    std::memcpy(&length, message, sizeof length);
    const std::uint8_t* bytes = message + SIM_MESSAGE_HEAD;
    const std::vector<std::uint8_t> body(bytes, bytes + length);
    switch (message[2]) {
    case SIM_MESSAGE_TRANSFER: return sim_link_frame_make(SIM_FRAME_COMMAND, body);
    case SIM_MESSAGE_ATK_COMMAND: {
        // The announcement at the next STATUS, with the command's total
        // length in the form the card reads.
        const std::uint8_t second = length > 1 ? bytes[1] : 0;
        const std::uint8_t third = length > 2 ? bytes[2] : 0;
        // The total counts the tag and length bytes too. A second byte of 0x09 gives x = 0x0B and
        // y = 0. With the two-byte length 0x81 0x90, x stays 0x81 and y = 0x93, the three leading
        // bytes added. Missing bytes count as 0.
        const std::uint8_t x = second == 0x81 ? 0x81 : static_cast<std::uint8_t>(second + 2);
        const std::uint8_t y = second == 0x81 ? static_cast<std::uint8_t>(third + 3) : 0;
        std::vector<std::uint8_t> b = {3, 0x91, 0xF2, 0x00, 0x01, x, y};
        b.insert(b.end(), body.begin(), body.end());
        return sim_link_frame_make(SIM_FRAME_TOOLKIT, b);
    }
    case SIM_MESSAGE_RESET: return sim_link_frame_make(SIM_FRAME_CONTROL, {1});
    case SIM_MESSAGE_CALL_CONTROL: {
        // Shares the toolkit frame type with the command above; the first byte, 4 here and 3
        // there, tells them apart.
        std::vector<std::uint8_t> b = {4, 0, 0, 0};
        b.insert(b.end(), body.begin(), body.end());
        return sim_link_frame_make(SIM_FRAME_TOOLKIT, b);
    }
    case SIM_MESSAGE_SAVE_DATA: return sim_link_frame_make(SIM_FRAME_DATA_CONTROL, {4, 1});
    case SIM_MESSAGE_TOGGLE_CARD: return sim_link_frame_make(SIM_FRAME_CONTROL, {2});
    default: return {};
    }
}

void sim_simulator_link_loop() {
    for (;;) {
        std::uint8_t* message = sim_simulator_mailbox_read();
        // Loaded anew for each message, and required even when the message yields no frame, so
        // registration has to come before the loop's first message.
        const SimSimulatorMessageFunc func = g_message_func.load();
        if (!func) host::assert_failed("sim_simulator_message_func", __FILE__, __LINE__);
        const std::vector<std::uint8_t> frame = message ? sim_simulator_link_frame_build(message)
                                                        : std::vector<std::uint8_t>{};
        // The frame holds its own copy of the bytes, so the message can go before the function
        // runs. The frame itself lives only until that call returns.
        simulation_os_if_free(message);
        if (!frame.empty()) func(frame.data());
    }
}

// ---- Transfer and requests ----

SimResult sim_simulator_if_transfer(std::uint32_t count, const std::uint8_t* bytes, std::uint8_t direction) {
    // Towards the card the result is the mailbox's, and SIM_OK means at most that the command was
    // queued, not that the card has answered. Towards the phone the result is SIM_OK even if the
    // block was not delivered.
    if (direction == SIM_DIRECTION_TO_CARD) {
        HWOutput(sim_simulator_to_sim_port, count, bytes);
        const SimServerStateFunc source = g_server_state_source.load();
        // The state is recorded before the command is posted, so it is already in place when the
        // card's task wakes for it. Without a source it is 0.
        g_server_state.store(source ? source() : 0);
        return Post(SIM_MESSAGE_TRANSFER, count, bytes);
    }
    if (direction != SIM_DIRECTION_TO_PHONE) {
        host::assert_report("0", __FILE__, __LINE__);
        return SIM_OK;
    }
    HWOutput(sim_simulator_from_sim_port, count, bytes);
    // The bytes have already gone to the output port, so an oversized answer still shows there but
    // isn't delivered. The card's longest answer, 259 bytes, is far below the limit.
    if (count > 0xFFFFu - SIM_MESSAGE_HEAD) return SIM_OK;
    auto* block = static_cast<std::uint8_t*>(simulation_os_if_alloc(count + SIM_MESSAGE_HEAD));
    if (!HOST_CHECK(block != nullptr && "msg")) return SIM_OK;
    const auto length = static_cast<std::uint16_t>(count);
    std::memcpy(block, &length, sizeof length);
    block[2] = SIM_MESSAGE_TRANSFER;
    if (count > 0) std::memcpy(block + SIM_MESSAGE_HEAD, bytes, count);
    // A block the phone's queue did not take stays the sender's.
    if (simulation_os_if_call(SIMULATION_SIM_SIMULATOR_TASK, block) != 1) simulation_os_if_free(block);
    return SIM_OK;
}

// This and the requests below only queue a message; the card acts on it later, in the link loop,
// in the order the mailbox hands messages out.
SimResult sim_simulator_if_reset() { return Post(SIM_MESSAGE_RESET, 0, nullptr); }
SimResult sim_simulator_if_atk_command(std::uint32_t count, const std::uint8_t* bytes) {
    return Post(SIM_MESSAGE_ATK_COMMAND, count, bytes);
}
SimResult sim_simulator_if_call_control_reply(std::uint32_t count, const std::uint8_t* bytes) {
    return Post(SIM_MESSAGE_CALL_CONTROL, count, bytes);
}
SimResult sim_simulator_if_save_data() { return Post(SIM_MESSAGE_SAVE_DATA, 0, nullptr); }
SimResult sim_simulator_if_toggle_card() { return Post(SIM_MESSAGE_TOGGLE_CARD, 0, nullptr); }

void sim_simulator_test_input_interrupt(SimWord port_word) {
    const auto port = static_cast<SimHandle>(port_word);
    std::uint8_t first = 0;
    std::uint32_t pending = 0;
    // Asks how many bytes wait so that the buffer can be sized for them; HWInput then sets length
    // to the number really read, and only that many are sent.
    if (HWCheck(port, &pending, &first) != SIM_OK || pending == 0) return;
    std::vector<std::uint8_t> buffer(pending);
    std::uint32_t length = pending;
    if (HWInput(port, &length, buffer.data()) != SIM_OK || length == 0) return;
    // An input over the limit is dropped whole, not cut, so the card never sees part of a command
    // from here. One within it takes the same path as a command from the phone.
    if (length > SIM_TEST_INPUT_MAX) return Refused("a test input longer than one command's bytes");
    sim_simulator_if_transfer(length, buffer.data(), SIM_DIRECTION_TO_CARD);
}

// Gives the state sampled at the latest transfer to the card, not the current one; 0 before the
// first.
std::uint8_t sim_simulator_if_last_server_state() { return g_server_state.load(); }

void sim_simulator_server_state_source_set(SimServerStateFunc source) { g_server_state_source.store(source); }

// ---- The simulated SIM hardware ----

void hw_sim_clock_stop(std::uint8_t level) {
    HOST_CHECK(level == HW_SIM_CLOCK_OFF_LOW || level == HW_SIM_CLOCK_OFF_HI);
}
// The hardware calls keep no state: they check their argument at most, so stopping the clock or
// cutting the power has no effect on how the card's task handles messages.
void hw_sim_clock_start() {}
void hw_sim_power(std::uint8_t state) { HOST_CHECK(state == HW_SIM_INTERFACE_OFF || state == HW_SIM_INTERFACE_ON); }
// A range check, unlike its neighbours: every speed code up to HW_SIM_UART_16E passes, so that
// constant has to stay the highest.
void hw_sim_uart_setup(std::uint8_t speed) { HOST_CHECK(speed <= HW_SIM_UART_16E); }
void hw_sim_clock_setup(std::uint8_t frequency) {
    HOST_CHECK(frequency == HW_SIM_CLOCK_SETUP_1MHZ || frequency == HW_SIM_CLOCK_SETUP_3MHZ);
}
void hw_sim_voltage_set(std::uint8_t voltage) { HOST_CHECK(voltage == HW_SIM_1V8 || voltage == HW_SIM_3V); }
