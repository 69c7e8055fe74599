// Helpers of the HTTP loader tests: header lists from text, strings taken
// over from the loader's allocator, and a host heap that refuses blocks
// after a budget, which shows whether a failing operation leaves nothing
// allocated.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "SimTrace.h"

#include "http_list.h"
#include "http_mem.h"
#include "http_str.h"
#include "os_mem.h"

namespace http_test {

// An owned header line of the text.
inline HTTP_Buffer* Line(const std::string& text) {
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(text.size() + 1)));
    std::memcpy(bytes, text.data(), text.size());
    return HTTP_Buffer_New(bytes, static_cast<std::uint32_t>(text.size()), 1);
}

inline HTTP_List* List(std::initializer_list<std::string> lines) {
    HTTP_List* list = HTTP_List_New();
    for (const std::string& l : lines) HTTP_Headers_Add(list, Line(l));
    return list;
}

inline std::string Text(const HTTP_Buffer* b) {
    return b && b->data ? std::string(reinterpret_cast<const char*>(b->data), b->length) : std::string();
}

inline std::vector<std::string> Lines(const HTTP_List* list) {
    std::vector<std::string> out;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) out.push_back(Text(static_cast<HTTP_Buffer*>(n->item)));
    return out;
}

// The string's text ("<null>" for none); frees it.
inline std::string Take(char* s) {
    std::string text = s ? s : "<null>";
    HTTP_Str_Free(&s);
    return text;
}

// The standard output of a shell command (an oracle program); its exit
// status in *status (-1 when it could not be started).
inline std::string RunCommand(const std::string& command, int* status) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    *status = -1;
    if (!pipe) return "";
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    *status = ::pclose(pipe);
    return text;
}

// While it lives, the phone's blocks come from a host heap that gives out
// `budget` blocks and then refuses; `live` counts the blocks it gave that
// are not freed yet.
class BlockBudget {
public:
    explicit BlockBudget(long budget) {
        budget_ = budget;
        live_ = 0;
        static const os_mem_host_heap heap{&Alloc, &Free};
        os_mem_host_heap_set(&heap);
    }
    ~BlockBudget() { os_mem_host_heap_set(nullptr); }
    BlockBudget(const BlockBudget&) = delete;
    BlockBudget& operator=(const BlockBudget&) = delete;
    static long live() { return live_; }
    static bool exhausted() { return budget_ == 0; }

private:
    static void* Alloc(std::size_t bytes) {
        if (budget_ == 0) return nullptr;
        --budget_;
        ++live_;
        return std::aligned_alloc(16, (bytes + 15) / 16 * 16);
    }
    static void Free(void* p) {
        --live_;
        std::free(p);
    }
    static inline long budget_ = 0;
    static inline long live_ = 0;
};

// Runs `operation` with budgets of 0, 1, 2, ... blocks until it no longer
// runs out; `failed` tells whether a run ran out, `undo` frees what a
// successful run made. Every run that ran out must leave no block behind.
template <class Operation, class Failed, class Undo>
int EveryBudget(Operation operation, Failed failed, Undo undo, std::string* problem) {
    for (long budget = 0; budget < 1000; ++budget) {
        BlockBudget heap(budget);
        auto result = operation();
        if (!failed(result)) {
            undo(result);
            if (BlockBudget::live() != 0) *problem = "blocks left after the undo";
            return static_cast<int>(budget);
        }
        if (BlockBudget::live() != 0) {
            *problem = "a run with " + std::to_string(budget) + " blocks left " + std::to_string(BlockBudget::live());
            return -1;
        }
    }
    *problem = "never succeeded";
    return -1;
}

// While it lives, the loader's trace is on and the runtime's log goes to a
// file of its own; Take() gives the lines written since the last call.
class TraceCapture {
public:
    TraceCapture()
        : path_(std::filesystem::temp_directory_path() / ("r740_http_trace_" + std::to_string(::getpid()) + ".log")) {
        std::filesystem::remove(path_);
        SimLogSetFilePath(path_.string());
        SimLogEnable(true);
        SimDebugOutputSetEnabled(true);
        // The log's banner comes with its first line: written and dropped here.
        SimTraceWrite("");
        std::ofstream(path_, std::ios::trunc).close();
    }
    ~TraceCapture() {
        SimDebugOutputSetEnabled(false);
        SimLogEnable(false);
        SimLogSetFilePath("");
        std::filesystem::remove(path_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Take() {
        std::vector<std::string> lines;
        std::ifstream in(path_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        in.close();
        std::ofstream(path_, std::ios::trunc).close();
        return lines;
    }

private:
    std::filesystem::path path_;
};

}  // namespace http_test
