// The special memories' tests: a phonebook server of the tests' own
// (an ISBC whose indication send is recorded) registered with the wiring,
// running a request handler that holds the memories' step contexts, and a
// loop that calls an operation again after each pending answer once the
// tests' SIM server has released its answer.
#pragma once

#include <cstring>
#include <vector>

#include "isbc.h"
#include "kmf_msg.h"
#include "ooc.h"
#include "pb_wiring.h"

namespace pb_lmem_test {

using Bytes = std::vector<std::uint8_t>;

struct TestServer {
    ISBC isbc;
    std::vector<Bytes>* indications;
};

inline OocWord Server_Indication(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a1);
    if (m && static_cast<TestServer*>(o)->indications) static_cast<TestServer*>(o)->indications->emplace_back(m, m + 16);
    CM_KMFMes_Free(m);
    return 0;
}
inline const OocEvent kServerEvents[] = {{SBC_INDICATION_SEND, Server_Indication}, {0, nullptr}};
inline const OocClass TestServer_Class = {&TestServer_Class, &Object_Class, kServerEvents, 1, sizeof(TestServer),
                                          "TestServer"};

// Registers a server with a running handler for the life of the object.
class Harness {
public:
    Harness() {
        std::memset(&server_, 0, sizeof server_);
        server_.isbc.cl.cls = &TestServer_Class;
        server_.indications = &indications;
        handler_ = ooc_new(&IHandler_Class, nullptr, 0, 0);
        server_.isbc.current = handler_;
        pb_wiring_server_set(&server_);
    }
    ~Harness() {
        pb_wiring_server_set(nullptr);
        ooc_send0(handler_, OOC_DELETE);
    }
    // Contexts the handler still holds.
    std::size_t contexts() const {
        std::size_t n = 0;
        for (SbcListNode* c = static_cast<IHandler*>(handler_)->contexts; c; c = c->next) ++n;
        return n;
    }
    std::vector<Bytes> indications;

private:
    TestServer server_;
    void* handler_ = nullptr;
};

}  // namespace pb_lmem_test
