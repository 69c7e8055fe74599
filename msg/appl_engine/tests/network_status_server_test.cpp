// The network status client against the network server's own handler:
// each request the client sends is handed to the server as a message of
// resource 0x0A, and the server's answer goes back to the client, so the
// client reads the bytes the server really builds (registration and cell
// sub-blocks, the signal sub-block, the network's PLMN sub-block).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cm_connlayer.h"
#include "engine_test_support.h"
#include "kmf_msg.h"
#include "net_server.h"
#include "network_status_client.h"
#include "os_mem.h"
#include "request_test_sink.h"
#include "rm_net.h"

namespace network_status_server_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> g_answers;
void Respond(void*, std::uint8_t* m) {
    g_answers.emplace_back(m, m + kmf_payload_available(m));
    CM_KMFMes_Free(m);
}
void Drop(std::uint8_t* m) { CM_KMFMes_Free(m); }
void DropToResource(std::uint8_t, std::uint8_t* m) { CM_KMFMes_Free(m); }
void DropRm(std::uint8_t* r) { os_block_dealloc(r); }
void NoAck(int) {}
const NetServerPorts kPorts = {Respond, Drop, DropToResource, DropRm, NoAck};
ConnLayer g_engine{&ConnLayer_Class, 0xD7, 0, COMMMGR_NOT_REGISTERED_INDEX};

// Hands each request to the server and its answer back to the client.
class ServerSink final : public EngineObject, public MessageSink {
public:
    void attach(MessageReceiverBase* receiver) override { receiver_ = receiver; }
    void send(EngineMessage* message) override {
        Bytes request{static_cast<std::uint8_t>(message->transaction_id()),
                      static_cast<std::uint8_t>(message->message_id())};
        const std::uint8_t* data = message->payload_data();
        request.insert(request.end(), data, data + message->payload_length());
        delete message;
        pending_.push_back(request);
    }
    // Runs the requests sent so far through the server.
    void Serve() {
        std::vector<Bytes> requests;
        requests.swap(pending_);
        for (const Bytes& request : requests) {
            std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(request.size()));
            std::memcpy(m, request.data(), request.size());
            g_answers.clear();
            net_server_message(&g_engine, m, static_cast<std::uint16_t>(NET_SERVER_RESOURCE << 8 | request[1]));
            for (const Bytes& answer : g_answers) {
                ASSERT_GE(answer.size(), 2u);
                std::uint8_t* bytes = nullptr;
                if (answer.size() > 2) {
                    bytes = static_cast<std::uint8_t*>(engine_alloc(answer.size() - 2));
                    std::memcpy(bytes, answer.data() + 2, answer.size() - 2);
                }
                receiver_->receive(new EngineMessage(static_cast<std::uint32_t>(answer.size() - 2), bytes, true,
                                                     answer[1], answer[0]));
            }
        }
    }

private:
    MessageReceiverBase* receiver_ = nullptr;
    std::vector<Bytes> pending_;
};

struct Heard : NetworkStatusObserver {
    std::vector<std::string> calls;
    void status_changed(std::uint32_t r, std::uint32_t s) override { note("status changed", r, s); }
    void signal_answer(std::uint8_t a, std::uint8_t b) override { note("signal answer", a, b); }
    void operator_answer(std::uint32_t c, std::uint32_t n) override { note("operator answer", c, n); }
    void note(const char* what, std::uint32_t x, std::uint32_t y) {
        calls.push_back(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
    }
};

class NetworkStatusWithServer : public engine_test::EngineHeapCase {
protected:
    void SetUp() override {
        EngineHeapCase::SetUp();
        // The phone's memory for the server's messages and blocks.
        os_block_init(os_block_set_table);
        os_heap_init();
        os_heap_b_init();
        net_server_ports_set(&kPorts);
        net_server_start_for_test();
    }
    void TearDown() override {
        NETServer_delete();
        net_server_ports_set(nullptr);
        EngineHeapCase::TearDown();
    }
    // The RM's registration status: status 0 in a cell of PLMN 00 F1 10
    // (001/01).
    static void Register() {
        const Bytes data = {0, 8, 0, 2, 0, 2, 0, 'T', 9, 20, 0x12, 0x34, 0, 0, 0, 1, 0x00, 0xF1, 0x10, 2, 3, 0, 0,
                            0, 0, 0, 0, 0};
        RM_BLOCK* b = rm_block_new(RM_NET_REG_STATUS_IND, 0);
        b->data = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size())));
        std::memcpy(b->data, data.data(), data.size());
        b->length = static_cast<std::uint16_t>(data.size());
        b->count = 2;
        net_server_message(nullptr, reinterpret_cast<std::uint8_t*>(b), 0);
    }
};

TEST_F(NetworkStatusWithServer, TheClientReadsTheServersRegistrationSignalAndNetwork) {
    Register();
    auto* sink = new ServerSink;
    auto* client = new NetworkStatusClient(sink);
    Heard heard;
    // Not yet valid: the observer's own request follows the client's.
    client->add_status_observer(&heard);
    sink->Serve();
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"status changed 1 2", "status changed 1 2"}))
        << "registered (status 0) in a cell whose byte 16 is not set";
    EXPECT_TRUE(client->status_valid());

    heard.calls.clear();
    client->query_signal(&heard);
    client->query_operator(&heard);
    sink->Serve();
    ASSERT_EQ(heard.calls.size(), 2u);
    EXPECT_EQ(heard.calls[0].rfind("signal answer", 0), 0u) << heard.calls[0];
    EXPECT_TRUE(client->signal_valid());
    // The server answers with the network's PLMN sub-block: 001/01.
    EXPECT_EQ(heard.calls[1], "operator answer 1 1");
    delete client;
}

}  // namespace

}  // namespace network_status_server_test
