// Runs a Java-side test driver in a Java VM of the test program's own: a
// scratch folder for the emulator's configuration, state and data, then the
// VM with the Java host on its class path, the driver's natives registered
// and its static int run() called.
#pragma once

#include <jni.h>

#include <string>

// Creates the scratch folder (a fresh configuration, state and data folder,
// the runtime's settings file holding `ini`, no window, no options from the
// environment) and makes it the current folder. Empty on failure.
std::string JvmTestScratch(const char* prefix, const char* ini);

struct JvmDriverRun {
    JavaVM* jvm = nullptr;  // null when the VM could not be created
    int failures = 1;       // the driver's result; 1 when it could not run or threw
};

// Usage: PROGRAM CLASSPATH LIBRARY. Registers `natives` on `nativeClass` and
// calls `driverClass`.run().
JvmDriverRun JvmRunDriver(int argc, char** argv, const char* nativeClass, const JNINativeMethod* natives,
                          int count, const char* driverClass);
