// A recorder in the place of the phone's vCard and vCalendar viewer (object
// 0x69 of the UI task) for the browser's tests: it records the objects it is
// given, shows nothing and frees the data it takes over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vviewer_recorder {

constexpr std::uint16_t kObject = 0x69;
constexpr std::uint16_t kShow = 0x43D1;  // (data taken over, length, content-type code 6 or 7)

struct Object {
    std::string data;  // the bytes as given
    std::uint32_t length;
    std::uint16_t contentType;
};

// The recorder object, for a test that reaches it without the task.
void* Instance();
// The objects received, in order; the test clears them.
std::vector<Object> Objects();
void Clear();

}  // namespace vviewer_recorder
