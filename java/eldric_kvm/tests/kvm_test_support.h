// What the VM's tests share: programs run in processes of their own, the
// test programs compiled once by the JDK's javac, hand-made class files.
#pragma once

#include <string>
#include <vector>

namespace kvm_test {

struct Outcome {
    int status = -1;  // the exit code, or -1 when the program did not end normally
    std::string out, err;
};

// Runs the program (argv[0] a path) and waits for it.
Outcome RunProgram(const std::vector<std::string>& argv);

// A new empty folder of this test process.
std::string NewFolder(const std::string& tag);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& contents);

// The corpus and the test programs compiled into one folder by one javac
// call against the class library; compiled once for all test processes of
// the same sources (the folder is named by their hash).
const std::string& CompiledPrograms();
// The corpus programs' names, sorted.
std::vector<std::string> CorpusNames();

// The hand-made class files (make_classes.py), written once per process.
const std::string& HandMadeClasses();

// The JDK's java and our vmrun.
std::string Java();
std::string Vmrun();

}  // namespace kvm_test
