// The messages application's peers in its tests: use details and the chat
// in the places of uddApplication and smschatApplication, which record how
// they are started and what they are sent, and answer as a test asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sms_mt_peers {

void reset();
void udd_busy(bool busy);
void chat_busy(bool busy);
// What use details got: the starts, and each text part (0x6122) with the
// ends (0x6121 as "|", 0x6120 as "$").
unsigned udd_starts();
std::u16string udd_texts();
// The running use details asks for the texts (0x6125), or ends (0x6126,
// 0x6127); false when none runs. The UI task's.
bool udd_send(std::uint16_t event);
struct ChatSeen {
    std::uint8_t kind;
    std::u16string number;
};
std::vector<ChatSeen> chat_starts();
bool chat_end(std::uint8_t code);  // 0x8801 with the exit code; UI task
// The sender in smssendApplication's place.
void sender_busy(bool busy);
struct SendSeen {
    std::uint16_t event;
    std::uint8_t show_notes, use_set_pid, ask_recipient;
    std::u16string text;  // plain: the text; e-mail: the body
    bool with_message;    // picture: the message given
};
std::vector<SendSeen> sender_starts();
bool sender_answer(std::uint16_t outcome);  // UI task

}  // namespace sms_mt_peers
