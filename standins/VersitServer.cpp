#include "VersitServer.h"

#include <cstring>
#include <mutex>

#include "StandinServer.h"
#include "kmf_msg.h"

namespace {

std::mutex g_lock;
std::vector<VersitRequestSeen> g_requests;
std::uint8_t g_cardStatus = 0;
std::vector<VersitCard> g_cards;
std::uint8_t g_calendarStatus = 0;
bool g_calendarAsStatus = false;
StandinServer g_server;

bool Set(PbEntryField* f, const std::u16string& s, std::uint8_t type) {
    return PbEntry_FieldSet(f, reinterpret_cast<const ucs2_char*>(s.c_str()), type);
}

PbCardNode* Cards(const std::vector<VersitCard>& cards) {
    PbCardNode* first = nullptr;
    PbCardNode** tail = &first;
    for (const VersitCard& c : cards) {
        PbCardNode* n = PbEntry_CardNew();
        if (!n) break;
        *tail = n;
        tail = &n->next;
        Set(&n->card.name, c.name, 0);
        for (const auto& [text, type] : c.numbers)
            if (n->card.numberCount < PB_ENTRY_NUMBERS_MAX) Set(&n->card.numbers[n->card.numberCount++], text, type);
        for (const auto& [text, type] : c.texts)
            if (n->card.textCount < PB_ENTRY_TEXTS_MAX) Set(&n->card.texts[n->card.textCount++], text, type);
    }
    return first;
}

std::uint16_t MessageIn(StandinServer* self, void* sender, std::uint8_t* p, std::uint16_t) {
    std::uint8_t id = 0;
    const std::uint8_t* data = nullptr;
    std::uint32_t length = 0;
    const bool ok = PbEntry_UnpackRaw(p, &id, &data, &length);
    const std::uint8_t tid = kmf_payload_available(p) ? p[0] : 0;
    std::uint8_t* answer = nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    if (ok) g_requests.push_back({id, std::string(reinterpret_cast<const char*>(data), length)});
    if (ok && id == VCS_VCARD_PARSE_REQ) {
        answer = CM_KMFMes_Alloc(sizeof(VCS_VCARD_PARSED_MSG));
        if (answer) {
            VCS_VCARD_PARSED_MSG m{};
            m.tid = tid;
            m.id = VCS_VCARD_PARSED;
            m.data.status = g_cardStatus;
            m.data.cards = g_cardStatus ? nullptr : Cards(g_cards);
            for (PbCardNode* n = m.data.cards; n; n = n->next) ++m.data.count;
            std::memcpy(answer, &m, sizeof m);
        }
    } else if (ok && id == VCS_VCALENDAR_REQ) {
        answer = CM_KMFMes_Alloc(VCS_VCALENDAR_MSG_SIZE);
        if (answer) {
            answer[0] = tid;
            answer[1] = g_calendarAsStatus ? VCS_VCALENDAR_STATUS : VCS_VCALENDAR_DONE;
            answer[2] = g_calendarStatus;
        }
    }
    standin_server_answer(self, sender, answer);
    return 0;
}


}  // namespace

bool vcs_vcard_parsed_unpack(const std::uint8_t* payload, PbEntryData* out) {
    if (!payload || kmf_payload_available(payload) < sizeof(VCS_VCARD_PARSED_MSG)) return false;
    VCS_VCARD_PARSED_MSG m;
    std::memcpy(&m, payload, sizeof m);
    *out = m.data;
    return true;
}

void* versit_server_standin_create(std::uint16_t object) {
    standin_server_create(&g_server, object, VERSIT_SERVER_RESOURCE, MessageIn);
    if (g_server.cl.app_index == COMMMGR_NOT_REGISTERED_INDEX) return nullptr;
    CM_ComMgr_SetReady(&g_server);
    return &g_server;
}

void versit_server_standin_delete() {
    if (g_server.cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) CM_ComMgr_Unregister(&g_server);
}

void versit_server_standin_vcard_answer(std::uint8_t status, const std::vector<VersitCard>& cards) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_cardStatus = status;
    g_cards = cards;
}

void versit_server_standin_vcalendar_answer(std::uint8_t status, bool asStatus) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_calendarStatus = status;
    g_calendarAsStatus = asStatus;
}

std::vector<VersitRequestSeen> versit_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void versit_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_cardStatus = 0;
    g_cards.clear();
    g_calendarStatus = 0;
    g_calendarAsStatus = false;
}
