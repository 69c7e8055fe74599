#include "StartUrlApp.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>

#include "SimDevice.h"
#include "SimJavaSuite.h"
#include "SimStatusCounters.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "os_mem.h"

namespace {

ConnLayer g_app;
std::atomic<unsigned> g_installs{0};

OocWord OnDeviceInfo(void*, std::uint16_t, OocWord record, OocWord, OocWord) {
    SimDeviceInfoFill(reinterpret_cast<void*>(record));
    return 0;
}

// The latest URLs taken: a host that sends URLs without end must not fill
// the memory with them.
std::mutex g_lock;
std::deque<std::string> g_urls;
std::uint64_t g_taken = 0;
constexpr std::size_t kWarnedUrlLength = 200;
constexpr unsigned kWarnedInFull = 10;
constexpr auto kQuietEndsBurst = std::chrono::seconds(10);
std::chrono::steady_clock::time_point g_warned_at{}, g_last_url{};
unsigned g_burst = 0;
std::uint64_t g_unwarned = 0;

OocWord OnUrl(void*, std::uint16_t, OocWord text, OocWord, OocWord) {
    auto* ucs2 = reinterpret_cast<const std::uint16_t*>(text);
    if (!ucs2) return 0;
    std::string url;
    for (const std::uint16_t* p = ucs2; *p; ++p) url += static_cast<char>(*p);
    // The event's UCS-2 copy is the taker's.
    os_block_dealloc(reinterpret_cast<void*>(text));
    // Pages and decks need the phone's browser: the user hears why nothing
    // opens. A host that sends URLs without end gets the first few warnings
    // in full, then one a second with the count of the others; long URLs are
    // cut.
    std::lock_guard<std::mutex> guard(g_lock);
    const auto now = std::chrono::steady_clock::now();
    if (g_burst > 0 && now - g_last_url >= kQuietEndsBurst) g_burst = 0;
    g_last_url = now;
    if (g_burst < kWarnedInFull || now - g_warned_at >= std::chrono::seconds(1)) {
        std::string text = "The browser is not built yet; the page is not opened: ";
        text += url.size() > kWarnedUrlLength ? url.substr(0, kWarnedUrlLength) + "..." : url;
        if (g_unwarned) text += " (and " + std::to_string(g_unwarned) + " more since the last warning)";
        Device_Warning(text.c_str());
        g_warned_at = now;
        g_unwarned = 0;
    } else {
        ++g_unwarned;
    }
    ++g_burst;
    g_urls.push_back(std::move(url));
    if (g_urls.size() > START_URL_APP_URLS_KEPT) g_urls.pop_front();
    ++g_taken;
    return 0;
}

// The installed suite's folder goes to the Java installer, which is not
// built: it is kept.
std::atomic<std::uint32_t> g_folder{0};

OocWord OnInstall(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    g_folder.store(SimMidletInstall());
    g_installs.fetch_add(1);
    return 0;
}

const OocEvent kEvents[] = {
    {START_URL_APP_EVENT_INSTALL, OnInstall},
    {START_URL_APP_EVENT_DEVICE_INFO, OnDeviceInfo},
    {START_URL_APP_EVENT_URL, OnUrl},
    {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 3, sizeof(ConnLayer), "StartUrlApp"};
const std::uint16_t kHostEvents[] = {START_URL_APP_EVENT_URL, START_URL_APP_EVENT_INSTALL,
                                     START_URL_APP_EVENT_DEVICE_INFO, 0};
const std::uint16_t* const kSubscriptions[] = {kHostEvents, nullptr};

}  // namespace

void start_url_app_standin_create(std::uint16_t object) {
    ooc_new(&kClass, &g_app, 0, 0);
    if (CM_ComMgr_Register(&g_app, object, 0) == 0) return;
    CM_ComMgr_SetSubscriptions(&g_app, kSubscriptions);
    CM_ComMgr_SetReady(&g_app);
}

unsigned start_url_app_installs() { return g_installs.load(); }
std::vector<std::string> start_url_app_urls() {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::vector<std::string>(g_urls.begin(), g_urls.end());
}
std::uint64_t start_url_app_urls_taken() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_taken;
}
