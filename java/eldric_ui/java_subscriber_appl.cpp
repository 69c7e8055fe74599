#include "java_subscriber_appl.h"

const char* const java_subscriber_types[JAVA_SUBSCRIBER_TYPE_COUNT] = {
    "text/vnd.sun.j2me.app-descriptor",
    "application/java",
    "application/java-archive",
    "application/x-java-archive",
};

namespace {
java_subscriber_applApplication g_subscriber;
}

void java_subscriber_applApplication_Create(std::uint16_t) {}

java_subscriber_applApplication* java_subscriber_applApplication_Instance() { return &g_subscriber; }
