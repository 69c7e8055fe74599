#include "SimDevice.h"

#include "host/instance.h"

#include <strings.h>

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "SimBrowserInterface.h"
#include "SimBrowserManager.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "SimPhoneServices.h"
#include "SimStatusCounters.h"
#include "SimTrace.h"
#include "SimUrlLoading.h"
#include "SimulationStart.h"

namespace {

std::atomic<int> g_state{SIM_DEVICE_NONE};
std::atomic<DeviceWarningHook> g_warningHook{nullptr};
char g_lastLoadedUrl[SIM_LAST_URL_BYTES];

constexpr std::uint16_t kPushContentEvent = 0xDB54;
constexpr std::size_t kTypeBytes = 100;
// The WSP header codec: a block of headers only, and the body length that
// the push path passes (the content's own length is not used).
constexpr std::uint32_t kHeadersOnly = 1;
constexpr std::uint32_t kPushBodyLength = 32;
constexpr int kMmsContentType = 62;
constexpr int kPushCharset = 4;
constexpr int kPushMessage = 103;
constexpr int kMmsKind = 32;

std::string Text(const char* s) { return s ? s : ""; }

// Text of at most `length` bytes, ending early at a zero.
std::string Bounded(const char* s, std::size_t length) {
    if (!s) return std::string();
    return std::string(s, ::strnlen(s, length));
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* data, std::size_t length) {
    if (!data || length == 0) return {};
    return std::vector<std::uint8_t>(data, data + length);
}

void Trace(const char* operation, const char* what) {
    const std::string line = std::string(operation) + " : Error : " + what + "\n";
    SimHost().trace(line.c_str());
}

// Queues the record; a record that could not be queued is dropped here.
int Queue(const char* operation, SimHostCallback callback, std::unique_ptr<SimHostRecord> record) {
    const int result = SimJniQueuePush(callback, record.get());
    if (result == 0) {
        record.release();
    } else {
        Trace(operation, "Could not push request!");
    }
    return result;
}

bool IsHttpUrl(const char* url) { return url && ::strncasecmp(url, "http://", 7) == 0; }

}  // namespace

// ---- Content code tables ----

const SimCodeName SimCharsetTable[SIM_CHARSET_ROWS] = {
    {2026, "Big5"},       {4, "ISO-8859-1"},  {5, "ISO-8859-2"},        {6, "ISO-8859-3"},
    {7, "ISO-8859-4"},    {8, "ISO-8859-5"},  {9, "ISO-8859-6"},        {10, "ISO-8859-7"},
    {11, "ISO-8859-8"},   {12, "ISO-8859-9"}, {17, "Shift_JIS"},        {3, "US-ASCII"},
    {106, "UTF-8"},       {1000, "ISO-10646-UCS-2"}, {253, "Undefined"}, {254, "Unknown"},
};

const SimCodeName SimContentTypeTable[SIM_CONTENT_TYPE_ROWS] = {
    {0, "*/*"},
    {1, "text/*"},
    {2, "text/html"},
    {3, "text/plain"},
    {4, "text/x-hdml"},
    {5, "text/x-ttml"},
    {6, "text/x-vCalendar"},
    {7, "text/x-vCard"},
    {8, "text/vnd.wap.wml"},
    {9, "text/vnd.wap.wmlscript"},
    {11, "multipart/*"},
    {12, "multipart/mixed"},
    {13, "multipart/form-data"},
    {14, "multipart/byteranges"},
    {15, "multipart/alternative"},
    {16, "application/*"},
    {17, "application/java-vm"},
    {18, "application/x-www-form-urlencoded"},
    {19, "application/x-hdmlc"},
    {20, "application/vnd.wap.wmlc"},
    {21, "application/vnd.wap.wmlscriptc"},
    {23, "application/vnd.wap.uaprof"},
    {24, "application/vnd.wap.wtls-ca-certificate"},
    {25, "application/vnd.wap.wtls-user-certificate"},
    {26, "application/x-x509-ca-cert"},
    {27, "application/x-x509-user-cert"},
    {28, "image/*"},
    {29, "image/gif"},
    {30, "image/jpeg"},
    {31, "image/tiff"},
    {32, "image/png"},
    {33, "image/vnd.wap.wbmp"},
    {34, "application/vnd.wap.multipart.*"},
    {35, "application/vnd.wap.multipart.mixed"},
    {36, "application/vnd.wap.multipart.form-data"},
    {37, "application/vnd.wap.multipart.byteranges"},
    {38, "application/vnd.wap.multipart.alternative"},
    {39, "application/xml"},
    {40, "text/xml"},
    {41, "application/vnd.wap.wbxml"},
    {42, "application/x-x968-cross-cert"},
    {43, "application/x-x968-ca-cert"},
    {44, "application/x-x968-user-cert"},
    {45, "text/vnd.wap.si"},
    {46, "application/vnd.wap.sic"},
    {47, "text/vnd.wap.sl"},
    {48, "application/vnd.wap.slc"},
    {49, "text/vnd.wap.co"},
    {50, "application/vnd.wap.coc"},
    {51, "application/vnd.wap.multipart.related"},
    {52, "application/vnd.wap.sia"},
    {53, "text/vnd.wap.connectivity.xml"},
    {54, "application/vnd.wap.connectivity.wbxml"},
    {59, "text/xml"},
    {61, "text/css"},
    {62, "application/vnd.wap.mms-message"},
};

const char* SimCodeTableLookup(const SimCodeName* table, int rows, int code) {
    if (!table) return "";
    for (int i = 0; i < rows; ++i)
        if (table[i].code == code) return table[i].name;
    return "";
}

// ---- Device state ----

bool DeviceIsShutDown() { return g_state.load() == SIM_DEVICE_SHUT_DOWN; }

int DeviceStateSet(int state) {
    // State 3 is final: nothing after it is stored or reported, not even a
    // second 3.
    int current = g_state.load();
    do {
        if (current == SIM_DEVICE_SHUT_DOWN) return 0;
    } while (!g_state.compare_exchange_weak(current, state));
    SimDeviceStateLog(state);
    return SimHost().deviceStateChanged(state);
}

void SimDeviceStateLog(int state) {
    const char* name = state == SIM_DEVICE_INITIALIZED ? "initialised"
                       : state == SIM_DEVICE_RUNNING   ? "running"
                       : state == SIM_DEVICE_SHUT_DOWN ? "shut down"
                                                       : "none";
    SimTraceWritef("Device state: %d (%s)\n", state, name);
}

int DeviceStateGet() { return g_state.load(); }

void SimDeviceResetForTest() { g_state.store(SIM_DEVICE_NONE); }

// ---- Host calls ----

int SimDeviceInitialize() {
    if (DeviceIsShutDown()) return 1;
    return DeviceStateSet(SIM_DEVICE_INITIALIZED);
}

int SimDevicePowerOn() {
    if (DeviceIsShutDown()) return 1;
    const int started = SimHost().appInitInstance();
    if (!started) DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
    return started;
}

int SimDeviceShutdown() {
    if (DeviceIsShutDown()) return 1;
    SimShutdown();
    // Reported by the shutdown; stored here as well should it have given up.
    return DeviceStateSet(SIM_DEVICE_SHUT_DOWN);
}

int SimDeviceSetInstanceId(std::int64_t id) {
    if (DeviceIsShutDown()) return 1;
    // The permanent memory keeps one data folder per instance.
    host::instance_id_set(id);
    return SimHost().instanceIdSet(id);
}

int SimDeviceShowSettings() {
    if (DeviceIsShutDown()) return 1;
    return SimHost().showSettings();
}

int SimDeviceDebugViewsShowing(int shown) {
    if (DeviceIsShutDown()) return 1;
    SimHost().debugViewsShowing(shown);
    return 0;
}

int SimDeviceSetProperty(const char* name, const char* value) {
    if (DeviceIsShutDown()) return 1;
    return SimPropertySet(name, value);
}

int SimDeviceSetKeyState(int key, int pressed) {
    // The emulator's own window takes the keys itself.
    const bool native = SimUIUseNative();
    if (native && SimHost().windowUsed()) return -1;
    if (DeviceIsShutDown()) return 0;
    const std::uint8_t id = static_cast<std::uint8_t>(key & 0xFF);
    // With the native UI but no window to show it, the host's keys go the
    // way the window's keys go: through the command queue.
    if (native) SimKeyQueue(id, pressed != 0, 0);
    else SimKeyPost(id, pressed != 0);
    return 0;
}

int SimDeviceFunctionKey(int key) {
    if (key < 0 || key >= static_cast<int>(SIM_FUNCTION_KEYS)) return -1;
    if (DeviceIsShutDown()) return 0;
    return SimFunctionKeyPacketQueue(key);
}

int SimLoaderPushContent(const char*, const char*, const char* headers, std::size_t headerLength,
                         const std::uint8_t* data, std::size_t dataLength) {
    if (DeviceIsShutDown()) return 0;
    SimPushContentPacketQueue(headers, headerLength, data, dataLength);
    return 0;
}

int SimBrowserLoad(const char* url) {
    if (DeviceIsShutDown()) return 0;
    SimLoadUrl(url);
    return 0;
}

int SimBrowserBack() { return -1; }
int SimBrowserForward() { return -1; }
int SimBrowserReload() { return -1; }
int SimBrowserCancel() { return -1; }

// ---- Display reports ----

bool SimWindowShowsDisplay() { return SimUIUseNative() && SimHost().windowUsed() != 0; }

int SimHostLcdInitialized(int width, int height) {
    if (SimWindowShowsDisplay()) return 1;
    SimHost().lcdInitialized(width, height);
    return 0;
}

int SimHostLcdChanged(int format, const std::uint8_t* bytes, std::size_t length) {
    if (SimWindowShowsDisplay()) return 1;
    SimHost().lcdChanged(format, bytes, bytes ? length : 0);
    return 0;
}

// ---- Notifications ----

int SimJniQueuePush(SimHostCallback callback, SimHostRecord* record) {
    return SimHost().queuePush(callback, record);
}

int Browser_Request_Sent(const char* url, const char* method, const char* headers, std::size_t headerLength,
                         const std::uint8_t* body, std::size_t bodyLength) {
    auto record = std::make_unique<SimRequestRecord>();
    record->url = Text(url);
    record->method = Text(method);
    record->headers = Bounded(headers, headerLength);
    record->body = Bytes(body, bodyLength);
    return Queue("Browser_Request_Sent", SimHostCallback::BrowserRequestSent, std::move(record));
}

int Browser_Response_Received(const char* requestUrl, int status, const char* responseUrl,
                              const char* contentType, const char* encoding, const char* headers,
                              const std::uint8_t* body, std::size_t bodyLength, std::uint8_t flag) {
    auto record = std::make_unique<SimResponseRecord>();
    record->requestUrl = Text(requestUrl);
    record->status = status & 0xFFFF;
    record->responseUrl = Text(responseUrl);
    record->contentType = Text(contentType);
    record->contentEncoding = Text(encoding);
    record->headers = Text(headers);
    record->body = Bytes(body, bodyLength);
    record->flag = flag;
    return Queue("Browser_Response_Received", SimHostCallback::BrowserResponseReceived, std::move(record));
}

int Browser_Push_Received(const char* contentType, const char* encoding, const char* headers,
                          std::size_t headerLength, const std::uint8_t* data, std::size_t dataLength,
                          const char* messageType) {
    auto record = std::make_unique<SimPushRecord>();
    record->contentType = Text(contentType);
    record->contentEncoding = Text(encoding);
    record->headers = Bounded(headers, headerLength);
    record->data = Bytes(data, dataLength);
    record->messageType = Text(messageType);
    return Queue("Browser_Push_Received", SimHostCallback::BrowserPushReceived, std::move(record));
}

int Browser_History_Backed() {
    return Queue("Browser_History_Backed", SimHostCallback::BrowserHistoryBack, nullptr);
}
int Browser_History_Popped() {
    return Queue("Browser_History_Popped", SimHostCallback::BrowserHistoryPopped, nullptr);
}
int Browser_History_Cleared() {
    return Queue("Browser_History_Cleared", SimHostCallback::BrowserHistoryCleared, nullptr);
}
int Browser_History_Trimmed() {
    return Queue("Browser_History_Trimmed", SimHostCallback::BrowserHistoryTrimmed, nullptr);
}

int Browser_History_Pushed(const char* url) {
    auto record = std::make_unique<SimTextRecord>();
    record->text = Text(url);
    return Queue("Browser_History_Pushed", SimHostCallback::BrowserHistoryPushed, std::move(record));
}

int Browser_WML_ContextVariablesCleared() {
    return Queue("Browser_WML_ContextVariablesCleared", SimHostCallback::ContextVariablesCleared, nullptr);
}

int Browser_WML_ContextVarChanged(const char* name, const char* value) {
    auto record = std::make_unique<SimContextVarRecord>();
    record->name = Text(name);
    record->value = Text(value);
    return Queue("Browser_WML_ContextVarChanged", SimHostCallback::ContextVariableChanged, std::move(record));
}

int Device_Warning(const char* text) {
    if (!text) return -1;
    if (DeviceWarningHook hook = g_warningHook.load()) hook(text);
    auto record = std::make_unique<SimTextRecord>();
    record->text = text;
    return Queue("Device_Warning", SimHostCallback::DeviceWarning, std::move(record));
}

void DeviceWarningSetHook(DeviceWarningHook hook) { g_warningHook.store(hook); }

int Property_Changed(const char* name, const void* value) {
    if (!name || !value) return -1;
    auto record = std::make_unique<SimPropertyRecord>();
    if (std::strcmp(name, kPropertyWindowLocation) == 0) {
        std::memcpy(&record->location, value, sizeof record->location);
    } else if (std::strcmp(name, kPropertyWindowSize) == 0) {
        std::memcpy(&record->size, value, sizeof record->size);
    } else if (std::strcmp(name, kPropertyWindowTitle) == 0) {
        record->title = static_cast<const char*>(value);
    } else {
        return -1;
    }
    record->name = name;
    return Queue("Property_Changed", SimHostCallback::DevicePropertyChanged, std::move(record));
}

int Notify_Debug_View(std::uint8_t flag) {
    auto record = std::make_unique<SimFlagRecord>();
    record->flag = flag;
    return Queue("Notify_Debug_View", SimHostCallback::NotifyDebugView, std::move(record));
}

// ---- Configuration access ----

int SimPropertyGetBool(const char* name, std::uint8_t* value) {
    PhoneConfig* config = SimConfigGet();
    if (!config || !value) return -1;
    return config->GetBool(name, value) == 0 ? 0 : -1;
}

int SimPropertyGetInt(const char* name, std::int32_t* value) {
    PhoneConfig* config = SimConfigGet();
    if (!config || !value) return -1;
    return config->GetInt(name, value);
}

int SimPropertyGetString(const char* name, char* buffer, std::size_t size) {
    PhoneConfig* config = SimConfigGet();
    if (!config || !buffer) return -1;
    return config->GetString(name, buffer, size);
}

int SimPropertySet(const char* name, const char* value) {
    if (!name || !value || !SimConfigGet()) return -1;
    // Applied to the running phone only once its browser is registered.
    CBrowserManager* manager = SimBrowserManagerGet();
    if (DeviceStateGet() == SIM_DEVICE_RUNNING && manager->HasBrowser()) manager->SetProperty(name, value);
    return SimConfigSetProperty(name, value);
}

// ---- Browser hooks ----

void SimUiMessageFree(SimUiMessage* message) {
    if (!message) return;
    SimPhone().heapFree(message->a);
    SimPhone().heapFree(message->b);
    SimPhone().heapFree(message->c);
    delete message;
}

void SimUiMessageSendAndFree(SimUiMessage* message) {
    if (message) CCommManager_SendUiMessage(message);
    SimUiMessageFree(message);
}

void SimBrowserHistoryBack() { Browser_History_Backed(); }

void SimBrowserHistoryCleared() {
    SimUiMessageSendAndFree(SimBrowserManagerGet()->ClearHistory());
    Browser_History_Cleared();
}

void SimBrowserHistoryPushed(const std::uint16_t* url) {
    // The whole URL, characters above ASCII escaped.
    const std::string text = SimUcs2UrlToAscii(url);
    const std::size_t size = text.size() + 1;
    char* copy = static_cast<char*>(SimPhone().heapAlloc(size));
    if (copy) SimPhone().heapCopy(copy, text.c_str(), size);
    SimUiMessage* message = SimBrowserManagerGet()->PushHistory(copy);
    // Without a message nobody took the copy over.
    if (!message || message->a != copy) SimPhone().heapFree(copy);
    SimUiMessageSendAndFree(message);
    Browser_History_Pushed(text.c_str());
}

void SimBrowserHistoryTrimmed() {
    SimUiMessageSendAndFree(SimBrowserManagerGet()->TrimHistory());
    Browser_History_Trimmed();
}

void SimBrowserContextVarsCleared() {
    SimUiMessageSendAndFree(SimBrowserManagerGet()->ClearVars());
    Browser_WML_ContextVariablesCleared();
}

void SimBrowserContextVarChanged(const std::uint16_t* name, const std::uint16_t* value) {
    char nameText[256];
    char valueText[256];
    SimUcs2ToAscii(nameText, sizeof nameText, name);
    if (value) {
        SimUcs2ToAscii(valueText, sizeof valueText, value);
    } else {
        std::strcpy(valueText, " ");
    }
    SimUiMessageSendAndFree(SimBrowserManagerGet()->SetVar(nameText, valueText));
    Browser_WML_ContextVarChanged(nameText, valueText);
}

// ---- Content hooks ----

const char* SimHttpMethodName(int code) {
    switch (code) {
    case 8: return "POST";
    case 10: return "HEAD";
    case 12: return "PUT";
    case 14: return "TRACE";
    case 16: return "OPTIONS";
    case 18: return "DELETE";
    default: return "GET";
    }
}

void SimHttpRequestReport(char* url, int methodCode, const char* headers, std::size_t headerLength,
                          const std::uint8_t* body, std::size_t bodyLength) {
    if (!url) return;
    for (char* p = url; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = ' ';
    const std::string headerCopy = headers ? std::string(headers, headerLength) : std::string();
    Browser_Request_Sent(url, SimHttpMethodName(methodCode), headerCopy.c_str(), headerCopy.size() + 1, body,
                         body ? bodyLength : 0);
    if (IsHttpUrl(url)) SimBrowserRequestCount(1);
}

void SimHttpResponseReport(int status, const char* url, const char*, const char* contentType,
                           const char* charset, const char* headers, std::size_t headerLength,
                           const std::uint8_t* body, std::size_t bodyLength, std::uint8_t flag) {
    const std::string headerCopy = headers ? std::string(headers, headerLength) : std::string();
    std::string type = Text(contentType);
    if (type.size() >= kTypeBytes) type.resize(kTypeBytes - 1);
    std::string set = charset ? charset : "ISO-8859-1";
    if (set.size() >= kTypeBytes) set.resize(kTypeBytes - 1);
    Browser_Response_Received(url, status, url, type.c_str(), set.c_str(), headerCopy.c_str(), body,
                              body ? bodyLength : 0, flag);
    if (IsHttpUrl(url)) SimBrowserResponseCount(1);
}

void SimPushContentDeliver(const char* headers, std::size_t headerLength, const std::uint8_t* content,
                           std::size_t contentLength) {
    std::size_t encodedLength = 0;
    std::uint8_t* encoded =
        headers && content && contentLength ? SimHeadersToWsp(headers, headerLength, &encodedLength) : nullptr;
    if (!encoded) {
        Device_Warning("Invalid Headers or Data");
        return;
    }
    SimPushContentPost(encoded, encodedLength, content, contentLength);
    std::free(encoded);
}

int SimPushContentPost(const std::uint8_t* headers, std::size_t headerLength, const std::uint8_t* content,
                       std::size_t contentLength) {
    RZ_Buffer* buffer = SimPhone().bufferNew(static_cast<std::uint32_t>(headerLength));
    void* block = buffer ? SimPhone().uiEventBlockAlloc(contentLength) : nullptr;
    if (!buffer || !block) {
        SimPhone().bufferFree(buffer);
        Device_Warning("Out of memory");
        return -1;
    }
    if (headerLength) std::memcpy(buffer->data, headers, headerLength);
    buffer->length = static_cast<std::uint32_t>(headerLength);
    if (contentLength) std::memcpy(block, content, contentLength);
    if (SimPhone().uiEventPost(kPushContentEvent, reinterpret_cast<SimWord>(buffer), reinterpret_cast<SimWord>(block),
                               contentLength) != 0) {
        SimPhone().bufferFree(buffer);
        SimPhone().uiEventBlockFree(block);
        return -1;
    }
    return 0;
}

void SimPushHeadersToText(const std::uint8_t* headers, std::size_t length, char* text, std::size_t size,
                          std::size_t* textLength) {
    if (textLength) *textLength = 0;
    if (!text || size == 0) return;
    text[0] = '\0';
    if (!headers || length > UINT16_MAX) return;
    std::vector<char> decoded(SIM_PUSH_TEXT_BYTES);
    // Even results (warnings) are success here.
    const auto decode = [&](std::uint32_t flags, std::uint32_t* decodedLength) {
        *decodedLength = static_cast<std::uint32_t>(decoded.size());
        const std::uint32_t result =
            SimPhone().headersDecode(headers, static_cast<std::uint16_t>(length), kPushBodyLength, nullptr, 0, flags,
                                     decoded.data(), decodedLength);
        if (result & 1 || *decodedLength > decoded.size()) *decodedLength = 0;
        return *decodedLength > 0;
    };
    // A block may or may not start with its content-type value.
    std::uint32_t decodedLength = 0;
    if (!decode(kHeadersOnly, &decodedLength) && !decode(0, &decodedLength)) return;

    std::size_t n = 0;
    bool inValue = false;
    bool valueStart = false;
    for (std::uint32_t i = 0; i < decodedLength && n + 1 < size; ++i) {
        const char c = decoded[i];
        if (c == '\r') continue;
        if (c == '\n') {
            inValue = false;
        } else if (!inValue) {
            if (c == ' ') continue;
            if (c == ':') inValue = valueStart = true;
        } else if (valueStart) {
            if (c == ' ') continue;
            valueStart = false;
        }
        text[n++] = c;
    }
    text[n] = '\0';
    if (textLength) *textLength = n;
}

int SimPushReport(int contentTypeCode, int charsetCode, const std::uint8_t* headers, std::size_t headerLength,
                  const std::uint8_t* data, std::size_t dataLength, const char* messageType) {
    if (dataLength == 0) data = nullptr;
    if (!data) dataLength = 0;
    std::vector<char> headerText(SIM_PUSH_TEXT_BYTES);
    std::size_t headerTextLength = 0;
    SimPushHeadersToText(headers, headerLength, headerText.data(), headerText.size(), &headerTextLength);
    const char* typeName = SimCodeTableLookup(SimContentTypeTable, SIM_CONTENT_TYPE_ROWS, contentTypeCode);
    const std::string typeLine =
        std::string(typeName) + "\n" + SimCodeTableLookup(SimCharsetTable, SIM_CHARSET_ROWS, charsetCode);
    CCommManager_SendSetting(kPushMessage, typeLine.c_str(), typeLine.size(), headerText.data(), headerTextLength,
                             reinterpret_cast<const char*>(data), dataLength);
    return Browser_Push_Received(typeName, SimCodeTableLookup(SimCharsetTable, SIM_CHARSET_ROWS, kPushCharset),
                                 headerText.data(), headerTextLength, data, dataLength, messageType);
}

int SimPushReportReceived(const std::uint8_t* block, std::size_t blockLength, const std::uint8_t* data,
                          std::size_t dataLength) {
    // Without a content-type value there is nothing to report.
    if (!block || blockLength == 0) return -1;
    static const char kMms[] = "application/vnd.wap.mms-message";
    const bool mms = blockLength == sizeof kMms && std::memcmp(block, kMms, sizeof kMms - 1) == 0;
    const int code = mms ? kMmsContentType : (block[0] & 0x7F);
    return SimPushReport(code, 0, block, blockLength, data, dataLength, "Received");
}

int SimMmsPushForward(std::uint8_t* pdu, std::size_t length) {
    if (!pdu || !SimPhone().messageStoreOpen()) return 0;
    // Delivered to the store as a retrieved message.
    if (length >= 2 && pdu[1] == 0x80) pdu[1] = 0x84;
    return SimPhone().messageStoreReceive(kMmsKind, pdu, length);
}

// ---- Phone and window hooks ----

std::uint8_t DevicePhoneStarted() {
    const std::uint8_t previous = SimIsPhoneStarted();
    if (!previous) SimMarkPhoneStarted();
    return previous;
}

void SimVibraSet(int on) {
    if (SimIsPhoneStarted()) SimHost().vibrationSet(on);
}

void SimBacklightSet(double level) {
    const std::uint8_t light = level < 0.1 ? 0 : 1;
    SimLightIndicatorSet(light);
    if (!SimIsPhoneStarted()) return;
    SimDisplayFrameReshow(light + 1.0f);
}

std::uint8_t SimCacheIsEnabled() { return SimBrowserManagerGet()->IsCacheOn(); }

void SimKeyQueue(int key, int pressed, int alsoRelease) { CCommManager_QueueKey(key, pressed, alsoRelease); }
void SimCharQueue(int character, int flag) { CCommManager_QueueChar(character, flag); }

void SimHostLocalTime(std::int32_t* fields) {
    if (!fields) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    fields[0] = local.tm_year + 1900;
    fields[1] = local.tm_mon + 1;
    fields[2] = local.tm_mday;
    fields[3] = local.tm_hour;
    fields[4] = local.tm_min;
    fields[5] = local.tm_sec;
}

char* SimLastLoadedUrl() { return g_lastLoadedUrl; }

int SimHexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool SimFileUrlToPath(char* path, std::size_t size, const char* fileUrl) {
    if (!path || size == 0) return false;
    path[0] = '\0';
    static const char kPrefix[] = "file://";
    if (!fileUrl || ::strncasecmp(fileUrl, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* p = fileUrl + sizeof kPrefix - 1;
    if (*p != '/') return false;
    std::size_t n = 0;
    for (; *p; ++p) {
        char c = *p;
        if (c == '%') {
            const int high = SimHexDigitValue(p[1]);
            const int low = high < 0 ? -1 : SimHexDigitValue(p[2]);
            if (low < 0 || (high == 0 && low == 0)) {
                path[0] = '\0';
                return false;
            }
            c = static_cast<char>(high * 16 + low);
            p += 2;
        }
        if (n + 1 >= size) {
            path[0] = '\0';
            return false;
        }
        path[n++] = c;
    }
    path[n] = '\0';
    return true;
}
