#include "MidiServer.h"

#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_source.h"
#include "kmf_msg.h"
#include "SimTrace.h"

extern const OocClass MidiServerStandin_Class;

namespace {

struct Held {
    std::uint8_t* request;
    void* client;
};

struct State {
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> requests;
    bool scripted = false;
    std::uint8_t play_id = 1, vibra_code = 0, status = 1;
    bool hold[256] = {};
    std::vector<Held> held;
    void* last_client = nullptr;
};
State& S() {
    static State s;
    return s;
}

ConnLayer g_server{&MidiServerStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};

// The client as the request's sender: an object of this task, or a proxy
// (the caller releases it).
void* Client(std::uint8_t* payload) {
    return CM_ComMgr_ObjectByAddress(zn_sender(payload - KMF_HEADER_SIZE));
}
void Release(void* client) {
    if (client && CL_IsProxy(client)) ooc_send0(client, CL_RELEASE);
}

void Reply(void* client, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(m, bytes.begin(), bytes.size());
    ConnLayer_SendWithResource(client, &g_server, MIDI_CLIENT_RESOURCE, m);
}

// The play request's parked source goes back to the framework: the stand-in
// plays nothing.
void TakeSource(const std::uint8_t* m, std::uint32_t n) {
    if (n < 12) return;
    const CM_SourceId id{static_cast<std::uint32_t>(m[8] << 24 | m[9] << 16 | m[10] << 8 | m[11]),
                         static_cast<std::uint32_t>(m[4] << 8 | m[5])};
    if (id.category != CM_SOURCE_PARKED) return;
    if (CM_Source* s = CM_Source_Create(&id)) ooc_send0(s, OOC_DELETE);
}

void Answer(void* client, const std::uint8_t* m, std::uint32_t n) {
    const std::uint8_t tid = m[0], id = m[1];
    if (id == MIDI_PLAY_REQ) {
        std::uint8_t play_id, vibra, status;
        {
            std::lock_guard<std::mutex> g(S().lock);
            play_id = S().play_id;
            status = S().status;
            vibra = S().scripted ? S().vibra_code : (n > 16 && m[16] == 1 ? MIDI_VIBRA_WANTED : MIDI_VIBRA_NONE);
            S().scripted = false;
            S().play_id = 1;
            S().status = 1;
        }
        Reply(client, {tid, MIDI_PLAY_RESP, play_id, vibra, status});
        return;
    }
    Reply(client, {tid, static_cast<std::uint8_t>(id + 1), static_cast<std::uint8_t>(n > 2 ? m[2] : 0), 1});
}

OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* m = ooc_as<std::uint8_t>(a2);
    const std::uint32_t n = kmf_payload_available(m);
    const auto key = static_cast<std::uint16_t>(a3);
    if ((key >> 8) != MIDI_CLIENT_RESOURCE || n < 2) {
        SimTraceWritef("MIDI Server stand-in: message 0x%04X dropped", key);
        CM_KMFMes_Free(m);
        return 0;
    }
    bool hold;
    {
        std::lock_guard<std::mutex> g(S().lock);
        S().requests.emplace_back(m, m + n);
        hold = S().hold[m[1]];
    }
    if (m[1] == MIDI_PLAY_REQ) TakeSource(m, n);
    void* client = Client(m);
    if (m[1] == MIDI_PLAY_REQ) {
        std::lock_guard<std::mutex> g(S().lock);
        Release(S().last_client);
        S().last_client = client ? ooc_as<void>(ooc_send0(client, CL_DUPLICATE)) : nullptr;
    }
    if (hold) {
        std::lock_guard<std::mutex> g(S().lock);
        S().held.push_back({m, client});
        return 0;
    }
    if (client) Answer(client, m, n);
    Release(client);
    CM_KMFMes_Free(m);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

}  // namespace

const OocClass MidiServerStandin_Class = {&MidiServerStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                          "MIDI Server"};

void midi_server_standin_create(std::uint16_t object) {
    if (g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX) return;
    g_server = ConnLayer{&MidiServerStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_server, object, 0) == 0) {
        g_server = ConnLayer{&MidiServerStandin_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    }
    // Ready when its group starts it, as every member of the start-up groups.
}

void* midi_server_standin_object() {
    return g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX ? &g_server : nullptr;
}

std::vector<std::vector<std::uint8_t>> midi_server_standin_requests() {
    std::lock_guard<std::mutex> g(S().lock);
    return S().requests;
}

void midi_server_standin_reset() {
    std::lock_guard<std::mutex> g(S().lock);
    S().requests.clear();
    S().scripted = false;
    S().play_id = 1;
    S().status = 1;
    for (bool& h : S().hold) h = false;
    for (Held& h : S().held) {
        CM_KMFMes_Free(h.request);
        Release(h.client);
    }
    S().held.clear();
    Release(S().last_client);
    S().last_client = nullptr;
}

void midi_server_standin_script_play(std::uint8_t play_id, std::uint8_t vibra_code, std::uint8_t status) {
    std::lock_guard<std::mutex> g(S().lock);
    S().scripted = true;
    S().play_id = play_id;
    S().vibra_code = vibra_code;
    S().status = status;
}

void midi_server_standin_hold(std::uint8_t id, bool hold) {
    std::lock_guard<std::mutex> g(S().lock);
    S().hold[id] = hold;
}

unsigned midi_server_standin_answer_held(std::uint8_t id) {
    std::vector<Held> now;
    {
        std::lock_guard<std::mutex> g(S().lock);
        for (auto it = S().held.begin(); it != S().held.end();) {
            if (it->request[1] == id) {
                now.push_back(*it);
                it = S().held.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Held& h : now) {
        if (h.client) Answer(h.client, h.request, kmf_payload_available(h.request));
        Release(h.client);
        CM_KMFMes_Free(h.request);
    }
    return static_cast<unsigned>(now.size());
}

bool midi_server_standin_song_end(std::uint8_t play_id) {
    void* client;
    {
        std::lock_guard<std::mutex> g(S().lock);
        client = S().last_client;
    }
    if (!client) return false;
    Reply(client, {0, MIDI_STOP_RESP, play_id, 1});
    return true;
}
