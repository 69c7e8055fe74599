// The JNI layer's shared pieces: listener records, callback records, thread
// attachment, exceptions and the trace hook.
#pragma once

#include <jni.h>

#include <cstddef>
#include <mutex>

#include "SimHostBridge.h"

enum class JniListenerKind : int {
    Device,
    DeviceLog,
    DeviceProperty,
    DeviceGUI,
    Content,
    History,
    HTTPCache,
    HTTPCookies,
    WMLContext,
    Count
};

constexpr std::size_t kJniMaxMethods = 7;

// Method slots of each kind, in the order of registration.
enum DeviceMethod { kDeviceStateChanged, kDeviceShowDebugViews };
enum LogMethod { kDeviceError, kDeviceWarning, kDeviceDebug };
enum PropertyMethod { kDevicePropertyChanged };
enum GuiMethod { kDeviceLCDInitialized, kDeviceLCDChanged, kDeviceBackLightChanged, kDeviceVibrationChanged };
enum ContentMethod { kBrowserRequestSent, kBrowserResponseReceived, kPushReceived };
enum HistoryMethod {
    kHistoryPushed,
    kHistoryRefreshed,
    kHistoryPopped,
    kHistoryBack,
    kHistoryForward,
    kHistoryCleared,
    kHistoryTrimmed
};
enum WmlMethod { kContextVariableChanged, kContextVariablesCleared };
// Extra classes: the content listener's data classes, the property
// listener's Point and Dimension.
enum ContentClass { kBrowserRequestClass, kBrowserResponseClass, kPushDataClass };
enum PropertyClass { kPointClass, kDimensionClass };
constexpr std::size_t kJniMaxClasses = 3;

// One listener kind. Registration fills it, unregistration empties it; the
// callbacks copy what they need under the lock.
struct JniListener {
    std::mutex lock;
    JavaVM* jvm = nullptr;
    jobject obj = nullptr;  // global
    jclass cls = nullptr;   // global
    jmethodID methods[kJniMaxMethods] = {};
    jclass classes[kJniMaxClasses] = {};  // global; kept over unregistration
    jmethodID constructors[kJniMaxClasses] = {};
};

JniListener& JniListenerGet(JniListenerKind kind);

// What a callback works with: local references valid on the calling thread.
struct JniTarget {
    jobject obj = nullptr;
    jmethodID methods[kJniMaxMethods] = {};
    jclass classes[kJniMaxClasses] = {};
    jmethodID constructors[kJniMaxClasses] = {};
};
// Fills `target` from the listener; false (and nothing to release) when the
// kind is not registered.
bool JniTargetTake(JNIEnv* env, JniListener& listener, JniTarget* target);
void JniTargetRelease(JNIEnv* env, JniTarget* target);

// A queued callback: runs on the worker with the worker's environment; the
// worker deletes the record afterwards.
using JniCallback = int (*)(JNIEnv* env, const JniTarget& target, const SimHostRecord* record);
struct JniFunc {
    const char* name;
    JniCallback function;
    JniListenerKind listener;
};
const JniFunc& JniFuncGet(SimHostCallback callback);

// The worker's per-item steps.
int JniListenerAttach(const JniFunc* func, JNIEnv** env);
int JniListenerCall(const JniFunc* func, JNIEnv* env, const SimHostRecord* record);
int JniListenerDetach(const JniFunc* func);

// The environment of the calling thread for a direct callback to `kind`;
// attaches the thread (as a daemon, detached when the thread ends) when it
// is not attached yet. Null when the kind is not registered.
JNIEnv* JniDirectEnv(JniListenerKind kind);
// True when the calling thread was attached by JniDirectEnv (a runtime
// thread rather than one of the host's).
bool JniDirectThreadIsOwn();

// Throws UnsupportedOperationException with the text.
void JniThrowUnsupported(JNIEnv* env, const char* text);
// With a Java exception pending: describes and clears it and throws
// IllegalArgumentException "thrown from C code".
void JniThrowIllegalArgument(JNIEnv* env);
// The JNI layer's trace hook: discards its texts unless a sink is set.
void JniTrace(const char* text);
using JniTraceSink = void (*)(const char* text);
void JniTraceSetSink(JniTraceSink sink);

// The worker thread's name as the Java side sees it.
inline constexpr char kJniWorkerName[] = "JNIManager";
