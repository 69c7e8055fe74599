// Boots the phone through the Java host in a Java VM of its own, on fresh
// folders and without the window, then pushes content from the host: a
// service indication pushed through the HTTP loader (loaderPushContent)
// reaches the push handler as a push indication with the pushed header and
// body, and the host's content listener hears it as received; an MMS posted
// with its type text as header reaches the message store and not the push
// handler; a push with an empty header and one whose header is longer than
// a push indication carries (65,536 bytes) give the host the warning, and
// their blocks are freed: the kernel's count of live blocks comes back.

#include <jni.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "MessageStorage.h"
#include "OtaPushHandler.h"
#include "SimDevice.h"
#include "SimPhoneServices.h"
#include "SimUrlLoading.h"
#include "jvm_driver.h"
#include "os_mem.h"
#include "watched_blocks.h"

namespace {

constexpr int kWaitMs = 60000;
constexpr std::uint16_t kPushAppObject = 0x65;
constexpr char kWarning[] = "Invalid Headers or Data";

template <class Pred>
bool WaitFor(Pred done) {
    return JvmWaitFor(done, kWaitMs);
}

// ---- The host side, through JNI ----

JNIEnv* Env() {
    JavaVM* vm = nullptr;
    jsize count = 0;
    if (JNI_GetCreatedJavaVMs(&vm, 1, &count) != JNI_OK || count != 1) return nullptr;
    JNIEnv* env = nullptr;
    return vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_10) == JNI_OK ? env : nullptr;
}

jclass Probe(JNIEnv* env) { return env->FindClass("com/velto/vrx/test/PushProbe"); }

bool Failed(JNIEnv* env, std::ostringstream& problems, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionDescribe();
    env->ExceptionClear();
    problems << what << " threw\n";
    return true;
}

bool Listen(std::ostringstream& problems) {
    JNIEnv* env = Env();
    jclass probe = env ? Probe(env) : nullptr;
    if (!probe) {
        problems << "no PushProbe class\n";
        return false;
    }
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "listen", "()V"));
    return !Failed(env, problems, "PushProbe.listen");
}

void HostPush(std::ostringstream& problems, const char* type, const char* headers, const std::vector<std::uint8_t>& data) {
    JNIEnv* env = Env();
    jclass probe = Probe(env);
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(data.size()));
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(data.size()), reinterpret_cast<const jbyte*>(data.data()));
    jstring t = env->NewStringUTF(type);
    jstring h = env->NewStringUTF(headers);
    env->CallStaticVoidMethod(probe, env->GetStaticMethodID(probe, "push", "(Ljava/lang/String;Ljava/lang/String;[B)V"),
                              t, h, bytes);
    Failed(env, problems, "PushProbe.push");
    env->DeleteLocalRef(t);
    env->DeleteLocalRef(h);
    env->DeleteLocalRef(bytes);
}

// What the content listener heard as its `count`th push, "" when nothing.
std::string Received(std::ostringstream& problems, int count) {
    JNIEnv* env = Env();
    jclass probe = Probe(env);
    auto text = static_cast<jstring>(env->CallStaticObjectMethod(
        probe, env->GetStaticMethodID(probe, "waitReceived", "(II)Ljava/lang/String;"), count, kWaitMs));
    if (Failed(env, problems, "PushProbe.waitReceived") || !text) return "";
    const char* chars = env->GetStringUTFChars(text, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(text, chars);
    env->DeleteLocalRef(text);
    return out;
}

// The warnings the log listener heard, once `count` came or the wait ended.
int Warnings(std::ostringstream& problems, int count) {
    JNIEnv* env = Env();
    jclass probe = Probe(env);
    jstring text = env->NewStringUTF(kWarning);
    const jint n = env->CallStaticIntMethod(
        probe, env->GetStaticMethodID(probe, "waitWarnings", "(Ljava/lang/String;II)I"), text, count, kWaitMs);
    env->DeleteLocalRef(text);
    return Failed(env, problems, "PushProbe.waitWarnings") ? -1 : n;
}

// ---- The phone side ----

unsigned LiveBlocks() {
    unsigned n = 0;
    for (int s = 0; s < OS_BLOCK_SET_COUNT; ++s) n += os_block_set_stats_get(s).allocated;
    return n + os_heap_statistics_get().allocations;
}

// The count once it has held still for a second (the phone settles after
// its start and after each push); the last count read after a minute.
unsigned SettledLiveBlocks() {
    unsigned last = LiveBlocks();
    auto still = std::chrono::steady_clock::now();
    const auto end = still + std::chrono::milliseconds(kWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const unsigned now = LiveBlocks();
        if (now != last) {
            last = now;
            still = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - still >= std::chrono::seconds(1)) {
            break;
        }
    }
    return last;
}

class RecordingStore : public MessageStorage {
public:
    int Receive(int kind, const std::uint8_t* pdu, std::size_t length) override {
        std::lock_guard<std::mutex> guard(lock);
        received.push_back({kind, std::vector<std::uint8_t>(pdu, pdu + length)});
        return 7;
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> guard(lock);
        return received.size();
    }
    std::mutex lock;
    struct Got {
        int kind;
        std::vector<std::uint8_t> pdu;
    };
    std::vector<Got> received;
};

int g_received = 0;  // pushes the content listener heard so far
int g_warned = 0;

void CheckServiceIndication(std::ostringstream& problems) {
    if (!Listen(problems)) return;
    const char headers[] = "Content-Type: application/vnd.wap.sic\n";
    std::size_t encodedLength = 0;
    std::uint8_t* encoded = SimHeadersToWsp(headers, sizeof headers - 1, &encodedLength);
    const std::vector<std::uint8_t> expected(encoded, encoded + (encoded ? encodedLength : 0));
    std::free(encoded);
    const std::vector<std::uint8_t> si = {0x02, 0x05, 0x6A, 0x00, 0x45, 0xC6, 0x0C, 0x03, 'h', 'i', 0x00, 0x01, 0x01};
    const std::size_t before = OtaPushHandler_Seen().size();
    HostPush(problems, "application/vnd.wap.sic", headers, si);
    if (!WaitFor([&] { return OtaPushHandler_Seen().size() > before; })) {
        problems << "the service indication never reached the push handler\n";
        return;
    }
    const OtaPushHandlerSeen seen = OtaPushHandler_Seen()[before];
    if (seen.event != OTA_PUSH_HANDLER_PUSH_IND || seen.key != OTA_PUSH_KEY_WSP_PUSH_IND)
        problems << "the push handler got event " << std::hex << seen.event << " key " << seen.key << std::dec << "\n";
    if (seen.sender != kPushAppObject) problems << "sent by object " << seen.sender << "\n";
    if (expected.empty() || seen.headers != expected || seen.headerLength != expected.size())
        problems << "the push indication's header: " << seen.headers.size() << " bytes, not the " << expected.size()
                 << " pushed\n";
    if (seen.body != si || seen.bodyLength != si.size()) problems << "the push indication's body differs\n";
    const std::string heard = Received(problems, ++g_received);
    if (heard != "Received|application/vnd.wap.sic|" + std::to_string(si.size()))
        problems << "the host's push listener heard \"" << heard << "\"\n";
}

void CheckMms(std::ostringstream& problems) {
    RecordingStore store;
    const char type[] = "application/vnd.wap.mms-message";  // its terminator counts
    const std::uint8_t pdu[] = {0x8C, 0x80, 0x98, 'T', '1', 0x00, 0x8D, 0x90};
    const std::size_t before = OtaPushHandler_Seen().size();
    if (SimPushContentPost(reinterpret_cast<const std::uint8_t*>(type), sizeof type, pdu, sizeof pdu) != 0) {
        problems << "the MMS push was refused\n";
        return;
    }
    if (!WaitFor([&] { return store.Count() == 1; })) {
        problems << "the MMS never reached the message store\n";
        return;
    }
    if (store.received[0].kind != 32 || store.received[0].pdu.size() != sizeof pdu || store.received[0].pdu[1] != 0x84)
        problems << "the store got kind " << store.received[0].kind << ", " << store.received[0].pdu.size()
                 << " bytes\n";
    const std::string heard = Received(problems, ++g_received);
    if (heard.rfind("Received|", 0) != 0) problems << "the MMS push: the listener heard \"" << heard << "\"\n";
    if (OtaPushHandler_Seen().size() != before) problems << "the MMS reached the push handler\n";
}

void CheckWarned(std::ostringstream& problems) {
    watched_blocks::Start();
    const std::vector<std::uint8_t> tooLong(65536, 0xAE);
    const std::vector<std::uint8_t> body(2000, 0x5A);
    const struct {
        const char* what;
        const std::vector<std::uint8_t>* header;
    } cases[] = {{"an empty header", nullptr}, {"a header of 65,536 bytes", &tooLong}};
    for (const auto& c : cases) {
        const std::size_t handed = OtaPushHandler_Seen().size();
        const unsigned live = SettledLiveBlocks();
        watched_blocks::Take();
        const std::uint8_t none = 0;
        if (SimPushContentPost(c.header ? c.header->data() : &none, c.header ? c.header->size() : 0, body.data(),
                               body.size()) != 0) {
            problems << c.what << ": refused by the runtime\n";
            continue;
        }
        const int warned = Warnings(problems, ++g_warned);
        if (warned != g_warned) problems << c.what << ": the host heard the warning " << warned << " times in all\n";
        const std::vector<void*> blocks = watched_blocks::Take();
        if (blocks.size() < 2) problems << c.what << ": " << blocks.size() << " blocks made\n";
        if (!WaitFor([&] { return watched_blocks::AllFreed(blocks); }))
            problems << c.what << ": a block of the post is still in use\n";
        const unsigned after = SettledLiveBlocks();
        if (after != live) problems << c.what << ": " << after << " live blocks, " << live << " before\n";
        if (OtaPushHandler_Seen().size() != handed) problems << c.what << ": handed to the push handler\n";
    }
    watched_blocks::Stop();
}

}  // namespace

int main(int argc, char** argv) {
    JvmBootTestRun(argc, argv, "r740-pushtest", "[UI]\nUIUseNative=OFF\n",
                   {CheckServiceIndication, CheckMms, CheckWarned});
}
