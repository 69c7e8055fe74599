// The emulator application: the power-on start, the settings store, the
// window title, the help documents and the window services that the
// simulation runtime calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What the window services need of the phone view; the emulator window
// installs its view here once it exists. Without a view the services only
// keep their settings.
class UIView {
public:
    virtual ~UIView() = default;
    virtual void VibrationSet(int on) = 0;
    virtual void StatusNumberSet(int item, int number) = 0;
    virtual void StatusItemUpdate(int item, int value) = 0;
    virtual void DisplayInit(int width, int height) = 0;
    virtual void DisplayFrame(const void* frame, float light) = 0;
    // Menu command 32774: opens the settings sheet and returns when it closes.
    virtual int ShowSettings() = 0;
    virtual void SettingsPagesRefresh() = 0;
    virtual void DiagnosticsMenuCheck(bool shown) = 0;
    virtual int InstanceIdSet(std::int64_t id) = 0;
};

void CUIApp_SetView(UIView* view);
UIView* CUIApp_GetView();

// The power-on start, on the caller's thread: true after the start (with the
// emulator's own window only after the window has closed), false when it is
// refused.
bool CUIApp_InitInstance();
// The emulator's own window: runs from the start to the window's close on
// the power-on thread. Installed by the window; without one the start runs
// without a window.
using UIWindowRun = bool (*)();
void CUIApp_SetWindowRun(UIWindowRun run);
// Whether the start with the native UI shows the emulator's own window: a
// window is installed and this process can open one.
bool CUIApp_WindowUsed();
// Tells the user, in the window's place, why the emulator does not start.
using UIWindowNotice = void (*)(const char* text);
void CUIApp_SetWindowNotice(UIWindowNotice notice);

// ---- Settings store: string values under the emulator's key ----
inline constexpr char kUIAppRegistryKey[] = "HKCU\\Software\\Velto\\R740 SDK";
inline constexpr char kUIAppInstallKey[] = "HKLM\\Software\\Velto\\Velto R740 SDK 1.0";
constexpr std::size_t kUIAppValueBytes = 256;

// The value, or `def` when it is missing or longer than 255 bytes.
std::string CUIApp_RegistryRead(const char* name, const char* def);
bool CUIApp_RegistryWrite(const char* name, const char* text);
// Copies the value (cut to the buffer) into `buffer` of `size` bytes.
void CUIApp_GetProfileString(const char* name, char* buffer, std::size_t size, const char* def);
bool CUIApp_WriteProfileString(const char* name, const char* text);
int CUIApp_GetProfileInt(const char* name, int def);
bool CUIApp_WriteProfileInt(const char* name, int value);
void CUIApp_LoadWindowPos(int* x, int* y);
void CUIApp_SaveWindowPos(int x, int y);
void CUIApp_LoadScale(double* x, double* y);
void CUIApp_SaveScale(double x, double y);
std::string CUIApp_InstallDirGet();
// "Velto R740 SDK", preceded by "(title) " when the property "title" is set.
std::string CUIApp_WindowTitle();
// The help documents, in the doc folder of the install directory (the
// install key's "home"), else of the run directory.
inline constexpr char kUIAppReleaseNotes[] = "doc/Velto_R740_SDK_Release_Notes.htm";
inline constexpr char kUIAppUserGuide[] = "doc/Velto_R740_SDK_User_Guide.htm";
std::string CUIApp_DocumentPath(const char* relative);
// Asks the desktop to open a file; false when no viewer could be started.
// The desktop's own (xdg-open) unless one is installed; null puts it back.
using UIDocumentOpener = bool (*)(const std::string& path);
void CUIApp_SetDocumentOpener(UIDocumentOpener opener);
// Opens the document with the desktop's viewer: true when the viewer was
// asked; false with the reason for the user in `why` when the file is missing
// or no viewer could be started.
bool CUIApp_ShowReleaseNotes(std::string* why = nullptr);
bool CUIApp_ShowUserGuide(std::string* why = nullptr);

// ---- Window services ----
void UIVibrationSet(int on);
void UIVibrate(int milliseconds);
void UIStatusNumberSet(int item, int number);
void UIStatusItemUpdate(int item, int value);
void UIDisplayInit(int width, int height);
void UIDisplayFrame(const void* frame, float light);
void UIShowSettingsRequest();
void UIGatewayChanged(const char* address);
void UIConnectionModeChanged(const char* mode);
int UIGatewayAddress();
int UIProxyEnabledGet();
void UIProxySet(const char* hostPort);
void UIProxyEnabledSet(int flag);
std::string UIProxyGet();
void UIDebugViewsShowing(int shown);
int UIInstanceIdSet(std::int64_t id);
int UIShowSettings();
