// Starts a Java VM with the Java host on its class path, lets the Java-side
// driver load the emulator library through the host classes and run its
// checks, and gives the driver's verdict as the exit code. The driver's
// RuntimeProbe natives live here: they raise runtime events on threads of
// their own, as the phone's tasks would, and read the stand-ins.
#include <jni.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "JNIManager.h"
#include "JniCallbacks.h"
#include "SimCommManager.h"
#include "SimConfig.h"
#include "SimDisplayPort.h"
#include "SimOS.h"
#include "SimDevice.h"
#include "SimulationStart.h"
#include "wapsett_store.h"
#include "jvm_driver.h"
#include "start_url_app.h"

namespace {

// ---- warnings pushed by a runtime thread ----
std::mutex g_pushLock;
// Signalled for each counted push. WaitQueued also uses it, merely as a timed sleep.
std::condition_variable g_pushed;
int g_pushCount = 0;
// Guarded by g_pushLock, as is the count; it tells the pushes of the current StartWarnings call
// from those of earlier ones.
int g_pushRound = 0;
// Kept so that main can join them: destroying a std::thread that is still joinable ends the
// process.
std::vector<std::thread> g_threads;

// Null gives an empty string, so callers need no check of their own.
std::string Utf(JNIEnv* env, jstring text) {
    if (!text) return std::string();
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(text, chars);
    return out;
}

// Each byte becomes one UTF-16 unit without any decoding, so the result is right for ASCII text
// only.
std::u16string Ucs2(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Runs `body` on a new thread and waits for it: the events come from a
// thread that is not attached to the VM.
template <typename Body>
void OnRuntimeThread(Body body) {
    // Since the join comes before the return, bodies may capture the caller's locals by reference.
    // They must not use the caller's JNIEnv, which is valid only on its own thread.
    std::thread thread(body);
    thread.join();
}

void JNICALL RaiseRequestAndHistory(JNIEnv* env, jclass, jstring url, jstring headers, jbyteArray body) {
    std::string urlText = Utf(env, url);
    const std::string headerText = Utf(env, headers);
    // Java strings and arrays are copied here, on the attached thread, because the runtime thread
    // has no JNI environment to read them with.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(env->GetArrayLength(body)));
    env->GetByteArrayRegion(body, 0, static_cast<jsize>(bytes.size()), reinterpret_cast<jbyte*>(bytes.data()));
    OnRuntimeThread([&] {
        // A vector adds no terminator of its own, hence the explicit zero after the copied
        // characters.
        std::vector<char> mutableUrl(urlText.begin(), urlText.end());
        mutableUrl.push_back('\0');
        SimHttpRequestReport(mutableUrl.data(), 0, headerText.data(), headerText.size(), bytes.data(), bytes.size());
        const std::u16string wide = Ucs2(urlText);
        SimBrowserHistoryPushed(reinterpret_cast<const std::uint16_t*>(wide.c_str()));
    });
}

void JNICALL RaiseWindowProperties(JNIEnv* env, jclass, jint x, jint y, jint width, jint height, jstring title) {
    const std::string titleText = Utf(env, title);
    OnRuntimeThread([&] {
        // The properties are passed by address, and what they point to lives until this thread's
        // body ends.
        const SimWindowPoint point{x, y};
        const SimWindowSize size{width, height};
        Property_Changed(kPropertyWindowLocation, &point);
        Property_Changed(kPropertyWindowSize, &size);
        Property_Changed(kPropertyWindowTitle, titleText.c_str());
        Property_Changed("device.window.unknown", &point);  // queues nothing
    });
}

void JNICALL RaiseOtherNotifications(JNIEnv*, jclass) {
    OnRuntimeThread([] {
        const std::uint8_t body[] = {1, 2, 3};
        const char headers[] = "X-A: 1 and more";
        // The header length of 6 covers just "X-A: 1"; the rest of the text lies beyond it, so a
        // receiver that ran on to the terminating zero would show " and more".
        SimHttpResponseReport(0x10000 + 200, "http://example.invalid/r", "http://example.invalid/moved",
                              "text/vnd.wap.wml", "UTF-8", headers, 6, body, sizeof body, 1);
        // The same arrangement with 9 bytes, which is exactly "X-Push: 1".
        const std::uint8_t data[] = {9, 8};
        Browser_Push_Received("application/vnd.wap.sic", "ISO-8859-1", "X-Push: 1 and more", 9, data, sizeof data,
                              "Received");
        // A received push: content type sic, then X-Wap-Application-Id 4.
        const std::uint8_t block[] = {0xAE, 0xAF, 0x84};
        const std::uint8_t pushed[] = {7};
        SimPushReportReceived(block, sizeof block, pushed, sizeof pushed);
        SimBrowserHistoryBack();
        Browser_History_Popped();
        SimBrowserHistoryTrimmed();
        SimBrowserHistoryCleared();
        Notify_Debug_View(1);
        SimBrowserContextVarsCleared();
        const std::u16string name = Ucs2("name");
        const std::u16string value = Ucs2("value");
        SimBrowserContextVarChanged(reinterpret_cast<const std::uint16_t*>(name.c_str()),
                                    reinterpret_cast<const std::uint16_t*>(value.c_str()));
        Device_Warning("one warning");
    });
}

void JNICALL RaiseDirectCallbacks(JNIEnv*, jclass, jint frameBytes) {
    OnRuntimeThread([&] {
        SimHostLcdInitialized(128, 128);
        // The size comes from the Java side, and every byte is 'x', so the driver can recognise
        // the frame whatever length it chose.
        std::vector<std::uint8_t> frame(static_cast<std::size_t>(frameBytes), 'x');
        SimHostLcdChanged(8, frame.data(), frame.size());
        DeviceError("error text");
        DeviceDebug("debug text");
        DeviceBackLightChanged(0.5f);
        DeviceVibrationChanged(true);
        BrowserHistoryRefreshed("http://example.invalid/again");
    });
}

void JNICALL StartWarnings(JNIEnv*, jclass, jint count) {
    int round = 0;
    {
        // The reset and the new round number are set under one lock, so an older thread sees
        // either its own round still running or the new one, never a zeroed count with the old
        // number.
        std::lock_guard<std::mutex> lock(g_pushLock);
        g_pushCount = 0;
        round = ++g_pushRound;
    }
    // Only this round's pushes count: an earlier round's thread may still be
    // between its last push and its count.
    g_threads.emplace_back([count, round] {
        // The warning is pushed outside the lock and counted afterwards, so a count of n means
        // that n pushes have returned. A thread of an older round goes on pushing its remaining
        // warnings but leaves the count alone.
        for (int i = 0; i < count; ++i) {
            Device_Warning("queued warning");
            std::lock_guard<std::mutex> lock(g_pushLock);
            if (g_pushRound != round) continue;
            ++g_pushCount;
            g_pushed.notify_all();
        }
    });
}

jboolean JNICALL WaitPushed(JNIEnv*, jclass, jint count, jint ms) {
    std::unique_lock<std::mutex> lock(g_pushLock);
    // The predicate is tested before the first sleep, so a count already reached returns at once,
    // and tested again after each wakeup and at the timeout.
    return g_pushed.wait_for(lock, std::chrono::milliseconds(ms), [&] { return g_pushCount >= count; });
}

// Whether `count` items wait in the host callback queue within `ms`,
// whoever pushed them: the phone's own tasks push there too.
jboolean JNICALL WaitQueued(JNIEnv*, jclass, jint count, jint ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::unique_lock<std::mutex> lock(g_pushLock);
    // The queue is looked at before the deadline, so even an `ms` of 0 succeeds when enough items
    // already wait. The queue length is a current figure, not a total: items taken out meanwhile
    // no longer count.
    while (JNIManager_Queued() < static_cast<std::size_t>(count)) {
        // The phone's pushes notify nobody here: look again every 10 ms.
        if (std::chrono::steady_clock::now() >= deadline) return JNI_FALSE;
        // Gives up the lock while it sleeps, so that a StartWarnings thread can still count its
        // pushes.
        g_pushed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return JNI_TRUE;
}

jboolean JNICALL WaitIdle(JNIEnv*, jclass, jint ms) {
    return JNIManager_WaitIdle(static_cast<std::uint32_t>(ms)) ? JNI_TRUE : JNI_FALSE;
}

jlong JNICALL LiveRecords(JNIEnv*, jclass) { return SimHostRecordsLive(); }

jstring JNICALL ConfigString(JNIEnv* env, jclass, jstring name) {
    char buffer[256] = "";
    // Any result but 0 reaches Java as null, which keeps a failed lookup apart from a property
    // that is set to an empty text.
    if (SimPropertyGetString(Utf(env, name).c_str(), buffer, sizeof buffer) != 0) return nullptr;
    return env->NewStringUTF(buffer);
}

// Nothing carries out the command manager's queue here: loads and pushes
// wait in it as packets, keys in the keyboard mailbox.
jint JNICALL LoadCalls(JNIEnv*, jclass) {
    return static_cast<jint>(CCommManager_QueuedPhoneMessages(PHMSG_NAVIGATE_TO));
}
jint JNICALL KeyPosts(JNIEnv*, jclass) {
    std::uint16_t position = 0;
    // Peeks at one position after another until one fails, and that position is the count. With
    // two keys waiting, positions 0 and 1 succeed, 2 fails and the answer is 2.
    while (OSMboxPeek(SimKeyboardMailboxCreate(), position, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) ==
           SIM_OK)
        ++position;
    return position;
}
// Whether the phone's keyboard server has read every key in the mailbox
// within `ms`: it looks on a timer of the phone's, which runs late on a
// loaded host.
jboolean JNICALL WaitKeysTaken(JNIEnv* env, jclass cls, jint ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Tested before the deadline, so an empty mailbox answers true even with an `ms` of 0.
    while (KeyPosts(env, cls) != 0) {
        if (std::chrono::steady_clock::now() >= deadline) return JNI_FALSE;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return JNI_TRUE;
}
jint JNICALL ContentPushes(JNIEnv*, jclass) {
    return static_cast<jint>(CCommManager_QueuedPhoneMessages(PHMSG_PUSH_CONTENT));
}
jint JNICALL Shutdowns(JNIEnv*, jclass) { return static_cast<jint>(SimShutdownCount()); }

std::string ReadString(std::uint16_t id) {
    char* text = nullptr;
    // A failed read and a missing text both come back as an empty string, so callers cannot tell
    // them from an empty entry.
    if (WapSett_ReadString(id, &text) != 0 || !text) return std::string();
    std::string out = text;
    // The store's text is released with the store's own function, after the copy has been made.
    WapSett_Free(text);
    return out;
}

// "host:port on|off" of the active set.
jstring JNICALL WapProxy(JNIEnv* env, jclass) {
    std::uint8_t index = 0;
    WapSettingSet* set = nullptr;
    // The order matters: the first call supplies the index that the second one reads with, and a
    // failure of either gives Java null.
    if (WapSett_GetActiveSet(0, &index) != 0 || WapSett_ReadSet(0, index, &set) != 0) return nullptr;
    // The address is a string id that needs a second lookup, while the port is stored as a number.
    // The flag is inverted, so port 8080 with `noProxy` 0 ends in ":8080 on".
    const std::string text = ReadString(set->proxies[0].address) + ":" + std::to_string(set->proxies[0].port) +
                             (set->noProxy == 0 ? " on" : " off");
    WapSett_Free(set);
    return env->NewStringUTF(text.c_str());
}

jstring JNICALL WapGateway(JNIEnv* env, jclass) {
    std::uint8_t index = 0;
    std::uint8_t* field = nullptr;
    // Reads one field of the active set rather than the whole set, as raw bytes that the caller
    // has to release.
    if (WapSett_GetActiveSet(0, &index) != 0 || WapSett_ReadSetField(0, index, 1, &field) != 0) return nullptr;
    WapDataCallRecord record{};
    // Copied into a real record instead of casting the pointer, so neither the alignment nor the
    // type of the raw buffer matters. The field must hold at least a whole record.
    std::memcpy(&record, field, sizeof record);
    const std::string text = ReadString(record.gateway);
    WapSett_Free(field);
    return env->NewStringUTF(text.c_str());
}

// Whether the start-URL application took the host URL within `ms`.
jboolean JNICALL WaitStartUrl(JNIEnv* env, jclass, jstring url, jint ms) {
    const char* chars = env->GetStringUTFChars(url, nullptr);
    const std::string wanted = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(url, chars);
    // A negative time becomes 0; cast directly, -1 would turn into a wait of 4294967295 ms.
    return StartUrlApp_WaitHostUrlForTest(wanted, ms < 0 ? 0 : static_cast<std::uint32_t>(ms)) ? JNI_TRUE : JNI_FALSE;
}

// Each entry pairs a Java method name and its JNI signature with a function here: "(II)Z" takes
// two ints and returns a boolean. Name and signature must match a native method declared in
// RuntimeProbe, since one mismatch makes RegisterNatives fail and the driver is then not run. The
// pointers are untyped, so the compiler does not check a function's parameters against its
// signature.
const JNINativeMethod kProbe[] = {
    {const_cast<char*>("raiseRequestAndHistory"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;[B)V"),
     reinterpret_cast<void*>(RaiseRequestAndHistory)},
    {const_cast<char*>("raiseWindowProperties"), const_cast<char*>("(IIIILjava/lang/String;)V"),
     reinterpret_cast<void*>(RaiseWindowProperties)},
    {const_cast<char*>("raiseOtherNotifications"), const_cast<char*>("()V"),
     reinterpret_cast<void*>(RaiseOtherNotifications)},
    {const_cast<char*>("raiseDirectCallbacks"), const_cast<char*>("(I)V"),
     reinterpret_cast<void*>(RaiseDirectCallbacks)},
    {const_cast<char*>("startWarnings"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(StartWarnings)},
    {const_cast<char*>("waitPushed"), const_cast<char*>("(II)Z"), reinterpret_cast<void*>(WaitPushed)},
    {const_cast<char*>("waitQueued"), const_cast<char*>("(II)Z"), reinterpret_cast<void*>(WaitQueued)},
    {const_cast<char*>("waitIdle"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(WaitIdle)},
    {const_cast<char*>("liveRecords"), const_cast<char*>("()J"), reinterpret_cast<void*>(LiveRecords)},
    {const_cast<char*>("configString"), const_cast<char*>("(Ljava/lang/String;)Ljava/lang/String;"),
     reinterpret_cast<void*>(ConfigString)},
    {const_cast<char*>("loadCalls"), const_cast<char*>("()I"), reinterpret_cast<void*>(LoadCalls)},
    {const_cast<char*>("keyPosts"), const_cast<char*>("()I"), reinterpret_cast<void*>(KeyPosts)},
    {const_cast<char*>("contentPushes"), const_cast<char*>("()I"), reinterpret_cast<void*>(ContentPushes)},
    {const_cast<char*>("waitKeysTaken"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(WaitKeysTaken)},
    {const_cast<char*>("wapProxy"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(WapProxy)},
    {const_cast<char*>("wapGateway"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(WapGateway)},
    {const_cast<char*>("shutdowns"), const_cast<char*>("()I"), reinterpret_cast<void*>(Shutdowns)},
    {const_cast<char*>("waitStartUrl"), const_cast<char*>("(Ljava/lang/String;I)Z"),
     reinterpret_cast<void*>(WaitStartUrl)},
};

}  // namespace

// The natives are bound to RuntimeProbe while run() is called on HostBridgeTest. The exit code is
// 0 for success, 1 for failed checks and 2 when the scratch folder or the VM could not be made.
int main(int argc, char** argv) {
    const std::string scratch = JvmTestScratch("r740-jvmtest", "[UI]\nUIUseNative=OFF\n");
    if (scratch.empty()) return 2;
    const JvmDriverRun run = JvmRunDriver(argc, argv, "com/velto/vrx/test/RuntimeProbe", kProbe,
                                          static_cast<int>(std::size(kProbe)), "com/velto/vrx/test/HostBridgeTest");
    // The warning threads are joined while the VM still exists, so none of them can push a warning
    // during or after its destruction.
    for (std::thread& thread : g_threads) thread.join();
    if (run.jvm) run.jvm->DestroyJavaVM();
    std::error_code ec;
    // Removed only after the VM is gone; errors go to `ec` and do not affect the exit code.
    std::filesystem::remove_all(scratch, ec);
    if (!run.jvm) return 2;
    return run.failures == 0 ? 0 : 1;
}
