// The command manager: every command for the running phone (keys, URLs,
// pushes, settings, runtime requests and the UI process's datagrams) becomes
// a packet in one queue that the runtime task "sim_main_task" carries out;
// phone messages and display frames go the other way to the UI process over
// the UDP command port.
#pragma once

#include <cstddef>
#include <cstdint>

#include "SimBrowserManager.h"
#include "SimTypes.h"

struct SimFrameBitmap;
class CUIManager;

// Packet types (first byte).
constexpr std::uint8_t PCKT_KEY_EVENT = 1;
constexpr std::uint8_t PCKT_TIMER_EVENT = 2;
constexpr std::uint8_t PCKT_PHONE_MESSGE = 4;
constexpr std::uint8_t PCKT_LCD_REQUEST = 5;
constexpr std::uint8_t PCKT_CHANGE_wUIPort = 6;
constexpr std::uint8_t PCKT_WAKE_UP = 7;
constexpr std::uint8_t PCKT_WINDOW_COMMAND = 8;
constexpr std::uint8_t PCKT_CHARACTER = 9;
// The remote party's function key (the byte after the type): its port
// "FunctionKeyNN" is set, then cleared.
constexpr std::uint8_t PCKT_FUNCTION_KEY = 10;
// Made only inside the process; never accepted from the socket.
constexpr std::uint8_t PCKT_INTERNAL = 254;

// Phone messages.
constexpr std::int16_t PHMSG_SETTINGS_REQ = 20;
constexpr std::int16_t PHMSG_NAVIGATE_HOME = 30;
constexpr std::int16_t PHMSG_NAVIGATE_TO = 31;
constexpr std::int16_t PHMSG_SHUT_DOWN = 96;
constexpr std::int16_t PHMSG_PUSH_CONTENT = 106;
constexpr std::int16_t PHMSG_MIDI_REPLY = 252;  // in-process only
// Internal sub ids.
constexpr std::int16_t SIM_INTERNAL_JAVA_INSTALL = 250;
constexpr std::int16_t SIM_INTERNAL_CANCEL_APP = 251;
constexpr std::int16_t SIM_INTERNAL_STATUS = 253;
constexpr std::int16_t SIM_INTERNAL_PROPERTY = 254;

// The function keys of the simulated network: 0 to 51.
constexpr unsigned SIM_FUNCTION_KEYS = 52;

// Size of the phone message header in front of the data.
constexpr std::size_t SIM_PHONE_HEADER_BYTES = 8;
constexpr std::uint16_t SIM_DEFAULT_UI_PORT = 4444;
constexpr std::uint16_t SIM_DEFAULT_COMMAND_PORT = 4445;
// Largest local file that a file push carries.
constexpr std::size_t SIM_FILE_PUSH_MAX = 46080;

// The command queue's bounds. A packet that would pass either of them is
// dropped with a trace line and counted; a small packet still finds room
// while bulky datagrams fill the bytes. Keys and characters (packets 1 and
// 9) are bound by their own number only: they wait their turn behind
// whatever fills the queue (navigations and the cancel requests they bring
// take the processing task for seconds each), and a key's release is not
// lost after its press. Their bound is half the keyboard mailbox, so that
// the keys let out at once after a long command fit into it beside those
// the keyboard server has not read yet.
constexpr std::size_t SIM_COMMAND_QUEUE_PACKETS = 256;
constexpr std::size_t SIM_COMMAND_QUEUE_BYTES = 2 * 1024 * 1024;
constexpr std::size_t SIM_COMMAND_QUEUE_KEYS = SIM_MBOX_CAPACITY / 2;

struct SimCommandQueueStats {
    std::size_t length = 0;        // packets queued now
    std::size_t bytes = 0;         // their bytes
    std::size_t keys = 0;          // of them keys and characters
    std::size_t peakLength = 0;    // the most packets queued at once
    std::size_t peakBytes = 0;     // the most bytes queued at once
    std::uint64_t dropped = 0;     // packets dropped because the queue was full
    std::uint64_t coalesced = 0;   // cancel requests folded into one already queued
    std::uint64_t received = 0;    // datagrams the receive thread has taken in
};

// Receive side: waiting for the socket, bound, or failed to bind.
enum class SimReceiveState : int { Waiting = 0, Ready = 1, Failed = 2 };

// Set by the start-up before CCommManager_Start: UDP enabled (the standard UI
// is used), the UI managers and the browser manager.
void CCommManager_Configure(bool udpEnabled, CUIManager* uiManager, CBrowserManager* browserManager);
// Reads the ports and the UI peer from the settings; sets the UDP peer. The
// UI port is the [UI] key "UIPort" of the settings file (4444 by default).
void CCommManager_Start();
// Starts the receive thread on `port` (0: any free port). The socket is bound
// to 127.0.0.1.
bool CCommManager_StartReceiveThread(std::uint16_t port);
SimReceiveState CCommManager_ReceiveState();
// Port the receive socket is bound to (0 before).
std::uint16_t CCommManager_ReceivePort();
std::uint16_t CCommManager_CommandPort();
std::uint16_t CCommManager_UiPort();

// Checks a datagram from the socket and queues it; false (with a trace line)
// when it is dropped.
bool CCommManager_AcceptDatagram(const std::uint8_t* data, std::size_t length);

// Body of the runtime task "sim_main_task": never returns.
void CCommManager_ProcessMessagesThread(SimWord parameter);
// One round of the processing task: while the queue is empty, waits up to
// `waitMs` (host::kWaitForever: without limit) for a packet; then carries out
// every queued packet; the number carried out.
int CCommManager_ProcessPending(std::uint32_t waitMs);
std::size_t CCommManager_QueueLength();
SimCommandQueueStats CCommManager_QueueStats();
// Queued phone messages (type 4) with `id`, not yet carried out.
std::size_t CCommManager_QueuedPhoneMessages(std::int16_t id);

void CCommManager_QueueKey(int key, int pressed, int alsoRelease);
void CCommManager_QueueChar(int character, int flag);

// Display and life-cycle events for the UI managers.
void CCommManager_DisplayInit(int width, int height);
void CCommManager_DisplayChanged(SimFrameBitmap* frame, float light);
void CCommManager_PhoneStarting();
void CCommManager_PhoneStarted();
void CCommManager_Shutdown();

// Phone messages to the UI process (only with UDP enabled).
void CCommManager_SendPhoneMessage(int id, const char* a, const char* b, const char* c);
void CCommManager_SendUiMessage(const SimUiMessage* message);
void CCommManager_SendSetting(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                              const char* c, std::size_t cLength);
// The same with zero-terminated texts (null for none).
void CCommManager_SendSetting(int id, const char* a, const char* b, const char* c);
void CCommManager_SendLocal(std::uint16_t port);
// Sends every message of the list that has an id other than -1, and frees it.
void CCommManager_SendUiMessageList(SimUiMessage* list);

// Packet builders: 0 when queued, -1 when not. A cancel request while one is
// still queued is folded into it (0: it will be carried out).
int SimNavigatePacketQueue(const char* url);
int SimJavaInstallPacketQueue();
int SimCancelAppPacketQueue();
int SimStatusPacketQueue(void* record);
int SimPropertyPacketQueue(const char* name, const char* value);
int SimFilePushPacketQueue(const char* path, const char* contentType);
int SimPushContentPacketQueue(const char* headers, std::size_t headerLength, const std::uint8_t* data,
                              std::size_t dataLength);
int SimMidiReplyPacketQueue(void* message);
// A press of function key `key` (0 to 51; -1 for any other).
int SimFunctionKeyPacketQueue(int key);
// Sets and clears the port of function key `key`, as the command queue does
// for its packet; false (with a trace line) for a key outside 0 to 51 or a
// port the phone has not made.
bool SimFunctionKeyPress(int key);
// Queues a packet made inside the process (the bytes are copied).
int CCommManager_EnqueueInternal(const std::uint8_t* packet, std::size_t length);

// Hooks for what later parts of the runtime provide: the MIDI reply to the
// phone's MIDI task and the Java install event (null: nothing is done).
using SimMidiReplyHandler = void (*)(SimWord message);
void CCommManager_SetMidiReplyHandler(SimMidiReplyHandler handler);

// Test hook: stops the receive thread, empties the queue and returns to the
// state at load.
void CCommManagerResetForTest();
