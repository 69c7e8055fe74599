#include "KavoDiagnostics.h"

#include <atomic>
#include <mutex>

namespace {
std::mutex lock;
std::string last_capture;
std::atomic<int> last_log{-1};
std::atomic<unsigned> calls{0};
}  // namespace

void kavo_lcd_bmp_write(const char* file) {
    std::lock_guard<std::mutex> guard(lock);
    last_capture = file ? file : "";
    calls.fetch_add(1);
}

void kavo_art_log(std::uint8_t command) {
    last_log.store(command);
    calls.fetch_add(1);
}

std::string kavo_diagnostics_last_capture() {
    std::lock_guard<std::mutex> guard(lock);
    return last_capture;
}
int kavo_diagnostics_last_log() { return last_log.load(); }
unsigned kavo_diagnostics_calls() { return calls.load(); }
