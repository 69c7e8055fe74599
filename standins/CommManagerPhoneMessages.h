// Stand-in for the command manager's phone messages with counted fields and
// its display report; what they are given is recorded for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SimFrameBitmap;

// Phone message `id` with three counted fields (a missing field has length 0).
void CCommManager_SendSetting(int id, const char* a, std::size_t aLength, const char* b, std::size_t bLength,
                              const char* c, std::size_t cLength);
// A display frame for the UI managers, with the light factor.
void CCommManager_DisplayChanged(SimFrameBitmap* frame, float light);

struct CountedMessage {
    int id;
    std::string a, b, c;
};
std::vector<CountedMessage> CommManagerCountedMessages();
struct DisplayReport {
    SimFrameBitmap* frame;
    float light;
};
std::vector<DisplayReport> CommManagerDisplayReports();
void CommManagerPhoneMessagesResetForTest();
