// The JNI exports of the four host classes, listener registration and the
// callbacks to the host's listeners.
#include <jni.h>

#include <cstring>
#include <string>
#include <vector>

#include "JniCallbacks.h"
#include "JNIManager.h"
#include "JniCommon.h"
#include "SimDevice.h"

#define JNI_EXPORT extern "C" JNIEXPORT

namespace {

// ---------------------------------------------------------------------------
// Java values from runtime texts

// True when the bytes are valid for NewStringUTF: 1..3-byte sequences, no
// zero byte.
bool IsModifiedUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t extra = 0;
        if (c == 0) return false;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else return false;
        if (static_cast<std::size_t>(end - p) <= extra) return false;
        for (std::size_t i = 1; i <= extra; ++i)
            if ((p[i] & 0xC0) != 0x80) return false;
        p += extra + 1;
    }
    return true;
}

// A Java string of the text; bytes that are not UTF-8 are taken as Latin-1.
jstring JavaString(JNIEnv* env, const std::string& text) {
    if (IsModifiedUtf8(text)) return env->NewStringUTF(text.c_str());
    std::vector<jchar> chars(text.begin(), text.end());
    for (std::size_t i = 0; i < chars.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
    return env->NewString(chars.data(), static_cast<jsize>(chars.size()));
}

jbyteArray JavaBytes(JNIEnv* env, const std::uint8_t* data, std::size_t length) {
    jbyteArray array = env->NewByteArray(static_cast<jsize>(length));
    if (array && length) env->SetByteArrayRegion(array, 0, static_cast<jsize>(length),
                                                 reinterpret_cast<const jbyte*>(data));
    return array;
}

jbyteArray JavaBytes(JNIEnv* env, const std::vector<std::uint8_t>& data) {
    return JavaBytes(env, data.data(), data.size());
}

// Local references of one callback, deleted on every path.
class Locals {
public:
    explicit Locals(JNIEnv* env) : env_(env) {}
    ~Locals() {
        for (jobject ref : refs_)
            if (ref) env_->DeleteLocalRef(ref);
    }
    template <typename T>
    T Add(T ref) {
        refs_.push_back(ref);
        return ref;
    }

private:
    JNIEnv* env_;
    std::vector<jobject> refs_;
};

// A UTF-8 view of a Java string argument, released on every path.
class Utf {
public:
    Utf(JNIEnv* env, jstring text) : env_(env), text_(text) {
        if (text) chars_ = env->GetStringUTFChars(text, nullptr);
    }
    ~Utf() {
        if (chars_) env_->ReleaseStringUTFChars(text_, chars_);
    }
    Utf(const Utf&) = delete;
    Utf& operator=(const Utf&) = delete;
    const char* get() const { return chars_; }

private:
    JNIEnv* env_;
    jstring text_;
    const char* chars_ = nullptr;
};

// ---------------------------------------------------------------------------
// Registration

struct ListenerMethod {
    const char* name;
    const char* signature;
    bool checked;  // a missing method reaches the host as IllegalArgumentException
};

const ListenerMethod kDeviceMethods[] = {{"deviceStateChanged", "(I)V", false},
                                     {"deviceShowDebugViews", "(Z)V", false}};
const ListenerMethod kLogMethods[] = {{"deviceError", "(Ljava/lang/String;)V", true},
                                  {"deviceWarning", "(Ljava/lang/String;)V", true},
                                  {"deviceDebug", "(Ljava/lang/String;)V", true}};
const ListenerMethod kPropertyMethods[] = {
    {"devicePropertyChanged", "(Ljava/lang/String;Ljava/io/Serializable;)V", false}};
const ListenerMethod kGuiMethods[] = {{"deviceLCDInitialized", "(II)V", true},
                                  {"deviceLCDChanged", "(I[B)V", true},
                                  {"deviceBackLightChanged", "(F)V", true},
                                  {"deviceVibrationChanged", "(Z)V", false}};
const ListenerMethod kContentMethods[] = {
    {"browserRequestSent", "(Lcom/velto/vrx/data/BrowserRequest;)V", true},
    {"browserResponseReceived", "(Lcom/velto/vrx/data/BrowserResponse;)V", true},
    {"pushReceived", "(Lcom/velto/vrx/data/PushData;)V", true}};
const ListenerMethod kHistoryMethods[] = {
    {"historyPushed", "(Ljava/lang/String;)V", true}, {"historyRefreshed", "(Ljava/lang/String;)V", true},
    {"historyPopped", "()V", true},                   {"historyBack", "()V", true},
    {"historyForward", "()V", true},                  {"historyCleared", "()V", true},
    {"historyTrimmed", "()V", false}};
const ListenerMethod kCacheMethods[] = {{"cacheItemChanged", "(Ljava/lang/String;)V", true},
                                    {"cacheItemAdded", "(Ljava/lang/String;)V", true},
                                    {"cacheItemRemoved", "(Ljava/lang/String;)V", true}};
const ListenerMethod kCookieMethods[] = {{"cookiesCleared", "()V", true},
                                     {"cookieChanged", "(Ljava/lang/String;[Ljava/lang/String;)V", true},
                                     {"cookieAdded", "(Ljava/lang/String;[Ljava/lang/String;)V", true},
                                     {"cookieRemoved", "([Ljava/lang/String;)V", true}};
const ListenerMethod kWmlMethods[] = {{"contextVariableChanged", "(Ljava/lang/String;Ljava/lang/String;)V", false},
                                  {"contextVariablesCleared", "()V", false}};

struct DataClass {
    const char* name;
    const char* constructor;
};
const DataClass kContentClasses[] = {
    {"com/velto/vrx/data/BrowserRequest", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[B)V"},
    {"com/velto/vrx/data/BrowserResponse",
     "(Ljava/lang/String;ILjava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[BZ)V"},
    {"com/velto/vrx/data/PushData", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;[B)V"}};
const DataClass kPropertyClasses[] = {{"java/awt/Point", "(II)V"}, {"java/awt/Dimension", "(II)V"}};

struct ListenerLayout {
    const ListenerMethod* methods;
    std::size_t methodCount;
    const DataClass* classes;  // looked up after the methods (content) ...
    std::size_t classCount;
    bool classesFirst;  // ... or before them (property)
};

const ListenerLayout& LayoutOf(JniListenerKind kind) {
    static const ListenerLayout kLayouts[] = {
        {kDeviceMethods, std::size(kDeviceMethods), nullptr, 0, false},
        {kLogMethods, std::size(kLogMethods), nullptr, 0, false},
        {kPropertyMethods, std::size(kPropertyMethods), kPropertyClasses, std::size(kPropertyClasses), true},
        {kGuiMethods, std::size(kGuiMethods), nullptr, 0, false},
        {kContentMethods, std::size(kContentMethods), kContentClasses, std::size(kContentClasses), false},
        {kHistoryMethods, std::size(kHistoryMethods), nullptr, 0, false},
        {kCacheMethods, std::size(kCacheMethods), nullptr, 0, false},
        {kCookieMethods, std::size(kCookieMethods), nullptr, 0, false},
        {kWmlMethods, std::size(kWmlMethods), nullptr, 0, false},
    };
    return kLayouts[static_cast<int>(kind)];
}

// The first failure of a registration, thrown when the registration ends
// (no JNI call is made while an exception is pending).
class RegistrationError {
public:
    explicit RegistrationError(JNIEnv* env) : env_(env) {}
    // Takes a pending exception over; `checked` turns it into
    // IllegalArgumentException "thrown from C code".
    bool Capture(bool checked) {
        if (!env_->ExceptionCheck()) return false;
        if (checked) {
            env_->ExceptionDescribe();
            env_->ExceptionClear();
            if (!first_) first_ = IllegalArgument();
        } else {
            jthrowable pending = env_->ExceptionOccurred();
            env_->ExceptionClear();
            if (!first_) first_ = pending;
            else env_->DeleteLocalRef(pending);
        }
        return true;
    }
    ~RegistrationError() {
        if (first_) {
            env_->Throw(first_);
            env_->DeleteLocalRef(first_);
        }
    }

private:
    jthrowable IllegalArgument() {
        jclass cls = env_->FindClass("java/lang/IllegalArgumentException");
        if (!cls) {
            env_->ExceptionClear();
            return nullptr;
        }
        jmethodID init = env_->GetMethodID(cls, "<init>", "(Ljava/lang/String;)V");
        jstring text = env_->NewStringUTF("thrown from C code");
        auto* error = init && text ? static_cast<jthrowable>(env_->NewObject(cls, init, text)) : nullptr;
        if (text) env_->DeleteLocalRef(text);
        env_->DeleteLocalRef(cls);
        env_->ExceptionClear();
        return error;
    }
    JNIEnv* env_;
    jthrowable first_ = nullptr;
};

// Looks the classes up into `classes`/`constructors`; false at the first
// that is missing.
bool FindClasses(JNIEnv* env, const ListenerLayout& layout, RegistrationError& error, jclass* classes,
                 jmethodID* constructors) {
    for (std::size_t i = 0; i < layout.classCount; ++i) {
        jclass local = env->FindClass(layout.classes[i].name);
        if (!local) {
            error.Capture(false);
            return false;
        }
        classes[i] = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        constructors[i] = env->GetMethodID(classes[i], "<init>", layout.classes[i].constructor);
        if (!constructors[i]) {
            error.Capture(false);
            return false;
        }
    }
    return true;
}

void Register(JNIEnv* env, jobject thiz, JniListenerKind kind, const char* what) {
    JniTrace((std::string(what) + " : entering ....").c_str());
    const ListenerLayout& layout = LayoutOf(kind);
    JavaVM* jvm = nullptr;
    if (env->GetJavaVM(&jvm) != 0 || !jvm) {
        JniTrace((std::string("ERROR : ") + what + " : GetJavaVM failed!!!").c_str());
        return;
    }
    RegistrationError error(env);
    jobject obj = env->NewGlobalRef(thiz);
    jclass cls = nullptr;
    jmethodID methods[kJniMaxMethods] = {};
    jclass classes[kJniMaxClasses] = {};
    jmethodID constructors[kJniMaxClasses] = {};
    bool classesFound = true;

    jclass local = env->GetObjectClass(thiz);
    if (local) {
        cls = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (layout.classesFirst) classesFound = FindClasses(env, layout, error, classes, constructors);
        for (std::size_t i = 0; i < layout.methodCount; ++i) {
            // Without its data classes the property method stays unset.
            if (layout.classesFirst && !classesFound) break;
            methods[i] = env->GetMethodID(cls, layout.methods[i].name, layout.methods[i].signature);
            if (!methods[i]) error.Capture(layout.methods[i].checked);
        }
        if (!layout.classesFirst && layout.classCount) {
            bool all = true;
            for (std::size_t i = 0; i < layout.methodCount; ++i) all = all && methods[i];
            if (all) FindClasses(env, layout, error, classes, constructors);
        }
    } else {
        JniTrace((std::string("ERROR : ") + what + " : GetObjectClass failed!!!").c_str());
    }

    // Install the new record; the references of an earlier registration go.
    std::vector<jobject> old;
    JniListener& listener = JniListenerGet(kind);
    {
        std::lock_guard<std::mutex> lock(listener.lock);
        old.push_back(listener.obj);
        old.push_back(listener.cls);
        listener.jvm = jvm;
        listener.obj = obj;
        listener.cls = cls;
        for (std::size_t i = 0; i < kJniMaxMethods; ++i) listener.methods[i] = methods[i];
        for (std::size_t i = 0; i < layout.classCount; ++i) {
            if (!classes[i]) continue;
            old.push_back(listener.classes[i]);
            listener.classes[i] = classes[i];
            listener.constructors[i] = constructors[i];
        }
    }
    for (jobject ref : old)
        if (ref) env->DeleteGlobalRef(ref);
}

void Unregister(JNIEnv* env, JniListenerKind kind, const char* what) {
    JniTrace((std::string(what) + " : entering ....").c_str());
    JniListener& listener = JniListenerGet(kind);
    jobject obj = nullptr;
    jclass cls = nullptr;
    {
        std::lock_guard<std::mutex> lock(listener.lock);
        obj = listener.obj;
        cls = listener.cls;
        listener.obj = nullptr;
        listener.cls = nullptr;
        listener.jvm = nullptr;
        for (jmethodID& id : listener.methods) id = nullptr;
    }
    if (cls) env->DeleteGlobalRef(cls);
    if (obj) env->DeleteGlobalRef(obj);
}

// ---------------------------------------------------------------------------
// Direct callbacks

// Runs `call` with the listener of `kind` on the calling thread.
template <typename Call>
int Direct(JniListenerKind kind, const char* what, Call call) {
    JNIEnv* env = JniDirectEnv(kind);
    if (!env) {
        JniTrace((std::string("ERROR : ") + what + " : env is NULL!!!").c_str());
        return -1;
    }
    JniTarget target;
    if (!JniTargetTake(env, JniListenerGet(kind), &target)) return -1;
    const int result = call(env, target);
    JniTargetRelease(env, &target);
    // On a thread of the host a listener's exception goes back to the host;
    // on a runtime thread nobody would take it.
    if (env->ExceptionCheck() && JniDirectThreadIsOwn()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    return result;
}

// ---------------------------------------------------------------------------
// Queued callbacks

template <typename Record>
const Record* As(const SimHostRecord* record) {
    return dynamic_cast<const Record*>(record);
}

// Hands a data object the callback has just built to the listener's method;
// a failed construction (null, with its Java exception described) fails.
int DeliverObject(JNIEnv* env, const JniTarget& t, jmethodID method, jobject object) {
    if (!object) {
        if (env->ExceptionCheck()) env->ExceptionDescribe();
        return -1;
    }
    if (method) env->CallVoidMethod(t.obj, method, object);
    return 0;
}

int CallRequestSent(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimRequestRecord>(data);
    const jmethodID method = t.methods[kBrowserRequestSent];
    const jclass cls = t.classes[kBrowserRequestClass];
    if (!r || !cls || !t.constructors[kBrowserRequestClass]) return -1;
    Locals locals(env);
    jstring url = locals.Add(JavaString(env, r->url));
    jstring httpMethod = locals.Add(JavaString(env, r->method));
    jstring headers = locals.Add(JavaString(env, r->headers));
    jbyteArray body = locals.Add(JavaBytes(env, r->body));
    if (!url || !httpMethod || !headers || !body) return -1;
    jobject request = locals.Add(env->NewObject(cls, t.constructors[kBrowserRequestClass], url, httpMethod, headers, body));
    return DeliverObject(env, t, method, request);
}

int CallResponseReceived(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimResponseRecord>(data);
    const jclass cls = t.classes[kBrowserResponseClass];
    if (!r || !cls || !t.constructors[kBrowserResponseClass]) return -1;
    Locals locals(env);
    jstring requestUrl = locals.Add(JavaString(env, r->requestUrl));
    jstring responseUrl = locals.Add(JavaString(env, r->responseUrl));
    jstring type = locals.Add(JavaString(env, r->contentType));
    jstring encoding = locals.Add(JavaString(env, r->contentEncoding));
    jstring headers = locals.Add(JavaString(env, r->headers));
    jbyteArray body = locals.Add(JavaBytes(env, r->body));
    if (!requestUrl || !responseUrl || !type || !encoding || !headers || !body) return -1;
    jobject response = locals.Add(env->NewObject(cls, t.constructors[kBrowserResponseClass], requestUrl,
                                                 static_cast<jint>(r->status), responseUrl, type, encoding,
                                                 headers, body, static_cast<jboolean>(r->flag != 0)));
    return DeliverObject(env, t, t.methods[kBrowserResponseReceived], response);
}

int CallPushReceived(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimPushRecord>(data);
    const jclass cls = t.classes[kPushDataClass];
    if (!r || !cls || !t.constructors[kPushDataClass]) return -1;
    Locals locals(env);
    jstring type = locals.Add(JavaString(env, r->contentType));
    jstring encoding = locals.Add(JavaString(env, r->contentEncoding));
    jstring headers = locals.Add(JavaString(env, r->headers));
    jstring messageType = locals.Add(JavaString(env, r->messageType));
    jbyteArray bytes = locals.Add(JavaBytes(env, r->data));
    if (!type || !encoding || !headers || !messageType || !bytes) return -1;
    jobject push = locals.Add(env->NewObject(cls, t.constructors[kPushDataClass], type, encoding, headers,
                                             messageType, bytes));
    return DeliverObject(env, t, t.methods[kPushReceived], push);
}

// A method with one string argument.
int CallWithText(JNIEnv* env, jobject obj, jmethodID method, const std::string& text) {
    if (!method) return -1;
    Locals locals(env);
    jstring value = locals.Add(JavaString(env, text));
    if (!value) return -1;
    env->CallVoidMethod(obj, method, value);
    return 0;
}

int CallVoid(JNIEnv* env, jobject obj, jmethodID method) {
    if (!method) return -1;
    env->CallVoidMethod(obj, method);
    return 0;
}

int CallHistoryPushed(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimTextRecord>(data);
    return r ? CallWithText(env, t.obj, t.methods[kHistoryPushed], r->text) : -1;
}
int CallHistoryPopped(JNIEnv* env, const JniTarget& t, const SimHostRecord*) {
    return CallVoid(env, t.obj, t.methods[kHistoryPopped]);
}
int CallHistoryBack(JNIEnv* env, const JniTarget& t, const SimHostRecord*) {
    return CallVoid(env, t.obj, t.methods[kHistoryBack]);
}
int CallHistoryCleared(JNIEnv* env, const JniTarget& t, const SimHostRecord*) {
    return CallVoid(env, t.obj, t.methods[kHistoryCleared]);
}
int CallHistoryTrimmed(JNIEnv* env, const JniTarget& t, const SimHostRecord*) {
    return CallVoid(env, t.obj, t.methods[kHistoryTrimmed]);
}

int CallDeviceWarning(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimTextRecord>(data);
    return r ? CallWithText(env, t.obj, t.methods[kDeviceWarning], r->text) : -1;
}

int CallPropertyChanged(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimPropertyRecord>(data);
    const jmethodID method = t.methods[kDevicePropertyChanged];
    if (!r || !method) return -1;
    Locals locals(env);
    jobject value = nullptr;
    if (r->name == kPropertyWindowLocation) {
        if (!t.classes[kPointClass] || !t.constructors[kPointClass]) return -1;
        value = env->NewObject(t.classes[kPointClass], t.constructors[kPointClass], r->location.x, r->location.y);
    } else if (r->name == kPropertyWindowSize) {
        if (!t.classes[kDimensionClass] || !t.constructors[kDimensionClass]) return -1;
        value = env->NewObject(t.classes[kDimensionClass], t.constructors[kDimensionClass], r->size.width,
                               r->size.height);
    } else if (r->name == kPropertyWindowTitle) {
        value = JavaString(env, r->title);
    } else {
        return -1;
    }
    locals.Add(value);
    jstring name = locals.Add(JavaString(env, r->name));
    if (!value || !name) return -1;
    env->CallVoidMethod(t.obj, method, name, value);
    return 0;
}

int CallNotifyDebugView(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimFlagRecord>(data);
    const jmethodID method = t.methods[kDeviceShowDebugViews];
    if (!r || !method) return -1;
    env->CallVoidMethod(t.obj, method, static_cast<jboolean>(r->flag != 0));
    return 0;
}

int CallContextVariablesCleared(JNIEnv* env, const JniTarget& t, const SimHostRecord*) {
    return CallVoid(env, t.obj, t.methods[kContextVariablesCleared]);
}

int CallContextVariableChanged(JNIEnv* env, const JniTarget& t, const SimHostRecord* data) {
    const auto* r = As<SimContextVarRecord>(data);
    const jmethodID method = t.methods[kContextVariableChanged];
    if (!r || !method) return -1;
    Locals locals(env);
    jstring name = locals.Add(JavaString(env, r->name));
    jstring value = locals.Add(JavaString(env, r->value));
    if (!name || !value) return -1;
    env->CallVoidMethod(t.obj, method, name, value);
    return 0;
}

const JniFunc kJniFuncs[] = {
    {"BrowserRequestSent", CallRequestSent, JniListenerKind::Content},
    {"BrowserResponseReceived", CallResponseReceived, JniListenerKind::Content},
    {"BrowserPushReceived", CallPushReceived, JniListenerKind::Content},
    {"BrowserHistoryBack", CallHistoryBack, JniListenerKind::History},
    {"BrowserHistoryPopped", CallHistoryPopped, JniListenerKind::History},
    {"BrowserHistoryTrimmed", CallHistoryTrimmed, JniListenerKind::History},
    {"BrowserHistoryCleared", CallHistoryCleared, JniListenerKind::History},
    {"BrowserHistoryPushed", CallHistoryPushed, JniListenerKind::History},
    {"DeviceWarning", CallDeviceWarning, JniListenerKind::DeviceLog},
    {"DevicePropertyChanged", CallPropertyChanged, JniListenerKind::DeviceProperty},
    {"NotifyDebugView", CallNotifyDebugView, JniListenerKind::Device},
    {"ContextVariablesCleared", CallContextVariablesCleared, JniListenerKind::WMLContext},
    {"ContextVariableChanged", CallContextVariableChanged, JniListenerKind::WMLContext},
};
static_assert(std::size(kJniFuncs) == static_cast<std::size_t>(SimHostCallback::Count));

}  // namespace

const JniFunc& JniFuncGet(SimHostCallback callback) { return kJniFuncs[static_cast<int>(callback)]; }

// ---------------------------------------------------------------------------
// Direct callbacks

int DeviceStateChanged(int state) {
    return Direct(JniListenerKind::Device, "DeviceStateChanged", [&](JNIEnv* env, const JniTarget& t) {
        if (!t.methods[kDeviceStateChanged]) return -1;
        env->CallVoidMethod(t.obj, t.methods[kDeviceStateChanged], static_cast<jint>(state));
        return 0;
    });
}

int DeviceLCDInitialized(int width, int height) {
    return Direct(JniListenerKind::DeviceGUI, "DeviceLCDInitialized", [&](JNIEnv* env, const JniTarget& t) {
        if (!t.methods[kDeviceLCDInitialized]) return -1;
        env->CallVoidMethod(t.obj, t.methods[kDeviceLCDInitialized], static_cast<jint>(width),
                            static_cast<jint>(height));
        return 0;
    });
}

int DeviceLCDChanged(int depth, const std::uint8_t* bytes, std::size_t length) {
    return Direct(JniListenerKind::DeviceGUI, "DeviceLCDChanged", [&](JNIEnv* env, const JniTarget& t) {
        if (!t.methods[kDeviceLCDChanged]) return -1;
        Locals locals(env);
        jbyteArray frame = locals.Add(JavaBytes(env, bytes, bytes ? length : 0));
        if (!frame) return -1;
        env->CallVoidMethod(t.obj, t.methods[kDeviceLCDChanged], static_cast<jint>(depth), frame);
        return 0;
    });
}

int DeviceError(const char* text) {
    return Direct(JniListenerKind::DeviceLog, "DeviceError", [&](JNIEnv* env, const JniTarget& t) {
        return CallWithText(env, t.obj, t.methods[kDeviceError], text ? text : "");
    });
}

int DeviceDebug(const char* text) {
    return Direct(JniListenerKind::DeviceLog, "DeviceDebug", [&](JNIEnv* env, const JniTarget& t) {
        return CallWithText(env, t.obj, t.methods[kDeviceDebug], text ? text : "");
    });
}

int DeviceBackLightChanged(float level) {
    return Direct(JniListenerKind::DeviceGUI, "DeviceBackLightChanged", [&](JNIEnv* env, const JniTarget& t) {
        if (!t.methods[kDeviceBackLightChanged]) return -1;
        env->CallVoidMethod(t.obj, t.methods[kDeviceBackLightChanged], static_cast<jfloat>(level));
        return 0;
    });
}

int DeviceVibrationChanged(bool on) {
    return Direct(JniListenerKind::DeviceGUI, "DeviceVibrationChanged", [&](JNIEnv* env, const JniTarget& t) {
        if (!t.methods[kDeviceVibrationChanged]) return -1;
        env->CallVoidMethod(t.obj, t.methods[kDeviceVibrationChanged], static_cast<jboolean>(on));
        return 0;
    });
}

int BrowserHistoryRefreshed(const char* url) {
    return Direct(JniListenerKind::History, "BrowserHistoryRefreshed", [&](JNIEnv* env, const JniTarget& t) {
        return CallWithText(env, t.obj, t.methods[kHistoryRefreshed], url ? url : "");
    });
}

// ---------------------------------------------------------------------------
// EmulatorDevice

// How long a shutdown waits for the notifications queued before it.
constexpr std::uint32_t kShutdownDrainMs = 10000;

#define DEVICE(name) Java_com_velto_vrx_emulator_EmulatorDevice_##name
#define BROWSER(name) Java_com_velto_vrx_emulator_EmulatorBrowser_##name
#define LOADER(name) Java_com_velto_vrx_emulator_EmulatorHTTPLoader_##name
#define WML(name) Java_com_velto_vrx_emulator_EmulatorWMLBrowser_##name

JNI_EXPORT void JNICALL DEVICE(deviceInitialize)(JNIEnv*, jobject) { SimDeviceInitialize(); }
JNI_EXPORT void JNICALL DEVICE(devicePowerOn)(JNIEnv*, jobject) { SimDevicePowerOn(); }
JNI_EXPORT void JNICALL DEVICE(deviceShutdown)(JNIEnv*, jobject) {
    // What the host was told before the shutdown reaches it before state 3.
    JNIManager_WaitIdle(kShutdownDrainMs);
    SimDeviceShutdown();
}
JNI_EXPORT void JNICALL DEVICE(deviceSetInstanceID)(JNIEnv*, jobject, jlong id) { SimDeviceSetInstanceId(id); }

JNI_EXPORT void JNICALL DEVICE(deviceSetProperty)(JNIEnv* env, jobject, jstring name, jstring value) {
    Utf nameText(env, name);
    Utf valueText(env, value);
    if (!nameText.get() || !valueText.get()) {
        JniTrace("ERROR : DeviceSetProperty : name or value is NULL!!!");
        return;
    }
    SimDeviceSetProperty(nameText.get(), valueText.get());
}

JNI_EXPORT void JNICALL DEVICE(deviceSetKeyState)(JNIEnv* env, jobject, jint key, jboolean pressed) {
    if (SimDeviceSetKeyState(key, pressed ? 1 : 0) != 0)
        JniThrowUnsupported(env, "Error : DeviceSetKeyState not supported!");
}

JNI_EXPORT void JNICALL DEVICE(deviceShowSettings)(JNIEnv*, jobject) { SimDeviceShowSettings(); }

// The console front end's press of a function key of the simulated network:
// 0 when it is queued (or the device is shut down), -1 when it is not.
JNI_EXPORT jint JNICALL Java_com_velto_vrx_emulator_ConsoleDevice_pressFunctionKey(JNIEnv*, jobject, jint key) {
    return SimDeviceFunctionKey(key);
}

JNI_EXPORT void JNICALL DEVICE(deviceDebugViewsShowing)(JNIEnv*, jobject, jboolean shown) {
    SimDeviceDebugViewsShowing(shown ? 1 : 0);
}

JNI_EXPORT void JNICALL DEVICE(registerDeviceListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::Device, "RegisterDeviceListener");
}
JNI_EXPORT void JNICALL DEVICE(unregisterDeviceListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::Device, "UnregisterDeviceListener");
}
JNI_EXPORT void JNICALL DEVICE(registerDeviceLogListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::DeviceLog, "RegisterDeviceLogListener");
}
JNI_EXPORT void JNICALL DEVICE(unregisterDeviceLogListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::DeviceLog, "UnregisterDeviceLogListener");
}
JNI_EXPORT void JNICALL DEVICE(registerDevicePropertyListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::DeviceProperty, "RegisterDevicePropertyListener");
}
JNI_EXPORT void JNICALL DEVICE(unregisterDevicePropertyListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::DeviceProperty, "UnregisterDevicePropertyListener");
}
JNI_EXPORT void JNICALL DEVICE(registerDeviceGUIListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::DeviceGUI, "RegisterDeviceGUIListener");
}
JNI_EXPORT void JNICALL DEVICE(unregisterDeviceGUIListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::DeviceGUI, "UnregisterDeviceGUIListener");
}

// ---------------------------------------------------------------------------
// EmulatorBrowser

JNI_EXPORT void JNICALL BROWSER(browserLoad)(JNIEnv* env, jobject, jstring url, jint) {
    Utf text(env, url);
    if (!text.get()) {
        JniTrace("ERROR : BrowserLoad : url is NULL!!!");
        return;
    }
    if (SimBrowserLoad(text.get()) != 0) JniThrowUnsupported(env, "Error : BrowserLoad not supported!");
}

JNI_EXPORT void JNICALL BROWSER(browserBack)(JNIEnv* env, jobject) {
    if (SimBrowserBack() != 0) JniThrowUnsupported(env, "Error : BrowserBack not supported!");
}
JNI_EXPORT void JNICALL BROWSER(browserForward)(JNIEnv* env, jobject) {
    if (SimBrowserForward() != 0) JniThrowUnsupported(env, "Error : BrowserForward not supported!");
}
JNI_EXPORT void JNICALL BROWSER(browserReload)(JNIEnv* env, jobject) {
    if (SimBrowserReload() != 0) JniThrowUnsupported(env, "Error : BrowserReload not supported!");
}
JNI_EXPORT void JNICALL BROWSER(browserCancel)(JNIEnv* env, jobject) {
    if (SimBrowserCancel() != 0) JniThrowUnsupported(env, "Error : BrowserCancel not supported!");
}

JNI_EXPORT void JNICALL BROWSER(registerContentListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::Content, "RegisterContentListener");
}
JNI_EXPORT void JNICALL BROWSER(unregisterContentListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::Content, "UnregisterContentListener");
}
JNI_EXPORT void JNICALL BROWSER(registerHistoryListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::History, "RegisterHistoryListener");
}
JNI_EXPORT void JNICALL BROWSER(unregisterHistoryListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::History, "UnregisterHistoryListener");
}

// ---------------------------------------------------------------------------
// EmulatorHTTPLoader

JNI_EXPORT jobjectArray JNICALL LOADER(loaderGetCacheURLs)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : loaderGetCacheURLs not supported!");
    return nullptr;
}
JNI_EXPORT jobjectArray JNICALL LOADER(loaderGetCookies)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : loaderGetCookies not supported!");
    return nullptr;
}
JNI_EXPORT jobject JNICALL LOADER(loaderGetCachedContent)(JNIEnv* env, jobject, jstring) {
    JniThrowUnsupported(env, "Error : loaderGetCachedContent not supported!");
    return nullptr;
}
JNI_EXPORT void JNICALL LOADER(loaderClearCache)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : loaderClearCache not supported!");
}
JNI_EXPORT void JNICALL LOADER(loaderClearCookies)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : loaderClearCookies not supported!");
}

JNI_EXPORT void JNICALL LOADER(loaderPushContent)(JNIEnv* env, jobject, jobject content) {
    if (!content) {
        JniTrace("ERROR : LoaderPushContent : content is NULL!!!");
        return;
    }
    // Looked up on each call: the host may pass objects of different classes.
    Locals locals(env);
    jclass cls = locals.Add(env->GetObjectClass(content));
    jmethodID getType = env->GetMethodID(cls, "getType", "()Ljava/lang/String;");
    if (!getType) return JniThrowIllegalArgument(env);
    jmethodID getEncoding = env->GetMethodID(cls, "getEncoding", "()Ljava/lang/String;");
    if (!getEncoding) return JniThrowIllegalArgument(env);
    jmethodID getHeaders = env->GetMethodID(cls, "getHeadersAsString", "()Ljava/lang/String;");
    if (!getHeaders) return JniThrowIllegalArgument(env);
    jmethodID getData = env->GetMethodID(cls, "getData", "()[B");
    if (!getData) return JniThrowIllegalArgument(env);

    auto type = locals.Add(static_cast<jstring>(env->CallObjectMethod(content, getType)));
    if (env->ExceptionCheck()) return;
    auto encoding = locals.Add(static_cast<jstring>(env->CallObjectMethod(content, getEncoding)));
    if (env->ExceptionCheck()) return;
    auto headers = locals.Add(static_cast<jstring>(env->CallObjectMethod(content, getHeaders)));
    if (env->ExceptionCheck()) return;
    auto data = locals.Add(static_cast<jbyteArray>(env->CallObjectMethod(content, getData)));
    if (env->ExceptionCheck()) return;
    if (!type || !headers || !data) {
        JniTrace("ERROR : LoaderPushContent : type, headers or data is NULL!!!");
        return;
    }
    Utf typeText(env, type);
    Utf encodingText(env, encoding);
    Utf headerText(env, headers);
    if (!typeText.get() || !headerText.get()) return;
    const jsize length = env->GetArrayLength(data);
    jbyte* bytes = env->GetByteArrayElements(data, nullptr);
    if (!bytes) return;
    SimLoaderPushContent(typeText.get(), encodingText.get(), headerText.get(), std::strlen(headerText.get()),
                         reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(length));
    env->ReleaseByteArrayElements(data, bytes, JNI_ABORT);
}

JNI_EXPORT void JNICALL LOADER(registerHTTPCacheListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::HTTPCache, "RegisterHTTPCacheListener");
}
JNI_EXPORT void JNICALL LOADER(unregisterHTTPCacheListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::HTTPCache, "UnregisterHTTPCacheListener");
}
JNI_EXPORT void JNICALL LOADER(registerHTTPCookiesListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::HTTPCookies, "RegisterHTTPCookiesListener");
}

// ---------------------------------------------------------------------------
// EmulatorWMLBrowser

JNI_EXPORT void JNICALL WML(browserNewContext)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : BrowserNewContext not supported!");
}

JNI_EXPORT void JNICALL WML(browserSetContextVar)(JNIEnv* env, jobject, jstring name, jstring value) {
    Utf nameText(env, name);
    Utf valueText(env, value);
    if (!nameText.get() || !valueText.get()) {
        JniTrace("ERROR : BrowserSetContextVar : name or value is NULL!!!");
        return;
    }
    JniThrowUnsupported(env, "Error : BrowserSetContextVar not supported!");
}

JNI_EXPORT void JNICALL WML(browserRefresh)(JNIEnv* env, jobject) {
    JniThrowUnsupported(env, "Error : BrowserRefresh not supported!");
}

JNI_EXPORT void JNICALL WML(registerWMLContextListener)(JNIEnv* env, jobject thiz) {
    Register(env, thiz, JniListenerKind::WMLContext, "RegisterWMLContextListener");
}
JNI_EXPORT void JNICALL WML(unregisterWMLContextListener)(JNIEnv* env, jobject) {
    Unregister(env, JniListenerKind::WMLContext, "UnregisterWMLContextListener");
}
