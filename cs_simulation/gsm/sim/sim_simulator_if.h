// The carriage between the phone's SIM link layer and the simulated card:
// the host task "SimSimulatorTask" with its mailbox runs the card; the phone
// task SIMULATION_SIM_SIMULATOR_TASK hands the card's answers to the link
// layer's receiver; the "SIM_IF" ports show the traffic ("SIMToSIM",
// "SIMFromSIM") and let a PC tool send command bytes ("SIMTestInput"); the
// card-control requests of the test tools (reset, removal and insertion,
// saving the card's data, toolkit commands and call-control replies) are
// messages to the mailbox. Callers only write the mailbox; the card runs on
// its task alone.
#pragma once

#include <cstdint>
#include <vector>

#include "SimTypes.h"

// A mailbox message: a 16-bit length in host byte order (the bytes after the
// head), a kind byte, the bytes; a phone memory block freed by the reader.
constexpr std::uint8_t SIM_MESSAGE_TRANSFER = 0;
constexpr std::uint8_t SIM_MESSAGE_ATK_COMMAND = 1;
constexpr std::uint8_t SIM_MESSAGE_RESET = 2;
constexpr std::uint8_t SIM_MESSAGE_CALL_CONTROL = 3;
constexpr std::uint8_t SIM_MESSAGE_SAVE_DATA = 4;
constexpr std::uint8_t SIM_MESSAGE_TOGGLE_CARD = 5;
constexpr unsigned SIM_MESSAGE_HEAD = 3;

constexpr std::uint8_t SIM_DIRECTION_TO_PHONE = 0;
constexpr std::uint8_t SIM_DIRECTION_TO_CARD = 1;

// The phone task that delivers the card's answers (task-table entry 29).
constexpr std::uint8_t SIMULATION_SIM_SIMULATOR_TASK = 31;
constexpr std::uint32_t SIM_TEST_INPUT_VECTOR = 1862;
// The most a tool may write to "SIMTestInput" at once: a header, or the
// data of one command.
constexpr std::uint32_t SIM_TEST_INPUT_MAX = 256;

extern SimHandle sim_simulator_task_handle;
extern SimHandle sim_simulator_mailbox;
extern SimHandle sim_simulator_to_sim_port;    // "SIMToSIM"
extern SimHandle sim_simulator_from_sim_port;  // "SIMFromSIM"
extern SimHandle sim_simulator_test_input_port;  // "SIMTestInput"

// ---- Creation and tasks ----
// The simulation start's call: the packet-data stub's and the SMS
// simulation's ports, then the mailbox, the three semaphores, the "SIM_IF"
// ports and the task. Runs once.
void sim_simulator_create();
void kavo_sim_simulator_task(SimWord);
void sim_simulator_if_create_ports();
// The next mailbox message, waiting without a time-out.
std::uint8_t* sim_simulator_mailbox_read();
// Entry of SIMULATION_SIM_SIMULATOR_TASK: every answer of the card, as a
// block {16-bit count, kind 1, bytes}, goes to the phone's receiver.
void sim_simulator_phone_task();
// The phone's receiver of the card's bytes: takes a block and its total
// size, returns the count taken. The SIM link layer names it when its task
// starts; answers that come while none is named are dropped.
using SimCardReceiveFunc = std::uint32_t (*)(const std::uint8_t* block, std::uint32_t size);
void sim_simulator_receiver_set(SimCardReceiveFunc receiver);

// ---- Link ----
using SimSimulatorMessageFunc = void (*)(const std::uint8_t* frame);
// Stores the card's message function and sets the start flag to 1.
void sim_simulator_link_register(const char* name, SimSimulatorMessageFunc func);
// The SIM interface's start flag: 0 until the card has registered its link,
// then 1. The SIM link layer waits for it before its first activation.
std::uint8_t sim_simulator_start_flag();
// The card's outgoing frames: only answers (type 2) go on to the phone.
void sim_simulator_link_send(const char* name, const std::uint8_t* frame, unsigned size);
// The receive loop: a frame per mailbox message to the card. Never returns.
[[noreturn]] void sim_simulator_link_loop();
// The frame the receive loop builds of a mailbox message (empty for a kind
// it does not know).
std::vector<std::uint8_t> sim_simulator_link_frame_build(const std::uint8_t* message);

// ---- Transfer and requests (on the caller's thread) ----
SimResult sim_simulator_if_transfer(std::uint32_t count, const std::uint8_t* bytes, std::uint8_t direction);
SimResult sim_simulator_if_reset();
SimResult sim_simulator_if_atk_command(std::uint32_t count, const std::uint8_t* bytes);
SimResult sim_simulator_if_call_control_reply(std::uint32_t count, const std::uint8_t* bytes);
SimResult sim_simulator_if_save_data();
SimResult sim_simulator_if_toggle_card();
// "SIMTestInput"'s interrupt: the tool's bytes to the card.
void sim_simulator_test_input_interrupt(SimWord port);
// The SIM server's state as last seen before a transfer to the card (0
// while no server has named where its state is read).
std::uint8_t sim_simulator_if_last_server_state();
// Where the SIM server's state byte is read: the phone's SIM server names
// its getter when it is made (null: none).
using SimServerStateFunc = std::uint8_t (*)();
void sim_simulator_server_state_source_set(SimServerStateFunc source);

// ---- The simulated SIM hardware (the link layer's interface set-up) ----
// Each checks its argument; a value outside the allowed ones is an
// assertion.
constexpr std::uint8_t HW_SIM_CLOCK_OFF_LOW = 0, HW_SIM_CLOCK_OFF_HI = 1;
constexpr std::uint8_t HW_SIM_INTERFACE_OFF = 0, HW_SIM_INTERFACE_ON = 1;
constexpr std::uint8_t HW_SIM_UART_372E = 0, HW_SIM_UART_64E = 1, HW_SIM_UART_32E = 2, HW_SIM_UART_16E = 3;
constexpr std::uint8_t HW_SIM_CLOCK_SETUP_1MHZ = 2, HW_SIM_CLOCK_SETUP_3MHZ = 8;
constexpr std::uint8_t HW_SIM_1V8 = 0, HW_SIM_3V = 1;
void hw_sim_clock_stop(std::uint8_t level);
void hw_sim_clock_start();
void hw_sim_power(std::uint8_t state);
void hw_sim_uart_setup(std::uint8_t speed);
void hw_sim_clock_setup(std::uint8_t frequency);
void hw_sim_voltage_set(std::uint8_t voltage);
