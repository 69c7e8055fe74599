#include "cont_disp_test_support.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_source.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ram_source.h"
#include "rzx_mem_ujx.h"
#include "zn.h"

namespace cdt {

namespace {

constexpr std::uint8_t kDelivered = 0x1A;  // the trace code of a delivery

bool g_running = false;
CM_TraceCallback g_before = nullptr;
std::uint8_t g_beforeMask = 0;

std::uint32_t Get32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

std::string TextAt(const std::uint8_t* p, std::uint32_t available) {
    std::string s;
    for (std::uint32_t i = 0; i < available && p[i]; ++i) s.push_back(static_cast<char>(p[i]));
    return s;
}

Request Read(const std::uint8_t* h, const std::uint8_t* p) {
    const std::uint32_t n = kmf_payload_available(p);
    Request r;
    r.sender = zn_sobj(h);
    if (n < 2) return r;
    r.transactionId = p[0];
    r.messageId = p[1];
    switch (p[1]) {
        case CONT_DISP_SUBSCRIBE_REQ:
        case CONT_DISP_DYN_SUBSCRIBE_REQ:
        case CONT_DISP_IS_SUPPORTED_REQ:
            if (n < 9) break;
            r.mask = Get32(p + 4);
            if (9u + p[8] > n) break;
            r.binaryType.assign(p + 9, p + 9 + p[8]);
            r.mimeType = TextAt(p + 9 + p[8], n - 9 - p[8]);
            break;
        case CONT_DISP_UNSUBSCRIBE_REQ:
        case CONT_DISP_DYN_UNSUBSCRIBE_REQ:
            if (n < 8) break;
            r.mask = Get32(p + 4);
            r.mimeType = TextAt(p + 8, n - 8);
            break;
        case CONT_DISP_DISPATCH_REQ:
            if (n < CONTDISP_DISPATCH_FIXED) break;
            std::memcpy(&r.charset, p + 2, 2);
            r.statusByte = p[12];
            r.name = TextAt(p + 13, n - 13);
            break;
        case CONT_DISP_DISPATCH_IND_RESP:
            if (n >= 8) r.status = Get32(p + 4);
            break;
        default: break;
    }
    return r;
}

void Trace(std::uint8_t code, const std::uint8_t* h, const std::uint8_t* payload) {
    if (g_before && (g_beforeMask & code)) g_before(code, h, payload);
    if (code == kDelivered && g_running && zn_robj(h) == ServerObject() && zn_resource(h) == CONTDISP_RESOURCE)
        Requests().push_back(Read(h, payload));
}

void TraceOn() {
    CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
    if (d->trace == Trace) return;
    g_before = d->trace;
    g_beforeMask = d->trace_mask;
    d->trace = Trace;
    d->trace_mask |= kDelivered;
}

void TraceOff() {
    CM_ComMgrDyn* d = CM_ComMgr_Instance()->dyn;
    if (d->trace != Trace) return;
    d->trace = g_before;
    d->trace_mask = g_beforeMask;
    g_before = nullptr;
}

std::string Narrow(const RZ_Ucs2* text) {
    std::string s;
    for (; text && *text; ++text) s.push_back(static_cast<char>(*text & 0xFF));
    return s;
}

// An offer's source taken back: its records and bytes; the source goes.
Content ReadOffer(const std::uint8_t* p, std::uint16_t sender) {
    Content c;
    c.sender = sender;
    ContDispDispatchIndMsg m;
    if (!ContDispDispatchIndMsg::UNPACK(p, &m)) return c;
    c.key = m.key;
    c.charset = m.charset;
    c.statusByte = m.statusByte;
    c.name = m.name;
    const CM_SourceId id = *m.sourceId;
    CM_Source* s = CM_Source_Create(&id);
    if (!s) return c;
    if (auto* mime = reinterpret_cast<const char*>(CM_Source_GetRequest(s, CONTDISP_KEY_MIME))) {
        c.mimeType = mime;
        c.hasMime = true;
    }
    if (auto* bin = reinterpret_cast<const ContDispBinaryType*>(CM_Source_GetRequest(s, CONTDISP_KEY_BINARY_TYPE)))
        if (bin->bytes) c.binaryType.assign(bin->bytes, bin->bytes + bin->length);
    if (auto* h = reinterpret_cast<const ContDispHeaders*>(CM_Source_GetRequest(s, CONTDISP_KEY_HEADERS)))
        if (h->bytes) c.headers.assign(reinterpret_cast<const char*>(h->bytes), h->length);
    if (auto* mask = reinterpret_cast<const std::uint8_t*>(CM_Source_GetRequest(s, CONTDISP_KEY_MASK)))
        c.mask = Get32(mask);
    if (auto* name = reinterpret_cast<const RZ_Ucs2*>(CM_Source_GetRequest(s, CONTDISP_KEY_NAME)))
        c.name = Narrow(name);
    while (CM_Fragment* f = CM_Source_GetFragment(s)) {
        std::uint32_t count = 0;
        const std::uint8_t* bytes = CM_Fragment_Read(f, 0, &count);
        if (bytes) c.data.append(reinterpret_cast<const char*>(bytes), count);
        CM_Fragment_Dealloc(f);
    }
    ooc_send0(s, OOC_DELETE);
    return c;
}

}  // namespace

struct Client::Obj {
    ConnLayer cl;
    Client* owner;
};

namespace {

OocWord ObjConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);
OocWord ObjMessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3);

const OocEvent kObjEvents[] = {{OOC_CONSTRUCT, ObjConstruct}, {CL_MESSAGE_IN, ObjMessageIn}, {0, nullptr}};
const OocClass kClientClass = {&kClientClass, &ConnLayer_Class, kObjEvents, 2, sizeof(Client::Obj),
                               "ContDispTestClient"};

OocWord ObjConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&kClientClass, o, id, a1, a2, a3);
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

// Offers and answers go to the owner, which is told the sender's number.
OocWord ObjMessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    if (!payload) return 0;
    void* sender = ooc_as<void>(a1);
    std::uint16_t from = 0;
    if (sender)
        from = CL_IsProxy(sender) ? static_cast<CLProxy*>(sender)->object : static_cast<ConnLayer*>(sender)->object;
    static_cast<Client::Obj*>(o)->owner->Received(payload, static_cast<std::uint16_t>(a3), from);
    CM_KMFMes_Free(payload);
    return 0;
}

std::uint8_t* BlockCopy(const void* bytes, std::size_t n) {
    if (!n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    std::memcpy(b, bytes, n);
    return b;
}

void FreeBuffer(void* buffer) {
    if (buffer) os_block_dealloc(buffer);
}

void AddRecord(CM_Source* s, std::uint32_t key, void* value, void (*release)(SimWord)) {
    CM_Request r{key, reinterpret_cast<SimWord>(value), nullptr, 0, release};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

// The content as a parked source over a copy of its bytes with the records
// 5, 14, 9, 15 and 0; false when it could not be made.
bool Park(const Content& c, CM_SourceId* out) {
    std::uint8_t* data = BlockCopy(c.data.data(), c.data.size() + 1);
    RAM_SOURCE_DESC* described =
        RAM_Source_describe_buffer(data, static_cast<std::uint32_t>(c.data.size()), FreeBuffer);
    if (!described) {
        FreeBuffer(data);
        return false;
    }
    CM_Source* s = CM_Source_Create(&described->id);
    if (!s) return false;
    if (!c.mimeType.empty())
        AddRecord(s, CONTDISP_KEY_MIME, BlockCopy(c.mimeType.c_str(), c.mimeType.size() + 1), ContDisp_ReleaseBlock);
    auto* bin = static_cast<ContDispBinaryType*>(os_block_alloc(sizeof(ContDispBinaryType)));
    bin->bytes = BlockCopy(c.binaryType.data(), c.binaryType.size());
    bin->length = static_cast<std::uint8_t>(c.binaryType.size());
    AddRecord(s, CONTDISP_KEY_BINARY_TYPE, bin, ContDisp_ReleaseBinaryType);
    auto* headers = static_cast<ContDispHeaders*>(os_block_alloc(sizeof(ContDispHeaders)));
    headers->bytes = BlockCopy(c.headers.data(), c.headers.size());
    headers->length = static_cast<std::uint16_t>(c.headers.size());
    AddRecord(s, CONTDISP_KEY_HEADERS, headers, ContDisp_ReleaseHeaders);
    auto* mask = static_cast<std::uint32_t*>(os_block_alloc(sizeof(std::uint32_t)));
    *mask = ContDisp_MaskOf(c.mimeType.empty() ? nullptr : c.mimeType.c_str());
    AddRecord(s, CONTDISP_KEY_MASK, mask, ContDisp_ReleaseBlock);
    if (!c.name.empty()) {
        auto* name = static_cast<RZ_Ucs2*>(os_block_alloc(static_cast<std::uint32_t>((c.name.size() + 1) * 2)));
        for (std::size_t i = 0; i < c.name.size(); ++i) name[i] = static_cast<std::uint8_t>(c.name[i]);
        name[c.name.size()] = 0;
        AddRecord(s, CONTDISP_KEY_NAME, name, ContDisp_ReleaseBlock);
    }
    const CM_SourceId* parked = CM_Source_Park(s);
    if (!parked) {
        ooc_send0(s, OOC_DELETE);
        return false;
    }
    *out = *parked;
    return true;
}

// The dispatch request or offer {tid or key, id, charset, source id, status
// byte, name}.
std::uint8_t* SourceMessage(std::uint8_t tid, std::uint8_t id, const Content& c, const CM_SourceId& source) {
    const auto size = static_cast<std::uint32_t>(CONTDISP_DISPATCH_FIXED + c.name.size());
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    std::memset(m, 0, size);
    m[0] = tid;
    m[1] = id;
    std::memcpy(m + 2, &c.charset, 2);
    std::memcpy(m + 4, &source.number, 4);
    std::memcpy(m + 8, &source.category, 4);
    m[12] = c.statusByte;
    std::memcpy(m + 13, c.name.data(), c.name.size());
    return m;
}

void DeleteParked(const CM_SourceId& id) {
    if (CM_Source* s = CM_Source_Create(&id)) ooc_send0(s, OOC_DELETE);
}

}  // namespace

std::uint16_t ServerObject() { return static_cast<std::uint16_t>(zn_name_query(CONTDISP_RESOURCE) & 0x3FF); }

void StartServer() {
    if (ContDisp_Instance()) ContDisp_Delete();
    Requests().clear();
    ContDisp_Create(ServerObject());
    CM_ComMgr_SetReady(ContDisp_Instance());
    TraceOn();
    g_running = true;
}

void StopServer() {
    g_running = false;
    if (ContDisp_Instance()) ContDisp_Delete();
    TraceOff();
}

std::vector<Request>& Requests() {
    static std::vector<Request> requests;
    return requests;
}

std::vector<Request> RequestsOf(std::uint8_t messageId, std::uint16_t sender) {
    std::vector<Request> out;
    for (const Request& r : Requests())
        if (r.messageId == messageId && (sender == 0 || r.sender == sender)) out.push_back(r);
    return out;
}

Client::Client(std::uint16_t object) : number_(object) {
    obj_ = static_cast<Obj*>(::operator new(sizeof(Obj)));
    std::memset(obj_, 0, sizeof(Obj));
    ooc_new(&kClientClass, obj_, object, 0);
    obj_->owner = this;
    CM_ComMgr_SetReady(obj_);
}

Client::~Client() {
    CM_ComMgr_Unregister(obj_);
    ::operator delete(obj_);
}

void* Client::Object() const { return obj_; }

bool Client::Subscribe(const std::string& mimeType, const std::vector<std::uint8_t>& binaryType,
                       std::uint8_t transactionId) {
    return ContDisp_SubscribeReq(transactionId, obj_, mimeType.c_str(), binaryType.empty() ? nullptr : binaryType.data(),
                                 static_cast<std::uint8_t>(binaryType.size()));
}

bool Client::Unsubscribe(const std::string& mimeType, std::uint8_t transactionId) {
    return ContDisp_UnsubscribeReq(transactionId, obj_, mimeType.c_str());
}

bool Client::IsSupported(const std::string& mimeType, std::uint8_t transactionId) {
    return ContDisp_IsSupportedReq(transactionId, obj_, mimeType.c_str(), nullptr, 0);
}

bool Client::Dispatch(const Content& c, std::uint8_t transactionId) {
    if (c.nameRecord) {
        CM_SourceId id;
        if (!Park(c, &id)) return false;
        std::uint8_t* m = SourceMessage(transactionId, CONT_DISP_DISPATCH_REQ, c, id);
        if (CM_ComMgr_SendToResource(CONTDISP_RESOURCE, obj_, m) == 0) return true;
        DeleteParked(id);
        return false;
    }
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(c.data.size() + 1));
    if (!data) return false;
    std::memcpy(data, c.data.data(), c.data.size());
    std::vector<RZ_Ucs2> wide(c.name.begin(), c.name.end());
    wide.push_back(0);
    const bool sent = ContDisp_DispatchReq(
        obj_, transactionId, c.mimeType.empty() ? nullptr : c.mimeType.c_str(),
        c.binaryType.empty() ? nullptr : c.binaryType.data(), static_cast<std::uint8_t>(c.binaryType.size()),
        static_cast<std::uint32_t>(c.headers.size()),
        c.headers.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(c.headers.data()),
        static_cast<std::uint32_t>(c.data.size()), data, c.name.empty() ? nullptr : wide.data(), c.charset,
        c.statusByte);
    if (!sent) RZ_Mem_Free(data);
    return sent;
}

bool Client::OfferTo(std::uint16_t subscriber, const Content& c, std::uint8_t key) {
    CM_SourceId id;
    if (!Park(c, &id)) return false;
    if (CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, subscriber), obj_, CONTDISP_RESOURCE,
                                SourceMessage(key, CONT_DISP_DISPATCH_IND, c, id)) == 0)
        return true;
    DeleteParked(id);
    return false;
}

void Client::Hold(bool hold) {
    hold_ = hold;
    if (hold) return;
    std::vector<std::uint8_t> held;
    held.swap(held_);
    for (std::uint8_t key : held) ContDisp_DispatchResp(obj_, key, verdict_);
}

std::vector<Answer> Client::AnswersOf(std::uint16_t key) const {
    std::vector<Answer> out;
    for (const Answer& a : answers_)
        if (a.key == key) out.push_back(a);
    return out;
}

void Client::Clear() {
    offers_.clear();
    answers_.clear();
}

void Client::Received(std::uint8_t* p, std::uint16_t key, std::uint16_t sender) {
    if (key == CONTDISP_DISPATCH_IND) {
        offers_.push_back(ReadOffer(p, sender));
        const std::uint8_t offerKey = offers_.back().key;
        if (hold_)
            held_.push_back(offerKey);
        else
            ContDisp_DispatchResp(obj_, offerKey, verdict_);
        return;
    }
    Answer a;
    a.key = key;
    const std::uint32_t n = kmf_payload_available(p);
    if (n >= 1) a.transactionId = p[0];
    if (n >= 8) a.status = Get32(p + 4);
    answers_.push_back(a);
}

}  // namespace cdt
