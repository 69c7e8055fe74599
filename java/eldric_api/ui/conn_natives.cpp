// The natives of a MIDlet's HTTP connection over the phone's own HTTP stack.
#include "conn_natives.h"

#include "JavaLoaderDelegate.h"
#include "SimStatusCounters.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::NativeCall;

void Open0(NativeCall& call) { call.raise("java/io/IOException"); }
void Connect0(NativeCall& call) { call.raise("java/io/IOException"); }
void Write0(NativeCall& call) { call.return_int(call.int_arg(3)); }
void Read0(NativeCall& call) { call.return_int(-1); }
void Close0(NativeCall&) {}
void SetRequestMethod0(NativeCall&) {}
void SetRequestProperty0(NativeCall&) {}
void GetResponseCode0(NativeCall& call) { call.raise("java/io/IOException"); }
void GetResponseMessage0(NativeCall& call) { call.raise("java/io/IOException"); }
void GetFirstHeaderEntry0(NativeCall& call) { call.return_ref(0); }
void GetNextHeaderEntry0(NativeCall& call) { call.return_ref(0); }
void LoaderStop0(NativeCall&) {}
void AddRequest0(NativeCall&) { SimJavaHttpRequestCount(1); }
void AddResponse0(NativeCall&) { SimJavaHttpResponseCount(1); }
void InitializeInternal(NativeCall&) {}

const kvm::NativeMethod kWapMethods[] = {
    {"open0", "(Ljava/lang/String;IZ)V", Open0},
    {"connect0", "(Ljava/lang/String;)V", Connect0},
    {"write0", "([BII)I", Write0},
    {"read0", "([BII)I", Read0},
    {"close0", "()V", Close0},
};
const kvm::NativeTable kWapTable = {"com/velto/mid/impl/ujx/io/protocol/internal/wap/Protocol", kWapMethods,
                                    sizeof kWapMethods / sizeof kWapMethods[0]};

const kvm::NativeMethod kHttpMethods[] = {
    {"setRequestMethod0", "(Ljava/lang/String;)V", SetRequestMethod0},
    {"setRequestProperty0", "(Ljava/lang/String;Ljava/lang/String;)V", SetRequestProperty0},
    {"getResponseCode0", "()I", GetResponseCode0},
    {"getResponseMessage0", "()Ljava/lang/String;", GetResponseMessage0},
    {"getFirstHeaderEntry0", "()Ljava/lang/String;", GetFirstHeaderEntry0},
    {"getNextHeaderEntry0", "()Ljava/lang/String;", GetNextHeaderEntry0},
    {"loaderstop0", "()V", LoaderStop0},
    {"AddRequest0", "()V", AddRequest0},
    {"AddResponse0", "()V", AddResponse0},
};
const kvm::NativeTable kHttpTable = {"com/sun/midp/io/j2me/http/Protocol", kHttpMethods,
                                     sizeof kHttpMethods / sizeof kHttpMethods[0]};

const kvm::NativeMethod kNetworkMethods[] = {
    {"initializeInternal", "()V", InitializeInternal},
};
const kvm::NativeTable kNetworkTable = {"com/sun/cldc/io/NetworkConnectionBase", kNetworkMethods, 1};

}  // namespace

void conn_natives_add(Tables& tables) {
    tables.push_back(&kWapTable);
    tables.push_back(&kHttpTable);
    tables.push_back(&kNetworkTable);
}

}  // namespace eldric_ui

void java_conn_wake() {}
void java_conn_error_set() {}
bool java_conn_open() { return false; }
