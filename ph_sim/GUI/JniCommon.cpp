#include "JniCommon.h"

#include <atomic>

#include "host/fatal.h"

namespace {

std::atomic<JniTraceSink> g_traceSink{nullptr};

// A thread that attached itself for a direct callback detaches when it ends.
struct ThreadAttachment {
    JavaVM* jvm = nullptr;
    ~ThreadAttachment() {
        if (jvm) jvm->DetachCurrentThread();
    }
};
thread_local ThreadAttachment t_attachment;
// The VM the worker attached to for its current item.
thread_local JavaVM* t_itemJvm = nullptr;

jobject LocalRef(JNIEnv* env, jobject global) { return global ? env->NewLocalRef(global) : nullptr; }

}  // namespace

JniListener& JniListenerGet(JniListenerKind kind) {
    // Lives as long as the library: callbacks may still run while the
    // process exits.
    static JniListener* const listeners = new JniListener[static_cast<int>(JniListenerKind::Count)];
    return listeners[static_cast<int>(kind)];
}

bool JniTargetTake(JNIEnv* env, JniListener& listener, JniTarget* target) {
    std::lock_guard<std::mutex> lock(listener.lock);
    if (!listener.jvm || !listener.obj) return false;
    target->obj = LocalRef(env, listener.obj);
    if (!target->obj) return false;
    for (std::size_t i = 0; i < kJniMaxMethods; ++i) target->methods[i] = listener.methods[i];
    for (std::size_t i = 0; i < kJniMaxClasses; ++i) {
        target->classes[i] = static_cast<jclass>(LocalRef(env, listener.classes[i]));
        target->constructors[i] = listener.constructors[i];
    }
    return true;
}

void JniTargetRelease(JNIEnv* env, JniTarget* target) {
    if (target->obj) env->DeleteLocalRef(target->obj);
    for (jclass& cls : target->classes) {
        if (cls) env->DeleteLocalRef(cls);
        cls = nullptr;
    }
    target->obj = nullptr;
}

int JniListenerAttach(const JniFunc* func, JNIEnv** env) {
    HOST_ASSERT(func != NULL);
    HOST_ASSERT(func->function != NULL);
    HOST_ASSERT(env != NULL);
    JniListener& listener = JniListenerGet(func->listener);
    JavaVM* jvm = nullptr;
    {
        std::lock_guard<std::mutex> lock(listener.lock);
        jvm = listener.jvm;
        if (!jvm) {
            JniTrace("ERROR : jnifunc->functionAttach: JVM is NULL!!!");
            return -1;
        }
        if (!listener.obj) {
            JniTrace("ERROR : jnifunc->functionAttach: obj is NULL!!!");
            return -1;
        }
    }
    JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>(kJniWorkerName), nullptr};
    *env = nullptr;
    if (jvm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(env), &args) != JNI_OK) {
        JniTrace("ERROR : jnifunc->functionAttach : bad JVM return code!!!");
        return -1;
    }
    if (!*env) {
        JniTrace("ERROR : jnifunc->functionAttach: env is NULL!!!");
        jvm->DetachCurrentThread();
        return -1;
    }
    t_itemJvm = jvm;
    return 0;
}

int JniListenerCall(const JniFunc* func, JNIEnv* env, const SimHostRecord* record) {
    HOST_ASSERT(func != NULL);
    HOST_ASSERT(func->function != NULL);
    JniTarget target;
    // Unregistered since the attach: nothing to call.
    if (!JniTargetTake(env, JniListenerGet(func->listener), &target)) return -1;
    const int result = func->function(env, target, record);
    if (env->ExceptionCheck()) {
        JniTrace("ERROR : listener threw an exception");
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
    JniTargetRelease(env, &target);
    return result;
}

int JniListenerDetach(const JniFunc* func) {
    HOST_ASSERT(func != NULL);
    // The listener may have been unregistered meanwhile: detach from the VM
    // the item was attached to.
    JavaVM* jvm = t_itemJvm;
    t_itemJvm = nullptr;
    if (!jvm) return -1;
    return jvm->DetachCurrentThread();
}

JNIEnv* JniDirectEnv(JniListenerKind kind) {
    JniListener& listener = JniListenerGet(kind);
    JavaVM* jvm = nullptr;
    {
        std::lock_guard<std::mutex> lock(listener.lock);
        jvm = listener.jvm;
    }
    if (!jvm) {
        JniTrace("ERROR : direct callback : JVM is NULL!!!");
        return nullptr;
    }
    JNIEnv* env = nullptr;
    const jint state = jvm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6);
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) return nullptr;
    JavaVMAttachArgs args{JNI_VERSION_1_6, nullptr, nullptr};
    if (jvm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env), &args) != JNI_OK || !env) {
        JniTrace("ERROR : direct callback : bad JVM return code!!!");
        return nullptr;
    }
    t_attachment.jvm = jvm;
    return env;
}

bool JniDirectThreadIsOwn() { return t_attachment.jvm != nullptr; }

void JniThrowUnsupported(JNIEnv* env, const char* text) {
    jclass cls = env->FindClass("java/lang/UnsupportedOperationException");
    if (!cls) return;
    env->ThrowNew(cls, text);
    env->DeleteLocalRef(cls);
}

void JniThrowIllegalArgument(JNIEnv* env) {
    if (!env->ExceptionCheck()) return;
    env->ExceptionDescribe();
    env->ExceptionClear();
    jclass cls = env->FindClass("java/lang/IllegalArgumentException");
    if (!cls) return;
    env->ThrowNew(cls, "thrown from C code");
    env->DeleteLocalRef(cls);
}

void JniTrace(const char* text) {
    if (JniTraceSink sink = g_traceSink.load()) sink(text);
}

void JniTraceSetSink(JniTraceSink sink) { g_traceSink.store(sink); }
