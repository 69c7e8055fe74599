// Stand-in for the host key map: records the keys posted to the phone's
// keyboard mailbox.
#pragma once

#include <cstdint>

int SimKeyPost(std::uint8_t key, int pressed);

unsigned SimKeyPostCount();
void SimKeyPostResetForTest();
