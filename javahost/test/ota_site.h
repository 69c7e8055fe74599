// The over-the-air site of the Java download test: ota_server.py on
// 127.0.0.1 serving a folder of its own, and what the test reads of its
// log, as natives of the Java driver.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

struct OtaSite {
    std::string folder;  // what the server serves; the driver writes its suites here
    std::string log;     // one request line, header or body a line
    std::string base;    // "http://127.0.0.1:PORT/"; empty when the server did not start
    int pid = -1;
};

// Starts `script` (ota_server.py) on a fresh folder; the site's base is
// empty when it did not start. The server ends with OtaSiteEnd or with this
// process.
OtaSite OtaSiteStart(const std::string& script);
void OtaSiteEnd(const OtaSite& site);

// The site the natives read (set by the test before the driver runs).
void OtaSiteUse(const OtaSite* site);
// The server's log so far, line by line.
std::vector<std::string> OtaSiteLog();

// otaSaw(String line, int ms): whether a line of the log equals `line`
// within `ms`. otaLog(): the whole log. otaRequests(String requestLine):
// how many requests began with the line ("GET /app.jar") so far.
// otaHeader(String requestLine, int nth, String name): the value of the
// header `name` of the nth (from 0) such request; null without.
// otaBody(String requestLine, int nth): the JSON body line ("BODY ...") of
// the nth such request without "BODY "; null without.
#define R740_OTA_SITE_NATIVES                                                                                    \
    {const_cast<char*>("otaSaw"), const_cast<char*>("(Ljava/lang/String;I)Z"), reinterpret_cast<void*>(OtaSaw)},  \
        {const_cast<char*>("otaLog"), const_cast<char*>("()Ljava/lang/String;"), reinterpret_cast<void*>(OtaLog)}, \
        {const_cast<char*>("otaRequests"), const_cast<char*>("(Ljava/lang/String;)I"),                           \
         reinterpret_cast<void*>(OtaRequests)},                                                                   \
        {const_cast<char*>("otaHeader"), const_cast<char*>("(Ljava/lang/String;ILjava/lang/String;)Ljava/lang/String;"), \
         reinterpret_cast<void*>(OtaHeader)},                                                                     \
        {const_cast<char*>("otaBody"), const_cast<char*>("(Ljava/lang/String;I)Ljava/lang/String;"),             \
         reinterpret_cast<void*>(OtaBody)}

jboolean JNICALL OtaSaw(JNIEnv* env, jclass, jstring line, jint ms);
jstring JNICALL OtaLog(JNIEnv* env, jclass);
jint JNICALL OtaRequests(JNIEnv* env, jclass, jstring requestLine);
jstring JNICALL OtaHeader(JNIEnv* env, jclass, jstring requestLine, jint nth, jstring name);
jstring JNICALL OtaBody(JNIEnv* env, jclass, jstring requestLine, jint nth);
