// What the MMS services' tests share: a message storage whose requests run
// through the real command queue over the real folder store on a fresh
// data folder, the MMS settings on the permanent memory of that folder,
// an MMS client that records the requests (with the real operation
// factory over it), and recorders of what the engine's parts tell their
// owners and observers. Everything happens in the calling thread: the
// storage answers before its request's call returns, the client's answers
// are given by the cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "message_folder.h"
#include "message_front_support.h"
#include "message_reference.h"
#include "mms_client_listener.h"
#include "mms_engine_test_support.h"
#include "mms_message.h"
#include "mms_notification.h"
#include "mms_pdu.h"
#include "mms_pdu_samples.h"
#include "mms_push_handler.h"
#include "mms_received_observer.h"
#include "mms_service.h"
#include "mms_settings_store.h"
#include "settings_records.h"

namespace services_test {

using Log = std::vector<std::string>;

inline std::string Joined(const Log& log) {
    std::string s;
    for (const std::string& e : log) s += (s.empty() ? "" : ",") + e;
    return s;
}

// A stored notification as a job: notes what the engine does with it.
class FakeJob final : public IMmsNotification {
public:
    FakeJob(Log& log, std::uint8_t phase, std::uint8_t acknowledge = 0, std::uint8_t status = 0)
        : log_(log), phase_(phase), acknowledge_(acknowledge), status_(status) {}
    ~FakeJob() override { log_.push_back("job deleted"); }
    std::uint8_t IsAcknowledge() override { return acknowledge_; }
    std::uint8_t GetStatus() override { return status_; }
    void SetStatus(std::uint8_t status) override {
        status_ = status;
        log_.push_back("status " + std::to_string(status));
    }
    std::uint8_t GetPhase() override { return phase_; }
    void SetPhase(std::uint8_t phase) override { phase_ = phase; }
    void SetTransactionId(const char* id) override {
        transaction_ = id ? id : "";
        log_.push_back("transaction " + transaction_);
    }
    bool Store() override {
        log_.push_back("store phase " + std::to_string(phase_));
        return true;
    }
    bool IsAdvertisement() override { return false; }
    void SetAcknowledge(std::uint8_t acknowledge) override { acknowledge_ = acknowledge; }
    void Finish(bool keep) override { log_.push_back(std::string("finish ") + (keep ? "1" : "0")); }
    MmsMessage* GetNotification() override { return mms_engine_test::Notification("T1", "http://127.0.0.1/m1"); }

private:
    Log& log_;
    std::uint8_t phase_;
    std::uint8_t acknowledge_;
    std::uint8_t status_;
    std::string transaction_;
};

class RecordingRunner final : public MmsJobRunner {
public:
    explicit RecordingRunner(Log& log) : log_(log) {}
    void RequestRun() override { log_.push_back("run"); }
    void OnJobDone(std::uint8_t flag) override { log_.push_back("job done " + std::to_string(flag)); }
    void OnCancelled() override { log_.push_back("cancelled"); }

private:
    Log& log_;
};

// Keeps the references it is given until it goes.
class RecordingObserver final : public MmsReceivedObserver {
public:
    explicit RecordingObserver(Log& log) : log_(log) {}
    ~RecordingObserver() override { Clear(); }
    // Deletes the references (before the storage goes).
    void Clear() {
        for (MessageReference* r : references) delete r;
        references.clear();
    }
    void OnMessageStored(MessageReference* reference) override {
        log_.push_back("stored");
        references.push_back(reference);
    }
    void OnStoreNoRoom(MmsMessage* message, std::uint32_t missing) override {
        log_.push_back("no room");
        last_message = message;
        last_missing = missing;
    }
    std::vector<MessageReference*> references;
    MmsMessage* last_message = nullptr;
    std::uint32_t last_missing = 0;

private:
    Log& log_;
};

// The m-retrieve-conf PDU of a sample message whose single text part makes
// it exactly `size` octets long (at least a few hundred).
inline mms_samples::Bytes RetrieveConfPdu(std::uint32_t size) {
    auto length_with = [](std::uint32_t part) {
        MmsMessage* m = mms_samples::RetrieveConf(false, 1, part);
        const mms_samples::Encoded e = mms_samples::Encode(*m, false);
        delete m;
        return e.octets;
    };
    std::uint32_t part = size - 400;
    for (int round = 0; round < 8; ++round) {
        const mms_samples::Bytes pdu = length_with(part);
        if (pdu.size() == size) return pdu;
        part = static_cast<std::uint32_t>(static_cast<std::int64_t>(part) + size - pdu.size());
    }
    ADD_FAILURE() << "no sample of " << size << " octets";
    return {};
}

// The storage of the case with its settings and a client that records its
// requests, the operation factory over it (the client's listener).
class ServicesCase : public front_test::FrontCase {
protected:
    void SetUp() override {
        FrontCase::SetUp();
        InitRunning();
        settings_ = new MmsSettingsRecord(&settings_store_);
        ASSERT_NE(settings_, nullptr);
        factory_ = new MmsOperationFactory;
        factory_->Attach(&client_);
        factory_->ActivateClient();
        ASSERT_EQ(client_.listener, factory_->Listener());
    }
    void TearDown() override {
        delete factory_;
        delete settings_;
        FrontCase::TearDown();
    }

    // Settings item (1 to 4) stored with the value.
    void SetItem(std::uint32_t which, std::uint8_t value) {
        ByteSetting* items[] = {settings_->setting1(), settings_->setting2(), settings_->setting3(),
                                settings_->setting4()};
        ASSERT_EQ(items[which - 1]->set(value), 1);
        ASSERT_EQ(settings_->save(), 1);
    }
    // The messages a folder holds now.
    std::uint32_t CountIn(std::uint32_t folder_id) {
        Folder folder(folder_id, Manager());
        front_test::Heard heard;
        EXPECT_EQ(folder.count_messages(&heard), 0);
        EXPECT_EQ(heard.Calls(), "counted");
        return heard.count;
    }
    // The cookie of the last request of the kind, or 0.
    OocWord LastCookie(mms_engine_test::Request::Kind kind) const {
        for (auto it = client_.requests.rbegin(); it != client_.requests.rend(); ++it)
            if (it->kind == kind) return it->cookie;
        return 0;
    }
    void* LastToken() const {
        for (auto it = client_.requests.rbegin(); it != client_.requests.rend(); ++it)
            if (it->kind == mms_engine_test::Request::Disconnect) return it->token;
        return nullptr;
    }
    // The client's answers, as its transfer states give them.
    void AnswerRetrieve(MmsMessage* message, std::uint8_t status = MMS_TRANS_OK, std::uint8_t extra = 0) {
        client_.listener->OnRetrieveResult(LastCookie(mms_engine_test::Request::Retrieve), message, status, nullptr,
                                           extra);
    }
    void AnswerResponse(std::uint8_t status = MMS_TRANS_OK) {
        client_.listener->OnNotifyResult(LastCookie(mms_engine_test::Request::Respond), status, nullptr);
    }
    void AnswerSend(std::uint8_t status = MMS_TRANS_OK) {
        client_.listener->OnSendResult(LastCookie(mms_engine_test::Request::Send), status, nullptr, nullptr,
                                       nullptr);
    }
    void AnswerDisconnect() { client_.listener->OnDisconnected(LastToken()); }

    MmsSettingsStore settings_store_;
    MmsSettingsRecord* settings_ = nullptr;
    mms_engine_test::RecordingClient client_;
    MmsOperationFactory* factory_ = nullptr;
};

}  // namespace services_test
