// java_subscriber_applApplication: the application through which Java
// content reaches the phone's installer. At start it subscribes four content
// types at the content dispatcher (resource 0x49), one after the other; when
// the dispatcher hands it a JAD or a JAR it starts the Java download
// delegate with the content (0x7003) and answers the dispatcher when the
// download delegate reports (0x7004). While one content is being installed
// every further dispatch is refused. Object 0xE3 of the UI task's start
// table; one static instance.
#pragma once

#include <cstdint>

#include "java_download_deleg.h"
#include "panel_app.h"
#include "ucs2.h"

constexpr std::uint16_t JAVA_SUBSCRIBER_APPL_OBJECT = 0xE3;

// The content types, subscribed in this order with transaction ids 1 to 4.
constexpr std::uint8_t JAVA_SUBSCRIBER_TYPE_COUNT = 4;
extern const char* const java_subscriber_types[JAVA_SUBSCRIBER_TYPE_COUNT];

// States.
enum : std::uint8_t {
    JAVA_SUBSCRIBER_CONSTRUCTED = 0,
    // 1 to 4: waiting for the answer to subscription 1 to 4.
    JAVA_SUBSCRIBER_WAIT_SUBSCRIBE_1 = 1,
    JAVA_SUBSCRIBER_WAIT_SUBSCRIBE_4 = 4,
    JAVA_SUBSCRIBER_READY = 5,
    JAVA_SUBSCRIBER_INSTALLING = 6,
};

struct java_subscriber_applApplication {
    PanelApp base;
    std::uint8_t state;
    std::uint8_t key;        // transaction key of the dispatch being handled
    void* download;          // the download delegate, none when idle
    // The download delegate's start record: no suite folder, kind 2
    // (content handed over), the owned copies of the data (the download
    // delegate's once sent), of the content's name (its URL when the browser
    // dispatched it) and of its type.
    pJavaDownloadStart start;
};

extern const OocClass java_subscriber_applApplication_Class;

// The start-table entry: makes the static instance with the object number.
void java_subscriber_applApplication_Create(std::uint16_t object);
// The static instance (tests).
java_subscriber_applApplication* java_subscriber_applApplication_Instance();
