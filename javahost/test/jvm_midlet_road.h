// The natives of the Java host's MIDlet road (MidletRoad.java), registered
// on BootTest by the boot test: what the phone's Java launcher was given,
// what the MIDlet printed, and whether its panel is gone again.
#pragma once

#include <jni.h>

#include <string>

// Whether the launcher shows a suite within `ms` and the suite it was given
// last is a folder "MIDLET" in "Temp_memory".
jboolean JNICALL MidletLaunched(JNIEnv* env, jclass, jint ms);
// Whether the MIDlet has printed a line that begins with `line` within `ms`
// (everything it printed since the phone started is searched).
jboolean JNICALL MidletPrinted(JNIEnv* env, jclass, jstring line, jint ms);
// The rest of the first line the MIDlet printed that begins with `line`
// (after it, up to the line's end); empty when there is none yet.
std::string MidletPrintedRest(const std::string& line);
// Whether the launcher's panel is gone within `ms`.
jboolean JNICALL MidletClosed(JNIEnv* env, jclass, jint ms);
// The LCD rectangle {x, y, width, height} of the Java display's current
// zone; zeros without a display.
jintArray JNICALL MidletZone(JNIEnv* env, jclass);

#define R740_MIDLET_ROAD_NATIVES                                                                          \
    {const_cast<char*>("midletLaunched"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(MidletLaunched)}, \
        {const_cast<char*>("midletPrinted"), const_cast<char*>("(Ljava/lang/String;I)Z"),                  \
         reinterpret_cast<void*>(MidletPrinted)},                                                          \
        {const_cast<char*>("midletClosed"), const_cast<char*>("(I)Z"), reinterpret_cast<void*>(MidletClosed)},   \
        {const_cast<char*>("midletZone"), const_cast<char*>("()[I"), reinterpret_cast<void*>(MidletZone)}
