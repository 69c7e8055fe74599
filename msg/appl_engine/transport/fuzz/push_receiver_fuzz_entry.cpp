/*
 * Plays the input as a series of records against one receiver and subscription, with the content
 * dispatcher's side imitated. Messages to the receiver go in through the sink's feed; what it
 * sends out is caught by Taken, which notes the verdicts. Pushed data ends in one of two Owner
 * objects and is compared with the content parked for that record. The hook, the two lists and the
 * parked table are global, so a run clears the lists at its start, and frees the table and removes
 * the hook at its end.
 */
#include "push_receiver_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cm_source.h"
#include "cont_disp.h"
#include "cont_disp_internal.h"
#include "engine_fuzz_sink.h"
#include "engine_heap.h"
#include "kmf_msg.h"
#include "mms_push_receiver.h"
#include "os_mem.h"
#include "os_mem_ready.h"
#include "ram_source.h"
#include "ucs2.h"

namespace {

using engine_fuzz::Check;
using engine_fuzz::FuzzSink;

// The object the receiver's requests go out from; they are taken by the
// hook below and never reach a dispatcher.
int g_subscriber;
std::vector<std::uint8_t> g_requests;  // message id of each request
std::vector<std::uint32_t> g_verdicts;

// Stands in for the dispatcher: it keeps the message id and, for a dispatch response, the unpacked
// status, then frees the message, which is its own to free because it returns true. Unpacking has
// to come before the free.
bool Taken(void* from, std::uint8_t* message) {
    Check(from == &g_subscriber);
    g_requests.push_back(message[1]);
    if (message[1] == CONT_DISP_DISPATCH_IND_RESP) {
        ContDispStatusMsg m{};
        Check(ContDisp_UnpackStatusMsg(message, &m));
        g_verdicts.push_back(m.status);
    }
    CM_KMFMes_Free(message);
    return true;
}

struct Owner final : MmsPushOwner {
    std::vector<std::vector<std::uint8_t>> pushes;
    // The block comes with the call, so its bytes are copied out for the later comparison and the
    // block is given back at once.
    void pushed(std::uint8_t* data, std::uint32_t length, std::uintptr_t value) override {
        Check(value == 0);
        pushes.emplace_back(data, data + length);
        os_block_dealloc(data);
    }
    void subscribed(std::uint32_t) override {}
    void unsubscribed(std::uint32_t) override {}
};

// Zero bytes give null rather than an empty block.
std::uint8_t* BlockCopy(const void* bytes, std::size_t n) {
    if (!n) return nullptr;
    auto* b = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    Check(b != nullptr);
    std::memcpy(b, bytes, n);
    return b;
}

void FreeBuffer(void* buffer) {
    if (buffer) os_block_dealloc(buffer);
}

// The request lives on the stack just for this send. The release function travels with the value
// because the values differ in shape: a text is a single block, a binary type is a struct block
// pointing to a second one.
void AddRecord(CM_Source* s, std::uint32_t key, void* value, void (*release)(SimWord)) {
    CM_Request r{key, reinterpret_cast<SimWord>(value), nullptr, 0, release};
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

// Content parked as the dispatcher parks what it offers: its bytes in a
// source with the type records; false when no source could be had.
bool Park(const std::string& text, const std::vector<std::uint8_t>& code, const std::vector<std::uint8_t>& data,
          CM_SourceId* out) {
    // The extra byte gives empty content a real block too; the described length leaves it out.
    auto* bytes = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(data.size() + 1)));
    Check(bytes != nullptr);
    if (!data.empty()) std::memcpy(bytes, data.data(), data.size());
    RAM_SOURCE_DESC* described =
        RAM_Source_describe_buffer(bytes, static_cast<std::uint32_t>(data.size()), FreeBuffer);
    // Until a descriptor exists the bytes are still this function's to free; afterwards FreeBuffer
    // goes with them.
    if (!described) {
        FreeBuffer(bytes);
        return false;
    }
    CM_Source* s = CM_Source_Create(&described->id);
    if (!s) return false;
    if (!text.empty()) AddRecord(s, CONTDISP_KEY_MIME, BlockCopy(text.c_str(), text.size() + 1), ContDisp_ReleaseBlock);
    if (!code.empty()) {
        auto* bin = static_cast<ContDispBinaryType*>(os_block_alloc(sizeof(ContDispBinaryType)));
        bin->bytes = BlockCopy(code.data(), code.size());
        // The cast loses nothing: the caller takes the code's length from one input byte, so it is
        // at most 255.
        bin->length = static_cast<std::uint8_t>(code.size());
        AddRecord(s, CONTDISP_KEY_BINARY_TYPE, bin, ContDisp_ReleaseBinaryType);
    }
    const CM_SourceId* parked = CM_Source_Park(s);
    if (!parked) {
        ooc_send0(s, OOC_DELETE);
        return false;
    }
    *out = *parked;
    return true;
}

// The offer's data after the ids: charset, source id, status byte, a name.
std::vector<std::uint8_t> Offer(const CM_SourceId& id) {
    // Offsets: charset 0 to 1, source number 2 to 5, category 6 to 9, status 10, name from 11. The
    // -2 drops the ids that go in front, the +2 makes room for the name's one letter and its
    // closing zero, which the zero fill supplies.
    std::vector<std::uint8_t> d(CONTDISP_DISPATCH_FIXED - 2 + 2, 0);
    std::memcpy(d.data() + 2, &id.number, 4);
    std::memcpy(d.data() + 6, &id.category, 4);
    d[11] = 'n';
    return d;
}

}  // namespace

int push_receiver_fuzz_one(const std::uint8_t* data, std::size_t size) {
    os_mem_ready_once_with_heap_b();
    // Installed before the receiver is built and removed after the subscription is deleted, so
    // requests sent at either end are caught as well.
    g_contdisp_request_hook = Taken;
    g_requests.clear();
    g_verdicts.clear();
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    {
        auto* sink = new FuzzSink;
        Check(sink != nullptr);
        auto* receiver = new MmsPushReceiver(sink, &g_subscriber);
        Check(receiver != nullptr);
        auto* subscription = new MmsPushSubscription(receiver);
        Check(subscription != nullptr);
        Owner a, b;
        std::vector<std::vector<std::uint8_t>> expected;  // the MMS content parked
        std::size_t dispatched = 0;  // indications that named content the receiver could take
        std::uint8_t key = 0;
        std::size_t at = 0;
        // A single byte left over at the end is no record and is ignored.
        while (at + 2 <= size) {
            const std::uint8_t kind = data[at];
            const std::uint8_t n = data[at + 1];
            at += 2;
            // A length beyond the input is cut to what is left: n 10 with 3 bytes remaining gives
            // 3, so a record near the end still runs.
            const auto length = static_cast<std::uint32_t>(n <= size - at ? n : size - at);
            const std::uint8_t* bytes = data + at;
            at += length;
            switch (kind & 3) {
                case 0: {
                    const std::uint8_t id = kind & 4 ? 4 : 2;
                    // The latest id is one below the next to be given out. Kind 12, for example,
                    // feeds message 4 under that id, while kind 4 feeds message 4 under
                    // transaction 4.
                    const std::uint32_t transaction = kind & 8 ? receiver->tracker()->range_1().next - 1 : kind;
                    sink->feed(id, transaction, bytes, length);
                    break;
                }
                case 1:
                    sink->feed(MmsPushReceiver::kDispatchIndication, kind, bytes, length);
                    break;
                case 2: {
                    std::size_t p = 0;
                    // The length byte itself is not available to the text: in a record of 4 bytes
                    // that starts with 9, the text gets 3.
                    const std::size_t text_length = length > 0 ? std::min<std::size_t>(bytes[p++], length - 1) : 0;
                    std::string text(reinterpret_cast<const char*>(bytes + p), text_length);
                    // Park and is_mms_push both see the text as a C string, so it is cut to match;
                    // p still moves by the uncut length, which keeps the fields after it in place.
                    text = text.c_str();  // as far as its first zero
                    p += text_length;
                    const std::size_t code_length = p < length ? std::min<std::size_t>(bytes[p++], length - p) : 0;
                    const std::vector<std::uint8_t> code(bytes + p, bytes + p + code_length);
                    p += code_length;
                    const std::vector<std::uint8_t> content(bytes + p, bytes + length);
                    CM_SourceId id{};
                    if (!Park(text, code, content, &id)) break;
                    const std::vector<std::uint8_t> offer = Offer(id);
                    // Works out the expected outcome from the same type data that was parked; an
                    // empty text or code is null here, just as Park adds no record for it.
                    const bool mms = MmsPushReceiver::is_mms_push(text.empty() ? nullptr : text.c_str(),
                                                                  code.empty() ? nullptr : code.data(),
                                                                  static_cast<std::uint32_t>(code.size()));
                    const std::size_t before = a.pushes.size() + b.pushes.size();
                    sink->feed(MmsPushReceiver::kDispatchIndication, ++key, offer.data(),
                               static_cast<std::uint32_t>(offer.size()));
                    ++dispatched;
                    // Only MMS content with data reaches an owner, and exactly
                    // its bytes; without an owner it is freed.
                    const std::size_t after = a.pushes.size() + b.pushes.size();
                    Check(after == before || after == before + 1);
                    if (after == before + 1) {
                        // The two branches together make the rule exact: a push implies MMS
                        // content with data, and no push implies that the type, the data or the
                        // owner was lacking.
                        Check(mms && !content.empty());
                        const auto& got = subscription->owner() == &b ? b.pushes.back() : a.pushes.back();
                        Check(got == content);
                    } else {
                        Check(!mms || content.empty() || subscription->owner() == nullptr);
                    }
                    // The receiver must not hold on to content once the dispatch has been handled.
                    Check(receiver->data() == nullptr);
                    break;
                }
                default: {
                    // Kind 3 subscribes a, 7 unsubscribes a, 11 subscribes b and 15 unsubscribes
                    // b. The order is up to the input, so an owner may unsubscribe without having
                    // subscribed.
                    Owner* owner = kind & 8 ? &b : &a;
                    if (kind & 4)
                        subscription->unsubscribe(owner, kMmsContentType);
                    else
                        subscription->subscribe(owner, kMmsContentType, &kMmsContentTypeCode, 1);
                    break;
                }
            }
        }
        // Each dispatch taken was answered 0 once; the raw ones that named
        // no content were dropped without an answer.
        Check(g_verdicts.size() == dispatched);
        for (std::uint32_t v : g_verdicts) Check(v == 0);
        delete subscription;
    }
    // The parked table outlasts the records, so it is emptied before the blocks are counted.
    CM_Source_ParkedTableFree();
    g_contdisp_request_hook = nullptr;
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
