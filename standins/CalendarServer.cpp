#include "CalendarServer.h"

#include <atomic>

#include "StandinServer.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"

namespace {

constexpr std::uint8_t kResource = 0x13, kQuery = 0x89, kAnswer = 0x8A;
constexpr std::uint8_t kDateFormatReq = 0x25, kDateFormatResp = 0x26;

StandinServer g_server;
std::atomic<std::uint8_t> g_format{3};
std::atomic<std::uint8_t> g_failed{0};
std::atomic<unsigned> g_queries{0};
std::atomic<std::uint8_t> g_date_status{0};
std::atomic<std::uint8_t> g_date_format{0};
std::atomic<unsigned> g_date_requests{0};
std::atomic<bool> g_hold{false};
void* g_held_sender = nullptr;
std::uint8_t g_held_tid = 0;

void Answer(void* sender, std::uint8_t tid) {
    std::uint8_t* a = CM_KMFMes_Alloc(4);
    if (!a) return;
    a[0] = tid, a[1] = kAnswer, a[2] = g_format, a[3] = g_failed;
    ConnLayer_SendResponse(sender, &g_server, a);
}

// The date format: the request's bytes 2 and 3 when it has them.
void AnswerDateFormat(void* sender, const std::uint8_t* payload, std::uint32_t n) {
    std::uint8_t* a = CM_KMFMes_Alloc(4);
    if (!a) return;
    a[0] = payload[0], a[1] = kDateFormatResp;
    a[2] = n >= 4 ? payload[2] : g_date_status.load();
    a[3] = n >= 4 ? payload[3] : g_date_format.load();
    ConnLayer_SendResponse(sender, &g_server, a);
}

std::uint16_t Handle(StandinServer*, void* sender, std::uint8_t* payload, std::uint16_t key) {
    const std::uint32_t n = kmf_payload_available(payload);
    if (key == (kResource << 8 | kDateFormatReq) && n >= 2) {
        ++g_date_requests;
        AnswerDateFormat(sender, payload, n);
        return 0;
    }
    if (key != (kResource << 8 | kQuery) || n < 2) return 0;
    ++g_queries;
    if (g_hold) {
        g_held_sender = sender;
        g_held_tid = payload[0];
        return 0;
    }
    Answer(sender, payload[0]);
    return 0;
}

}  // namespace

void calendar_server_standin_create(std::uint16_t object) {
    g_queries = 0;
    g_date_requests = 0;
    g_held_sender = nullptr;
    standin_server_create(&g_server, object, kResource, Handle);
    CM_ComMgr_SetReady(&g_server);
}

void calendar_standin_answer_set(std::uint8_t format, std::uint8_t failed) {
    g_format = format;
    g_failed = failed;
}

unsigned calendar_standin_queries() { return g_queries; }

void calendar_standin_date_format_set(std::uint8_t status, std::uint8_t format) {
    g_date_status = status;
    g_date_format = format;
}

unsigned calendar_standin_date_format_requests() { return g_date_requests; }

void calendar_standin_hold(bool hold) { g_hold = hold; }

void calendar_standin_release() {
    if (!g_held_sender) return;
    void* sender = g_held_sender;
    g_held_sender = nullptr;
    Answer(sender, g_held_tid);
}
