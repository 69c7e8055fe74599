/*
 * Drives the Java class HostProbe through its static methods, using the JNI environment that
 * JvmCurrentEnv gives for the calling thread. The functions share one piece of state, the cached
 * class reference, and look up the method by name and signature at each call. Java exceptions end
 * here: they become a false, -1 or empty result, a note in `problems`, or just a printed trace.
 * Open ties the others together: it takes a mark, loads, waits for the push and, on a timeout,
 * reports what was heard instead.
 */
#include "host_probe.h"

#include <jni.h>

#include "jvm_driver.h"

namespace host_probe {

namespace {

// The class, found once and kept (a local reference per call would pile up
// in the native check that makes the calls).
jclass Probe(JNIEnv* env) {
    // Only a successful lookup is kept; after a failed one this stays null and the next call
    // searches again.
    static jclass probe = nullptr;
    if (!probe && env) {
        jclass local = env->FindClass("com/velto/vrx/test/HostProbe");
        if (!local) return nullptr;
        // A local reference dies when its native frame returns, so the static needs a global one,
        // which is held from then on.
        probe = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
    }
    return probe;
}

// Clears an exception of the last call without a problem noted.
void Clear(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        // Prints the exception and its stack trace to standard error, the only record of it on
        // this path.
        env->ExceptionDescribe();
        env->ExceptionClear();
    }
}

}  // namespace

bool Listen(std::ostringstream& problems) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) {
        // A failed FindClass leaves its exception pending, and it must go before further JNI
        // calls. Without an environment there is nothing to clear.
        if (env) Clear(env);
        problems << "no HostProbe class\n";
        return false;
    }
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "listen", "()V"));
    return !JvmCallThrew(env, problems, "HostProbe.listen");
}

bool ListenContent(std::ostringstream& problems) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) {
        if (env) Clear(env);
        problems << "no HostProbe class\n";
        return false;
    }
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "listenContent", "()V"));
    return !JvmCallThrew(env, problems, "HostProbe.listenContent");
}

int Mark() {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return -1;
    const jint n = env->CallStaticIntMethod(probe, env->GetStaticMethodID(probe, "mark", "()I"));
    // The returned number means nothing if the call threw, so this check comes before its use.
    if (env->ExceptionCheck()) {
        Clear(env);
        return -1;
    }
    return n;
}

bool Heard(std::ostringstream& problems, int mark, const std::string& what, int waitMs) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return false;
    jstring w = env->NewStringUTF(what.c_str());
    const jboolean got = env->CallStaticBooleanMethod(
        probe, env->GetStaticMethodID(probe, "waitHeard", "(ILjava/lang/String;I)Z"), mark, w, waitMs);
    env->DeleteLocalRef(w);
    // The exception check stands first: with `got` in front, a false result would skip it.
    return !JvmCallThrew(env, problems, "HostProbe.waitHeard") && got;
}

std::string HeardSince(int mark) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return "";
    auto text = static_cast<jstring>(
        env->CallStaticObjectMethod(probe, env->GetStaticMethodID(probe, "heardSince", "(I)Ljava/lang/String;"), mark));
    if (env->ExceptionCheck()) {
        Clear(env);
        return "";
    }
    const std::string out = JvmString(env, text);
    if (text) env->DeleteLocalRef(text);
    return out;
}

void Load(std::ostringstream& problems, const std::string& url) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return;
    jstring u = env->NewStringUTF(url.c_str());
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "load", "(Ljava/lang/String;)V"), u);
    JvmCallThrew(env, problems, "HostProbe.load");
    env->DeleteLocalRef(u);
}

bool Open(std::ostringstream& problems, const std::string& url, int waitMs) {
    // Taken before the load, so a push arriving before the wait begins still counts. With 7 calls
    // heard so far, the push may be the eighth.
    const int mark = Mark();
    Load(problems, url);
    if (Heard(problems, mark, "pushed " + url, waitMs)) return true;
    problems << url << ": no history entry (" << HeardSince(mark) << ")\n";
    return false;
}

void Press(int key) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return;
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "press", "(I)V"), key);
    Clear(env);
}

void Key(int key, bool down) {
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return;
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "key", "(IZ)V"), key,
                              static_cast<jboolean>(down ? JNI_TRUE : JNI_FALSE));
    Clear(env);
}

bool DisplayShows(std::ostringstream& problems, const std::string& dir, const char* name) {
    const std::string path = dir + "/" + name;
    JNIEnv* env = JvmCurrentEnv();
    jclass probe = Probe(env);
    if (!probe) return false;
    jstring p = env->NewStringUTF(path.c_str());
    const jboolean same =
        env->CallStaticBooleanMethod(probe, env->GetStaticMethodID(probe, "expectDisplay", "(Ljava/lang/String;)Z"), p);
    env->DeleteLocalRef(p);
    // A thrown call returns here, so the mismatch text below is added only after a completed
    // comparison.
    if (JvmCallThrew(env, problems, "HostProbe.expectDisplay")) return false;
    if (!same) problems << "the display never showed " << path << "\n";
    return same;
}

}  // namespace host_probe
