// The second bank of function keys of the PC side: 30 one-bit ports whose
// keys run their function inside the phone OS. Key 1 plugs in an accessory
// whose identifier the PC side wrote into a text port, key 2 removes it; the
// phone hears both as an indication of the accessory server's resource, as
// if the accessory hardware had reported the change.
#pragma once

#include <cstdint>

#include "SimTypes.h"
#include "kavo_rpc.h"

constexpr unsigned KAVO_UI_FUNCTIONKEY_COUNT = 30;
constexpr std::uint32_t KAVO_UI_FUNCTIONKEY_VECTOR = 50;
constexpr std::uint8_t KAVO_UI_ACCESSORY_RESOURCE = 0x1C;
constexpr std::uint8_t KAVO_UI_ACCESSORY_IND = 0x12;
constexpr std::uint32_t KAVO_UI_ACCESSORY_ID_MAX = 255;  // characters read from the accessory-id port

// "UIFunctionKey00" to "UIFunctionKey29", in key order.
extern SimHandle UIFunctionKeyHandles[KAVO_UI_FUNCTIONKEY_COUNT];
extern SimHandle KavoPrintfTraceHandle;         // "KavoPrintfTrace"; nothing writes it
extern SimHandle KavoUiAccessoryIdHandle;       // "PORT_UI_FUNCTIONS_ACCESSORY_ID"

using KavoUiFunctionKeyAction = void (*)();
// Index = key number; null: the key does nothing.
extern const KavoUiFunctionKeyAction kavo_ui_functionkey_table[KAVO_UI_FUNCTIONKEY_COUNT];

// At simulation start: vector 50 with its interrupt function, the 30 key
// ports on it, the trace port and the accessory-id port. Every step that
// fails is a failed assertion naming the call. Runs once.
void kavo_ui_functionkeys_init();
// The vector's interrupt function, on the host thread that writes a key:
// a key set to non-zero posts kavo_ui_functionkey_run with its number.
void kavo_ui_functionkey_button_interrupt(SimWord port);
// In KAVORPC_TASK: runs the function of the key in argument 2.
std::uint16_t kavo_ui_functionkey_run(KavoNOS_RPCMsg* message);

// Key 1: the accessory-id port's decimal text (0 when it is not a number)
// plugged in; key 2: removed.
void kavo_ui_accessory_connect();
void kavo_ui_accessory_disconnect();
// The accessory indication {0, 0x12, identifier or 0, 0} from the accessory
// resource: to every subscriber of 0x1C with receiver object 0, else to the
// task that hosts the object (none: dropped; a full queue: freed).
void kavo_ui_accessory_indication(bool connect, std::uint8_t identifier, std::uint16_t receiver);
// The identifier of a decimal text, 0 for a text that is not a number.
std::uint8_t kavo_ui_accessory_id_parse(const char* text);
