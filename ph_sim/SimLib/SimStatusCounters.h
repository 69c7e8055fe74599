// Live figures of the emulated phone for the window's status and diagnostics
// views (browser and Java traffic counters, Java heap), the device
// information request, the MIDP paint delay and the application cancel.
#pragma once

#include <cstdint>

// Status items of the window.
constexpr int SIM_ITEM_JAVA_HEAP_SIZE = 11;
constexpr int SIM_ITEM_JAVA_HEAP_FREE = 12;
constexpr int SIM_ITEM_JAVA_HEAP_USED = 13;
constexpr int SIM_ITEM_JAVA_HTTP_REQUESTS = 15;
constexpr int SIM_ITEM_JAVA_HTTP_RESPONSES = 16;
constexpr int SIM_ITEM_JAVA_BYTES_WRITTEN = 17;
constexpr int SIM_ITEM_JAVA_BYTES_READ = 18;
constexpr int SIM_ITEM_BROWSER_REQUESTS = 20;
constexpr int SIM_ITEM_BROWSER_RESPONSES = 21;

// Counter records: browser (0 requests, 1 responses) and Java (0 HTTP
// requests, 1 HTTP responses, 2 bytes written, 3 bytes read).
enum class SimCounterSet { Browser, Java };
void SimCountersClear(SimCounterSet set);
void SimCounterAdd(SimCounterSet set, int index, std::int32_t n);
std::int32_t SimCounterGet(SimCounterSet set, int index);

void SimBrowserRequestCount(int n);
void SimBrowserResponseCount(int n);
void SimJavaHttpRequestCount(int n);
void SimJavaHttpResponseCount(int n);
void SimJavaBytesWritten(int n);
void SimJavaBytesRead(int n);
// The Java heap's size as the Java VM set it up.
void SimJavaHeapSizeSet(std::int32_t size);
void SimJavaHeapReport(std::int32_t freeBytes);

// Device information record of the window (13 words; word 12 the filled flag).
constexpr int SIM_DEVICE_INFO_WORDS = 13;
// Queues the request; on the command thread the record goes to the phone's
// UI task (event 0xDB56).
void SimDeviceInfoRequest(void* record);
void SimDeviceInfoEventPost(void* record);
constexpr int SIM_DEVICE_INFO_FILLED = 12;
// The fixed folders "applications" and "games" under "java".
constexpr std::uint32_t SIM_FOLDER_APPLICATIONS = 0x10008;
constexpr std::uint32_t SIM_FOLDER_GAMES = 0x10009;
// On the UI task: fills words 0 to 4 (heap allocated and free bytes, flash
// free bytes, the two folders' sizes) and then the flag, unless the flag is
// already set.
void SimDeviceInfoFill(void* record);

void SimPaintDelaySet(std::int32_t ms);
std::int32_t SimPaintDelayGet();
void SimPaintDelay();

void SimSetPhoneIdle(std::int32_t value);
std::int32_t SimPhoneIdle();
// The phone at rest: its idle task found every phone task waiting and
// nothing left to run. Called by the phone's idle wait, on the idle task's
// thread, while no phone task can run.
void SimPhoneAtRest();
// Brings the phone back to its idle screen with the clear key, pressed until
// the phone reports idle, a press leaves its screen as it was, or 5 s have
// gone; returns 0. The presses wait until the phone has carried out the
// host's navigations handed to it before (within the same 5 s), so that
// they do not cut one off before its request has left.
int QLNSDK_CancelApp();

// The host's navigations on their way through the phone. The command thread
// counts each one it hands the phone (and takes back one whose post
// failed); the start-URL application tells when it has handed one on to the
// browser (or dropped it), and the browser tells whether it is loading. A
// navigation is carried out once it has been handed on and the browser's
// loads have ended after that (at once when it started none). Navigations
// are counted once the start-URL application follows them (its creation
// says so): a phone without one would never carry one out.
void SimHostNavigationsFollow();
void SimHostNavigationHanded();
void SimHostNavigationNotHanded();
void SimHostNavigationTaken();
void SimBrowserLoadingSet(bool loading);
// Waits until the phone has carried out every navigation handed to it so
// far, up to `limitMs`; whether it had.
bool SimHostNavigationsCarriedOut(std::uint32_t limitMs);

// Test hook: whether a wait for the host's navigations is in progress, or
// one begins within `limitMs`.
bool SimHostNavigationWaitSeenForTest(std::uint32_t limitMs);
// Test hook: counters, delay, idle flag, rests and navigations back to their
// state at load.
void SimStatusCountersResetForTest();
