// The keyboard server "KBD Server" (object 0x1B, resource 0x0C) of
// CORE_HI_TASK: key events from the emulator's keyboard mailbox and from the
// key matrix and power key, long presses and repeats of held keys, the key
// log and the key-input request of tools.
#pragma once

#include <cstdint>
#include <vector>

constexpr std::uint16_t KBD_SERVER_OBJECT = 0x1B;
constexpr std::uint8_t KBD_SERVER_RESOURCE = 0x0C;

constexpr std::uint16_t KBD_KEY_NONE = 0xE000;
constexpr std::uint16_t KBD_KEY_POWER = 0xE001;

// Key event types.
constexpr std::uint8_t KBD_RELEASED = 0;
constexpr std::uint8_t KBD_PRESSED = 1;
constexpr std::uint8_t KBD_LONG_PRESS = 2;
constexpr std::uint8_t KBD_REPEAT = 3;

// The server's timers by their user bytes.
constexpr std::uint8_t KBD_TIMER_POWER_STATE = 161;
constexpr std::uint8_t KBD_TIMER_DEBOUNCE = 162;
constexpr std::uint8_t KBD_TIMER_REPEAT = 163;
constexpr std::uint8_t KBD_TIMER_LONG = 164;
constexpr std::uint8_t KBD_TIMER_FOLLOW_UP = 166;
constexpr std::uint8_t KBD_TIMER_POWER_REPEAT = 169;
constexpr std::uint8_t KBD_TIMER_POWER_LONG = 170;
constexpr std::uint8_t KBD_TIMER_POLL = 175;

constexpr unsigned KBD_LOG_ENTRIES = 256;

// Where the server's interrupt handlers sit: the keypad's IRQ priority and
// the power key's slot of the energy-management ASIC's dispatcher.
constexpr int KBD_KEYPAD_IRQ_PRIORITY = 16;
constexpr std::uint8_t KBD_POWER_KEY_SLOT = 3;

// The start-table entry of CORE_HI_TASK; also what a test task calls to run
// the server in its own task.
void KBDServer_create(std::uint16_t object);
// The same; the server, or null when it could not be registered.
void* KBDServer_new(std::uint16_t object);
void KBDServer_delete();

// What the server reaches outside itself. The defaults are the phone's own:
// framework timers, indications to the subscribers of resource 0x0C, the
// power-off request to resource 0x15, the key matrix scan and power key of
// the board drivers, the terminal-control target state and the keyboard
// mailbox of the simulation runtime.
struct KbdServerPorts {
    void (*timer_start)(std::uint8_t user, std::uint16_t ticks);
    void (*timer_stop)(std::uint8_t user);
    void (*indicate)(const std::uint8_t* bytes, std::uint32_t length);
    void (*power_off_request)(const std::uint8_t* bytes, std::uint32_t length);
    std::uint8_t (*scan)(std::uint8_t* codes, std::uint8_t size);  // as hw_kbd_scan
    std::uint8_t (*power_key_down)();
    std::uint8_t (*target_state)();
    // One mailbox entry without waiting: true with the key code and the
    // pressed flag, false when the mailbox is empty.
    bool (*mailbox_read)(std::uint16_t* key, std::uint8_t* pressed);
};
// Null restores the phone's own.
void kbd_server_ports_set(const KbdServerPorts* ports);

// The server's state back to its start (lists, log and power key freed).
void kbd_server_reset();

// One message of resource 0x0C (transaction id first); every count and
// length is checked against `length`. An empty result: no reply.
// `with_resource` tells whether the reply goes with the resource named.
std::vector<std::uint8_t> kbd_server_message(const std::uint8_t* payload, std::uint32_t length, bool* with_resource);
// A timer's step by its user byte.
void kbd_server_timer(std::uint8_t user);
// The single path of every key event: the key log, then indication 0x00.
// Tests and the host inject keys through it from the server's task.
void kbd_server_key_event(std::uint16_t key, std::uint8_t type);
// Indication 0x10 with the power-key state flag (1 up at start, 0 held).
void kbd_server_power_state_indicate(std::uint8_t flag);

// The key a scan code of the matrix stands for (KBD_KEY_NONE outside it).
std::uint16_t kbd_key_of_scan(std::uint8_t scan);
// One entry of the keyboard mailbox of the simulation runtime, without
// waiting; false when it is empty.
bool kbd_mailbox_read(std::uint16_t* key, std::uint8_t* pressed);
bool kbd_keypad_down();
// Whether a keypad notice waits for its scan (the server's task, or a task
// the phone runs in its place).
bool kbd_keypad_scan_due();
bool kbd_power_key_held();
// How many releases of the power key the server has sent (any thread): a
// key pressed while the power key is still held is another key's press.
unsigned kbd_power_key_releases();
// How many releases of keypad keys the server has sent (any thread): a key of
// the matrix let go and pressed again before the scan has seen it go up is
// still the same press.
unsigned kbd_keypad_releases();

// The interrupt handlers. Each only touches the hardware and sends the
// server a notice ({1, 0x09} keypad, {1, 0x07} power key); the server scans.
// The keypad handler disables the keypad interrupt, which the matrix scan
// enables again; when the notice cannot be sent it enables it itself.
void kbd_keypad_interrupt();
void kbd_power_key_interrupt();
// Installs both handlers and acknowledges a pending power-key interrupt
// (the server's construction).
void kbd_server_interrupts_install();
// The keypad interrupt enabled and the power-key interrupt unmasked, or the
// opposite (the server's start and deactivation).
void kbd_server_interrupts_enable(bool on);
// How often each handler has run.
unsigned kbd_keypad_interrupts();
unsigned kbd_power_key_interrupts();
