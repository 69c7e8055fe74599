// The e-mail writer's peer in its tests: a sender in the place of
// smssendApplication that records each e-mail request and answers as the
// test queues it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms_email_peers {

struct SendSeen {
    std::uint16_t event;
    std::uint8_t show_notes, folder, ask_recipient, unused1, no_store;
    std::uint16_t memory, location;
    bool has_address, has_subject;
    std::u16string address, subject, body;
};
void sender_reset();
void sender_busy(bool busy);
// The answer to the next start (its outcome); a start without one waits
// for sender_answer.
void sender_queue(std::uint16_t outcome);
bool sender_answer(std::uint16_t outcome);  // UI task
std::vector<SendSeen> sender_starts();

}  // namespace sms_email_peers
