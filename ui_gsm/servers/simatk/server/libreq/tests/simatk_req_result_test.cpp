// The responses of the call-control and proactive-command requests from
// what their states learnt, row by row of their result tables: the states'
// results are set as the exchanges would leave them (bearer checks that
// fail cannot be had from the simulated network, which supports every
// bearer).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kmf_msg.h"
#include "simatk_req_classes.h"
#include "simatk_test_support.h"

namespace {

using sst::Bytes;

// Checks how finished requests turn into response bytes, without running any exchange. Helpers
// create a request whose states look successfully answered, a table row then spoils or changes a
// few fields, and the response event yields the message to compare. The fixture owns the values a
// row presents as the SIM's changes, and the request only points at them, so they must stay alive
// until the response is built. Each request serves one row, because fetching its response also
// deletes it.
Bytes Take(std::uint8_t* m) {
    if (!m) return {};
    Bytes b(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return b;
}

// The text must fit both d->chars and the one-byte length, as nothing is cut here; the tests pass
// at most four characters.
void DestSet(SimatkDest* d, const std::string& s) {
    tlv_dest_clear(d);
    d->ton_npi = SIMATK_TON_NPI_NONE;
    d->length = static_cast<std::uint8_t>(s.size());
    std::memcpy(d->chars, s.data(), s.size());
}

// Holds the replacements that rows hand to a request by address. The fields are public because the
// rows' lambdas reach them through a SimatkReqResult pointer, which protected access from the
// derived test classes would not permit.
class SimatkReqResult : public sst::Fixture {
public:
    std::uint8_t status[2] = {1, 0};
    SimatkDest new_dest{};
    SimatkBcc new_bcc{};
    std::uint8_t new_type = SIMATK_CALL;
    SimatkText alpha{};
    void SetUp() override {
        Fixture::SetUp();
        tlv_text_init(&alpha);
        DestSet(&new_dest, "0987");
        tlv_bcc_clear(&new_bcc);
        // Two bytes here against one in CcRequest, so the length alone tells which bearer a
        // response carries.
        new_bcc.ccp1_length = 2;
        new_bcc.ccp1[0] = 0xA1;
    }

protected:
    void TearDown() override {
        tlv_text_free(&alpha);
        Fixture::TearDown();
    }
};

// A call-control request of a call to 0123 whose states all answered: in
// service, no emergency number, the SIM allowed.
class_req_cc* CcRequest(std::uint8_t* status, std::uint8_t kind = SIMATK_CALL) {
    auto* r = static_cast<class_req_cc*>(ooc_new(&class_req_cc_Class, nullptr, 0xB0, ooc_ptr(status)));
    r->req.message_id = SIMATK_CALL_CONTROL_REQ;
    r->req.kind = kind;
    DestSet(&r->req.info.dest, "0123");
    // Mode 5 differs from the modes 0, 3 and 9 that rows expect when the request's own mode is not
    // used.
    r->req.info.call_mode = 5;
    r->req.info.bcc.ccp1_length = 1;
    r->req.info.bcc.ccp1[0] = 0x77;
    r->st_service->base.m_error = 0;
    r->st_service->service = 1;
    r->st_chkemerg->base.m_error = 0;
    r->st_chkemerg->emergency = 0;
    r->st_cc->base.m_error = 0;
    // The four pointers are the new kind, number, bearer and alpha in that order; null means the
    // SIM left that item alone.
    r->st_cc->cc_result = SimatkCcResult{0, SIMATK_ST_CC_ALLOWED, nullptr, nullptr, nullptr, nullptr};
    r->st_cschk->base.m_error = 0;
    r->st_cschk->result = 0;
    return r;
}

// The bytes are copied out before the request is deleted, so r must not be used after this call.
Bytes Response(void* r) {
    Bytes b = Take(ooc_as<std::uint8_t>(ooc_send0(r, SIMATK_REQ_EV_RESPONSE)));
    ooc_send0(r, OOC_DELETE);
    return b;
}

TEST_F(SimatkReqResult, CallControlOwnVerdictsInTheirOrder) {
    struct Case {
        const char* name;
        void (*set)(class_req_cc* r, SimatkReqResult* f);
        std::uint8_t result;
    };
    // Rows that set two conditions fix the precedence: with both an error and no service the
    // result is 8, not the 1 that missing service gives alone.
    const Case cases[] = {
        {"error", [](class_req_cc* r, SimatkReqResult*) { r->error = 1, r->cause = 3; }, 8},
        {"error before no service",
         [](class_req_cc* r, SimatkReqResult*) { r->error = 1, r->cause = 9, r->st_service->service = 0; }, 8},
        {"no service", [](class_req_cc* r, SimatkReqResult*) { r->st_service->service = 0; }, 1},
        {"emergency", [](class_req_cc* r, SimatkReqResult*) { r->st_chkemerg->emergency = 1; }, 1},
        {"FDN barred",
         [](class_req_cc* r, SimatkReqResult*) {
             // CcRequest leaves the FDN state untouched, so the row must mark the check as made
             // and answered before its refusal can count.
             r->fdn_checked = 1, r->st_fdn->base.m_error = 0, r->st_fdn->pass = 0;
         },
         5},
        {"bearer check failed",
         [](class_req_cc* r, SimatkReqResult* f) {
             r->st_cc->cc_result = {0, SIMATK_ST_CC_MODIFIED, nullptr, nullptr, &f->new_bcc, nullptr};
             r->st_cschk->result = CALLMODE_BEARER_CHECK_FAILED;
         },
         6},
        {"bearer check failed, kind changed",
         [](class_req_cc* r, SimatkReqResult* f) {
             // The same failed check as in the row above gives 7 instead of 6, because the SIM's
             // verdict is a change of kind.
             r->st_cc->cc_result = {0, SIMATK_ST_CC_CHANGED, &f->new_type, &f->new_dest, &f->new_bcc, nullptr};
             r->st_cschk->result = CALLMODE_BEARER_CHECK_FAILED;
         },
         7},
    };
    for (const Case& c : cases) {
        class_req_cc* r = CcRequest(status);
        c.set(r, this);
        EXPECT_EQ(Response(r), (Bytes{0x00, 0x05, c.result, 0x00})) << c.name;
    }
}

TEST_F(SimatkReqResult, CallControlResponseCarriesWhatTheSimChanged) {
    struct Case {
        const char* name;
        void (*set)(class_req_cc* r, SimatkReqResult* f);
        std::uint8_t result, kind, call_mode;
        std::string dest;
        std::uint8_t ccp1_length;
    };
    // The mode and bearer columns show the source of each value: the bearer check, the request
    // itself, or neither.
    const Case cases[] = {
        {"modified, new number, new bearer",
         [](class_req_cc* r, SimatkReqResult* f) {
             r->st_cc->cc_result = {0, SIMATK_ST_CC_MODIFIED, nullptr, &f->new_dest, &f->new_bcc, nullptr};
             // The bearer check's result is the call mode to return, so 3 replaces the request's
             // 5.
             r->st_cschk->result = 3;
         },
         2, SIMATK_CALL, 3, "0987", 2},
        {"modified, number only: the request's mode and bearer",
         [](class_req_cc* r, SimatkReqResult* f) {
             r->st_cc->cc_result = {0, SIMATK_ST_CC_MODIFIED, nullptr, &f->new_dest, nullptr, nullptr};
         },
         2, SIMATK_CALL, 5, "0987", 1},
        {"modified to 112",
         [](class_req_cc* r, SimatkReqResult* f) {
             // The number 112 forces mode 9, although the request asked for 5 and no bearer was
             // changed.
             DestSet(&f->new_dest, "112");
             r->st_cc->cc_result = {0, SIMATK_ST_CC_MODIFIED, nullptr, &f->new_dest, nullptr, nullptr};
         },
         2, SIMATK_CALL, 9, "112", 1},
        {"an SS string made a call: mode 0, no bearer",
         [](class_req_cc* r, SimatkReqResult* f) {
             // The request still holds mode 5 and a one-byte bearer, but they belonged to an SS
             // string and must not pass to the new call.
             r->req.kind = SIMATK_SS;
             r->st_cc->cc_result = {0, SIMATK_ST_CC_CHANGED, &f->new_type, &f->new_dest, nullptr, nullptr};
         },
         3, SIMATK_CALL, 0, "0987", 0},
        {"modified with an alpha",
         [](class_req_cc* r, SimatkReqResult* f) {
             // Two characters of two bytes each, high byte first. An alpha adds 0x10 to the
             // result, so modified, 2, becomes 0x12.
             tlv_text_set_bytes(&f->alpha, true, reinterpret_cast<const std::uint8_t*>("\0H\0i"), 2);
             r->st_cc->cc_result = {0, SIMATK_ST_CC_MODIFIED, nullptr, &f->new_dest, nullptr, &f->alpha};
         },
         0x12, SIMATK_CALL, 5, "0987", 1},
    };
    for (const Case& c : cases) {
        // The 112 row overwrites the shared number; without this reset the rows after it would
        // answer with 112.
        DestSet(&new_dest, "0987");
        class_req_cc* r = CcRequest(status);
        c.set(r, this);
        const Bytes b = Response(r);
        SimatkCallControl cc{};
        // Stops the test on an unreadable response, since the checks below would only compare the
        // zeroed structure.
        ASSERT_TRUE(simatk_call_control_resp_unpack(b.data(), static_cast<std::uint32_t>(b.size()), &cc)) << c.name;
        EXPECT_EQ(cc.result, c.result) << c.name;
        EXPECT_EQ(cc.kind, c.kind) << c.name;
        EXPECT_EQ(cc.info.call_mode, c.call_mode) << c.name;
        // The number is counted by its length, so the string is built from that and not from a
        // terminator.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(cc.info.dest.chars), cc.info.dest.length), c.dest)
            << c.name;
        EXPECT_EQ(cc.info.bcc.ccp1_length, c.ccp1_length) << c.name;
    }
}

// A SET UP CALL request whose states all answered; the UI's result 0x00.
class_req_pcmd_cc* CallRequest(std::uint8_t* status) {
    // Creates the request with the SET UP CALL class, which makes its response id 0x52 as long as
    // the kind stays a call.
    auto* r = static_cast<class_req_pcmd_cc*>(ooc_new(&class_req_pcmd_cc_call_Class, nullptr, 0xB0, ooc_ptr(status)));
    r->st_service->base.m_error = 0;
    r->st_service->service = 1;
    r->st_cc->base.m_error = 0;
    r->st_cc->cc_result = SimatkCcResult{0, SIMATK_ST_CC_ALLOWED, nullptr, nullptr, nullptr, nullptr};
    // Marks call control as having run, so that the verdict set above is taken into account.
    r->cc_ran = 1;
    r->st_pcmdcall->base.m_error = 0;
    r->st_pcmdcall->result = SimatkResult{0x00, 1, {0x00}};
    return r;
}

TEST_F(SimatkReqResult, ProactiveCommandResultTemplatesInTheirOrder) {
    // Static, so the provider pointer set in the loop refers to an object that outlives the test
    // body.
    static sst::Party ui_party = sst::MakeParty(0xC9);
    struct Case {
        const char* name;
        bool ui;
        void (*set)(class_req_pcmd_cc* r);
        std::uint8_t general, add_info;
    };
    // Cause 1 means call control failed, and the state's own cause then selects the result: 3
    // gives 0x32, 4 gives 0x25, 5 gives 0x30 and 2 gives 0x39. The other causes map directly,
    // whatever the state holds.
    const Case cases[] = {
        {"cc invalid parameter", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 1, r->st_cc->cause = 3; },
         0x32, 0x00},
        {"cc busy", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 1, r->st_cc->cause = 4; }, 0x25, 0x00},
        {"cc subaddress", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 1, r->st_cc->cause = 5; }, 0x30,
         0x00},
        {"cc other", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 1, r->st_cc->cause = 2; }, 0x39, 0x00},
        {"UI call failed", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 4; }, 0x20, 0x00},
        {"UI SS failed", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 5; }, 0x20, 0x00},
        {"UI USSD failed", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 6; }, 0x20, 0x00},
        {"alpha refused", true, [](class_req_pcmd_cc* r) { r->error = 1, r->cause = 2; }, 0x39, 0x00},
        {"no service", true, [](class_req_pcmd_cc* r) { r->st_service->service = 0; }, 0x20, 0x04},
        {"no UI", false, [](class_req_pcmd_cc*) {}, 0x20, 0x00},
        {"bearer check failed", true,
         [](class_req_pcmd_cc* r) {
             // The request starts without a bearer; the row supplies one and marks its check as
             // run, so that the failure yields 0x30.
             r->m_par.pBcc->ccp1_length = 1;
             r->cschk_ran = 1;
             r->st_cschk->base.m_error = 0;
             r->st_cschk->result = CALLMODE_BEARER_CHECK_FAILED;
         },
         0x30, 0x00},
        {"not allowed", true, [](class_req_pcmd_cc* r) { r->st_cc->cc_result.result = SIMATK_ST_CC_NOT_ALLOWED; },
         0x39, 0x01},
        {"not allowed without call control", true,
         [](class_req_pcmd_cc* r) { r->cc_copy = 0, r->st_cc->cc_result.result = SIMATK_ST_CC_NOT_ALLOWED; }, 0x00,
         0x00},
        {"the UI's result", true, [](class_req_pcmd_cc* r) { r->st_pcmdcall->result = {0x21, 1, {0x07}}; }, 0x21,
         0x07},
    };
    for (const Case& c : cases) {
        // Set anew for each row, since the missing UI is itself a condition: it gives 0x20 even
        // though every state answered well.
        global_uiprovider = c.ui ? &ui_party : nullptr;
        class_req_pcmd_cc* r = CallRequest(status);
        c.set(r);
        EXPECT_EQ(Response(r), (Bytes{0x00, 0x52, 0xFA, c.general, c.add_info})) << c.name;
    }
    // Clears the global so that later tests do not start with this party as their UI.
    global_uiprovider = nullptr;
}

// The response follows the kind at the end: a USSD template has no text.
TEST_F(SimatkReqResult, ProactiveResponseFollowsTheFinalKind) {
    auto* r = static_cast<class_req_pcmd_cc*>(ooc_new(&class_req_pcmd_cc_ussd_Class, nullptr, 0xB0, ooc_ptr(status)));
    r->error = 1;
    r->cause = 6;
    // After 0x20 come the length 1 and one information byte of 0, then three zero bytes where a
    // text would be described.
    EXPECT_EQ(Response(r), (Bytes{0x00, 0x66, 0xFA, 0x20, 0x01, 0x00, 0x00, 0x00, 0x00}));
    r = static_cast<class_req_pcmd_cc*>(ooc_new(&class_req_pcmd_cc_ss_Class, nullptr, 0xB0, ooc_ptr(status)));
    r->error = 1;
    r->cause = 5;
    // The object keeps its SS class, but the kind stored here decides the format.
    r->m_par.type = SIMATK_CALL;  // call control made it a call
    // The call format has id 0x52 and no length byte before the additional information, unlike the
    // SS response 0x51.
    EXPECT_EQ(Response(r), (Bytes{0x00, 0x52, 0xFA, 0x20, 0x00}));
}

}  // namespace
