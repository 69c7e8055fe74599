// The MMS PDU codec on a 46,080-octet m-retrieve-conf of 20 text parts (the
// largest PDU the engine takes from the host): decoding it from a fresh
// phone memory block, expanding it and writing it again (measure, then
// encode), beside copying the same octets into a fresh block in the same
// run: read the codec's rate as a ratio against the copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "mms_pdu.h"
#include "os_mem.h"

namespace {

constexpr std::uint32_t kPduSize = 46080;
constexpr std::uint32_t kParts = 20;

MmsContentTypeField* Type(const char* type, const char* subtype) {
    auto* field = new MmsContentTypeField;
    field->SetType(type);
    field->SetSubtype(subtype, true);
    return field;
}

// An m-retrieve-conf whose parts share `total` octets of data.
std::unique_ptr<MmsMessage> Retrieve(std::uint32_t total, std::vector<std::uint8_t>& data) {
    std::unique_ptr<MmsMessage> m(mms_message_new());
    m->SetMessageType(MMS_M_RETRIEVE_CONF);
    m->SetTransactionId("bench-0001");
    auto* version = new MmsVersionField;
    version->SetMinor(0);
    m->SetVersion(version);
    m->SetMessageId("msg-0001@127.0.0.1");
    auto* from = new MmsFromField;
    auto* address = new MmsAddress;
    address->SetAddress("+358401112223/TYPE=PLMN");
    from->Append(address);
    m->SetHeaderObject("From", from);
    m->SetSubject("Twenty parts", nullptr);
    // The values the decoder would give a message without them, so that the
    // message written again is the PDU read.
    m->SetMessageClass("Personal");
    m->SetPriority(0x81);
    m->SetDeliveryReport(0x81);
    m->SetReadReply(0x81);
    m->SetContentType(Type("multipart", "mixed"));
    data.resize(total);
    for (std::uint32_t i = 0; i < total; ++i) data[i] = static_cast<std::uint8_t>('a' + i % 26);
    std::uint32_t at = 0;
    for (std::uint32_t i = 0; i < kParts; ++i) {
        const std::uint32_t n = i + 1 < kParts ? total / kParts : total - at;
        auto* part = new MmsPart;
        part->SetContentType(Type("text", "plain"));
        char location[24];
        std::snprintf(location, sizeof location, "part%02u.txt", static_cast<unsigned>(i));
        part->SetContentLocation(location);
        part->SetBody(data.data() + at, n, MMS_BODY_BORROW);
        m->AppendPart(part);
        at += n;
    }
    return m;
}

// The PDU of exactly kPduSize octets.
const std::vector<std::uint8_t>& Pdu() {
    static const std::vector<std::uint8_t> pdu = [] {
        std::vector<std::uint8_t> data;
        std::uint32_t overhead = 0, length = 0;
        mms_pdu_measure(*Retrieve(kParts * 1000, data), false, length);
        overhead = length - kParts * 1000;
        std::unique_ptr<MmsMessage> m = Retrieve(kPduSize - overhead, data);
        mms_pdu_measure(*m, false, length);
        std::vector<std::uint8_t> out(length);
        mms_pdu_encode(*m, out.data(), length, false, length);
        return out;
    }();
    return pdu;
}

std::uint8_t* FreshBlock(const std::vector<std::uint8_t>& pdu) {
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(pdu.size())));
    if (block) std::memcpy(block, pdu.data(), pdu.size());
    return block;
}

void BM_DecodeAndReencodeRetrieveConf(benchmark::State& state) {
    const std::vector<std::uint8_t>& pdu = Pdu();
    if (pdu.size() != kPduSize) {
        state.SkipWithError("the PDU is not of the asked size");
        return;
    }
    std::vector<std::uint8_t> out(pdu.size());
    for (auto _ : state) {
        MmsMessage* m = nullptr;
        std::uint8_t* block = FreshBlock(pdu);
        if (!block || mms_pdu_decode(block, static_cast<std::uint32_t>(pdu.size()), m) != MMS_OK ||
            m->PartCount() != kParts || m->Expand() != 1) {
            delete m;
            state.SkipWithError("the PDU did not decode");
            return;
        }
        std::uint32_t measured = 0, written = 0;
        if (mms_pdu_measure(*m, false, measured) != MMS_OK || measured != pdu.size() ||
            mms_pdu_encode(*m, out.data(), measured, false, written) != MMS_OK) {
            delete m;
            state.SkipWithError("the message did not encode");
            return;
        }
        delete m;
        benchmark::DoNotOptimize(out.data());
    }
    if (out != pdu) state.SkipWithError("the PDU written again differs from the one read");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdu.size()));
    state.SetLabel("ratio against BM_CopyIntoFreshBlock");
}
BENCHMARK(BM_DecodeAndReencodeRetrieveConf);

void BM_CopyIntoFreshBlock(benchmark::State& state) {
    const std::vector<std::uint8_t>& pdu = Pdu();
    for (auto _ : state) {
        std::uint8_t* block = FreshBlock(pdu);
        benchmark::DoNotOptimize(block);
        os_block_dealloc(block);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pdu.size()));
}
BENCHMARK(BM_CopyIntoFreshBlock);

}  // namespace
