/*
 * Runs the SIM toolkit server's questions to other tasks and the UI as small state objects. Setup
 * stores the inputs, run builds and sends a request or ends at once, answer reads the reply, and
 * the result function hands out what was read, mostly as a pointer into the state, or null after a
 * failure. In most states m_error carries the progress: waiting after setup, then success or no
 * result. Record inputs are kept as pointers, so they must live until run has used them. Requests
 * under the GSS and CSD keys are answered from built-in bytes instead of going to their server.
 */
#include "simatk_st.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "host/fatal.h"
#include "kavo_cs_bearer_check.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "os.h"

void* global_server = nullptr;
void* global_uiprovider = nullptr;

namespace {

// Optional replacements for the delivery functions. A null table or a null entry falls back to the
// default function. The pointer alone is kept, so the table must outlive its use here.
const SimatkStPort* g_port = nullptr;

void Trace(const char* text) { SimDebugPrintf("SRVSIMATK : %s", text); }

// The shift binds tighter than the or, so the bytes 0x12 0x34 read as 0x1234 whatever the byte
// order of the host.
std::uint16_t GetBe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void PutBe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

// A new zeroed message of n payload bytes.
std::uint8_t* NewMessage(std::uint32_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(n);
    // The builders rely on the zeroing: they leave the transaction byte to the send function and
    // do not write padding, terminating characters or the high bytes of digits. A failed
    // allocation is passed on as null.
    if (m) std::memset(m, 0, n);
    return m;
}

// The payload bytes of a received answer that may be read.
std::uint32_t Available(const std::uint8_t* payload) { return payload ? kmf_payload_available(payload) : 0; }

// ---- Default delivery ----

void DefaultToServer(std::uint8_t resource, std::uint8_t* msg) {
    void* proxy = CM_ComMgr_FindServer(resource);
    // Without a server nobody takes the message over, so it is freed here. The caller has given it
    // away in either case and must not touch it again.
    if (!proxy) {
        Trace("no server for the resource\n");
        CM_KMFMes_Free(msg);
        return;
    }
    HOST_ASSERT(global_server && "Global ptr not initialized");
    ConnLayer_SendWithResource(proxy, global_server, resource, msg);
    // The proxy came from a lookup made for this one message and is released once the message is
    // sent; it must not be used after this line.
    ooc_send0(proxy, CL_RELEASE);
}

// Unlike a proxy that was looked up, the UI provider's is not released after the send: the server
// keeps that reference for later messages.
void DefaultToUi(std::uint8_t* msg) { ConnLayer_SendWithResource(global_uiprovider, global_server, ZN_SIM_ATK, msg); }

void DefaultLocalAnswer(std::uint8_t* header) {
    // The queue carries one word, the address of the message header. If the post fails the
    // receiver never gets the block, so it is freed here, by its payload address, which lies
    // KMF_HEADER_SIZE behind the header.
    if (!os_msg_send_no_wait(SIMATK_ST_UI_TASK, reinterpret_cast<SimWord>(header)))
        CM_KMFMes_Free(header + KMF_HEADER_SIZE);
}

// ---- GSM stack service answers ----

// The first of the answer's sub-blocks (from byte 4, count in byte 3, each
// {id, length}) with the id, when its first `need` bytes lie inside the
// payload; null otherwise. A sub-block is not walked past unless its length
// is at least 2.
const std::uint8_t* GssFind(const std::uint8_t* p, std::uint32_t length, std::uint8_t id, std::uint32_t need) {
    // Four bytes are needed to read the count in byte 3. A null payload has an available length of
    // 0 and so ends here as well.
    if (length < 4) return nullptr;
    std::uint32_t at = 4;
    for (std::uint32_t i = 0; i < p[3] && at + 2 <= length; ++i) {
        // The first match decides: one that is too short gives null without a look at later
        // sub-blocks. With length 12, a match at 4 and need 10, 4 + 10 is more than 12, so the
        // result is null. The sub-block's own length byte is not compared.
        if (p[at] == id) return at + need <= length ? p + at : nullptr;
        const std::uint8_t l = p[at + 1];
        // The length counts the id and length bytes too. With 0 or 1 the walk would stay inside
        // the same sub-block and take its bytes for the next header.
        if (l < 2) return nullptr;
        at += l;
    }
    return nullptr;
}

// ---- Base class ----

OocWord St_Construct(void* obj, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* st = static_cast<class_st*>(obj);
    // The second construction argument becomes the transaction number, cut to a byte. The two send
    // functions put it into each outgoing message, so the subclasses do not set it.
    st->transaction = static_cast<std::uint8_t>(a2);
    // A new state is not yet waiting. Handlers that assert SIMATK_ERROR_UNINITIALIZED therefore
    // stop a run or an answer that comes before the setup.
    st->m_error = SIMATK_ERROR_NONE;
    return ooc_ptr(obj);
}

const OocEvent kStEvents[] = {{OOC_CONSTRUCT, St_Construct}, {0, nullptr}};

template <class T>
T* As(void* obj) {
    return static_cast<T*>(obj);
}

// Runs the base construction for a subclass.
void SuperConstruct(const OocClass* cls, void* obj, OocWord a1, OocWord a2, OocWord a3) {
    // `cls` is the class whose constructor is calling, not the parent to be reached. The base part
    // is built first, then the subclass fills its own fields.
    ooc_send_super(cls, obj, OOC_CONSTRUCT, a1, a2, a3);
}

// Either value ends the waiting, so a second answer to the same setup trips the assertion at the
// head of the handler.
std::uint8_t AnswerDone(bool ok) { return ok ? SIMATK_ERROR_NONE : SIMATK_ERROR_NO_RESULT; }

// ---- class_st_service ----

OocWord Service_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_service_Class, obj, a1, a2, a3);
    // 2 means not known yet; the answer replaces it with 0 or 1.
    As<class_st_service>(obj)->service = 2;
    return ooc_ptr(obj);
}

OocWord Service_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_service>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error);
    std::uint8_t* m = NewMessage(4);
    m[1] = GSS_CS_SERVICE_REQ;
    m[2] = GSS_CS_STATUS_GET;
    class_st_send_to_server(&st->base, SIMATK_ST_RES_GSS, m);
    // 0 says that a request is out and an answer is to come. A run handler that returns 1 has
    // ended without sending anything.
    return 0;
}

OocWord Service_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_service>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    if (a2 == GSS_KEY_RESP) {
        if (const std::uint8_t* sb = GssFind(p, Available(p), GSS_CS_STATUS, 3)) {
            // The third argument of 3 given to GssFind makes sb[2] readable. Its top bit alone
            // decides: 0x80 gives 1, 0x7F gives 0.
            st->service = (sb[2] & 0x80) ? 1 : 0;
            st->base.m_error = SIMATK_ERROR_NONE;
        }
    }
    // Any other answer leaves the state unanswered: the result stays null.
    return 1;
}

const OocEvent kServiceEvents[] = {{OOC_CONSTRUCT, Service_Construct},
                                   {CLASS_ST_RUN, Service_Run},
                                   {CLASS_ST_ANSWER, Service_Answer},
                                   {0, nullptr}};

// ---- class_st_local_info ----

OocWord LocalInfo_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_local_info_Class, obj, a1, a2, a3);
    std::memset(&As<class_st_local_info>(obj)->location, 0, sizeof(SimatkLocation));
    return ooc_ptr(obj);
}

OocWord LocalInfo_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_local_info>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error &&
                "class_st_local_info: setup has not been called");
    static const std::uint8_t kRequest[8] = {0, GSS_CS_SERVICE_REQ, GSS_CS_LOCAL_INFO_GET, 1, 1, 4, 0, 0};
    std::uint8_t* m = NewMessage(sizeof kRequest);
    std::memcpy(m, kRequest, sizeof kRequest);
    class_st_send_to_server(&st->base, SIMATK_ST_RES_GSS, m);
    return 0;
}

// The location of a GSS_CELL_INFO sub-block: MCC/MNC bytes 2 to 4, LAC 6 and
// 7, cell id 8 and 9.
void CellInfoTake(const std::uint8_t* sb, SimatkLocation* loc) {
    // There is no length check here. Both callers ask GssFind for 10 bytes, because the cell id
    // ends at byte 9; byte 5 is skipped.
    std::memcpy(loc->mcc_mnc, sb + 2, 3);
    std::memcpy(loc->lac, sb + 6, 2);
    std::memcpy(loc->cell_id, sb + 8, 2);
}

OocWord LocalInfo_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_local_info>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error &&
                "class_st_local_info: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const std::uint32_t n = Available(p);
    const std::uint8_t* sb = nullptr;
    // The length test must come before p[2] is read, since a missing payload has length 0. Unlike
    // the service state, this one ends on a wrong key, a wrong operation or a short sub-block,
    // with no result instead of further waiting.
    if (a2 == GSS_KEY_RESP && n >= 3 && p[2] == GSS_CS_LOCAL_INFO_GET) sb = GssFind(p, n, GSS_CELL_INFO, 10);
    if (sb) CellInfoTake(sb, &st->location);
    st->base.m_error = AnswerDone(sb != nullptr);
    return 1;
}

const OocEvent kLocalInfoEvents[] = {{OOC_CONSTRUCT, LocalInfo_Construct},
                                     {CLASS_ST_RUN, LocalInfo_Run},
                                     {CLASS_ST_ANSWER, LocalInfo_Answer},
                                     {0, nullptr}};

// ---- class_st_chkemerg ----

OocWord ChkEmerg_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_chkemerg_Class, obj, a1, a2, a3);
    auto* st = As<class_st_chkemerg>(obj);
    // 2 means not known yet, as in the service state. The number is borrowed from the setup's
    // caller and read when the request is built.
    st->emergency = 2;
    st->length = 0;
    st->number = nullptr;
    return ooc_ptr(obj);
}

OocWord ChkEmerg_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_chkemerg>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error &&
                "ujx2_class_st_chkemerg: setup has not been called");
    // n, the digits as big-endian UCS-2, the search mode 0 (the whole number).
    const std::uint32_t n = st->length;
    // Three leading bytes, two for each digit, the search mode and two more that stay 0. Three
    // digits make 12 bytes: the digits fill 3 to 8 and the mode is at 9.
    std::uint8_t* m = NewMessage(2 * n + 6);
    m[1] = SIMATK_CALL_EMERGENCY_CHECK_REQ;
    m[2] = static_cast<std::uint8_t>(n);
    // Only the low byte of each character is written, at 4, 6, 8 and so on; the high byte before
    // it is already 0 from NewMessage.
    for (std::uint32_t i = 0; i < n; ++i) m[3 + 2 * i + 1] = st->number[i];
    m[3 + 2 * n] = 0;
    class_st_send_to_server(&st->base, SIMATK_ST_RES_CALL, m);
    return 0;
}

OocWord ChkEmerg_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_chkemerg>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // The verdict is in byte 2, so three bytes are needed. With a wrong key or a shorter answer
    // `emergency` keeps its 2 and the result function returns null.
    const bool ok = a2 == CALL_EMERGENCY_CHECK_RESP_KEY && Available(p) >= 3;
    if (ok) st->emergency = p[2] != 0 ? 1 : 0;
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kChkEmergEvents[] = {{OOC_CONSTRUCT, ChkEmerg_Construct},
                                    {CLASS_ST_RUN, ChkEmerg_Run},
                                    {CLASS_ST_ANSWER, ChkEmerg_Answer},
                                    {0, nullptr}};

// ---- class_st_fdn ----

OocWord Fdn_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_fdn_Class, obj, a1, a2, a3);
    auto* st = As<class_st_fdn>(obj);
    st->pass = 0;
    st->pNumber = nullptr;
    return ooc_ptr(obj);
}

// The phonebook's search of the fixed dialling numbers for the number.
std::uint8_t* FdnRequestBuild(const SimatkDest* number) {
    kmf_msg_node* node = kmf_msg_node_new(SIMATK_ST_PB_READ_REQ);
    if (!node) return nullptr;
    static const std::uint8_t kHeader[15] = {0, SIMATK_ST_PB_READ_REQ, 1, 3, 0, 1, 1, 7, 0, 0, 0, 0, 0xFF, 0xFF, 0};
    std::memcpy(node->header, kHeader, sizeof kHeader);
    // Stays null when the sub-block cannot be made, which the caller sees as a failed build. The
    // node tree is a working copy and is freed on both paths; the built payload is what leaves
    // this function.
    std::uint8_t* payload = nullptr;
    if (kmf_sb_node* sb = kmf_sb_new(SIMATK_ST_PB_SB_NUMBER)) {
        // The digits and a zero character, as far as the sub-block holds them.
        const std::uint32_t room = (kmf_sb_table_size(SIMATK_ST_PB_SB_NUMBER) - 10) / 2 - 1;
        std::uint32_t n = number->length;
        // A number that is too long is cut, not refused. With a sub-block of 52 bytes the room is
        // (52 - 10) / 2 - 1 = 20 characters, so a 25-digit number would be searched for by its
        // first 20.
        if (n > room) n = room;
        std::uint8_t* b = kmf_sb_bytes(sb);
        for (std::uint32_t i = 0; i < n; ++i) {
            const ucs2_char c = number->chars[i];
            // The characters go in with the host's byte order, unlike the big-endian ones of the
            // emergency and SIM requests. The copy also avoids writing a 16-bit value through a
            // byte pointer that may not be aligned for it.
            std::memcpy(b + 10 + 2 * i, &c, sizeof c);
        }
        // The length is in bytes and takes in the zero character: three digits give 2 * 3 + 2 = 8.
        b[9] = static_cast<std::uint8_t>(2 * n + 2);
        kmf_sb_append(node, sb);
        kmf_msg_build(node, &payload);
    }
    kmf_msg_node_free(node);
    return payload;
}

OocWord Fdn_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_fdn>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "ujx2_class_st_fdn: setup has not been called");
    std::uint8_t* m = FdnRequestBuild(st->pNumber);
    if (!m) {
        Trace("Could not create FDN request\n");
        // Nothing was sent, so no answer will come. The state has to end here, or it would go on
        // waiting.
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    class_st_send_to_server(&st->base, SIMATK_ST_RES_PHONEBOOK, m);
    return 0;
}

OocWord Fdn_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_fdn>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "ujx2_class_st_fdn: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    bool ok = false;
    if (a2 == SIMATK_ST_PB_READ_RESP_KEY && Available(p) >= 2) {
        // Starts as null because the tree is freed whether or not the parse succeeds.
        kmf_msg_node* tree = nullptr;
        if (kmf_msg_parse(p, &tree)) {
            // A status sub-block: the number is not a fixed dialling number.
            st->pass = kmf_sb_find(tree, SIMATK_ST_PB_SB_STATUS, nullptr) ? 0 : 1;
            ok = true;
        }
        kmf_msg_node_free(tree);
    }
    // A number that is not in the list is still a good answer: the result then points at 0. A null
    // result means that the search itself gave no usable answer, and callers must keep the two
    // apart.
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kFdnEvents[] = {
    {OOC_CONSTRUCT, Fdn_Construct}, {CLASS_ST_RUN, Fdn_Run}, {CLASS_ST_ANSWER, Fdn_Answer}, {0, nullptr}};

// ---- class_st_csinfo ----

constexpr std::uint8_t kFixedCapability[4] = {0x30, 0x31, 0x32, 0x33};

OocWord CsInfo_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_csinfo_Class, obj, a1, a2, a3);
    auto* st = As<class_st_csinfo>(obj);
    // This state shows a missing setup by its call mode and a good answer by `valid`. It does not
    // use m_error for that; its setup, run and answer leave m_error as the base constructor set
    // it.
    st->m_callmode = CALLMODE_NOT_INITIALIZED;
    st->stage = 0;
    st->valid = 0;
    std::memset(&st->taken, 0, sizeof st->taken);
    std::memset(&st->result, 0, sizeof st->result);
    return ooc_ptr(obj);
}

OocWord CsInfo_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_csinfo>(obj);
    HOST_ASSERT((st->m_callmode != CALLMODE_NOT_INITIALIZED) && "State not initialized");
    // Opens the state for one answer. CsInfo_Answer moves the stage to 1 and ignores further
    // answers until the next run or setup.
    st->stage = 0;
    std::uint8_t* m = NewMessage(4);
    m[1] = GSS_CS_SERVICE_REQ;
    m[2] = GSS_SIM_CC_INFO_GET;
    class_st_send_to_server(&st->base, SIMATK_ST_RES_GSS, m);
    return 0;
}

// Reads the answer into `taken`; false (with its trace) when it does not fit.
bool CsInfoRead(class_st_csinfo* st, const std::uint8_t* p, std::uint16_t key) {
    // The failure answer and a foreign key both end in false; they are told apart only for the
    // trace.
    if (key == GSS_KEY_FAIL_RESP) {
        Trace("GSS get bcc call failed\n");
        return false;
    }
    if (key != GSS_KEY_RESP) {
        Trace("GSS get bcc call failed (GSS_CS_SERVICE_RESP != msgid)\n");
        return false;
    }
    const std::uint32_t n = Available(p);
    // The two sub-blocks are searched for separately, so their order in the answer does not
    // matter. Both must be there.
    const std::uint8_t* cell = GssFind(p, n, GSS_CELL_INFO, 10);
    if (!cell) {
        Trace("GSS get bcc call failed (GSS_CELL_INFO not found)\n");
        return false;
    }
    const std::uint8_t* bc = GssFind(p, n, GSS_SPEECH_BC_INFO, 4);
    if (!bc) {
        Trace("GSS get bcc call failed (GSS_SPEECH_BC_INFO not found)\n");
        return false;
    }
    // The capability's length is in byte 3 and its bytes follow from byte 4, which is why GssFind
    // was asked for 4 bytes. With the sub-block at 16 and a length of 9, the answer must have at
    // least 16 + 4 + 9 = 29 bytes.
    const std::uint8_t bc_length = bc[3];
    // The capability comes from another task: one that the record cannot
    // hold, or that runs past the answer, is refused.
    if (bc_length > SIMATK_MAX_LEN_BCC || static_cast<std::uint32_t>(bc - p) + 4 + bc_length > n) {
        Trace("GSS get bcc call failed (No room for bcc)\n");
        return false;
    }
    SimatkCsInfo& t = st->taken;
    // The record is written after the last check, so a refused answer leaves no half-filled record
    // behind.
    std::memset(&t, 0, sizeof t);
    CellInfoTake(cell, &t.location);
    t.bearer.ccp1_length = bc_length;
    std::memcpy(t.bearer.ccp1, bc + 4, bc_length);
    // Call mode 0 has one capability. For the other modes the fixed one is stored second here, and
    // class_st_csinfo_result puts the two into the order that the mode needs.
    if (st->m_callmode != 0) {
        t.bearer.ccp2_length = sizeof kFixedCapability;
        std::memcpy(t.bearer.ccp2, kFixedCapability, sizeof kFixedCapability);
    }
    return true;
}

OocWord CsInfo_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_csinfo>(obj);
    HOST_ASSERT((st->m_callmode != CALLMODE_NOT_INITIALIZED) && "State not initialized");
    if (st->stage == 0) {
        // The first answer settles the outcome, good or bad. `valid` is what the result function
        // looks at.
        st->valid = CsInfoRead(st, ooc_as<const std::uint8_t>(a1), static_cast<std::uint16_t>(a2)) ? 1 : 0;
        st->stage = 1;
    }
    return 1;
}

const OocEvent kCsInfoEvents[] = {
    {OOC_CONSTRUCT, CsInfo_Construct}, {CLASS_ST_RUN, CsInfo_Run}, {CLASS_ST_ANSWER, CsInfo_Answer}, {0, nullptr}};

// ---- class_st_cschk ----

OocWord CsChk_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_cschk_Class, obj, a1, a2, a3);
    auto* st = As<class_st_cschk>(obj);
    // Failure is the starting value, so a check that has not run cannot be read as a usable call
    // mode.
    st->result = CALLMODE_BEARER_CHECK_FAILED;
    st->pBcc = nullptr;
    return ooc_ptr(obj);
}

OocWord CsChk_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_cschk>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error);
    const SimatkBcc* b = st->pBcc;
    // The lengths come from the caller's record and are cut to the room of its arrays, so the
    // check is not told to read behind them.
    const std::uint8_t ccp1_length = b->ccp1_length > SIMATK_MAX_LEN_BCC ? SIMATK_MAX_LEN_BCC : b->ccp1_length;
    const std::uint8_t ccp2_length = b->ccp2_length > SIMATK_MAX_LEN_BCC ? SIMATK_MAX_LEN_BCC : b->ccp2_length;
    const std::uint8_t code = kavo_cs_bearer_check(ccp1_length, b->ccp1, ccp2_length,
                                                   ccp2_length ? b->ccp2 : nullptr, b->bc_repeat);
    // The check's code is turned into a call mode of the kind that class_st_csinfo_setup takes.
    st->result = class_st_cschk_mode(code);
    if (st->result == CALLMODE_BEARER_CHECK_FAILED) Trace("Bearer check failed\n");
    // The state completes without an error even when the bearer check fails. The caller gets a
    // result that is not null and must compare it with CALLMODE_BEARER_CHECK_FAILED.
    st->base.m_error = SIMATK_ERROR_NONE;
    return 1;
}

// No answer is awaited; one that comes anyway completes nothing new.
OocWord CsChk_Answer(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 1; }

const OocEvent kCsChkEvents[] = {
    {OOC_CONSTRUCT, CsChk_Construct}, {CLASS_ST_RUN, CsChk_Run}, {CLASS_ST_ANSWER, CsChk_Answer}, {0, nullptr}};

// ---- class_st_cc ----

OocWord Cc_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_cc_Class, obj, a1, a2, a3);
    auto* st = As<class_st_cc>(obj);
    st->cause = 0;
    st->type = SIMATK_NONE;
    st->new_type = SIMATK_NONE;
    st->proactive = 0;
    st->dest = nullptr;
    st->bcc = nullptr;
    st->loc = nullptr;
    tlv_dest_clear(&st->new_dest);
    tlv_bcc_clear(&st->new_bcc);
    // The text has to be in its initial form before the first tlv_text_free, which may come from
    // reading an answer or from the finalizer of a state that was never run.
    tlv_text_init(&st->alpha);
    std::memset(&st->cc_result, 0, sizeof st->cc_result);
    return ooc_ptr(obj);
}

OocWord Cc_Finalize(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The alpha text is freed here because the state filled it itself; dest, bcc and loc belong to
    // the caller of the setup. Freeing comes before the parent's finalizer, while the object still
    // exists.
    tlv_text_free(&As<class_st_cc>(obj)->alpha);
    return ooc_send_super(&class_st_cc_Class, obj, id, a1, a2, a3);
}

OocWord Cc_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_cc>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_cc: setup has not been called");
    std::uint8_t* m = class_st_cc_request_build(st);
    if (!m) {
        Trace("Could not create CC_REQ message\n");
        // A failed build looks to the caller like a failed answer: a cause and no result. The
        // return of 1 says that there is nothing to wait for.
        st->cause = SIM_SERV_CC_UNKNOWN_ERROR;
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    class_st_send_to_server(&st->base, SIMATK_ST_RES_SIM, m);
    return 0;
}

OocWord Cc_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_cc>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_cc: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // The reader sets m_error on each path, good or bad, so the answer ends the waiting in either
    // case.
    class_st_cc_response_read(st, p, Available(p), static_cast<std::uint16_t>(a2));
    return 1;
}

const OocEvent kCcEvents[] = {{OOC_CONSTRUCT, Cc_Construct},
                              {OOC_FINALIZE, Cc_Finalize},
                              {CLASS_ST_RUN, Cc_Run},
                              {CLASS_ST_ANSWER, Cc_Answer},
                              {0, nullptr}};

// Presence flags of a SIM_SAT_RESP's sub-blocks.
constexpr std::uint8_t kFlagAddress = 0x01;
constexpr std::uint8_t kFlagSs = 0x02;
constexpr std::uint8_t kFlagUssd = 0x04;
constexpr std::uint8_t kFlagCcp1 = 0x08;
constexpr std::uint8_t kFlagCcp2 = 0x10;
constexpr std::uint8_t kFlagRepeat = 0x20;
// No row of kCcTable has this flag. A response with a subaddress therefore matches nothing and
// gets its cause from the switch at the end of class_st_cc_response_read.
constexpr std::uint8_t kFlagSubaddress = 0x40;

// The first three fields are the key and must match exactly; the last two are the outcome.
// `new_kind` is SIMATK_NONE unless the SIM has turned the request into one of another kind, which
// goes with SIMATK_ST_CC_CHANGED.
struct CcRow {
    std::uint8_t kind;
    std::uint8_t flags;
    std::uint8_t sim_status;
    std::uint8_t new_kind;
    std::uint8_t result;
};

// A second capability is accepted only together with the first and the repeat indicator, 0x08 |
// 0x10 | 0x20 = 0x38. CCP1 and CCP2 alone give 0x18, for which the table has no row.
constexpr std::uint8_t kBearerAll = kFlagCcp1 | kFlagCcp2 | kFlagRepeat;

// The SIM's verdicts that call control understands; every other
// combination is an error.
const CcRow kCcTable[] = {
    {SIMATK_CALL, 0, SIM_SAT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_ALLOWED},
    {SIMATK_CALL, 0, SIM_SAT_NOT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_NOT_ALLOWED},
    {SIMATK_CALL, kFlagAddress, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_CALL, kFlagCcp1, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_CALL, kBearerAll, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_CALL, kFlagAddress | kFlagCcp1, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_CALL, kFlagAddress | kBearerAll, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_CALL, kFlagSs, SIM_SAT_MODIFIED, SIMATK_SS, SIMATK_ST_CC_CHANGED},
    {SIMATK_CALL, kFlagUssd, SIM_SAT_MODIFIED, SIMATK_USSD, SIMATK_ST_CC_CHANGED},
    {SIMATK_SS, 0, SIM_SAT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_ALLOWED},
    {SIMATK_SS, 0, SIM_SAT_NOT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_NOT_ALLOWED},
    {SIMATK_SS, kFlagSs, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_SS, kFlagAddress, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_SS, kFlagAddress | kFlagCcp1, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_SS, kFlagAddress | kBearerAll, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_SS, kFlagUssd, SIM_SAT_MODIFIED, SIMATK_USSD, SIMATK_ST_CC_CHANGED},
    {SIMATK_USSD, 0, SIM_SAT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_ALLOWED},
    {SIMATK_USSD, 0, SIM_SAT_NOT_ALLOWED, SIMATK_NONE, SIMATK_ST_CC_NOT_ALLOWED},
    {SIMATK_USSD, kFlagUssd, SIM_SAT_MODIFIED, SIMATK_NONE, SIMATK_ST_CC_MODIFIED},
    {SIMATK_USSD, kFlagAddress, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_USSD, kFlagAddress | kFlagCcp1, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_USSD, kFlagAddress | kBearerAll, SIM_SAT_MODIFIED, SIMATK_CALL, SIMATK_ST_CC_CHANGED},
    {SIMATK_USSD, kFlagSs, SIM_SAT_MODIFIED, SIMATK_SS, SIMATK_ST_CC_CHANGED},
};
// Guards against a row being lost or added by accident; a deliberate change of the table must
// change the number too.
static_assert(sizeof kCcTable / sizeof kCcTable[0] == 23, "the call-control table has 23 rows");

// An SS string with an empty field: a star, a digit, more digits, a star, a
// star, two characters and a hash.
bool SsEmptyField(const SimatkDest* d) {
    const std::uint32_t n = d->length;
    const std::uint8_t* s = d->chars;
    auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    // The length test comes first so that s[0] and s[1] can be read.
    if (n < 2 || s[0] != '*' || !digit(s[1])) return false;
    std::uint32_t j = 2;
    while (j < n && digit(s[j])) ++j;
    // At least two digits are needed. *21**10# passes: j stops at 3, and the length 8 is 3 + 5.
    // *2**10# fails here because j is still 2.
    if (j == 2) return false;
    // The length comparison comes first and keeps the indexes up to j + 4 inside the string. The
    // two characters between the second star and the hash may be anything.
    return n == j + 5 && s[j] == '*' && s[j + 1] == '*' && s[j + 4] == '#';
}

// Eight leading bytes, two for each character and two for the terminating one, rounded up to a
// multiple of 4. Three characters need 16 and get 16; four need 18 and get 20.
std::uint32_t DestSbLength(std::uint32_t n) { return (2 * n + 13) & ~3u; }
// Six leading bytes and n data bytes, rounded up to a multiple of 4: nine bytes need 15 and get
// 16. The builder must use these two functions both for the total size and for its steps, or
// sub-blocks would overlap.
std::uint32_t BytesSbLength(std::uint32_t n) { return (n + 9) & ~3u; }

// An address or SS string sub-block at `sb`.
void DestSbWrite(std::uint8_t* sb, std::uint16_t id, const SimatkDest* d) {
    const std::uint32_t n = d->length;
    PutBe16(sb, id);
    PutBe16(sb + 2, static_cast<std::uint16_t>(DestSbLength(n)));
    // Byte 4 says whether byte 5 holds a value. Without a type and without an empty SS field both
    // stay 0 from the zeroed message. CcSbRead uses the same rule when it reads an address or SS
    // string.
    if (d->ton_npi != SIMATK_TON_NPI_NONE) {
        sb[4] = 1;
        sb[5] = d->ton_npi;
    } else if (id == SIM_SB_SS_STRING && SsEmptyField(d)) {
        sb[4] = 1;
        sb[5] = 0xFF;
    }
    // The count takes in the terminating character, so three digits give 4. The loop does not
    // write that character; it is already 0 in the new message.
    sb[6] = static_cast<std::uint8_t>(n + 1);
    for (std::uint32_t i = 0; i < n; ++i) PutBe16(sb + 8 + 2 * i, d->chars[i]);
}

void BytesSbWrite(std::uint8_t* sb, std::uint16_t id, const std::uint8_t* bytes, std::uint32_t n,
                  std::uint8_t byte5) {
    PutBe16(sb, id);
    PutBe16(sb + 2, static_cast<std::uint16_t>(BytesSbLength(n)));
    // The count is one more than the data, and the reader takes one off again. An empty string is
    // thus sent as 1, and a received 0 counts as malformed.
    sb[4] = static_cast<std::uint8_t>(n + 1);
    sb[5] = byte5;
    std::memcpy(sb + 6, bytes, n);
}

// Reads one sub-block of `sblen` bytes (inside the payload) into the state;
// the flag it sets, 0 when it is unknown or does not read correctly.
std::uint8_t CcSbRead(class_st_cc* st, const std::uint8_t* sb, std::uint32_t sblen, bool* alpha) {
    // The caller has made sure of four bytes, enough for the id and the length. Each case below
    // checks what it needs beyond that before it writes to the state.
    const std::uint16_t id = GetBe16(sb);
    switch (id) {
    case SIM_SB_ADDRESS:
    case SIM_SB_SS_STRING: {
        // The fixed part is eight bytes long. A count of 0 is refused because taking one off would
        // wrap round to a huge number.
        if (sblen < 8 || sb[6] == 0) return 0;
        const std::uint32_t n = sb[6] - 1u;
        // The address has its terminating zero, the SS string is read
        // without one.
        const std::uint32_t chars = id == SIM_SB_ADDRESS ? n + 1 : n;
        // Both limits are tested before the record is cleared: the room of the record and the end
        // of the sub-block. A count of 4 means three characters; an address then needs 8 + 8 = 16
        // bytes, an SS string 8 + 6 = 14.
        if (n > SIMATK_MAX_LEN_DEST || 8 + 2 * chars > sblen) return 0;
        // Address, SS string and USSD string share this one record, so a later one replaces an
        // earlier one. That does no harm to the result, because no row of the table allows two of
        // them together.
        tlv_dest_clear(&st->new_dest);
        st->new_dest.length = static_cast<std::uint8_t>(n);
        st->new_dest.ton_npi = sb[4] == 1 ? sb[5] : SIMATK_TON_NPI_NONE;
        // Keeps the low byte of each big-endian character; the high byte is dropped without a
        // test.
        for (std::uint32_t i = 0; i < chars; ++i) st->new_dest.chars[i] = sb[8 + 2 * i + 1];
        st->new_dest.chars[n] = 0;
        return id == SIM_SB_ADDRESS ? kFlagAddress : kFlagSs;
    }
    case SIM_SB_USSD_STRING: {
        if (sblen < 6 || sb[4] == 0) return 0;
        const std::uint32_t n = sb[4] - 1u;
        if (6 + n > sblen) return 0;
        tlv_dest_clear(&st->new_dest);
        st->new_dest.length = static_cast<std::uint8_t>(n);
        // A USSD string has no presence byte: byte 5 is taken as it stands, where an address needs
        // byte 4 to be 1.
        st->new_dest.ton_npi = sb[5];
        std::memcpy(st->new_dest.chars, sb + 6, n);
        st->new_dest.chars[n] = 0;
        return kFlagUssd;
    }
    case SIM_SB_CCP1:
    case SIM_SB_CCP2: {
        if (sblen < 6 || sb[4] == 0) return 0;
        const std::uint32_t n = sb[4] - 1u;
        // The same two limits as for an address, here for one byte per element. On refusal the
        // capability read earlier, if there was one, is left as it was.
        if (n > SIMATK_MAX_LEN_BCC || 6 + n > sblen) return 0;
        if (id == SIM_SB_CCP1) {
            st->new_bcc.ccp1_length = static_cast<std::uint8_t>(n);
            std::memcpy(st->new_bcc.ccp1, sb + 6, n);
            return kFlagCcp1;
        }
        st->new_bcc.ccp2_length = static_cast<std::uint8_t>(n);
        std::memcpy(st->new_bcc.ccp2, sb + 6, n);
        return kFlagCcp2;
    }
    case SIM_SB_BC_REPEAT_INDICATOR:
        if (sblen < 5) return 0;
        st->new_bcc.bc_repeat = sb[4];
        return kFlagRepeat;
    case SIM_SB_SUBADDRESS:
        // The subaddress is noted but its content is not read. The flag lets the caller report it
        // as a cause of its own.
        return kFlagSubaddress;
    case SIM_SB_ALPHA_ID: {
        if (sblen < 8) return 0;
        // At most the record's room of characters.
        std::uint32_t n = sb[4];
        // A longer text is cut to the record's room rather than refused. The comparison with the
        // sub-block's length follows the cut, so it covers just the characters that are taken.
        if (n > SIMATK_MAX_LEN_DEST) n = SIMATK_MAX_LEN_DEST;
        if (8 + 2 * n > sblen) return 0;
        if (!tlv_text_set_bytes(&st->alpha, true, sb + 8, n)) return 0;
        *alpha = true;
        // The text is reported through `alpha` and not as a flag, because it may come with each
        // verdict and must not take part in the table match.
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

// ---- Class descriptors ----

const OocClass class_st_Class = {&class_st_Class, &Object_Class, kStEvents, 1, sizeof(class_st), "class_st"};
const OocClass class_st_service_Class = {&class_st_service_Class, &class_st_Class, kServiceEvents, 3,
                                         sizeof(class_st_service), "class_st_service"};
const OocClass class_st_local_info_Class = {&class_st_local_info_Class, &class_st_Class, kLocalInfoEvents, 3,
                                            sizeof(class_st_local_info), "class_st_local_info"};
const OocClass class_st_chkemerg_Class = {&class_st_chkemerg_Class, &class_st_Class, kChkEmergEvents, 3,
                                          sizeof(class_st_chkemerg), "class_st_chkemerg"};
const OocClass class_st_fdn_Class = {&class_st_fdn_Class, &class_st_Class, kFdnEvents, 3, sizeof(class_st_fdn),
                                     "class_st_fdn"};
const OocClass class_st_csinfo_Class = {&class_st_csinfo_Class, &class_st_Class, kCsInfoEvents, 3,
                                        sizeof(class_st_csinfo), "class_st_csinfo"};
const OocClass class_st_cschk_Class = {&class_st_cschk_Class, &class_st_Class, kCsChkEvents, 3,
                                       sizeof(class_st_cschk), "class_st_cschk"};
const OocClass class_st_cc_Class = {&class_st_cc_Class, &class_st_Class, kCcEvents, 4, sizeof(class_st_cc),
                                    "class_st_cc"};

// ---- Base operations ----

void class_st_send_to_server(class_st* st, std::uint8_t resource, std::uint8_t* msg) {
    HOST_ASSERT(st && msg);
    // The message belongs to this function from here on: it is passed on, or freed after a local
    // answer was made from it.
    msg[KMF_TRANSACTION_ID] = st->transaction;
    const std::uint16_t key = static_cast<std::uint16_t>(resource << 8 | msg[KMF_MESSAGE_ID]);
    if (key == GSS_KEY_REQ || key == CSD_KEY_REQ) {
        // The answer is built before the request is freed, because it takes the transaction number
        // and the operation from it. A null answer, for an operation without built-in bytes or
        // after a failed allocation, posts nothing.
        std::uint8_t* answer = class_st_local_answer(resource, msg, CM_KMFMes_GetLength(msg));
        CM_KMFMes_Free(msg);
        if (answer) (g_port && g_port->local_answer ? g_port->local_answer : DefaultLocalAnswer)(answer);
        return;
    }
    (g_port && g_port->to_server ? g_port->to_server : DefaultToServer)(resource, msg);
}

void class_st_send_to_ui(class_st* st, std::uint8_t* msg) {
    HOST_ASSERT(global_uiprovider && "No UI registered");
    HOST_ASSERT(st && msg);
    msg[KMF_TRANSACTION_ID] = st->transaction;
    (g_port && g_port->to_ui ? g_port->to_ui : DefaultToUi)(msg);
}

// Despite its name the value marks a state that is set up and waiting. Setups call this last, when
// the inputs are in place.
void class_st_setup_done(class_st* st) { st->m_error = SIMATK_ERROR_UNINITIALIZED; }

std::uint16_t class_st_status(const class_st* st) {
    // Reads the byte behind the base part, which is the first field of the subclass, so `st` must
    // point into a subclass object. A call-control state with error 1 and cause 2 gives 0x0102.
    const std::uint8_t own = reinterpret_cast<const std::uint8_t*>(st)[sizeof(class_st)];
    return static_cast<std::uint16_t>(st->m_error << 8 | own);
}
static_assert(offsetof(class_st_cc, cause) == sizeof(class_st), "the cause is the call-control state's first byte");

void simatk_st_port_set(const SimatkStPort* port) { g_port = port; }

// ---- Local answers ----

std::uint8_t* class_st_local_answer(std::uint8_t resource, const std::uint8_t* payload, std::uint32_t length) {
    static const std::uint8_t kStatus[] = {0x01, 0, 1, GSS_CS_STATUS, 4, 0x81, 0};
    static const std::uint8_t kLocalInfo[] = {0x01, 3, 1, GSS_CELL_INFO, 0xA0, 0x00, 0xF1, 0x20, 0xFF,
                                              0x00, 0x01, 0x00, 0x01};
    static const std::uint8_t kCcInfo[] = {0x01, 6, 2, GSS_CELL_INFO, 12, 0x00, 0xF1, 0x20, 0xFF, 0x00, 0x01,
                                           0x00, 0x01, 0, 0, GSS_SPEECH_BC_INFO, 16, 4, 9, 1, 2, 3, 4, 5, 6,
                                           7, 8, 9, 0, 0, 0};
    static const std::uint8_t kOp7[] = {0x01, 7, 1, GSS_SB_OP_7, 4, 0, 0};
    static const std::uint8_t kCsdOn[] = {0x01, 0, 1, 1, 0, 0, 1, 0, 0x10, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
                                          0, 0, 0};
    static const std::uint8_t kCsdOff[] = {0x01, 0, 1, 1, 0, 0, 0};
    const std::uint8_t* body = nullptr;
    std::uint32_t n = 0;
    auto pick = [&](const std::uint8_t* b, std::uint32_t size) {
        body = b;
        n = size;
    };
    // Only the request's payload is read here; it is neither changed nor freed.
    if (!payload) return nullptr;
    // The operation is in byte 2, so at least three bytes are needed. The other resource is told
    // apart by byte 10, hence its limit of 11.
    if (resource == SIMATK_ST_RES_GSS && length >= 3) {
        switch (payload[2]) {
        case GSS_CS_STATUS_GET: pick(kStatus, sizeof kStatus); break;
        case GSS_CS_LOCAL_INFO_GET: pick(kLocalInfo, sizeof kLocalInfo); break;
        case GSS_SIM_CC_INFO_GET: pick(kCcInfo, sizeof kCcInfo); break;
        case GSS_CS_OP_7: pick(kOp7, sizeof kOp7); break;
        default: break;
        }
    } else if (resource == SIMATK_ST_RES_CSD && length >= 11) {
        if (payload[10] == 1) pick(kCsdOn, sizeof kCsdOn);
        else if (payload[10] == 0) pick(kCsdOff, sizeof kCsdOff);
    }
    // An operation without built-in bytes gives no answer at all, not an error answer.
    if (!body) return nullptr;
    // One byte more than the body, because the bodies leave out byte 0, where the transaction
    // number goes.
    std::uint8_t* m = CM_KMFMes_Alloc(n + 1);
    if (!m) return nullptr;
    // The request's number is repeated in the answer, as a real server would do, so that the
    // answer can be matched to its request.
    m[0] = payload[KMF_TRANSACTION_ID];
    std::memcpy(m + 1, body, n);
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    // The two low bits of the device number are masked off: 0x17 becomes 0x14. Without a
    // communication manager the device is 0.
    const std::uint8_t device = inst ? static_cast<std::uint8_t>(inst->ComMgr_Dev & 0xFC) : 0;
    zn_media_set(h, 0);
    zn_resource_set(h, resource);
    // The header is filled as if the message had come from outside: the toolkit server's object is
    // the receiver and a separate local object the sender.
    zn_receiver_set(h, zn_address_make(device, SIMATK_ST_SERVER_OBJECT));
    zn_sender_set(h, zn_address_make(device, SIMATK_ST_LOCAL_SENDER));
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n + 1));
    // Returns the header's address, not the payload's, as DefaultLocalAnswer and the port's
    // function expect. To free the message KMF_HEADER_SIZE must be added again.
    return h;
}

// ---- Setup and result functions ----

void class_st_service_setup(class_st_service* st) {
    HOST_ASSERT(st);
    // Puts a state that has been used before back to not known, so an old answer cannot show
    // through.
    st->service = 2;
    class_st_setup_done(&st->base);
}

const std::uint8_t* class_st_service_result(class_st_service* st) {
    HOST_ASSERT(st);
    // Null also while the answer is still awaited, since the waiting value is not
    // SIMATK_ERROR_NONE either. The pointer returned otherwise leads into the state and is good as
    // long as the state lives and is not set up again.
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error during processing of SERVICE request\n");
        return nullptr;
    }
    return &st->service;
}

void class_st_local_info_setup(class_st_local_info* st) {
    HOST_ASSERT(st);
    class_st_setup_done(&st->base);
}

const SimatkLocation* class_st_local_info_result(class_st_local_info* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("class_st_local_info: error in state. return NULL\n");
        return nullptr;
    }
    return &st->location;
}

void class_st_chkemerg_setup(class_st_chkemerg* st, const std::uint8_t* number, std::uint8_t length) {
    HOST_ASSERT(st);
    HOST_ASSERT(NULL != number && "cclass_st_chkemerg: NULL pointer recieved");
    // The digits are not copied; they must stay in place until the run event has built the
    // request.
    st->number = number;
    st->length = length;
    st->emergency = 2;
    class_st_setup_done(&st->base);
}

const std::uint8_t* class_st_chkemerg_result(class_st_chkemerg* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error during processing of CHKEMERG request\n");
        return nullptr;
    }
    return &st->emergency;
}

void class_st_fdn_setup(class_st_fdn* st, const SimatkDest* pNumber) {
    HOST_ASSERT(st);
    HOST_ASSERT(NULL != pNumber && "cclass_st_fdn: NULL pointer recieved");
    // The record is borrowed, not copied, and must stay unchanged until the run event has built
    // the search.
    st->pNumber = pNumber;
    st->pass = 0;
    class_st_setup_done(&st->base);
}

const std::uint8_t* class_st_fdn_result(class_st_fdn* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error during processing of FDN request\n");
        return nullptr;
    }
    return &st->pass;
}

void class_st_csinfo_setup(class_st_csinfo* st, std::uint8_t callmode) {
    HOST_ASSERT(st);
    // Setting CALLMODE_NOT_INITIALIZED is allowed and takes the state back to where it was before
    // a setup, so that a run would assert.
    HOST_ASSERT((callmode <= 8 || callmode == CALLMODE_BEARER_CHECK_FAILED || callmode == CALLMODE_NOT_INITIALIZED) &&
                "wrong call mode");
    st->m_callmode = callmode;
    std::memset(&st->taken, 0, sizeof st->taken);
    std::memset(&st->result, 0, sizeof st->result);
    st->stage = 0;
    st->valid = 0;
}

const SimatkCsInfo* class_st_csinfo_result(class_st_csinfo* st) {
    HOST_ASSERT(st);
    if (!st->valid) return nullptr;
    // The result is worked out anew on each call and `taken` is only read, so repeated calls give
    // the same record. Each call rewrites the record that an earlier pointer leads to.
    const SimatkBcc& t = st->taken.bearer;
    SimatkBcc& r = st->result.bearer;
    tlv_bcc_clear(&r);
    st->result.location = st->taken.location;
    switch (st->m_callmode) {
    case 0: case 6: case 16:
        // One capability, the one from the answer. The second was cleared above and stays empty.
        r.ccp1_length = t.ccp1_length;
        std::memcpy(r.ccp1, t.ccp1, sizeof r.ccp1);
        r.bc_repeat = 0;
        break;
    case 1: case 2:
        // One capability again, but the fixed one; of the answer just the location is used.
        r.ccp1_length = sizeof kFixedCapability;
        std::memcpy(r.ccp1, kFixedCapability, sizeof kFixedCapability);
        r.bc_repeat = 0;
        break;
    case 3: case 7:
        // Two capabilities in exchanged order: the fixed one, stored second by CsInfoRead, goes
        // first and the answer's goes second.
        r.ccp1_length = t.ccp2_length;
        std::memcpy(r.ccp1, t.ccp2, sizeof r.ccp1);
        r.ccp2_length = t.ccp1_length;
        std::memcpy(r.ccp2, t.ccp1, sizeof r.ccp2);
        r.bc_repeat = 1;
        break;
    case 5: case 8:
    case 4:
        // Both capabilities in the order in which they were stored, the answer's first. Mode 4
        // differs from 5 and 8 just in its repeat value, 3 instead of 1.
        r = t;
        r.bc_repeat = st->m_callmode == 4 ? 3 : 1;
        break;
    default:
        // Modes 0 to 8 each have a case above. For a mode without one there is no record to offer,
        // although the answer itself was read.
        return nullptr;
    }
    return &st->result;
}

void class_st_cschk_setup(class_st_cschk* st, const SimatkBcc* pBcc) {
    HOST_ASSERT(st);
    HOST_ASSERT(pBcc != NULL);
    // The record is borrowed and read by the run event, which also finishes the state; no answer
    // has to come in between.
    st->pBcc = pBcc;
    st->result = CALLMODE_BEARER_CHECK_FAILED;
    class_st_setup_done(&st->base);
}

const std::uint8_t* class_st_cschk_result(class_st_cschk* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("State cschk received not completed correctly\n");
        return nullptr;
    }
    return &st->result;
}

std::uint8_t class_st_cschk_mode(std::uint8_t code) {
    // The codes do not follow the order of the modes: 6 gives 5, 7 gives 8 and 8 gives 7. Codes
    // without a case, such as 0 and 2, count as a failed check.
    switch (code) {
    case 1: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 5;
    case 7: return 8;
    case 8: return 7;
    case 9: return 4;
    default: return CALLMODE_BEARER_CHECK_FAILED;
    }
}

void class_st_cc_setup(class_st_cc* st, std::uint8_t type, const SimatkDest* dest, const SimatkBcc* bcc,
                       const SimatkLocation* loc, std::uint8_t proactive) {
    HOST_ASSERT(st);
    HOST_ASSERT(type != SIMATK_NONE);
    HOST_ASSERT(dest != NULL);
    // A bearer record must come with a call and must not come with another kind. The request
    // builder reads `bcc` for calls without a further test and relies on this.
    HOST_ASSERT(((type != SIMATK_CALL) && (bcc == NULL)) || ((type == SIMATK_CALL) && (bcc != NULL)));
    HOST_ASSERT(loc != NULL);
    st->type = type;
    // The three records are borrowed until the run event has built the request. Reading the answer
    // does not use them again.
    st->dest = dest;
    st->bcc = bcc;
    st->loc = loc;
    st->proactive = proactive;
    st->cause = 0;
    st->new_type = SIMATK_NONE;
    class_st_setup_done(&st->base);
}

const SimatkCcResult* class_st_cc_result(class_st_cc* st) {
    HOST_ASSERT(st);
    // The record and the pointers in it lead into the state. They hold until the next answer is
    // read or the state is deleted, so a caller that needs them longer must copy.
    return st->base.m_error == SIMATK_ERROR_NONE ? &st->cc_result : nullptr;
}

std::uint8_t* class_st_cc_request_build(const class_st_cc* st) {
    HOST_ASSERT(st && st->dest && st->loc);
    const SimatkDest* d = st->dest;
    const bool call = st->type == SIMATK_CALL;
    // The test of `call` comes first because `bcc` is null for SS and USSD.
    if (call && (st->bcc->ccp1_length > SIMATK_MAX_LEN_BCC || st->bcc->ccp2_length > SIMATK_MAX_LEN_BCC))
        return nullptr;
    if (st->type != SIMATK_USSD && d->length > SIMATK_MAX_LEN_DEST) return nullptr;
    // The size is added up first and the sub-blocks are written afterwards in the same order. The
    // start covers the location, which is always sent, and the count of 2 stands for location and
    // destination.
    std::uint32_t size = SIM_SAT_HEADER + 12;
    std::uint8_t count = 2;
    std::uint32_t dest_length = 0;
    switch (st->type) {
    case SIMATK_CALL:
    case SIMATK_SS: dest_length = DestSbLength(d->length); break;
    case SIMATK_USSD: dest_length = BytesSbLength(d->length); break;
    default: return nullptr;
    }
    size += dest_length;
    if (call) {
        size += BytesSbLength(st->bcc->ccp1_length);
        ++count;
        // An empty second capability is left out, while the first is sent even when empty. A call
        // with three digits and nine bytes of CCP1 takes the header and 12 + 16 + 16 bytes, with a
        // count of 3.
        if (st->bcc->ccp2_length != 0) {
            size += BytesSbLength(st->bcc->ccp2_length);
            ++count;
        }
    }
    // Byte 0 stays 0 here; class_st_send_to_server fills in the transaction number.
    std::uint8_t* m = NewMessage(size);
    if (!m) return nullptr;
    m[1] = SIM_SAT_REQ;
    m[2] = SIM_SAT_CALL_CONTROL;
    m[3] = st->proactive;
    m[4] = count;
    std::uint8_t* sb = m + SIM_SAT_HEADER;
    PutBe16(sb, SIM_SB_LOCATION);
    // The id and length take four of the 12 bytes, so SimatkLocation may be at most eight bytes
    // long. A larger one would run into the destination sub-block.
    PutBe16(sb + 2, 12);
    std::memcpy(sb + 4, st->loc, sizeof(SimatkLocation));
    sb += 12;
    switch (st->type) {
    case SIMATK_CALL: DestSbWrite(sb, SIM_SB_ADDRESS, d); break;
    case SIMATK_SS: DestSbWrite(sb, SIM_SB_SS_STRING, d); break;
    default: BytesSbWrite(sb, SIM_SB_USSD_STRING, d->chars, d->length, d->ton_npi); break;
    }
    // Steps by the length that was added to the size above, padding included, so the next
    // sub-block starts on a multiple of 4 from the first one.
    sb += dest_length;
    if (call) {
        BytesSbWrite(sb, SIM_SB_CCP1, st->bcc->ccp1, st->bcc->ccp1_length, st->bcc->ccp1_length);
        sb += BytesSbLength(st->bcc->ccp1_length);
        if (st->bcc->ccp2_length != 0)
            BytesSbWrite(sb, SIM_SB_CCP2, st->bcc->ccp2, st->bcc->ccp2_length, st->bcc->ccp2_length);
    }
    return m;
}

void class_st_cc_response_read(class_st_cc* st, const std::uint8_t* p, std::uint32_t length, std::uint16_t key) {
    HOST_ASSERT(st);
    // Failure is assumed from the start and taken back only when a row of the table matches, so an
    // early return cannot leave a result behind.
    st->base.m_error = SIMATK_ERROR_NO_RESULT;
    st->new_type = SIMATK_NONE;
    tlv_dest_clear(&st->new_dest);
    tlv_bcc_clear(&st->new_bcc);
    // What an earlier answer left is cleared, the text being freed first. Pointers from an earlier
    // result must not be used after this.
    tlv_text_free(&st->alpha);
    std::memset(&st->cc_result, 0, sizeof st->cc_result);
    // The order matters: the pointer and the length are tested before p[2] is read. A message of
    // another kind gets the general cause, whatever it contains.
    if (key != SIM_SAT_RESP_KEY || !p || length < SIM_SAT_HEADER || p[2] != SIM_SAT_CALL_CONTROL) {
        st->cause = SIM_SERV_CC_UNKNOWN_ERROR;
        return;
    }
    std::uint8_t flags = 0;
    std::uint32_t set = 0;
    bool alpha = false;
    std::uint32_t at = SIM_SAT_HEADER;
    for (std::uint32_t i = 0; i < p[5] && at + 4 <= length; ++i) {
        const std::uint32_t sblen = GetBe16(p + at + 2);
        // A length under 4 would not cover the sub-block's own header, and 0 would keep the walk
        // on the spot. Stopping leaves `set` below the announced count, so the response is refused
        // further down.
        if (sblen < 4 || at + sblen > length) break;
        bool got_alpha = false;
        const std::uint8_t flag = CcSbRead(st, p + at, sblen, &got_alpha);
        // A repeated sub-block sets no new flag and is not counted. Two addresses with an
        // announced count of 2 give `set` 1, and the response is refused.
        if (flag && !(flags & flag)) {
            flags |= flag;
            ++set;
        }
        // The alpha text is counted like the others, and just once, but has a variable of its own
        // so that it does not change the flags for the table.
        if (got_alpha && !alpha) {
            alpha = true;
            ++set;
        }
        at += sblen;
    }
    // One unknown, malformed, repeated or cut-off sub-block makes the counts differ, and the whole
    // response is refused rather than used in part.
    if (set != p[5]) {
        Trace("SIM_SAT_RESP: Error in subblock\n");
        st->cause = SIM_SERV_CC_INVALID_PARAMETER;
        tlv_text_free(&st->alpha);
        return;
    }
    const std::uint8_t status = p[3];
    for (const CcRow& row : kCcTable) {
        // The flags must be equal, not just contain the row's. For a call, a modified verdict with
        // an SS string alone gives result CHANGED and new kind SIMATK_SS; an SS string with a
        // bearer matches nothing.
        if (row.kind != st->type || row.flags != flags || row.sim_status != status) continue;
        st->new_type = row.new_kind;
        SimatkCcResult& r = st->cc_result;
        // Pointers are set only for what the response brought, so a null one tells the caller to
        // keep its own value. The cause stays as the setup left it, 0.
        r.new_type = row.new_kind != SIMATK_NONE ? &st->new_type : nullptr;
        r.new_dest = (flags & (kFlagAddress | kFlagSs | kFlagUssd)) ? &st->new_dest : nullptr;
        r.new_bcc = (flags & (kFlagCcp1 | kFlagCcp2)) ? &st->new_bcc : nullptr;
        r.alpha = alpha ? &st->alpha : nullptr;
        r.result = row.result;
        r.sim_byte4 = p[4];
        st->base.m_error = SIMATK_ERROR_NONE;
        return;
    }
    // No row fits, so the text that was read is not handed out and is freed.
    tlv_text_free(&st->alpha);
    switch (status) {
    case SIM_SAT_USSD_NOT_SUPPORTED: st->cause = SIM_SERV_CC_USSD_NOT_SUPPORTED; break;
    case SIM_SAT_UNKNOWN_ERROR: st->cause = SIM_SERV_CC_UNKNOWN_ERROR; break;
    case SIM_SAT_INVALID_PARAMETER: st->cause = SIM_SERV_CC_INVALID_PARAMETER; break;
    case SIM_SAT_BUSY: st->cause = SIM_SERV_CC_BUSY; break;
    // The statuses above name their own cause. What is left here is a verdict with sub-blocks that
    // do not go with it, such as an allowed call that carries an address.
    default:
        if (flags & kFlagSubaddress) {
            Trace("SIM_SAT_RESP: Subaddres not supported.\n");
            st->cause = SIM_SERV_CC_SUBADDRESS;
        } else {
            Trace("SIM_SAT_RESP: Subblock combination illegal.\n");
            st->cause = SIM_SERV_CC_INVALID_PARAMETER;
        }
        break;
    }
}

// ---- The states that ask the UI ----

namespace {

// class_st_alpha

OocWord Alpha_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_alpha_Class, obj, a1, a2, a3);
    auto* st = As<class_st_alpha>(obj);
    st->result = 0;
    st->usage = 0;
    st->pAlpha = nullptr;
    return ooc_ptr(obj);
}

OocWord Alpha_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_alpha>(obj);
    // This state checks for its input instead of the waiting value, and its answer handler does
    // the same.
    HOST_ASSERT(st->pAlpha);
    SimatkAlphaNtf ntf{};
    ntf.kind = 4;
    ntf.byte3 = 0;
    ntf.usage = st->usage;
    ntf.byte6 = 1;
    ntf.byte7 = 0;
    ntf.alpha = *st->pAlpha;  // the text is only read
    std::uint8_t* m = simatk_alpha_ntf_pack(&ntf);
    if (!m) {
        Trace("Could not create ALPHA_NTF message\n");
        // No message means no answer; the result keeps the 0 from the setup.
        return 1;
    }
    class_st_send_to_ui(&st->base, m);
    return 0;
}

OocWord Alpha_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_alpha>(obj);
    HOST_ASSERT(st->pAlpha);
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // A foreign or short answer also ends the state and leaves the result at 0. The result
    // function returns the byte itself, so a refused answer looks the same as an answer of 0.
    if (a2 == SIMATK_RESULT_NTF_KEY && Available(p) >= 3) st->result = p[2];
    return 1;
}

const OocEvent kAlphaEvents[] = {
    {OOC_CONSTRUCT, Alpha_Construct}, {CLASS_ST_RUN, Alpha_Run}, {CLASS_ST_ANSWER, Alpha_Answer}, {0, nullptr}};

// class_st_pcmdcall

OocWord PcmdCall_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_pcmdcall_Class, obj, a1, a2, a3);
    auto* st = As<class_st_pcmdcall>(obj);
    st->call_mode = 0;
    st->command = 0;
    st->dest = nullptr;
    st->alpha = nullptr;
    st->bcc = nullptr;
    st->duration = nullptr;
    std::memset(&st->result, 0, sizeof st->result);
    return ooc_ptr(obj);
}

OocWord PcmdCall_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_pcmdcall>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdcall: setup has not been called");
    // Starts with zeros, so the parts that the setup passed as null go out empty.
    SimatkSetupCall call{};
    call.command = st->command;
    call.call_mode = st->call_mode;
    if (st->alpha) call.alpha = *st->alpha;  // the text is only read
    if (st->bcc) call.bcc = *st->bcc;
    if (st->duration) {
        // The duration is a pair of bytes, unit first and then interval; the caller's array must
        // hold both.
        call.duration_unit = st->duration[0];
        call.duration_interval = st->duration[1];
    }
    // Without a number the type byte is set to its "none" value, because the 0 from the
    // initialiser would be read as a type of its own.
    if (st->dest) call.number = *st->dest;
    else call.number.ton_npi = SIMATK_TON_NPI_NONE;
    std::uint8_t* m = simatk_setup_call_req_pack(&call);
    if (!m) {
        Trace("Could not create SETUP_CALL_REQ message\n");
        // The request never left, so the state ends here with no result.
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    class_st_send_to_ui(&st->base, m);
    return 0;
}

OocWord PcmdCall_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_pcmdcall>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdcall: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // The key is tested first, so that an answer to another request is not unpacked into the
    // result.
    const bool ok = a2 == (ZN_SIM_ATK << 8 | SIMATK_SETUP_CALL_RESP) && p &&
                    simatk_setup_call_resp_unpack(p, Available(p), &st->result);
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kPcmdCallEvents[] = {{OOC_CONSTRUCT, PcmdCall_Construct},
                                    {CLASS_ST_RUN, PcmdCall_Run},
                                    {CLASS_ST_ANSWER, PcmdCall_Answer},
                                    {0, nullptr}};

// class_st_pcmdss

OocWord PcmdSs_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_pcmdss_Class, obj, a1, a2, a3);
    auto* st = As<class_st_pcmdss>(obj);
    st->reserved = 0;
    st->dest = nullptr;
    st->alpha = nullptr;
    std::memset(&st->result, 0, sizeof st->result);
    return ooc_ptr(obj);
}

OocWord PcmdSs_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_pcmdss>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdss: setup has not been called");
    SimatkSendSs ss{};
    if (st->alpha) ss.alpha = *st->alpha;
    // As in the call request, a missing string still needs the "none" value for its type.
    if (st->dest) ss.ss = *st->dest;
    else ss.ss.ton_npi = SIMATK_TON_NPI_NONE;
    std::uint8_t* m = simatk_send_ss_req_pack(&ss);
    if (!m) {
        Trace("Could not create SEND_SS_REQ message\n");
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    class_st_send_to_ui(&st->base, m);
    return 0;
}

OocWord PcmdSs_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_pcmdss>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdss: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // Same order as for the call: key, payload, then the unpacking, whose success decides between
    // result and error.
    const bool ok = a2 == (ZN_SIM_ATK << 8 | SIMATK_SEND_SS_RESP) && p &&
                    simatk_send_ss_resp_unpack(p, Available(p), &st->result);
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kPcmdSsEvents[] = {
    {OOC_CONSTRUCT, PcmdSs_Construct}, {CLASS_ST_RUN, PcmdSs_Run}, {CLASS_ST_ANSWER, PcmdSs_Answer}, {0, nullptr}};

// class_st_pcmdussd

OocWord PcmdUssd_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_pcmdussd_Class, obj, a1, a2, a3);
    auto* st = As<class_st_pcmdussd>(obj);
    st->reserved = 0;
    st->dest = nullptr;
    st->alpha = nullptr;
    std::memset(&st->result, 0, sizeof st->result);
    return ooc_ptr(obj);
}

OocWord PcmdUssd_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_pcmdussd>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdussd: setup has not been called");
    SimatkSendUssd ussd{};
    // The records are copied by assignment for the packing alone. Nothing is freed afterwards,
    // since the text stays the property of the caller.
    if (st->alpha) ussd.alpha = *st->alpha;
    if (st->dest) ussd.ussd = *st->dest;
    std::uint8_t* m = simatk_send_ussd_req_pack(&ussd);
    if (!m) {
        Trace("Could not create SEND_USSD_REQ message\n");
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    class_st_send_to_ui(&st->base, m);
    return 0;
}

OocWord PcmdUssd_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_pcmdussd>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdussd: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    // The USSD answer has an unpacker and a result type of its own, because it can bring more than
    // the other two.
    const bool ok = a2 == (ZN_SIM_ATK << 8 | SIMATK_SEND_USSD_RESP) && p &&
                    simatk_send_ussd_resp_unpack(p, Available(p), &st->result);
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kPcmdUssdEvents[] = {{OOC_CONSTRUCT, PcmdUssd_Construct},
                                    {CLASS_ST_RUN, PcmdUssd_Run},
                                    {CLASS_ST_ANSWER, PcmdUssd_Answer},
                                    {0, nullptr}};

// class_st_pcmdother

OocWord PcmdOther_Construct(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    SuperConstruct(&class_st_pcmdother_Class, obj, a1, a2, a3);
    auto* st = As<class_st_pcmdother>(obj);
    st->expected = 0;
    st->consultation = nullptr;
    st->answer = nullptr;
    return ooc_ptr(obj);
}

OocWord PcmdOther_Run(void* obj, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* st = As<class_st_pcmdother>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdother: setup has not been called");
    const std::uint32_t n = Available(st->consultation);
    // A message without an id byte gets 0, which lies outside the accepted range and so fails the
    // check below.
    const std::uint8_t id = n >= 2 ? st->consultation[KMF_MESSAGE_ID] : 0;
    // The consultation comes from another task: one of another id is
    // reported and completes the state without an answer.
    if (!HOST_CHECK(id >= 0x41 && id <= 0x4A && "class_st_pcmdother: wrong message_id")) {
        st->base.m_error = SIMATK_ERROR_NO_RESULT;
        return 1;
    }
    // The answer's id lies a fixed distance from the question's. PcmdOther_Answer compares with
    // this value, so it has to be set before the message is sent.
    st->expected = static_cast<std::uint8_t>(id + SIMATK_CONSULTATION_RESP_OFFSET);
    // The UI gets a copy: sending gives the message away and overwrites its transaction byte,
    // while the consultation still belongs to the caller.
    std::uint8_t* new_msg = CM_KMFMes_Alloc(n);
    HOST_ASSERT(new_msg && "NEW KMF FAILED");
    std::memcpy(new_msg, st->consultation, n);
    class_st_send_to_ui(&st->base, new_msg);
    return 0;
}

OocWord PcmdOther_Answer(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* st = As<class_st_pcmdother>(obj);
    HOST_ASSERT(SIMATK_ERROR_UNINITIALIZED == st->base.m_error && "class_st_pcmdother: setup has not been called");
    const auto* p = ooc_as<const std::uint8_t>(a1);
    const bool ok = a2 == (ZN_SIM_ATK << 8 | st->expected) && Available(p) >= 2;
    // The answer is borrowed, not copied. The result must be used before the received message is
    // freed.
    st->answer = ok ? p : nullptr;
    st->base.m_error = AnswerDone(ok);
    return 1;
}

const OocEvent kPcmdOtherEvents[] = {{OOC_CONSTRUCT, PcmdOther_Construct},
                                     {CLASS_ST_RUN, PcmdOther_Run},
                                     {CLASS_ST_ANSWER, PcmdOther_Answer},
                                     {0, nullptr}};

}  // namespace

const OocClass class_st_alpha_Class = {&class_st_alpha_Class, &class_st_Class, kAlphaEvents, 3,
                                       sizeof(class_st_alpha), "class_st_alpha"};
const OocClass class_st_pcmdcall_Class = {&class_st_pcmdcall_Class, &class_st_Class, kPcmdCallEvents, 3,
                                          sizeof(class_st_pcmdcall), "class_st_pcmdcall"};
const OocClass class_st_pcmdss_Class = {&class_st_pcmdss_Class, &class_st_Class, kPcmdSsEvents, 3,
                                        sizeof(class_st_pcmdss), "class_st_pcmdss"};
const OocClass class_st_pcmdussd_Class = {&class_st_pcmdussd_Class, &class_st_Class, kPcmdUssdEvents, 3,
                                          sizeof(class_st_pcmdussd), "class_st_pcmdussd"};
const OocClass class_st_pcmdother_Class = {&class_st_pcmdother_Class, &class_st_Class, kPcmdOtherEvents, 3,
                                           sizeof(class_st_pcmdother), "class_st_pcmdother"};

void class_st_alpha_setup(class_st_alpha* st, const SimatkText* pAlpha, std::uint8_t usage) {
    HOST_ASSERT(st);
    HOST_ASSERT(NULL != pAlpha && "cclass_st_alpha : NULL pointer recieved");
    // The text is borrowed until the run event has packed it.
    st->pAlpha = pAlpha;
    st->usage = usage;
    st->result = 0;
    class_st_setup_done(&st->base);
}

std::uint8_t class_st_alpha_result(class_st_alpha* st) {
    HOST_ASSERT(st);
    return st->result;
}

void class_st_pcmdcall_setup(class_st_pcmdcall* st, const SimatkDest* dest, const SimatkText* alpha,
                             const SimatkBcc* bcc, std::uint8_t callmode, std::uint8_t command,
                             const std::uint8_t* duration) {
    HOST_ASSERT(st);
    // At least one of the three must be there. The bearer may be null, and it does not count as
    // content of its own.
    HOST_ASSERT((alpha || dest || duration) && "NULL PTR PASSED to ST_CALL");
    st->dest = dest;
    st->alpha = alpha;
    st->bcc = bcc;
    st->call_mode = callmode;
    st->command = command;
    // Each pointer is kept as it is, and the run event reads through them later; all four must
    // stay good until then.
    st->duration = duration;
    std::memset(&st->result, 0, sizeof st->result);
    class_st_setup_done(&st->base);
}

void class_st_pcmdcall_set_mode(class_st_pcmdcall* st, std::uint8_t callmode) {
    HOST_ASSERT(st);
    // Works between setup and run, since the mode is read when the request is packed; later it no
    // longer has an effect. The waiting value is left alone.
    st->call_mode = callmode;
}

const SimatkResult* class_st_pcmdcall_result(class_st_pcmdcall* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error in state class_st_pcmdcall_result\n");
        return nullptr;
    }
    return &st->result;
}

void class_st_pcmdss_setup(class_st_pcmdss* st, const SimatkDest* dest, const SimatkText* alpha) {
    HOST_ASSERT(st);
    // A text or a string is enough; the run event copes with either being absent.
    HOST_ASSERT((alpha || dest) && "NULL PTR PASSED to state ss");
    st->dest = dest;
    st->alpha = alpha;
    std::memset(&st->result, 0, sizeof st->result);
    class_st_setup_done(&st->base);
}

const SimatkResult* class_st_pcmdss_result(class_st_pcmdss* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error handling state class_st_pcmdss\n");
        return nullptr;
    }
    return &st->result;
}

void class_st_pcmdussd_setup(class_st_pcmdussd* st, const SimatkDest* dest, const SimatkText* alpha) {
    HOST_ASSERT(st);
    HOST_ASSERT((alpha || dest) && "NULL PTR PASSED to state ussd");
    st->dest = dest;
    st->alpha = alpha;
    // Cleared so that a state used again does not show the previous answer's fields.
    std::memset(&st->result, 0, sizeof st->result);
    class_st_setup_done(&st->base);
}

const SimatkUssdResult* class_st_pcmdussd_result(class_st_pcmdussd* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("Error in class_st_pcmdussd handling\n");
        return nullptr;
    }
    return &st->result;
}

void class_st_pcmdother_setup(class_st_pcmdother* st, const std::uint8_t* consultation) {
    HOST_ASSERT(st);
    HOST_ASSERT(consultation && "NULL PTR PASSED");
    // The message is borrowed and copied only by the run event, so it must not be freed before
    // that.
    st->consultation = consultation;
    st->answer = nullptr;
    st->expected = 0;
    class_st_setup_done(&st->base);
}

const std::uint8_t* class_st_pcmdother_result(class_st_pcmdother* st) {
    HOST_ASSERT(st);
    if (st->base.m_error != SIMATK_ERROR_NONE) {
        Trace("class_st_pcmdother_result: ERROR\n");
        return nullptr;
    }
    // This leads into the received message and not into the state, unlike the other result
    // pointers.
    return st->answer;
}
