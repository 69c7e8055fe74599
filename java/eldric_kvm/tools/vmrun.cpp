// Runs a Java program on our VM, for the tests and benchmarks: a main class
// from a class path of folders and JAR files on the class image, the
// console on standard output, the VM's log and uncaught exceptions on
// standard error.
//
//   vmrun [-cp PATH[:PATH...]] [-heap BYTES] [-stack BYTES] [-gc every] [-trace NAME]... MAIN [ARG...]
//
// Traces: classloading, verifier, methods, bytecodes, exceptions, gc,
// threading, monitors. "-gc every" collects before every allocation.
// System.exit ends the program with its status. Exit codes otherwise: 0
// every thread ended and the main method returned, 1 the main thread ended
// with an uncaught exception, 2 bad usage or a VM that does not start, 3 a
// fatal VM error.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cldc_natives.h"
#include "kvm.h"
#include "kvm_image.h"
#include "vm_interface.h"

namespace {

void Console(void*, int c) { std::fputc(c, stdout); }

void Log(void*, const char* line) { std::fprintf(stderr, "[kvm] %s\n", line); }

void Fatal(void*, const char* text, int code) { std::fprintf(stderr, "vmrun: fatal VM error %d: %s\n", code, text); }

void Uncaught(void*, kvm::Vm& vm, kvm::Ref exception) {
    std::fflush(stdout);
    const std::string message = vm.throwable_message(exception);
    std::fprintf(stderr, "Exception in thread \"%s\" %s%s%s\n", vm.uncaught_thread_name().c_str(),
                 vm.class_name_of(exception).c_str(), message.empty() ? "" : ": ", message.c_str());
}

// System.currentTimeMillis: the host's clock.
void CurrentTimeMillis(kvm::NativeCall& call) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    call.return_long(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// System.getProperty0: the few properties of the phone's configuration.
void GetProperty(kvm::NativeCall&) {
    static const struct {
        const char* key;
        const char* value;
    } kProperties[] = {
        {"microedition.encoding", "ISO-8859-1"},
        {"microedition.configuration", "CLDC-1.0"},
    };
    const std::string key = kvm::vm_string_contents_get(kvm::vm_pop_ref());
    for (const auto& p : kProperties) {
        if (key == p.key) return kvm::vm_push_ref(kvm::vm_string_new(p.value, std::strlen(p.value)));
    }
    kvm::vm_push_ref(0);
}

const kvm::NativeMethod kSystem[] = {
    {"currentTimeMillis", "()J", CurrentTimeMillis},
    {"getProperty0", "(Ljava/lang/String;)Ljava/lang/String;", GetProperty},
};
const kvm::NativeTable kPortNatives = {"java/lang/System", kSystem, 2};

int Usage() {
    std::fprintf(stderr,
                 "usage: vmrun [-cp PATH[:PATH...]] [-heap BYTES] [-stack BYTES] [-gc every] [-trace NAME]... MAIN "
                 "[ARG...]\n");
    return 2;
}

bool Number(const char* text, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (!*text || *end || v > 0xFFFFFFFFul) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kvm::Options options;
    options.image = &kvm::system_image();
    options.natives.push_back(&kPortNatives);
    eldric_api::cldc_natives_add(options);
    options.hooks.console = Console;
    options.hooks.log = Log;
    options.hooks.fatal = Fatal;
    options.hooks.uncaught = Uncaught;
    options.exit_allowed = true;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (flag == "-cp") {
            std::string path = value;
            std::size_t start = 0;
            while (start <= path.size()) {
                const std::size_t colon = path.find(':', start);
                const std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
                if (!folder.empty()) options.class_path.push_back(folder);
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
        } else if (flag == "-heap") {
            if (!Number(value, options.heap_size)) return Usage();
        } else if (flag == "-stack") {
            if (!Number(value, options.stack_size)) return Usage();
        } else if (flag == "-gc") {
            if (std::string(value) != "every") return Usage();
            options.collect_every_allocation = true;
        } else if (flag == "-trace") {
            const std::string name = value;
            if (name == "classloading") options.traces |= kvm::kTraceClassLoading;
            else if (name == "verifier") options.traces |= kvm::kTraceVerifier;
            else if (name == "methods") options.traces |= kvm::kTraceMethods;
            else if (name == "bytecodes") options.traces |= kvm::kTraceBytecodes;
            else if (name == "exceptions") options.traces |= kvm::kTraceExceptions;
            else if (name == "gc") options.traces |= kvm::kTraceGc;
            else if (name == "threading") options.traces |= kvm::kTraceThreading;
            else if (name == "monitors") options.traces |= kvm::kTraceMonitors;
            else return Usage();
        } else {
            return Usage();
        }
    }
    if (i >= argc) return Usage();
    std::string main_class = argv[i++];
    for (char& c : main_class)
        if (c == '.') c = '/';
    std::vector<std::string> args(argv + i, argv + argc);

    kvm::Vm vm(options);
    if (!vm.ok()) {
        std::fprintf(stderr, "vmrun: the VM does not start: %s\n", vm.error().c_str());
        return 2;
    }
    std::string error;
    if (!vm.start_main(main_class, args, &error)) {
        std::fprintf(stderr, "vmrun: %s\n", error.c_str());
        return 2;
    }
    kvm::RunResult result;
    do {
        result = vm.run();
    } while (result == kvm::RunResult::kYield);
    std::fflush(stdout);
    switch (result) {
    case kvm::RunResult::kFinished:
        return 0;
    case kvm::RunResult::kUncaught:
        return 1;
    case kvm::RunResult::kExited:
        return vm.exit_status();
    default:
        return 3;
    }
}
