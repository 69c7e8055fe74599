// Device state and host notifications: the runtime side of the host bridge.
// The host's device and browser calls end here; phone and runtime code
// report browser, history, context, warning, property and debug-view events
// to the host's listeners through the bridge's worker queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "SimHostBridge.h"

struct SimUiMessage;

// ---- Device state ----
constexpr int SIM_DEVICE_NONE = 0;
constexpr int SIM_DEVICE_INITIALIZED = 1;
constexpr int SIM_DEVICE_RUNNING = 2;
constexpr int SIM_DEVICE_SHUT_DOWN = 3;

// Writes "Device state: N (name)" to the log (a state change; the start
// writes the state it found once the settings turned the log on).
void SimDeviceStateLog(int state);

bool DeviceIsShutDown();
// Stores the state and reports it to the host on the calling thread, also
// when it does not change; returns the report's result.
int DeviceStateSet(int state);
int DeviceStateGet();

// ---- Host calls ----
// In state 3 the device calls return 1 without effect; the key, load and
// push calls return 0 without effect.
int SimDeviceInitialize();
int SimDevicePowerOn();
int SimDeviceShutdown();
int SimDeviceSetInstanceId(std::int64_t id);
int SimDeviceShowSettings();
int SimDeviceDebugViewsShowing(int shown);
// Sets the configuration property (and, while the phone runs, applies it to
// the browser). Never ends the process.
int SimDeviceSetProperty(const char* name, const char* value);
// -1 while the emulator's own window is used, in every state.
int SimDeviceSetKeyState(int key, int pressed);
// Presses function key `key` of the simulated network (0 to 51) through the
// command queue, window or not; -1 for a key outside that range or a full
// queue.
int SimDeviceFunctionKey(int key);
int SimLoaderPushContent(const char* type, const char* encoding, const char* headers,
                         std::size_t headerLength, const std::uint8_t* data, std::size_t dataLength);
int SimBrowserLoad(const char* url);
// Never supported: -1.
int SimBrowserBack();
int SimBrowserForward();
int SimBrowserReload();
int SimBrowserCancel();

// ---- Display reports (only without the emulator's own window) ----
// Whether the emulator's own window shows the phone's display: the native UI
// is on and this process shows the window. Without it (the native UI off, or
// a start without a window) frames go to the host and the command port's
// peer.
bool SimWindowShowsDisplay();
// Return 1 (and call nothing) while the own window shows the display.
int SimHostLcdInitialized(int width, int height);
int SimHostLcdChanged(int format, const std::uint8_t* bytes, std::size_t length);

// ---- Notifications ----
// Queue for the host bridge's worker: 0 queued (the record is the worker's),
// -1 not queued (the record stays the caller's).
int SimJniQueuePush(SimHostCallback callback, SimHostRecord* record);

int Browser_Request_Sent(const char* url, const char* method, const char* headers,
                         std::size_t headerLength, const std::uint8_t* body, std::size_t bodyLength);
int Browser_Response_Received(const char* requestUrl, int status, const char* responseUrl,
                              const char* contentType, const char* encoding, const char* headers,
                              const std::uint8_t* body, std::size_t bodyLength, std::uint8_t flag);
int Browser_Push_Received(const char* contentType, const char* encoding, const char* headers,
                          std::size_t headerLength, const std::uint8_t* data, std::size_t dataLength,
                          const char* messageType);
int Browser_History_Backed();
int Browser_History_Popped();
int Browser_History_Cleared();
int Browser_History_Pushed(const char* url);
int Browser_History_Trimmed();
int Browser_WML_ContextVariablesCleared();
int Browser_WML_ContextVarChanged(const char* name, const char* value);
int Device_Warning(const char* text);
// `value`: a SimWindowPoint for the location, a SimWindowSize for the size,
// a text for the title; other names queue nothing.
int Property_Changed(const char* name, const void* value);
int Notify_Debug_View(std::uint8_t flag);

// Test hook: receives every warning before it is queued (null to remove).
using DeviceWarningHook = void (*)(const char* text);
void DeviceWarningSetHook(DeviceWarningHook hook);

// ---- Configuration access ----
int SimPropertyGetBool(const char* name, std::uint8_t* value);
int SimPropertyGetInt(const char* name, std::int32_t* value);
int SimPropertyGetString(const char* name, char* buffer, std::size_t size);
int SimPropertySet(const char* name, const char* value);

// ---- Browser hooks (UCS-2 texts) ----
void SimBrowserHistoryBack();
void SimBrowserHistoryCleared();
void SimBrowserHistoryPushed(const std::uint16_t* url);
void SimBrowserHistoryTrimmed();
void SimBrowserContextVarsCleared();
void SimBrowserContextVarChanged(const std::uint16_t* name, const std::uint16_t* value);

// Sends the message to the command port's peer (when not null) and frees it.
void SimUiMessageSendAndFree(SimUiMessage* message);
void SimUiMessageFree(SimUiMessage* message);

// ---- Content hooks ----
// Control characters of `url` become spaces in place.
void SimHttpRequestReport(char* url, int methodCode, const char* headers, std::size_t headerLength,
                          const std::uint8_t* body, std::size_t bodyLength);
const char* SimHttpMethodName(int code);
void SimHttpResponseReport(int status, const char* url, const char* responseUrl, const char* contentType,
                           const char* charset, const char* headers, std::size_t headerLength,
                           const std::uint8_t* body, std::size_t bodyLength, std::uint8_t flag);
// The browser interface's push: header text and content to the phone.
void SimPushContentDeliver(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                           std::size_t contentLength);
int SimPushContentPost(const std::uint8_t* headers, std::size_t headerLength, const std::uint8_t* content,
                       std::size_t contentLength);

// Reports a received or sent push: phone message 103 to the command port's
// peer and `Browser_Push_Received` to the host. The codes index the content
// type and charset tables. Returns the queue's result, -1 when not queued.
int SimPushReport(int contentTypeCode, int charsetCode, const std::uint8_t* headers, std::size_t headerLength,
                  const std::uint8_t* data, std::size_t dataLength, const char* messageType);
// Binary WSP headers as "Name:value" lines, each ended by a line feed, into
// `text` of `size` bytes (zero-terminated); `textLength` receives the length,
// 0 when the headers cannot be decoded.
void SimPushHeadersToText(const std::uint8_t* headers, std::size_t length, char* text, std::size_t size,
                          std::size_t* textLength);
constexpr std::size_t SIM_PUSH_TEXT_BYTES = 16384;
// A push as received over the air: `block` is its content-type value
// followed by its headers.
int SimPushReportReceived(const std::uint8_t* block, std::size_t blockLength, const std::uint8_t* data,
                          std::size_t dataLength);
// An MMS push for the message store (marked as a retrieved message); 0 when
// no store is there, else the store's result.
int SimMmsPushForward(std::uint8_t* pdu, std::size_t length);

// ---- Content code tables ----
struct SimCodeName {
    std::int16_t code;
    const char* name;
};
// IANA character set numbers.
constexpr int SIM_CHARSET_ROWS = 16;
extern const SimCodeName SimCharsetTable[SIM_CHARSET_ROWS];
// WSP well-known content types.
constexpr int SIM_CONTENT_TYPE_ROWS = 56;
extern const SimCodeName SimContentTypeTable[SIM_CONTENT_TYPE_ROWS];
// The name of the first row with `code`, or "" when there is none.
const char* SimCodeTableLookup(const SimCodeName* table, int rows, int code);

// ---- Phone and window hooks ----
// Sets the phone-started flag; returns its previous value.
std::uint8_t DevicePhoneStarted();
void SimVibraSet(int on);
// The phone's light level (below 0.1 is dark); once the phone has started
// the current display frame is shown again with the new light.
void SimBacklightSet(double level);
std::uint8_t SimCacheIsEnabled();
void SimKeyQueue(int key, int pressed, int alsoRelease);
void SimCharQueue(int character, int flag);
// year, month, day, hour, minute, second
void SimHostLocalTime(std::int32_t* fields);
// The last web URL or local file path given to the URL loading (1024 bytes).
char* SimLastLoadedUrl();
constexpr std::size_t SIM_LAST_URL_BYTES = 1024;

// "file:///home/a/b.wml" gives "/home/a/b.wml"; %xx escapes are decoded.
// False (and an empty `path`) for a URL that is not a file URL, an escape of
// zero, an incomplete escape or one that is not hexadecimal, or a path that
// does not fit.
bool SimFileUrlToPath(char* path, std::size_t size, const char* fileUrl);
// 0..15 for a hexadecimal digit, -1 for anything else.
int SimHexDigitValue(char c);

// Test hook: device state back to 0.
void SimDeviceResetForTest();
