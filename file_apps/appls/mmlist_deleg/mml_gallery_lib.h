// The gallery library: a phone task of its own that runs the media lists'
// slow work (reading and sorting folders) outside the UI task, one request
// at a time in posting order. A request names a list's framework object and
// an event; the task calls the event on the object, and the finished request
// comes back to the list's task as a delegated-call reply (resource 0xE1,
// message id 5) that the list's event tables deliver as the completion
// event. The first list that uses the library makes the task, the last one
// to leave deletes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "cl_synctask.h"

// The request the task is running; null between requests.
extern std::atomic<DelegRPC*> GalleryLib_RPC;

// Counts a user (a registered list's framework object). The first one makes
// the task, which then acts for that list (its registration, the UI task's
// timer lists). 1; 0 when the task cannot be made (nothing is counted).
int GalleryLib_AddUser(void* list);
// Counts a user off; the last one deletes the task, which must not be
// running a request then. 1; 0 when there was no user.
int GalleryLib_RemoveUser();
// Posts a request: the event with three arguments is called on the list in
// the task, and its completion is delivered to the list as `completion`
// (0: as the request event itself) with the event's result (-1 when the
// request aborted). 1; 0 when nothing was posted (no task, a full queue).
int GalleryLib_Post(void* list, std::uint16_t event, OocWord first, OocWord second, OocWord third,
                    std::uint16_t completion);
// The task id of the library's task, -1 when there is none.
int GalleryLib_TaskId();
// The number of users.
std::uint32_t GalleryLib_Users();

// The text id of a fixed folder's localised name, 0 for other ids.
std::uint16_t GalleryLib_FolderText(std::uint32_t folder);

// Sorts `count` items with `less` (a strict weak order) inside a request of
// the task. Each comparison first lets the scheduler run, so the UI task
// handles its events during a long sort. A comparison may abort the request
// (C_SyncTask::AbortCall, e.g. when the list closed meanwhile): the sort
// stops there, the items stay as they were (each exactly once) and the
// result is 0; else the items are sorted and the result is 1.
using GalleryLib_Less = bool (*)(const void* a, const void* b, void* context);
int GalleryLib_Sort(void** items, std::size_t count, GalleryLib_Less less, void* context);
