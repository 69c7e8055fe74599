/*
 * Plays the settings server inside a test program: requests arrive as messages, their ids are
 * logged, and the answers follow a script. MessageIn hands each request to Handle, which picks the
 * answer and sends it back through the connection layer. Server, script and log are single static
 * objects, so there is one such server per program, and a script must be in place before the
 * requests it is meant for. The setting-set answer comes from the same builder that tests can call
 * for the expected bytes.
 */
#include "wap_conn_script.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"

namespace {

constexpr std::uint8_t kResource = 0x3F;

// The server object: registered under its number and resource, its start
// completed at once by the base class.
struct ScriptServer {
    ConnLayer cl;
};
// Declared ahead because Construct names the class in its super call, while the class's event
// table in turn needs Construct.
extern const OocClass kScriptServerClass;
ScriptServer g_server;
WapConnScript g_script;
std::vector<std::uint8_t> g_requests;

void Put(std::vector<std::uint8_t>& v, std::size_t at, std::uint8_t b) {
    // Grows only, with zero bytes, so offsets the payload builder skips read as 0.
    if (v.size() <= at) v.resize(at + 1);
    v[at] = b;
}
void PutUcs2(std::vector<std::uint8_t>& v, std::size_t at, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        Put(v, at + 2 * i, 0);
        Put(v, at + 2 * i + 1, static_cast<std::uint8_t>(s[i]));
    }
}

// Pops the next scripted failure reason; 0 answers OK.
std::uint8_t Next(std::vector<std::uint8_t>& fails) {
    // A 0 inside the list is used up too and answers OK: {0, 7} lets the first request pass and
    // fails the second with 7.
    if (fails.empty()) return 0;
    const std::uint8_t r = fails.front();
    fails.erase(fails.begin());
    return r;
}

std::uint8_t* Answer(std::uint8_t tid, std::uint8_t id, std::size_t size) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    return m;
}

std::uint16_t Handle(ScriptServer* self, void* sender, std::uint8_t* p, std::uint16_t key) {
    if ((key >> 8) != kResource || kmf_payload_available(p) < 2) return 0;
    const std::uint8_t id = p[1], tid = p[0];
    // Logged before the switch, so ids that get no answer appear in the log as well.
    g_requests.push_back(id);
    std::uint8_t* a = nullptr;
    std::uint8_t reason = 0;
    switch (id) {
        case 0x00:  // register: the reason in byte 3
            reason = Next(g_script.registerFails);
            a = Answer(tid, reason ? 0x02 : 0x01, 4);
            a[3] = reason;
            break;
        case 0x03:
            // The scripted reason only selects the failure id here; its value is not sent.
            a = Answer(tid, Next(g_script.unregisterFails) ? 0x05 : 0x04, 3);
            break;
        case 0x0F:
            reason = Next(g_script.activeSetFails);
            a = Answer(tid, reason ? 0x11 : 0x10, 3);
            // Byte 2 is the reason on failure and the set number on success; the message id tells
            // them apart.
            a[2] = reason ? reason : g_script.activeSet;
            break;
        case 0x15:
            reason = Next(g_script.settingSetFails);
            if (reason) {
                a = Answer(tid, 0x17, 3);
                a[2] = reason;
            } else {
                const std::vector<std::uint8_t> set = wap_conn_set_payload(g_script.set);
                a = Answer(tid, 0x16, set.size());
                // Copying starts at byte 2 to keep the transaction byte and id that Answer wrote.
                std::memcpy(a + 2, set.data() + 2, set.size() - 2);
            }
            break;
        default: return 0;
    }
    ConnLayer_SendResponse(sender, self, a);
    return 0;
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kScriptServerClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), kResource);
    return ooc_ptr(o);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    Handle(static_cast<ScriptServer*>(o), ooc_as<void>(a1), payload, static_cast<std::uint16_t>(a3));
    // Handle only reads the request and answers in a block of its own, so the request is freed
    // here whatever its id.
    CM_KMFMes_Free(payload);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
// The count of 2 leaves out the closing zero entry of the event table.
const OocClass kScriptServerClass = {&kScriptServerClass, &ConnLayer_Class, kEvents, 2, sizeof(ScriptServer),
                                     "ScriptedWapConnServer"};

}  // namespace

void wap_conn_script_create(std::uint16_t object) { ooc_new(&kScriptServerClass, &g_server, object, kResource); }
void wap_conn_script_answers(const WapConnScript& script) { g_script = script; }
std::vector<std::uint8_t>& wap_conn_script_requests() { return g_requests; }

std::vector<std::uint8_t> wap_conn_set_payload(const WapConnSet& set) {
    // Two names of the set (one and two characters), the bearer and the
    // sub-block count, then the sub-blocks from the next multiple of 4.
    std::vector<std::uint8_t> v(2, 0);
    v[1] = 0x16;
    const std::size_t l1 = 1, l2 = 2;
    Put(v, 3, l1);
    PutUcs2(v, 4, "W");
    Put(v, 5 + 2 * l1, l2);
    PutUcs2(v, 6 + 2 * l1, "AP");
    const std::size_t base = 2 * l1 + 2 * l2;
    Put(v, 8 + base, set.bearer);
    Put(v, 10 + base, 2);
    // With base 6 the sub-block count lies at 16, so the next free offset, 17, rounds up to 20.
    std::size_t at = (11 + base + 3) & ~std::size_t{3};
    auto block = [&](std::uint8_t type, std::size_t length) {
        Put(v, at, type);
        Put(v, at + 2, static_cast<std::uint8_t>(length >> 8));
        Put(v, at + 3, static_cast<std::uint8_t>(length));
        // Brings the payload to the full declared length, so empty strings at the end of a
        // sub-block still have their zero bytes.
        v.resize(at + length);
    };
    const std::size_t t = set.text.size(), u = set.user.size(), w = set.password.size();
    if (set.bearer == 1) {
        const std::size_t length = 10 + 3 * 2 + 2 * (t + u + w);
        block(1, length);
        for (int k = 0; k < 5; ++k) Put(v, at + 4 + k, set.options[k]);
        std::size_t pos = at + 10;
        for (const std::string* s : {&set.text, &set.user, &set.password}) {
            Put(v, pos + 1, static_cast<std::uint8_t>(s->size()));
            PutUcs2(v, pos + 2, *s);
            pos += 2 + 2 * s->size();
        }
        at += length;
    } else {
        // For the text "internet" and no login the length is 14 + 16 = 30: with the sub-block at
        // 20, the user length lies at 47, the password length at 49, and the sub-block ends at 50.
        const std::size_t length = 14 + 2 * (t + u + w);
        block(3, length);
        Put(v, at + 4, set.options[0]);
        Put(v, at + 6, set.options[4]);
        Put(v, at + 7, static_cast<std::uint8_t>(t));
        PutUcs2(v, at + 8, set.text);
        Put(v, at + 11 + 2 * t, static_cast<std::uint8_t>(u));
        PutUcs2(v, at + 12 + 2 * t, set.user);
        Put(v, at + 13 + 2 * t + 2 * u, static_cast<std::uint8_t>(w));
        PutUcs2(v, at + 14 + 2 * t + 2 * u, set.password);
        at += length;
    }
    const std::size_t a = set.proxyHost[0].size(), b = set.proxyHost[1].size();
    // Follows the bearer's sub-block directly, without rounding up again. The hosts take one byte
    // per character, unlike the two-byte texts above, so their sizes are not doubled.
    block(6, 10 + a + b);
    Put(v, at + 1, set.proxyEnable);
    Put(v, at + 4, static_cast<std::uint8_t>(a));
    Put(v, at + 5, static_cast<std::uint8_t>(b));
    for (int k = 0; k < 2; ++k) {
        Put(v, at + 6 + 2 * k, static_cast<std::uint8_t>(set.proxyPort[k] >> 8));
        Put(v, at + 7 + 2 * k, static_cast<std::uint8_t>(set.proxyPort[k]));
    }
    std::memcpy(v.data() + at + 10, set.proxyHost[0].data(), a);
    std::memcpy(v.data() + at + 10 + a, set.proxyHost[1].data(), b);
    return v;
}
