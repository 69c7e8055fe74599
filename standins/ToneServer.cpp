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
    if (length >= 6 && p[1] == 0x07) {
        // The tone list from the asked tone on.
        const std::uint16_t first = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
        std::vector<std::uint8_t> f(2, 0);
        std::uint16_t count = 0;
        {
            std::lock_guard<std::mutex> lock(g_lock);
            for (const auto& [id, name] : g_tone_table) {
                if (id < first || count >= p[4]) continue;
                ++count;
                f.push_back(static_cast<std::uint8_t>(id >> 8));
                f.push_back(static_cast<std::uint8_t>(id));
                f.push_back(static_cast<std::uint8_t>(name.size()));
                for (char16_t c : name) {
                    f.push_back(static_cast<std::uint8_t>(c));
                    f.push_back(static_cast<std::uint8_t>(c >> 8));
                }
            }
        }
        Put16(f.data(), count);
        Respond(o, a1, p[0], 0x08, static_cast<std::uint32_t>(f.size() + 2), f.data(),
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

std::uint8_t* srvtone_kmf_tone_play_req_pack(const SRVTONE_PLAY_REQ* r) {
    const bool with_sequence = r->sequence != nullptr;
    const std::uint32_t size = 16u + (with_sequence ? 6u + r->sequence_length : 0u);
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[0] = r->tid;
    m[1] = 0x01;
    Put16(m + 2, r->tone);
    m[4] = r->byte1;
    m[5] = r->byte2;
    Put16(m + 6, r->value);
    std::memcpy(m + 8, r->options, 4);
    if (with_sequence) {
        m[15] = 1;
        m[16] = 2;
        Put16(m + 18, static_cast<std::uint16_t>(r->sequence_length + 6));
        Put16(m + 20, r->sequence_length);
        std::memcpy(m + 22, r->sequence, r->sequence_length);
    }
    return m;
}

std::uint8_t* srvtone_kmf_tone_stop_req_pack(const SRVTONE_STOP_REQ* r) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return nullptr;
    std::memset(m, 0, 8);
    m[0] = r->tid;
    m[1] = 0x04;
    Put16(m + 2, r->tone);
    m[4] = r->byte;
    return m;
}

std::uint8_t* srvtone_kmf_tune_play_req_pack(const SRVTONE_TUNE_PLAY_REQ* r) {
    std::uint8_t* m = CM_KMFMes_Alloc(20);
    if (!m) return nullptr;
    std::memset(m, 0, 20);
    m[0] = r->tid;
    m[1] = 0x1A;
    Put16(m + 2, r->source_category);
    Put16(m + 4, static_cast<std::uint16_t>(r->source_number >> 16));
    Put16(m + 6, static_cast<std::uint16_t>(r->source_number));
    m[8] = r->format;
    m[9] = r->keep_format;
    m[10] = r->tone_type;
    m[11] = r->repeat;
    Put16(m + 12, r->flags);
    m[14] = r->volume;
    m[15] = r->priority;
    m[16] = static_cast<std::uint8_t>(r->transposition);
    return m;
}

std::uint8_t* srvtone_kmf_tune_stop_req_pack(const SRVTONE_TUNE_STOP_REQ* r) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return nullptr;
    std::memset(m, 0, 8);
    m[0] = r->tid;
    m[1] = 0x1E;
    Put16(m + 2, r->handle);
    m[4] = r->tone_type;
    return m;
}

bool srvtone_kmf_resp_unpack(const std::uint8_t* m, std::uint32_t length, SRVTONE_RESP* r) {
    if (!m || !r || length < 5) return false;
    r->tid = m[0];
    r->id = m[1];
    r->value = static_cast<std::uint16_t>(m[2] << 8 | m[3]);
    r->byte4 = m[4];
    return true;
}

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

std::uint8_t* srvtone_kmf_tone_list_req_pack(std::uint8_t tid, std::uint16_t tone) {
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return nullptr;
    std::memset(m, 0, 8);
    m[0] = tid;
    m[1] = 0x07;
    m[2] = static_cast<std::uint8_t>(tone >> 8);
    m[3] = static_cast<std::uint8_t>(tone);
    m[4] = 1;
    return m;
}

void srvtone_tone_list_free(SrvToneListNode* list) {
    while (list) {
        SrvToneListNode* next = list->next;
        if (list->name) os_block_dealloc(list->name);
        os_block_dealloc(list);
        list = next;
    }
}

bool srvtone_kmf_tone_list_unpack(const std::uint8_t* reply, SrvToneListNode** list) {
    if (!list) return false;
    *list = nullptr;
    if (!reply) return false;
    const std::uint32_t n = kmf_payload_available(reply);
    if (n < 4 || reply[1] != 0x08) return false;
    const unsigned count = static_cast<unsigned>(reply[2] << 8 | reply[3]);
    std::uint32_t at = 4;
    SrvToneListNode** tail = list;
    for (unsigned i = 0; i < count; ++i) {
        if (at + 3 > n) return srvtone_tone_list_free(*list), *list = nullptr, false;
        const std::uint16_t id = static_cast<std::uint16_t>(reply[at] << 8 | reply[at + 1]);
        const unsigned units = reply[at + 2];
        at += 3;
        if (at + units * 2u > n) return srvtone_tone_list_free(*list), *list = nullptr, false;
        auto* node = static_cast<SrvToneListNode*>(os_block_alloc(sizeof(SrvToneListNode)));
        if (!node) break;
        node->id = id;
        node->next = nullptr;
        node->name = static_cast<std::uint16_t*>(os_block_alloc((units + 1) * sizeof(std::uint16_t)));
        if (node->name) {
            for (unsigned u = 0; u < units; ++u)
                node->name[u] = static_cast<std::uint16_t>(reply[at + 2 * u] | reply[at + 2 * u + 1] << 8);
            node->name[units] = 0;
        }
        at += units * 2u;
        *tail = node;
        tail = &node->next;
    }
    return true;
}
