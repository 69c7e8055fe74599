#include "BoardCallLog.h"

#include <mutex>

namespace {
std::mutex guard;
std::vector<std::string> call_log;
}  // namespace

void board_call_log(const std::string& entry) {
    std::lock_guard<std::mutex> lock(guard);
    call_log.push_back(entry);
}

std::vector<std::string> board_call_log_get() {
    std::lock_guard<std::mutex> lock(guard);
    return call_log;
}

void board_call_log_clear() {
    std::lock_guard<std::mutex> lock(guard);
    call_log.clear();
}
