/*
 * Runs a test's script on a client task that talks to the SIM server inside the simulated phone.
 * Prepare registers the tasks; the server's place fills the routes before it runs, and the client
 * task makes its objects, runs the script and then serves messages for good. Every message
 * delivered to the client passes through Keep into g_got, from which Next, and with it Ask and the
 * Await functions, takes it; indications are also kept in g_inds. Neither queue has a lock, so
 * whatever waits or asks belongs in the script, on the client task.
 */
#include "sim_card_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kmf_msg.h"
#include "os_cpu.h"
#include "sim_msg.h"
#include "sim_server.h"
#include "sim_server_place.h"
#include "sim_start.h"
#include "srv_cc.h"
#include "srv_two_tasks.h"
#include "zn.h"

namespace simclient {

namespace {

// The server's manager holds the server and its services.
srv_tasks::Pair<8> g_tasks;

os_task_id g_other_task = 0;
std::vector<std::uint16_t> g_other_objects;
std::vector<std::pair<os_task_id, std::vector<std::uint16_t>>> g_more_routes;

// Later entries win: an object named twice ends with the task added last. Numbers outside the
// table are skipped.
void Routes() {
    std::uint8_t* table = srv_tasks::Routes(SIM_SERVER_TASK, kClientTask, {kClient, kMtc});
    for (const std::uint16_t object : g_other_objects)
        if (object < srv_tasks::kRoutes) table[object] = g_other_task;
    for (const auto& [task, objects] : g_more_routes)
        for (const std::uint16_t object : objects)
            if (object < srv_tasks::kRoutes) table[object] = task;
}

srv_tasks::ClientObjects g_objects;
const std::uint16_t kIndKeys[] = {0xFFFF, 0x09EF, 0x09EE, 0x09ED, 0};
const std::uint16_t* const kClientSubscriptions[] = {kIndKeys, nullptr};
void (*g_script)() = nullptr;

// Called from within CM_TaskLoop_Handle. It copies the payload and frees the message, and files
// the indication before the bytes are moved into g_got.
void Keep(fwt::TestObj*, void*, std::uint8_t* p, std::uint16_t key) {
    Bytes b(p, p + kmf_payload_available(p));
    if (key >> 8 == SIM_SRV_RESOURCE && b.size() >= 2 && b[0] == 0 && b[1] >= 0xED) g_inds.push_back(b);
    g_got.push_back({key, std::move(b)});
    CM_KMFMes_Free(p);
}

// Waits (bounded) until an indication kept in g_inds satisfies `match`.
template <class Match>
bool AwaitMatch(const Bytes& ind, Match match) {
    // Looks at what is already kept before waiting, so an indication that came earlier counts.
    // Other messages taken while waiting are dropped from g_got.
    for (;;) {
        if (std::any_of(g_inds.begin(), g_inds.end(), match)) return true;
        Got g;
        if (!Next(&g)) {
            ADD_FAILURE() << "no indication " << ::testing::PrintToString(ind) << " within a minute";
            return false;
        }
    }
}

void ClientTask() {
    CM_TaskLoop_Init(kClientLoop);
    // The objects must exist before the script, which sends through g_client and g_mtc.
    g_objects.Make(kClient, kMtc, kMtcResource, kClientSubscriptions, Keep);
    g_client = g_objects.client;
    g_mtc = g_objects.mtc;
    g_script();
    simcard::finish();
    Serve();
}

}  // namespace

const CM_TaskLoopConfig& kServerLoop = g_tasks.server.loop;
const CM_TaskLoopConfig& kClientLoop = g_tasks.client.loop;

std::deque<Got> g_got;
std::vector<Bytes> g_inds;
fwt::TestObj* g_client = nullptr;
fwt::TestObj* g_mtc = nullptr;

void ServerPlace() {
    Routes();
    zn_init();
    simcard::run_sim_server_place(kServerLoop, kGo);
}

// Every received word but the timeout goes through the task loop, which may or may not add to
// g_got. The time limit runs only when the queue is empty, and a timeout leaves *out as it was.
bool Next(Got* out, std::uint16_t ticks) {
    if (g_got.empty()) {
        os_timer_start(kClientTimer, ticks);
        while (g_got.empty()) {
            const SimWord w = os_msg_receive();
            if (w == os_timeoutmsg_ptr(kClientTimer)) return false;
            CM_TaskLoop_Handle(kClientLoop, w);
        }
        os_timer_stop(kClientTimer);
    }
    *out = std::move(g_got.front());
    g_got.pop_front();
    return true;
}

// Messages go on being handled and stay in g_got for a later Next. It uses the same timer as Next.
void Pause(std::uint16_t ticks) {
    os_timer_start(kClientTimer, ticks);
    for (;;) {
        const SimWord w = os_msg_receive();
        if (w == os_timeoutmsg_ptr(kClientTimer)) return;
        CM_TaskLoop_Handle(kClientLoop, w);
    }
}

bool AwaitInd(const Bytes& ind) {
    return AwaitMatch(ind, [&](const Bytes& kept) { return kept == ind; });
}

bool AwaitIndHead(const Bytes& head) {
    return AwaitMatch(head, [&](const Bytes& kept) {
        return kept.size() >= head.size() && std::equal(head.begin(), head.end(), kept.begin());
    });
}

// An answer's id is the request's plus one: 0x01 is answered by 0x02. The request needs at least
// two bytes.
Bytes Ask(const Bytes& request) { return AskFor(request, static_cast<std::uint8_t>(request.at(1) + 1)); }

// Takes the answer by resource, id and the request's first byte. Messages that do not match are
// dropped, though indications stay in g_inds; a timeout fails the test and returns no bytes.
Bytes AskFor(const Bytes& request, std::uint8_t answer_id) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
    std::memcpy(m, request.data(), request.size());
    EXPECT_EQ(CM_ComMgr_SendToResource(SIM_SRV_RESOURCE, g_client, m), 0);
    for (;;) {
        Got g;
        if (!Next(&g)) {
            ADD_FAILURE() << "no answer to " << ::testing::PrintToString(request) << " within a minute";
            return {};
        }
        if (g.key == (SIM_SRV_RESOURCE << 8 | answer_id) && !g.bytes.empty() && g.bytes[0] == request[0])
            return g.bytes;
    }
}

void StartUpComplete() {
    std::uint8_t* m = CM_KMFMes_Alloc(4);
    const std::uint8_t b[4] = {0, 0xC0, 0, 4};
    std::memcpy(m, b, sizeof b);
    CM_ComMgr_SendInd(g_mtc, m);
}

void Serve() {
    for (;;) CM_TaskLoop_Handle(kClientLoop, os_msg_receive());
}

// The timer is registered to the client task, so its timeout arrives in the queue that Next and
// Pause read.
void Prepare(simcard::Phone& phone, void (*script)(), void (*before_start)()) {
    g_script = script;
    if (before_start) phone.before_start(before_start);
    phone.upper(SIM_UPL_TASK_entry);
    phone.server(ServerPlace);
    phone.task(kClientTask, "CLIENT", ClientTask, 100, 32, 4);
    phone.tables().timer(kClientTimer, "CLIENT_TIMER", kClientTask);
}

// Has an effect only until the client task starts the script.
void SetScript(void (*script)()) { g_script = script; }

// Always 13 bytes: four of head and a code field of nine. "1234" is followed by five zeros; a
// longer code is cut at nine.
Bytes Pin2(std::uint8_t tid, const char* code) {
    Bytes b = {tid, 0x01, 0x02, 0};
    Bytes field(9, 0);
    std::memcpy(field.data(), code, std::min<std::size_t>(std::strlen(code), field.size()));
    b.insert(b.end(), field.begin(), field.end());
    return b;
}

// The fourth byte is the whole length, eight bytes of head and two per character: three digits
// give 14. It fits one byte up to 123 characters.
Bytes FdnNumberSb(const std::u16string& number, std::uint8_t state) {
    Bytes b = {0, 0x0B, 0, static_cast<std::uint8_t>(8 + 2 * number.size()), state,
               static_cast<std::uint8_t>(number.size()), 0x12, 0x34};
    for (char16_t c : number) {
        b.push_back(static_cast<std::uint8_t>(c >> 8));
        b.push_back(static_cast<std::uint8_t>(c));
    }
    return b;
}

Bytes FdnCheck(std::uint8_t tid, const std::vector<std::u16string>& numbers) {
    Bytes b = {tid, SIM_FDN_CHECK_REQ, 0xFA, static_cast<std::uint8_t>(numbers.size())};
    for (const std::u16string& n : numbers) {
        const Bytes sb = FdnNumberSb(n);
        b.insert(b.end(), sb.begin(), sb.end());
    }
    return b;
}

// Starts the extra routes afresh, so it has to come before RouteAlsoToTask, and both before the
// server's place runs.
void RouteToTask(os_task_id task, std::vector<std::uint16_t> objects) {
    g_other_task = task;
    g_other_objects = std::move(objects);
    g_more_routes.clear();
}

void RouteAlsoToTask(os_task_id task, std::vector<std::uint16_t> objects) {
    g_more_routes.emplace_back(task, std::move(objects));
}

// A file that cannot be opened gives an empty text, which lets SaveCardWhen poll before the file
// exists.
std::string FileText(const std::string& path) {
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Waits for the script's signal, presses the key and polls until the file ends with its closing
// line, so the caller does not read it half written. The size test comes first because the
// subtraction would wrap on a short text.
void SaveCardWhen(const std::atomic<bool>& asked) {
    ASSERT_TRUE(kt::wait_until([&] { return asked.load(); }));
    simcard::press(8);
    const std::string path = simcard::folder() + "/sim_data.txt";
    EXPECT_TRUE(kt::wait_until([&] {
        const std::string text = FileText(path);
        const std::string end = "\n! END OF FILE\n";
        return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }));
}

}  // namespace simclient
