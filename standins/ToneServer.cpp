#include "ToneServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "StandinServer.h"
#include "os_hw.h"
#include "os_mem.h"

namespace {

std::mutex g_lock;
std::vector<std::vector<std::uint8_t>> g_requests;
// The phone's clock (milliseconds) when each request came in.
std::vector<std::uint32_t> g_request_ms;
std::vector<std::vector<std::uint8_t>> g_indications;
ToneStandinScript g_script;
// The tone the server plays (after a 0x02 answer, until it ends or stops).
bool g_started = false;
std::uint16_t g_started_handle = 0;
std::uint8_t g_started_type = 0;
// The tunes playing (after a 0x1C answer, until stopped) and the next
// tune's handle.
std::vector<std::uint16_t> g_tunes;
std::uint16_t g_next_tune = 0x8000;
ConnLayer g_server;
std::vector<std::pair<std::uint16_t, std::u16string>> g_tone_table;

void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
// Handles travel in the answers and indications in host order.
void PutHost16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Respond(void* o, OocWord sender, std::uint8_t tid, std::uint8_t id, std::uint32_t size,
             const std::uint8_t* fields, std::uint32_t count) {
    if (!sender) return;
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return;
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    std::memcpy(m + 2, fields, count);
    ConnLayer_SendResponse(reinterpret_cast<void*>(sender), o, m);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    const std::uint32_t length = kmf_payload_available(p);
    ToneStandinScript script;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
        g_request_ms.push_back(os_hw_time_ms_get());
        script = g_script;
    }
    if (length >= 6 && p[1] == TONE_LIST_REQ) {
        const std::uint16_t asked = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        const std::uint8_t options = p[5];
        std::vector<std::uint8_t> f(2, 0);
        std::uint16_t count = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (const auto& [id, name] : g_tone_table) {
                const bool stored = id >= SRVTONE_TONE_STORED_FIRST && id <= SRVTONE_TONE_STORED_LAST;
                const unsigned select = options & 3u;
                const bool listed = asked ? id == asked
                                          : select == SRVTONE_LIST_ALL || (select == SRVTONE_LIST_BUILTIN && !stored) ||
                                                (select == SRVTONE_LIST_STORED && stored);
                if (!listed) continue;
                // {0, E, id, type, kind, 0, m, the name big-endian}, padded to E.
                const unsigned units = static_cast<unsigned>(name.size() > 100 ? 100 : name.size());
                const unsigned entry = (8 + 2 * units + 3) / 4 * 4;
                const std::size_t at = f.size();
                f.resize(at + entry, 0);
                f[at + 1] = static_cast<std::uint8_t>(entry);
                Put16(&f[at + 2], id);
                f[at + 5] = stored ? 2 : 1;
                f[at + 7] = static_cast<std::uint8_t>(units);
                for (unsigned u = 0; u < units; ++u) Put16(&f[at + 8 + 2 * u], name[u]);
                ++count;
            }
        }
        Put16(f.data(), count);
        if (options & SRVTONE_LIST_FREE_SPACE) f.insert(f.end(), {3, 8, 0, 0, 0, 0, 0, 0});
        Respond(o, a1, p[0], TONE_LIST_RESP, static_cast<std::uint32_t>(f.size() + 2), f.data(),
                static_cast<std::uint32_t>(f.size()));
    } else if (length >= 20 && p[1] == 0x1A) {
        // A tune play: the handle (big-endian) and the tone type as asked.
        std::uint16_t handle = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            handle = g_next_tune;
            g_next_tune = static_cast<std::uint16_t>(g_next_tune == 0xFFFF ? 0x8000 : g_next_tune + 1);
            g_tunes.push_back(handle);
        }
        std::uint8_t f[3] = {0, 0, p[10]};
        Put16(f, handle);
        Respond(o, a1, p[0], 0x1C, 5, f, 3);
    } else if (length >= 5 && p[1] == 0x1E) {
        // A tune stop: 0 stopped, 8 nothing matched, 3 not a tune's handle.
        const std::uint16_t handle = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        std::uint8_t status = 3;
        if (handle & 0x8000) {
            std::lock_guard<std::mutex> lock(g_lock);
            status = 8;
            for (auto t = g_tunes.begin(); t != g_tunes.end(); ++t) {
                if (*t != handle) continue;
                g_tunes.erase(t);
                status = 0;
                break;
            }
        }
        const std::uint8_t f[] = {status};
        Respond(o, a1, p[0], 0x1F, 3, f, 1);
    } else if (length >= 5 && p[1] == 0x01 && script.answer_play) {
        const std::uint16_t tone = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        if (script.fail_status) {
            const std::uint8_t f[] = {script.fail_status};
            Respond(o, a1, p[0], 0x03, 3, f, 1);
        } else {
            std::uint8_t f[3] = {0, 0, p[4]};
            PutHost16(f, tone);
            Respond(o, a1, p[0], 0x02, 5, f, 3);
            g_started = true;
            g_started_handle = tone;
            g_started_type = p[4];
            if (script.end_after_play) {
                g_started = false;
                tone_server_standin_indicate(0x0D, p[4], tone, 3);
            }
        }
    } else if (length >= 5 && p[1] == 0x04 && script.answer_stop) {
        const std::uint16_t handle = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        const bool match = g_started && (handle == 0 || handle == g_started_handle) &&
                           (p[4] == 0 || p[4] == g_started_type);
        const std::uint8_t f[] = {static_cast<std::uint8_t>(match ? 0 : 8)};
        Respond(o, a1, p[0], 0x05, 3, f, 1);
        if (match) {
            g_started = false;
            tone_server_standin_indicate(0x0D, g_started_type, g_started_handle, 1);
        }
    }
    CM_KMFMes_Free(p);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass ToneStandin_Class = {&ToneStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                    "ToneServer"};

}  // namespace

void tone_server_standin_start(std::uint16_t object) { tone_server_standin_create(object); }

void* tone_server_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &ToneStandin_Class, object, TONE_SERVER_RESOURCE);
}

void tone_server_standin_delete() { standin_conn_stop(&g_server); }

bool tone_server_standin_indicate(std::uint8_t event, std::uint8_t type, std::uint16_t handle, std::uint8_t reason) {
    if (g_server.app_index == COMMMGR_NOT_REGISTERED_INDEX) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return false;
    std::memset(m, 0, 8);
    m[1] = 0x06;
    m[2] = event;
    m[3] = type;
    PutHost16(m + 4, handle);
    m[6] = reason;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_indications.emplace_back(m, m + 8);
    }
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

void tone_server_standin_script(const ToneStandinScript& script) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_script = script;
}

std::vector<std::vector<std::uint8_t>> tone_server_standin_indications() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_indications;
}

std::vector<std::vector<std::uint8_t>> tone_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}
std::vector<std::uint32_t> tone_server_standin_request_ms() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_request_ms;
}
void tone_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_request_ms.clear();
    g_indications.clear();
    g_script = ToneStandinScript{};
    g_started = false;
    g_tunes.clear();
    g_next_tune = 0x8000;
    g_tone_table.clear();
}

std::uint16_t tone_server_standin_next_tune_handle() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_next_tune;
}

void tone_server_standin_tone_table(const std::vector<std::pair<std::uint16_t, std::u16string>>& tones) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_tone_table = tones;
}
