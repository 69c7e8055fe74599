// The pipe controller in ZN_TASK, with the test task as requester and as
// both end points (objects 0x09 and 0x1A and their neighbours all live in
// it). Requests and answers are made with the framework's pipe builders.
#include <array>
#include <mutex>

#include "cm_pipe.h"
#include "link_task_support.h"

namespace link_pipe_test {

namespace {

using namespace lt;

constexpr std::uint8_t kPeer = 0x1A;
constexpr std::uint8_t kNoRoute = 0x3F;
constexpr std::uint8_t kRemoteDevice = 0x08;
constexpr std::uint8_t kRemoteObject = 0x44;

std::array<std::uint8_t, 64> g_routes;
void PipeRoutes() {
    g_routes.fill(kMonitorTask);
    g_routes[kNoRoute] = ZN_TASK_NONE;
    zn_object_table_use(g_routes.data(), static_cast<std::uint16_t>(g_routes.size()));
}

std::uint8_t* ReceiveRaw() { return reinterpret_cast<std::uint8_t*>(os_msg_receive()); }

Bytes Copy(const std::uint8_t* m) { return Bytes(m, m + zn_size(m)); }

// A controller message as it arrives: {receiver object, tid, id, byte 10..13}.
Bytes Ctl(std::uint8_t robj, std::uint8_t tid, std::uint8_t id, std::uint8_t b10, std::uint8_t b11 = 0,
          std::uint8_t b12 = 0, std::uint8_t b13 = 0) {
    return Msg(0, 0, 0, 0xD9, robj, 0, {tid, id, b10, b11, b12, b13});
}

// Receives the message the controller sent to an end point and answers it
// with `answer` (a builder of the framework) and a result.
void AnswerNext(std::uint8_t (*answer)(std::uint8_t*, std::uint8_t), std::uint8_t robj, std::uint8_t id,
                std::uint8_t result = 0) {
    std::uint8_t* m = ReceiveRaw();
    EXPECT_EQ(zn_robj(m), robj);
    EXPECT_EQ(zn_msg_id(m), id);
    EXPECT_EQ(answer(m + KMF_HEADER_SIZE, result), ZN_OK);
}

const cm_pipe_pep kEnd1{0, kSelf, 0x3A};
const cm_pipe_pep kEnd2{0, kPeer, 0x3B};

// Creates a pipe between kSelf and kPeer (enabled with state 1) and checks
// every message of the creation; handle `h` is expected.
void CreatePipe(std::uint8_t tid, std::uint8_t state, std::uint8_t h) {
    ASSERT_EQ(cm_pipe_req_00(kSelf, tid, state, &kEnd1, &kEnd2), ZN_OK);
    std::uint8_t* c1 = ReceiveRaw();
    EXPECT_EQ(Copy(c1), Ctl(kSelf, 0, 0x40, h, state, 0x3B));
    std::uint8_t* c2 = ReceiveRaw();
    EXPECT_EQ(Copy(c2), Ctl(kPeer, 0, 0x40, h, state, 0x3A));
    EXPECT_EQ(cm_pipe_resp_41(c1 + KMF_HEADER_SIZE, 0), ZN_OK);
    EXPECT_EQ(cm_pipe_resp_41(c2 + KMF_HEADER_SIZE, 0), ZN_OK);
    EXPECT_EQ(Receive(), Ctl(kSelf, tid, 0x01, h, 0, 0, 0));
    EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x61, h));
    EXPECT_EQ(Receive(), Ctl(kPeer, 0, 0x61, h));
    EXPECT_EQ(zn_pipe_state_for_test(h), 2);
}

// Data between the end points of pipe h, from `from` (receiver object 0).
Bytes Data(std::uint8_t id, std::uint8_t from, std::uint8_t h, std::uint8_t robj = 0) {
    return Msg(0, 0, 0, 0xD9, robj, from, {0x5A, id, h, 0xAB, 0xCD});
}

// ---- Created pipe: data, strangers, removal ----

void DataTask() {
    zn_init();
    PipeRoutes();
    const std::uint32_t live = fwt::live_blocks();
    CreatePipe(0x21, 1, 0);
    // Data goes to the other end point, in both directions.
    ASSERT_EQ(Send(Data(0x20, kSelf, 0)), ZN_OK);
    Bytes expect = Data(0x20, kSelf, 0, kPeer);
    EXPECT_EQ(Receive(), expect);
    ASSERT_EQ(Send(Data(0x20, kPeer, 0)), ZN_OK);
    EXPECT_EQ(Receive(), Data(0x20, kPeer, 0, kSelf));
    // A sender that is no end point, and handles not in use, are refused.
    struct Refused {
        std::uint8_t id, from, handle;
    };
    for (const Refused& r : {Refused{0x20, 0x30, 0}, Refused{0x48, 0x30, 0}, Refused{0x20, kSelf, 1},
                             Refused{0x48, kSelf, 10}, Refused{0x60, kSelf, 200}}) {
        EXPECT_EQ(Send(Data(r.id, r.from, r.handle)), ZN_FAIL_REFUSED) << int(r.id) << " " << int(r.from);
    }
    // A message naming its receiver is routed as addressed.
    ASSERT_EQ(Send(Data(0x49, 0x30, 0, 0x31)), ZN_OK);
    EXPECT_EQ(Receive(), Data(0x49, 0x30, 0, 0x31));

    // Removal: both end points are asked to disconnect, then the requester
    // is answered with cause 2.
    ASSERT_EQ(cm_pipe_req_02(kSelf, 0x22, 0), ZN_OK);
    AnswerNext(cm_pipe_resp_43, kSelf, 0x42);
    AnswerNext(cm_pipe_resp_43, kPeer, 0x42);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x22, 0x03, 0, 2, 0, 0));
    EXPECT_EQ(zn_pipe_state_for_test(0), 0);
    EXPECT_EQ(Send(Data(0x20, kSelf, 0)), ZN_FAIL_REFUSED);
    Barrier(0x23);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkPipes, CreatedPipeForwardsDataBetweenItsEndPoints) {
    kt::Tables t;
    PhoneTables(t, DataTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Disabled pipe, enabling, malformed operations ----

void DisabledTask() {
    zn_init();
    PipeRoutes();
    const std::uint32_t live = fwt::live_blocks();
    CreatePipe(0x31, 0, 0);
    EXPECT_EQ(Send(Data(0x20, kSelf, 0)), ZN_FAIL_REFUSED);
    ASSERT_EQ(Send(Data(0x48, kSelf, 0)), ZN_OK);
    EXPECT_EQ(Receive(), Data(0x48, kSelf, 0, kPeer));

    // Operations the controller answers at once.
    struct Case {
        std::uint8_t id, handle, mode, cause;
    };
    for (const Case& c : {Case{0x02, 10, 0, 4}, Case{0x02, 3, 0, 4}, Case{0x04, 7, 1, 4}, Case{0x04, 0, 2, 1},
                          Case{0x06, 9, 0, 4}, Case{0x08, 5, 0, 2}}) {
        ASSERT_EQ(Send(Msg(0, 0, 0, 0xD9, 0, kSelf, {0x40, c.id, c.handle, c.mode, 0, 0, 0, 0, 0, 0, 0, 0})), ZN_OK);
        EXPECT_EQ(Receive(), Ctl(kSelf, 0x40, static_cast<std::uint8_t>(c.id + 1), c.handle, c.cause)) << int(c.id);
    }

    // Enabling: both end points are asked, then data flows.
    ASSERT_EQ(cm_pipe_req_04(kSelf, 0x32, 0, 1), ZN_OK);
    AnswerNext(cm_pipe_resp_47, kSelf, 0x46);
    AnswerNext(cm_pipe_resp_47, kPeer, 0x46);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x32, 0x05, 0, 0, 0, 0));
    EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x64, 0));
    EXPECT_EQ(Receive(), Ctl(kPeer, 0, 0x64, 0));
    EXPECT_TRUE(zn_pipe_enabled_for_test(0));
    ASSERT_EQ(Send(Data(0x20, kPeer, 0)), ZN_OK);
    EXPECT_EQ(Receive(), Data(0x20, kPeer, 0, kSelf));

    // A reset: both end points answer 0x45; the pipe stays created.
    ASSERT_EQ(cm_pipe_req_06(kSelf, 0x33, 0), ZN_OK);
    AnswerNext(cm_pipe_resp_45, kSelf, 0x44);
    AnswerNext(cm_pipe_resp_45, kPeer, 0x44);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x33, 0x07, 0, 0, 0, 0));
    EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x64, 0));
    EXPECT_EQ(Receive(), Ctl(kPeer, 0, 0x64, 0));

    // Redirection of end point 2 to object 0x1B.
    const cm_pipe_pep moved{0, 0x1B, 0x3C};
    ASSERT_EQ(cm_pipe_req_08(kSelf, 0x34, 0, &kEnd2, &moved), ZN_OK);
    AnswerNext(cm_pipe_resp_41, 0x1B, 0x40);
    AnswerNext(cm_pipe_resp_43, kPeer, 0x42);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x34, 0x09, 0, 0, 0, 0));
    EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x65, 0));
    EXPECT_EQ(Receive(), Ctl(0x1B, 0, 0x65, 0));
    ASSERT_EQ(Send(Data(0x20, kSelf, 0)), ZN_OK);
    EXPECT_EQ(Receive(), Data(0x20, kSelf, 0, 0x1B));

    ASSERT_EQ(cm_pipe_req_02(kSelf, 0x35, 0), ZN_OK);
    AnswerNext(cm_pipe_resp_43, kSelf, 0x42);
    AnswerNext(cm_pipe_resp_43, 0x1B, 0x42);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x35, 0x03, 0, 2, 0, 0));
    Barrier(0x36);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

TEST(LinkPipes, OperationsOnAPipeAndTheirRefusals) {
    kt::Tables t;
    PhoneTables(t, DisabledTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Table limits: pipes and listeners ----

void LimitsTask() {
    zn_init();
    PipeRoutes();
    for (std::uint8_t h = 0; h < 10; ++h) {
        ASSERT_EQ(cm_pipe_req_00(kSelf, h, 1, &kEnd1, &kEnd2), ZN_OK);
        EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x40, h, 1, 0x3B));
        EXPECT_EQ(Receive(), Ctl(kPeer, 0, 0x40, h, 1, 0x3A));
    }
    ASSERT_EQ(cm_pipe_req_00(kSelf, 0x4F, 1, &kEnd1, &kEnd2), ZN_OK);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x4F, 0x01, 255, 9));

    // Listeners of pipe 0: four senders, one of them twice, then a fifth.
    const std::uint8_t senders[] = {0x0A, 0x0B, 0x0C, 0x0A, 0x0D, 0x0E};
    const std::uint8_t results[] = {0, 0, 0, 0, 0, 10};
    for (unsigned i = 0; i < sizeof senders; ++i) {
        ASSERT_EQ(cm_pipe_req_4a(senders[i], static_cast<std::uint8_t>(0x50 + i), 0), ZN_OK);
        EXPECT_EQ(Receive(), Ctl(senders[i], static_cast<std::uint8_t>(0x50 + i), 0x4B, 0, results[i])) << i;
    }
    ASSERT_EQ(cm_pipe_req_4a(kSelf, 0x57, 12), ZN_OK);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x57, 0x4B, 12, 4));

    // A message for all parties: the other end point and every listener get
    // a copy; the requester is an end point, so the message itself goes.
    ASSERT_EQ(Send(Data(0x60, kSelf, 0)), ZN_OK);
    for (std::uint8_t to : {kPeer, std::uint8_t{0x0A}, std::uint8_t{0x0B}, std::uint8_t{0x0C}, std::uint8_t{0x0D}}) {
        EXPECT_EQ(Receive(), Data(0x60, kSelf, 0, to));
    }
    Barrier(0x58);
    kt::finish();
}

TEST(LinkPipes, TablesOfPipesAndListenersAreBounded) {
    kt::Tables t;
    PhoneTables(t, LimitsTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- Unreachable end points ----

const cm_pipe_pep kUnrouted{0, kNoRoute, 0x3B};

// The second end point cannot be reached: the first is told to go again,
// and the requester hears cause 10 once it has answered.
void UnknownSecondTask() {
    zn_init();
    PipeRoutes();
    const std::uint32_t live = fwt::live_blocks();
    ASSERT_EQ(cm_pipe_req_00(kSelf, 0x61, 1, &kEnd1, &kUnrouted), ZN_OK);
    AnswerNext(cm_pipe_resp_41, kSelf, 0x40);
    AnswerNext(cm_pipe_resp_43, kSelf, 0x42);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x61, 0x01, 255, 10, 0, 1));
    EXPECT_EQ(zn_pipe_state_for_test(0), 0);
    Barrier(0x62);
    EXPECT_EQ(fwt::live_blocks(), live);
    kt::finish();
}

// Without the first end point's answer the pipe's timer ends the wait
// after 5 seconds with error 8.
void SilentFirstTask() {
    zn_init();
    PipeRoutes();
    ASSERT_EQ(cm_pipe_req_00(kSelf, 0x63, 1, &kEnd1, &kUnrouted), ZN_OK);
    std::uint8_t* connect = ReceiveRaw();
    EXPECT_EQ(zn_msg_id(connect), 0x40);
    kmf_block_free(connect);
    std::uint8_t* disconnect = ReceiveRaw();
    EXPECT_EQ(zn_msg_id(disconnect), 0x42);
    kmf_block_free(disconnect);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x63, 0x01, 255, 10, 8, 1));
    EXPECT_EQ(zn_pipe_state_for_test(0), 0);
    kt::finish();
}

TEST(LinkPipes, UnreachableSecondEndPoint) {
    for (void (*task)() : {UnknownSecondTask, SilentFirstTask}) {
        kt::Tables t;
        PhoneTables(t, task);
        EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
    }
}

// ---- Device loss ----

void DeviceLostTask() {
    zn_init();
    PipeRoutes();
    zn_device_learn(kRemoteDevice, ZN_MEDIA_YBUS);
    const cm_pipe_pep remote{kRemoteDevice, kRemoteObject, 0x3B};
    ASSERT_EQ(cm_pipe_req_00(kSelf, 0x71, 1, &kEnd1, &remote), ZN_OK);
    AnswerNext(cm_pipe_resp_41, kSelf, 0x40);
    // The remote end point's answer comes over YBUS.
    ASSERT_EQ(Arrive(Msg(ZN_MEDIA_YBUS, 0, kRemoteDevice, 0xD9, 0, kRemoteObject, {0, 0x41, 0, 0, 0, 0})), ZN_OK);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x71, 0x01, 0, 0, 0, 0));
    EXPECT_EQ(Receive(), Ctl(kSelf, 0, 0x61, 0));
    // The remote device is lost: the local end point is asked to go, then
    // the requester gets the lost notice with error 7 for the lost one.
    zn_device_lost(kRemoteDevice, ZN_MEDIA_YBUS);
    AnswerNext(cm_pipe_resp_43, kSelf, 0x42);
    EXPECT_EQ(Receive(), Ctl(kSelf, 0x71, 0x62, 0, 0, 0, 7));
    EXPECT_EQ(zn_pipe_state_for_test(0), 0);
    kt::finish();
}

TEST(LinkPipes, LosingAnEndPointsDeviceClosesThePipe) {
    kt::Tables t;
    PhoneTables(t, DeviceLostTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

// ---- The framework's pipe messages, byte for byte ----

std::mutex g_seen_lock;
std::vector<Bytes> g_seen;
void Seen(std::uint8_t* m) {
    if (zn_resource(m) != 0xD9) return;
    std::lock_guard<std::mutex> g(g_seen_lock);
    g_seen.push_back(Copy(m));
}
bool WasSeen(const Bytes& b) {
    std::lock_guard<std::mutex> g(g_seen_lock);
    for (const Bytes& s : g_seen) {
        if (s == b) return true;
    }
    return false;
}

void BuildersTask() {
    zn_init();
    PipeRoutes();
    zn_set_trace_hook(Seen);
    const cm_pipe_pep p1{0x00, 0x155, 0x3A};
    const cm_pipe_pep p2{0x04, 0x002, 0x3A};
    ASSERT_EQ(cm_pipe_req_00(0x109, 0x81, 1, &p1, &p2), ZN_OK);
    EXPECT_TRUE(WasSeen({0, 0, 0x01, 0xD9, 14, 0, 0, 0x09, 0x81, 0x00, 1, 0,  //
                         0x01, 0x55, 0x3A, 0, 0x04, 0x02, 0x3A, 0}));
    // An answer to a request from object 0 of this device to object 0x2F.
    std::uint8_t* request = Block({0, 0, 0, 0xD9, 8, 0, 0x2F, 0, 0x82, 0x40, 3, 1, 0, 0});
    ASSERT_EQ(cm_pipe_resp_41(request + KMF_HEADER_SIZE, 0), ZN_OK);
    EXPECT_TRUE(WasSeen({0, 0, 0, 0xD9, 8, 0, 0, 0x2F, 0x82, 0x41, 3, 0, 0, 0}));
    zn_set_trace_hook(nullptr);
    Barrier(0x83);
    kt::finish();
}

TEST(LinkPipes, BuiltRequestsAndAnswersByteForByte) {
    kt::Tables t;
    PhoneTables(t, BuildersTask);
    EXPECT_EQ(kt::run_phone(t, kLimitMs), 0);
}

}  // namespace

}  // namespace link_pipe_test
