// Hooks the host bridge and the window services under the simulation
// runtime when the library loads, and starts the JNI worker.
#include "JNIManager.h"
#include "JniCallbacks.h"
#include "SimHostBridge.h"
#include "UIApp.h"
#include "UIWindow.h"

namespace {

int QueuePush(SimHostCallback callback, SimHostRecord* record) {
    if (callback >= SimHostCallback::Count) return -1;
    return JNIManager_Push(&JniFuncGet(callback), record);
}

int AppInitInstance() { return CUIApp_InitInstance() ? 1 : 0; }
int WindowUsed() { return CUIApp_WindowUsed() ? 1 : 0; }

const SimHostBridge kBridge = {
    QueuePush,
    DeviceStateChanged,
    DeviceLCDInitialized,
    DeviceLCDChanged,
    JniTrace,
    AppInitInstance,
    UIInstanceIdSet,
    UIShowSettings,
    UIDebugViewsShowing,
    UIVibrationSet,
    UIDisplayInit,
    UIDisplayFrame,
    UIStatusItemUpdate,
    UIStatusNumberSet,
    UIGatewayChanged,
    UIConnectionModeChanged,
    UIProxyEnabledGet,
    UIProxySet,
    UIProxyEnabledSet,
    WindowUsed,
    UIWindowCloseRequest,
};

struct LibraryLoad {
    LibraryLoad() {
        JNIManager_Start();
        SimHostBridgeRegister(&kBridge);
    }
    ~LibraryLoad() {
        SimHostBridgeRegister(nullptr);
        JNIManager_Terminate();
    }
};
LibraryLoad g_libraryLoad;

}  // namespace
