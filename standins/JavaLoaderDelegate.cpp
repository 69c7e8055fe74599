#include "JavaLoaderDelegate.h"

void* java_loader_delegate_Create() { return nullptr; }

std::vector<JavaLoaderRequestView> JavaLoaderRequestsForTest() { return {}; }
void JavaLoaderResetForTest() {}
int JavaLoaderDelegatesForTest() { return 0; }
