// Stand-in for the command manager: the packets and messages that the host
// calls and the browser hooks hand to it are recorded for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SimUiMessage;

// Sends a UI message to the command port's peer; the caller keeps it.
void CCommManager_SendUiMessage(const SimUiMessage* message);
// Sends phone message `id` with up to three texts (null for none).
void CCommManager_SendSetting(int id, const char* a, const char* b, const char* c);
// Key and character events for the phone.
void CCommManager_QueueKey(int key, int pressed, int alsoRelease);
void CCommManager_QueueChar(int character, int flag);
// Push-content packet: header bytes then data bytes.
void SimPushContent(const char* headers, std::size_t headerLength, const std::uint8_t* data,
                    std::size_t dataLength);

// What the stand-in saw.
struct CommManagerRecord {
    int id;
    std::string a, b, c;
};
std::vector<CommManagerRecord> CommManagerUiMessages();
std::vector<CommManagerRecord> CommManagerSettings();
// Push-content packets as (headers, data).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>> CommManagerPushes();
unsigned CommManagerKeyCount();
void CommManagerResetForTest();
