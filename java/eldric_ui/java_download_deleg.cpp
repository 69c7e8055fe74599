// java_download_delegApplication: the class, its panels and its events.
#include "java_download_deleg.h"

#include <atomic>

#include "java_download_impl.h"

void* java_download_loader = nullptr;
ucs2_char java_download_error_text[80] = {};

void java_download_trace(const char* name) { java_sm_trace("java_download_deleg", name); }

namespace {
std::atomic<java_download_delegApplication*> g_instance{nullptr};
std::atomic<std::uint32_t> g_panel{0};
}  // namespace

const PANEL_DEFINITION java_download_progress_panel = {nullptr, nullptr, 0};

void* java_download_deleg_instance() { return g_instance.load(); }

std::uint8_t java_download_deleg_state(const void* deleg) {
    return deleg ? static_cast<const java_download_delegApplication*>(deleg)->state : 0;
}

std::uint32_t java_download_deleg_panel() { return g_panel.load(); }
