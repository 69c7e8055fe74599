#include "MmsInboxPoller.h"

#include <atomic>

namespace {
std::atomic<unsigned> starts{0};
}

void SimMmsInboxPoller() { starts.fetch_add(1); }
unsigned SimMmsInboxPollerStarts() { return starts.load(); }
