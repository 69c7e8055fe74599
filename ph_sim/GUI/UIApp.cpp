#include "UIApp.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "SimConfig.h"
#include "SimDataFolder.h"
#include "SimDevice.h"
#include "SimTrace.h"
#include "JniCallbacks.h"
#include "SimulationStart.h"
#include "UIWindow.h"
#include "host/fatal.h"
#include "host/settings.h"
#include "host/thread.h"

extern char** environ;

namespace {

std::atomic<UIView*> g_view{nullptr};
std::atomic<UIWindowRun> g_windowRun{nullptr};
std::atomic<UIWindowNotice> g_windowNotice{nullptr};

// The settings sheet's proxy fields, until the sheet exists.
std::mutex g_settingsLock;
std::string g_proxy;
int g_useProxy = 0;

constexpr std::size_t kUsageBytes = 4048;
constexpr char kProductTitle[] = "Velto R740 SDK";

void StartSimulationThread() {
    host::Thread thread;
    if (thread.start("SimulationThread", [] { SimulationThread(); })) thread.detach();
}

// The desktop's opener: xdg-open with the file, waited for on a thread of
// its own so that it leaves no zombie behind.
bool DesktopOpen(const std::string& path) {
    char program[] = "xdg-open";
    std::vector<char> argument(path.begin(), path.end());
    argument.push_back('\0');
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    host::Thread waiter;
    if (waiter.start("DocumentViewer", [pid] { ::waitpid(pid, nullptr, 0); })) waiter.detach();
    return true;
}

std::atomic<UIDocumentOpener> g_opener{DesktopOpen};

bool OpenDocument(const char* relative, std::string* why) {
    const std::string path = CUIApp_DocumentPath(relative);
    std::string reason;
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        reason = "The document " + (path.empty() ? std::string(relative) : path) + " is not there.";
    } else if (!g_opener.load()(path)) {
        reason = "No program to show " + path + " could be started (xdg-open).";
    }
    if (reason.empty()) return true;
    SimTrace("CUIApp: %s", reason.c_str());
    if (why) *why = reason;
    return false;
}

}  // namespace

void CUIApp_SetView(UIView* view) { g_view.store(view); }
UIView* CUIApp_GetView() { return g_view.load(); }
void CUIApp_SetWindowRun(UIWindowRun run) { g_windowRun.store(run); }
bool CUIApp_WindowUsed() { return g_windowRun.load() && UIWindowWanted(); }
void CUIApp_SetWindowNotice(UIWindowNotice notice) { g_windowNotice.store(notice); }

bool CUIApp_InitInstance() {
    SimCommandLine* commandLine = SimCommandLineGet();
    if (commandLine && commandLine->help) {
        std::vector<char> usage(kUsageBytes, '\0');
        SimUsageText(usage.data(), usage.size());
        SimPrintf("%s\n%s\n", kProductTitle, usage.data());
        return false;
    }
    if (SimCommandLineStopRequested()) return false;
    const bool native = SimulationInit() != 0;
    // One emulator per data folder: a second one on a folder in use does not
    // start (the check says why on standard error and in the log; the host
    // hears it as an error before the power-on returns).
    std::string refusal;
    if (!SimStartDataFolderCheck(&refusal)) {
        DeviceError(refusal.c_str());
        UIWindowNotice notice = g_windowNotice.load();
        if (native && notice) notice(refusal.c_str());
        return false;
    }
    if (native) {
        if (UIWindowRun run = g_windowRun.load()) return run();
        SimTrace("CUIApp_InitInstance: no emulator window in this build, running without it");
    }
    StartSimulationThread();
    return true;
}

// ---- Settings store ----

std::string CUIApp_RegistryRead(const char* name, const char* def) {
    const std::string fallback = def ? def : "";
    if (!name) return fallback;
    const std::string value = host::registry_read(kUIAppRegistryKey, name, fallback);
    return value.size() < kUIAppValueBytes ? value : fallback;
}

bool CUIApp_RegistryWrite(const char* name, const char* text) {
    if (!name || !text) return false;
    return host::registry_write(kUIAppRegistryKey, name, text);
}

void CUIApp_GetProfileString(const char* name, char* buffer, std::size_t size, const char* def) {
    if (!buffer || size == 0) return;
    std::snprintf(buffer, size, "%s", CUIApp_RegistryRead(name, def).c_str());
}

bool CUIApp_WriteProfileString(const char* name, const char* text) { return CUIApp_RegistryWrite(name, text); }

int CUIApp_GetProfileInt(const char* name, int def) {
    return std::atoi(CUIApp_RegistryRead(name, std::to_string(def).c_str()).c_str());
}

bool CUIApp_WriteProfileInt(const char* name, int value) {
    return CUIApp_RegistryWrite(name, std::to_string(value).c_str());
}

void CUIApp_LoadWindowPos(int* x, int* y) {
    if (x) *x = CUIApp_GetProfileInt("WindowLeft", 120);
    if (y) *y = CUIApp_GetProfileInt("WindowTop", 0);
}

void CUIApp_SaveWindowPos(int x, int y) {
    CUIApp_WriteProfileInt("WindowLeft", x);
    CUIApp_WriteProfileInt("WindowTop", y);
}

void CUIApp_LoadScale(double* x, double* y) {
    auto read = [](const char* name) {
        const double value = std::atof(CUIApp_RegistryRead(name, "0.5").c_str());
        return value == 0.0 ? 0.5 : value;
    };
    if (x) *x = read("ScaleMultX_str");
    if (y) *y = read("ScaleMultY_str");
}

void CUIApp_SaveScale(double x, double y) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", x);
    CUIApp_RegistryWrite("ScaleMultX_str", text);
    std::snprintf(text, sizeof text, "%f", y);
    CUIApp_RegistryWrite("ScaleMultY_str", text);
}

std::string CUIApp_InstallDirGet() {
    const std::string value = host::registry_read(kUIAppInstallKey, "home", "");
    return value.size() < kUIAppValueBytes ? value : std::string();
}

std::string CUIApp_WindowTitle() {
    char title[kUIAppValueBytes] = "";
    if (SimPropertyGetString("title", title, sizeof title) != 0) title[0] = '\0';
    if (title[0] == '\0') return kProductTitle;
    return std::string("(") + title + ") " + kProductTitle;
}

std::string CUIApp_DocumentPath(const char* relative) {
    if (!relative) return std::string();
    std::string dir = CUIApp_InstallDirGet();
    if (dir.empty()) {
        char rundir[kUIAppValueBytes * 4] = "";
        if (SimPropertyGetString("rundir", rundir, sizeof rundir) == 0) dir = rundir;
    }
    if (dir.empty()) return std::string();
    if (dir.back() != '/') dir += '/';
    return dir + relative;
}

void CUIApp_SetDocumentOpener(UIDocumentOpener opener) { g_opener.store(opener ? opener : DesktopOpen); }

bool CUIApp_ShowReleaseNotes(std::string* why) { return OpenDocument(kUIAppReleaseNotes, why); }
bool CUIApp_ShowUserGuide(std::string* why) { return OpenDocument(kUIAppUserGuide, why); }

// ---- Window services ----

void UIVibrationSet(int on) {
    if (UIView* view = CUIApp_GetView()) view->VibrationSet(on);
}

void UIVibrate(int milliseconds) {
    UIVibrationSet(1);
    if (milliseconds > 0) host::sleep_ms(static_cast<std::uint32_t>(milliseconds));
    UIVibrationSet(0);
}

void UIStatusNumberSet(int item, int number) {
    if (UIView* view = CUIApp_GetView()) view->StatusNumberSet(item, number);
}

void UIStatusItemUpdate(int item, int value) {
    if (UIView* view = CUIApp_GetView()) view->StatusItemUpdate(item, value);
}

void UIDisplayInit(int width, int height) {
    UIView* view = CUIApp_GetView();
    if (HOST_CHECK(view != nullptr)) view->DisplayInit(width, height);
}

void UIDisplayFrame(const void* frame, float light) {
    if (UIView* view = CUIApp_GetView()) view->DisplayFrame(frame, light);
}

void UIShowSettingsRequest() {
    if (UIView* view = CUIApp_GetView()) view->ShowSettings();
}

void UIGatewayChanged(const char*) {}

void UIConnectionModeChanged(const char* mode) {
    static const char* const kModes[] = {"unsecure_connection_less", "unsecure_connection_oriented",
                                         "secure_connection_less", "secure_connection_oriented"};
    if (!mode) return;
    for (const char* known : kModes) {
        if (::strcasecmp(mode, known) != 0) continue;
        if (UIView* view = CUIApp_GetView()) view->SettingsPagesRefresh();
        return;
    }
}

int UIGatewayAddress() { return 0; }

int UIProxyEnabledGet() {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_useProxy == 1 ? 1 : 0;
}

void UIProxySet(const char* hostPort) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_proxy = hostPort ? hostPort : "";
}

void UIProxyEnabledSet(int flag) {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    g_useProxy = flag;
}

std::string UIProxyGet() {
    std::lock_guard<std::mutex> lock(g_settingsLock);
    return g_proxy;
}

void UIDebugViewsShowing(int shown) {
    if (UIView* view = CUIApp_GetView()) view->DiagnosticsMenuCheck(shown != 0);
    CUIApp_RegistryWrite("DiagnosticsWindow", shown ? "On" : "Off");
}

int UIInstanceIdSet(std::int64_t id) {
    UIView* view = CUIApp_GetView();
    return view ? view->InstanceIdSet(id) : 0;
}

int UIShowSettings() {
    UIView* view = CUIApp_GetView();
    return view ? view->ShowSettings() : 0;
}
