// The runtime's way up to the host bridge and the emulator window. Both live
// in the emulator library above the runtime and register one table of entry
// points when the library loads; until then (and in the runtime's own tests)
// every entry answers as "nothing there".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The host callbacks that the bridge's worker thread runs, one per callback
// record of the bridge.
enum class SimHostCallback : int {
    BrowserRequestSent,
    BrowserResponseReceived,
    BrowserPushReceived,
    BrowserHistoryBack,
    BrowserHistoryPopped,
    BrowserHistoryTrimmed,
    BrowserHistoryCleared,
    BrowserHistoryPushed,
    DeviceWarning,
    DevicePropertyChanged,
    NotifyDebugView,
    ContextVariablesCleared,
    ContextVariableChanged,
    Count
};

// Data record of a queued callback. Each owns copies of its texts and bytes;
// whoever takes the record off the queue deletes it, whatever happens to the
// callback. Live records are counted so that tests can see leaks.
struct SimHostRecord {
    SimHostRecord();
    virtual ~SimHostRecord();
    SimHostRecord(const SimHostRecord&) = delete;
    SimHostRecord& operator=(const SimHostRecord&) = delete;
};

struct SimRequestRecord : SimHostRecord {
    std::string url;
    std::string method;
    std::string headers;
    std::vector<std::uint8_t> body;
};

struct SimResponseRecord : SimHostRecord {
    std::string requestUrl;
    std::int32_t status = 0;
    std::string responseUrl;
    std::string contentType;
    std::string contentEncoding;
    std::string headers;
    std::vector<std::uint8_t> body;
    std::uint8_t flag = 0;
};

struct SimPushRecord : SimHostRecord {
    std::string contentType;
    std::string contentEncoding;
    std::string headers;
    std::vector<std::uint8_t> data;
    std::string messageType;
};

// A history-pushed URL or a warning.
struct SimTextRecord : SimHostRecord {
    std::string text;
};

// The values of the window properties, one layout for every party.
struct SimWindowPoint {
    std::int32_t x;
    std::int32_t y;
};
struct SimWindowSize {
    std::int32_t width;
    std::int32_t height;
};

inline constexpr char kPropertyWindowLocation[] = "device.window.location";
inline constexpr char kPropertyWindowSize[] = "device.window.size";
inline constexpr char kPropertyWindowTitle[] = "device.window.title";

struct SimPropertyRecord : SimHostRecord {
    std::string name;  // one of the three names above
    SimWindowPoint location{0, 0};
    SimWindowSize size{0, 0};
    std::string title;
};

struct SimFlagRecord : SimHostRecord {
    std::uint8_t flag = 0;
};

struct SimContextVarRecord : SimHostRecord {
    std::string name;
    std::string value;
};

// Records alive now.
long SimHostRecordsLive();

// The entry points of the host bridge and the window.
struct SimHostBridge {
    // Queues a callback for the worker thread; 0 when queued (the record is
    // then the worker's), -1 when not (the record stays the caller's). Waits
    // while the queue is full.
    int (*queuePush)(SimHostCallback callback, SimHostRecord* record);
    // Direct callbacks, run on the calling thread.
    int (*deviceStateChanged)(int state);
    int (*lcdInitialized)(int width, int height);
    int (*lcdChanged)(int format, const std::uint8_t* bytes, std::size_t length);
    // The bridge's trace hook.
    void (*trace)(const char* text);

    // The window application: the power-on start (1 started, 0 refused).
    int (*appInitInstance)();
    // Window services.
    int (*instanceIdSet)(std::int64_t id);
    int (*showSettings)();
    void (*debugViewsShowing)(int shown);
    void (*vibrationSet)(int on);
    void (*displayInit)(int width, int height);
    void (*displayFrame)(const void* frame, float light);
    void (*statusItemUpdate)(int item, int value);
    void (*statusNumberSet)(int item, int number);
    void (*gatewayChanged)(const char* address);
    void (*connectionModeChanged)(const char* mode);
    int (*proxyEnabledGet)();
    void (*proxySet)(const char* hostPort);
    void (*proxyEnabledSet)(int flag);
    // Whether this process shows the emulator's own window when the native
    // UI is on (1) or runs without one (0).
    int (*windowUsed)();
    // Closes the emulator's own window if it is open or opening; returns at
    // once (the close runs on the window's thread).
    void (*windowClose)();
};

// Installs the bridge (null: back to the empty one). The table must live as
// long as it is installed.
void SimHostBridgeRegister(const SimHostBridge* bridge);
// The installed bridge, or the empty one; never null, every entry set.
const SimHostBridge& SimHost();
