// The content dispatcher in a test: the real server started in a task of the
// test, what reached it in order, and a test object that dispatches content,
// subscribes for types and answers what it is offered with the verdict the
// test sets, recording what reached it.
//
// Everything here runs in the task that hosts the server and the test
// objects; the test routes their object numbers (and the one the name table
// gives resource 0x49) to that task.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cont_disp.h"

namespace cdt {

// A message that reached the dispatcher, read as it came.
struct Request {
    std::uint8_t messageId = 0;
    std::uint8_t transactionId = 0;  // byte 0: the transaction id, the key of a verdict (0x08)
    std::uint16_t sender = 0;        // object number of the sender
    // Subscribe, unsubscribe, is-supported:
    std::uint32_t mask = 0;
    std::vector<std::uint8_t> binaryType;
    std::string mimeType;
    // Dispatch requests (0x05):
    std::uint16_t charset = 0;
    std::uint8_t statusByte = 0;
    std::string name;  // the 8-bit name of the message
    // Verdicts (0x08):
    std::uint32_t status = 0;
};

// Object numbers no object of the phone has, for the test's clients.
constexpr std::uint16_t kTestProducer = 0xEE;
constexpr std::uint16_t kTestSubscriber = 0xEF;

// The object number the name table gives the dispatcher's resource.
std::uint16_t ServerObject();
// Starts the dispatcher in the calling task (anew when one runs: every
// subscription and waiting dispatch is gone) and records from then on every
// message that reaches it, in order. A trace callback of the task set before
// keeps being called.
void StartServer();
// Removes the dispatcher (nothing then reaches it) and the recording.
void StopServer();
std::vector<Request>& Requests();
// The requests of one message id, of one sender when `sender` is not 0.
std::vector<Request> RequestsOf(std::uint8_t messageId, std::uint16_t sender = 0);

// Content a test object hands on, or one it was offered.
struct Content {
    std::string mimeType;                  // "" none
    std::vector<std::uint8_t> binaryType;  // empty none
    std::string headers;
    std::string data;
    std::string name;  // ASCII; offered: record 0 of the source when it has one, else the message's name
    std::uint16_t charset = 0;
    std::uint8_t statusByte = 0;
    // Dispatched only: the object makes the source itself, with the name as
    // its record 0 (as producers that name their content so do), rather
    // than through the client call.
    bool nameRecord = false;
    // Offered only:
    std::uint8_t key = 0;
    std::uint16_t sender = 0;  // the producer the offer names
    std::uint32_t mask = 0;    // record 15
    bool hasMime = false;      // record 5 present
};

// An answer of the dispatcher: its message key, byte 0 and its status.
struct Answer {
    std::uint16_t key = 0;
    std::uint8_t transactionId = 0;
    std::uint32_t status = 0;
};

// A framework object of the test (base ConnLayer) registered under `object`
// in the calling task: it subscribes, dispatches and answers offers. Create
// and delete it in the task it lives in.
class Client {
public:
    explicit Client(std::uint16_t object);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void* Object() const;
    std::uint16_t Number() const { return number_; }

    bool Subscribe(const std::string& mimeType, const std::vector<std::uint8_t>& binaryType = {},
                   std::uint8_t transactionId = 1);
    bool Unsubscribe(const std::string& mimeType, std::uint8_t transactionId = 1);
    bool IsSupported(const std::string& mimeType, std::uint8_t transactionId = 1);
    // Dispatches the content (type, headers, data, name, charset, status
    // byte) through the client call, or in a source of its own.
    bool Dispatch(const Content& content, std::uint8_t transactionId = 1);
    // Offers the content straight to the object `subscriber` of this task,
    // as the dispatcher offers it (a parked source with the records 5, 14,
    // 9, 15 and 0, the message from this object under resource 0x49), for
    // what the dispatcher would not route there, such as a type the object
    // did not subscribe. Its verdict goes to the dispatcher, which knows no
    // such key (1 is never handed out): it is dropped and acknowledged.
    bool OfferTo(std::uint16_t subscriber, const Content& content, std::uint8_t key = 1);

    // The verdict on every offer (CONT_DISP_SUCCESS at first). While held,
    // offers are recorded and left unanswered; releasing answers the held
    // ones in order with the verdict then set.
    void SetVerdict(std::uint32_t status) { verdict_ = status; }
    void Hold(bool hold);

    // What reached the object, in order; Clear forgets it.
    const std::vector<Content>& Offers() const { return offers_; }
    const std::vector<Answer>& Answers() const { return answers_; }
    std::vector<Answer> AnswersOf(std::uint16_t key) const;
    void Clear();

    // The framework object and what its message-in handler calls.
    struct Obj;
    void Received(std::uint8_t* payload, std::uint16_t key, std::uint16_t sender);

private:
    Obj* obj_;
    std::uint16_t number_;
    std::uint32_t verdict_ = CONT_DISP_SUCCESS;
    bool hold_ = false;
    std::vector<std::uint8_t> held_;
    std::vector<Content> offers_;
    std::vector<Answer> answers_;
};

}  // namespace cdt
