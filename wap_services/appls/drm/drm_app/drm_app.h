// The DRM message application (object 0x61 of the UI task): it subscribes
// for "application/vnd.oma.drm.message" at the content dispatcher, has each
// offered message unpacked into its plain content part and dispatches that
// under the received content's name, so that the application subscribed for
// the inner type gets it. A message that cannot be handed on shows an error
// note. The offer is answered (success) only once its content was handed on
// or the note was closed, so the dispatcher does not offer it again.
#pragma once

#include <cstdint>

#include "cm_source.h"
#include "panel.h"
#include "panel_app.h"

constexpr std::uint16_t DRM_APP_OBJECT = 0x61;
constexpr char DRM_APP_CONTENT_TYPE[] = "application/vnd.oma.drm.message";
// The error note's text.
constexpr std::uint16_t DRM_APP_TEXT_ERROR = 3096;

// States.
constexpr std::uint8_t DRM_APP_IDLE = 0;
constexpr std::uint8_t DRM_APP_SUBSCRIBING = 1;
constexpr std::uint8_t DRM_APP_READY = 2;
constexpr std::uint8_t DRM_APP_HANDING_ON = 3;
constexpr std::uint8_t DRM_APP_NOTE = 4;

// Events of the state machine.
constexpr std::uint8_t DRM_EV_START = 0;
constexpr std::uint8_t DRM_EV_SUBSCRIBED = 1;
constexpr std::uint8_t DRM_EV_OFFER = 2;
constexpr std::uint8_t DRM_EV_DISPATCHED = 3;
constexpr std::uint8_t DRM_EV_FAILED = 4;
constexpr std::uint8_t DRM_EV_NOTE_CLOSED = 5;

struct DrmApp {
    PanelApp base;
    std::uint8_t state;
    CM_Source* pIncomingSource;
    CM_Source* pOutgoingSource;
    std::uint8_t key;           // the dispatch key of the offer being handled
    std::uint8_t offerWaiting;  // 1 while that offer awaits its answer
};

extern const OocClass DrmApp_Class;
extern const PANEL_DEFINITION drm_app_error_note;

// Start-table creation: the static instance registered as `object`.
void DrmApp_Create(std::uint16_t object);
DrmApp* DrmApp_Instance();
