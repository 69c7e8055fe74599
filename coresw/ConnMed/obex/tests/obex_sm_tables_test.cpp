// The session machines' tables as data: the machines in the session
// object's order, their state names (which the transition traces print),
// and every transition landing on a state of its own machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "obex_pep.h"
#include "obex_sm.h"

namespace {

unsigned StateCount(const OocStateTable* t) {
    unsigned n = 0;
    while (t->states[n]) ++n;
    return n;  // list 0 included
}

struct Names {
    unsigned index;
    std::vector<std::string> names;  // machine, then states 1..n
};

const Names kNames[] = {
    {OBEX_SM_KMF_STATE,
     {"ObexKMFState", "Idle", "IRClientConnect", "ClientConnect", "Connect", "DisconnectReceived", "DisconnectSent",
      "Connected", "ClientPut", "ServerPut", "ServerGet", "SetPath", "SvrDevInfo"}},
    {OBEX_SM_CLIENT_CON, {"ObxClientCon", "ClientConIdle", "WaitStackConInd"}},
    {OBEX_SM_SVR_CON, {"ObxSvrCon", "SvrConIdle", "WaitOBEXConnect", "WaitOBEXConnectMTAbort", "WaitPEPDataSent"}},
    {OBEX_SM_SVR_PUT,
     {"ObxSvrPut", "SvrPutIdle", "WaitObexPutRespReq", "WaitObexPutMTAbort", "WaitObexPutReceived",
      "WaitObexPutDataResp"}},
    {OBEX_SM_CLNT_PUT,
     {"ObxClntPut", "ClntPutIdle", "WaitObexPutHeadersResp", "WaitObexPutDataReq", "WaitObexPutResponse",
      "WaitPutAbortResp"}},
    {OBEX_SM_DISC_SENT, {"ObxDiscSent", "DiscSentIdle", "WaitStackDisc"}},
    {OBEX_SM_DISC_REC, {"ObxDiscRec", "DiscRecIdle", "WaitObexDiscInd", "WaitDataSent"}},
    {OBEX_SM_SVR_GET,
     {"ObxSvrGet", "SvrGetIdle", "WaitObexRespToGetInd", "WaitObexGetMTAbort", "WaitObexRespToGetIndRoot",
      "WaitObexGetReceived", "WaitObexGetDataResp", "WaitObexGetReq"}},
    {OBEX_SM_SET_PATH, {"ObxSetPath", "SetPathIdle", "ServerSetPath", "ServerSetPathRoot", "WaitSetPathMTAbort"}},
    {OBEX_SM_DEV_INFO, {"ObxDevInfo", "DevInfoIdle", "WaitDevInfoFull", "WaitDevInfoCapabilityFull"}},
};

TEST(ObexSmTables, MachinesInTheSessionOrderWithTheirStateNames) {
    EXPECT_EQ(obex_kmf_tables[OBEX_SM_PIPE_CREATE], &obex_pipe_create_table);
    EXPECT_EQ(obex_kmf_tables[OBEX_SM_IR_CLIENT_CONNECT], &obex_ir_client_connect_table);
    for (const Names& n : kNames) {
        SCOPED_TRACE(n.names[0]);
        const OocStateTable* t = obex_kmf_tables[n.index];
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(StateCount(t), n.names.size());
        for (unsigned i = 0; i < n.names.size(); ++i) EXPECT_EQ(n.names[i], t->names[i]) << i;
    }
}

// Every target is a state of the machine; an entry action (event 0, kind 1)
// only leads a state's list; the every-state list has no entry action; no
// state lists an event twice (the second would never run).
TEST(ObexSmTables, TransitionsStayInTheirMachine) {
    for (const Names& n : kNames) {
        SCOPED_TRACE(n.names[0]);
        const OocStateTable* t = obex_kmf_tables[n.index];
        const unsigned count = StateCount(t);
        for (unsigned s = 0; s < count; ++s) {
            std::vector<std::uint16_t> seen;
            unsigned pos = 0;
            for (const OocTransition* e = t->states[s]; e->event || e->target || e->action; ++e, ++pos) {
                if (e->event == 0) {
                    EXPECT_EQ(e->target, 1) << "state " << s;
                    EXPECT_EQ(pos, 0u) << "state " << s;
                    EXPECT_NE(s, 0u);
                    EXPECT_NE(e->action, nullptr);
                    continue;
                }
                EXPECT_GE(e->event, 0xC018) << "state " << s;
                EXPECT_LE(e->event, 0xC05C) << "state " << s;
                if (s == 0) {
                    EXPECT_NE(e->action, nullptr);
                } else {
                    EXPECT_GE(e->target, 1) << "state " << s << " event " << std::hex << e->event;
                    EXPECT_LT(e->target, count) << "state " << s << " event " << std::hex << e->event;
                }
                for (std::uint16_t x : seen) EXPECT_NE(x, e->event) << "state " << s;
                seen.push_back(e->event);
            }
        }
    }
}

}  // namespace
