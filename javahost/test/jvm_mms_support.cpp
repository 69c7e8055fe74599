/*
 * Builds, encodes and decodes MMS messages for the tests through the phone's own codec. The
 * builders make a message or one of its fields and free what they made when a setter fails; Encode
 * turns the finished message into bytes and consumes it. Decode and SchedulerSettled post their
 * work through OnMessaging themselves, while the builders and Encode run on the calling task, so
 * the tests call those inside an OnMessaging block.
 */
#include "jvm_mms_support.h"

#include "mms_bearer_scheduler.h"
#include "mms_engine.h"
#include "mms_message_interface.h"
#include "mms_received_observer.h"

#include <cstring>
#include <memory>
#include <utility>

#include "messaging_task_runner.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"

namespace jvm_mms {

namespace {
constexpr int kWaitMs = 60000;
int g_encode_result = MMS_OK;  // of the last encoding that failed
}  // namespace

// Waits at most 60000 ms, one minute, for the call.
bool OnMessaging(std::function<void()> call) {
    return jvm_messaging_runner::OnMessagingTask(std::move(call), kWaitMs);
}

MmsMessage* Bare(std::uint8_t type, const char* transaction) {
    MmsMessage* m = mms_message_new();
    if (!m) return nullptr;
    bool ok = m->SetMessageType(type);
    if (transaction) ok = ok && m->SetTransactionId(transaction);
    auto* version = new MmsVersionField;
    // The && chain stops at the first failure, so SetVersion gets the field only once both numbers
    // are set.
    ok = ok && version && version->SetMajor(1) && version->SetMinor(0) && m->SetVersion(version);
    if (!ok) {
        delete m;
        return nullptr;
    }
    return m;
}

MmsContentTypeField* Type(const char* type, const char* subtype) {
    auto* field = new MmsContentTypeField;
    if (field && field->SetType(type) && field->SetSubtype(subtype, true)) return field;
    delete field;
    return nullptr;
}

bool SetFrom(MmsMessage* m, const char* address) {
    auto* field = new MmsFromField;
    auto* entry = new MmsAddress;
    // Append comes last in the condition, so on the failure path the field does not hold the entry
    // yet and each is deleted on its own.
    if (!field || !entry || !entry->SetAddress(address) || !field->Append(entry)) {
        delete entry;
        delete field;
        return false;
    }
    return m->SetHeaderObject("From", field);
}

bool SetTo(MmsMessage* m, const char* address) {
    auto* field = new MmsAddressField;
    auto* entry = new MmsAddress;
    if (!field || !entry || !entry->SetAddress(address) || !field->Append(entry)) {
        delete entry;
        delete field;
        return false;
    }
    return m->SetHeaderObject("To", field);
}

// Works in two passes: the first measures the PDU, the second writes it into a buffer of exactly
// that size. Both need the same validate flag. The message is deleted on success and failure
// alike, so the caller must not touch it afterwards; a null message counts as MMS_ERR_NOMEM.
Bytes Encode(MmsMessage* m, bool validate) {
    Bytes out;
    std::uint32_t measured = 0;
    const MmsResult r = m ? mms_pdu_measure(*m, validate, measured) : MMS_ERR_NOMEM;
    if (r == MMS_OK && measured > 0) {
        out.resize(measured);
        std::uint32_t written = 0;
        const MmsResult w = mms_pdu_encode(*m, out.data(), measured, validate, written);
        if (w != MMS_OK || written != measured) {
            g_encode_result = w;
            out.clear();
        }
    } else {
        g_encode_result = r;
    }
    delete m;
    return out;
}

// A successful Encode does not reset this value, so read it only after an empty result.
int EncodeResult() { return g_encode_result; }

Read Decode(const Bytes& pdu) {
    Read r;
    OnMessaging([&] {
        // An empty PDU still gets a block of one byte, while the decoder is told the true length,
        // 0.
        auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(pdu.empty() ? 1 : pdu.size())));
        if (!block) return;
        if (!pdu.empty()) std::memcpy(block, pdu.data(), pdu.size());
        MmsMessage* m = nullptr;
        r.result = mms_pdu_decode(block, static_cast<std::uint32_t>(pdu.size()), m);
        if (!m) return;
        if (r.result == MMS_OK) {
            r.type = m->MessageType();
            r.transaction = m->TransactionId() ? m->TransactionId() : "";
            r.status = m->Status();
            r.report_allowed = m->ReportAllowed();
            r.subject = m->Subject() ? m->Subject() : "";
            if (MmsPart* root = mms_msg_root_part(m)) {
                MmsPartList* list = mms_part_multipart(root);
                // A body that is not multipart gives parts = 1 and leaves bodies empty, because
                // the loop needs a list.
                r.parts = list ? mms_multipart_count(list) : 1;
                for (std::uint32_t i = 0; list && i < r.parts; ++i) {
                    MmsPart* p = mms_multipart_part(list, i);
                    MmsContentTypeField* t = mms_part_content_type_get(p);
                    const char* type = mms_content_type_type(t);
                    const char* sub = mms_content_type_subtype(t);
                    const char* charset = mms_content_type_param(t, "Charset");
                    Read::Part part;
                    // A missing half leaves its side of the slash empty, as in "text/".
                    part.type = std::string(type ? type : "") + "/" + (sub ? sub : "");
                    part.charset = charset ? charset : "";
                    const std::uint8_t* body = mms_part_body_get(p);
                    if (body) part.body.assign(body, body + mms_part_body_length_get(p));
                    r.bodies.push_back(std::move(part));
                }
            }
        }
        // Runs for a failed decode too, which may still have produced a message.
        delete m;
    });
    return r;
}

bool SchedulerSettled() {
    // Written by the call, which may come after a wait that ended.
    auto settled = std::make_shared<bool>(false);
    OnMessaging([settled] {
        MmsEngine* engine = mms_engine_current();
        MmsBearerScheduler* scheduler = engine ? engine->scheduler() : nullptr;
        if (!scheduler) return;
        // Only a scheduler in kSettling has its timer expired here; one in kCreated is left alone
        // and gives false, so callers poll until this turns true.
        if (scheduler->state() == MmsBearerScheduler::kSettling) scheduler->OnTimer();
        *settled = scheduler->state() != MmsBearerScheduler::kCreated &&
                   scheduler->state() != MmsBearerScheduler::kSettling;
    });
    return *settled;
}

}  // namespace jvm_mms
