// The callbacks that call the host's listeners directly on the calling
// thread. The queued ones run on the JNI worker (JniFuncGet).
#pragma once

#include <cstddef>
#include <cstdint>

int DeviceStateChanged(int state);
int DeviceLCDInitialized(int width, int height);
// The frame's bytes with their length.
int DeviceLCDChanged(int depth, const std::uint8_t* bytes, std::size_t length);
int DeviceError(const char* text);
int DeviceDebug(const char* text);
int DeviceBackLightChanged(float level);
int DeviceVibrationChanged(bool on);
int BrowserHistoryRefreshed(const char* url);
