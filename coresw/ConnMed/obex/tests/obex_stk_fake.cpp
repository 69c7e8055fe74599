#include "obex_stk_fake.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace obex_stk_fake {

namespace {

Session* g_session = nullptr;

OocWord PepRecord(void* obj, std::uint16_t id, OocWord a1, OocWord a2, OocWord) {
    if (id != OBEX_PEP_SEND || !g_session) return 0;
    auto* packet = ooc_as<std::uint8_t>(a1);
    if (packet) {
        g_session->sent.emplace_back(packet, packet + a2);
        os_block_dealloc(packet);
    }
    (void)obj;
    return 0;
}

OocWord MachineRecord(void* obj, std::uint16_t id, OocWord a1, OocWord, OocWord) {
    if (!g_session) return 0;
    unsigned index = OBEX_SM_COUNT;
    for (unsigned i = 0; i < OBEX_SM_COUNT; ++i) {
        if (obj == &g_session->kmf()->machines[i]) index = i;
    }
    g_session->events.push_back({index, id, a1});
    return 0;
}

void IndicationRecord(std::uint8_t* msg) {
    if (g_session) g_session->indications.emplace_back(msg, msg + CM_KMFMes_GetLength(msg));
    kmf_block_free(msg - KMF_HEADER_SIZE);
}

const OocEvent kPepEvents[] = {{OOC_DEFAULT, PepRecord}, {0, nullptr}};
const OocEvent kMachineEvents[] = {{OOC_DEFAULT, MachineRecord}, {0, nullptr}};
const OocClass FakePep_Class = {&FakePep_Class, &Object_Class, kPepEvents, 1, sizeof(ObxSvrPEP), "FakePEP"};
const OocClass FakeMachine_Class = {&FakeMachine_Class, &Object_Class, kMachineEvents, 1, sizeof(OocStateMachine),
                                    "FakeMachine"};

ObexText* make_text(const std::u16string& s) {
    auto* t = static_cast<ObexText*>(os_block_alloc(static_cast<std::uint32_t>((s.size() + 2) * 2)));
    t[0] = static_cast<std::uint16_t>(s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i) t[1 + i] = s[i];
    t[1 + s.size()] = 0;
    return t;
}

}  // namespace

Session::Session() {
    g_session = this;
    obex_stk_ind_send = IndicationRecord;
    inst_ = new ObexInstance{};
    inst_->pep.cls = &FakePep_Class;
    inst_->pep.pipe_handle = OBEX_NO_PIPE;
    for (auto& m : inst_->kmf.machines) m.cls = &FakeMachine_Class;
    inst_->kmf.active = &inst_->kmf.machines[OBEX_SM_KMF_STATE];
    inst_->kmf.headers = static_cast<ObexHeaderSet*>(os_block_alloc(sizeof(ObexHeaderSet)));
    std::memset(inst_->kmf.headers, 0, sizeof(ObexHeaderSet));
    inst_->kmf.folder = make_text(u"/");
    ooc_new(&ObxSvrSTK_Class, &inst_->stk, 0, ooc_ptr(inst_));
}

Session::~Session() {
    ooc_send0(&inst_->stk, OOC_FINALIZE);
    obex_header_set_reset(inst_->kmf.headers);
    os_block_dealloc(inst_->kmf.headers);
    os_block_dealloc(inst_->kmf.folder);
    delete inst_;
    if (g_session == this) {
        g_session = nullptr;
        obex_stk_ind_send = obex_ind_send;
    }
}

void Session::set_folder(const std::u16string& path) {
    os_block_dealloc(inst_->kmf.folder);
    inst_->kmf.folder = make_text(path);
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes packet(std::uint8_t code, const Bytes& rest) {
    const std::size_t n = rest.size() + 3;
    Bytes out{code, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

Bytes connect_packet(std::uint8_t code, std::uint16_t max_packet, const Bytes& headers) {
    return packet(code, cat({{0x10, 0x00, static_cast<std::uint8_t>(max_packet >> 8), static_cast<std::uint8_t>(max_packet)},
                             headers}));
}

Bytes setpath_packet(std::uint8_t flags, const Bytes& headers) {
    return packet(0x85, cat({{flags, 0x00}, headers}));
}

Bytes text_header(std::uint8_t id, const std::u16string& text, bool terminator) {
    Bytes v;
    for (char16_t c : text) {
        v.push_back(static_cast<std::uint8_t>(c >> 8));
        v.push_back(static_cast<std::uint8_t>(c));
    }
    if (terminator) v.insert(v.end(), {0, 0});
    return bytes_header(id, v);
}

Bytes bytes_header(std::uint8_t id, const Bytes& value) {
    const std::size_t n = value.size() + 3;
    Bytes out{id, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    out.insert(out.end(), value.begin(), value.end());
    return out;
}

Bytes bytes_header(std::uint8_t id, const std::string& value) { return bytes_header(id, Bytes(value.begin(), value.end())); }

Bytes u32_header(std::uint8_t id, std::uint32_t v) {
    return {id, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

std::u16string text_of(const ObexText* t) {
    if (!t) return u"<null>";
    std::u16string s;
    for (std::uint16_t i = 0; i < t[0] && t[1 + i] != 0; ++i) s.push_back(static_cast<char16_t>(t[1 + i]));
    return s;
}

std::string bytes_of(const ObexBytes* b) {
    if (!b) return "<null>";
    return std::string(reinterpret_cast<const char*>(obex_bytes_data(b)), obex_bytes_length(b));
}

}  // namespace obex_stk_fake
