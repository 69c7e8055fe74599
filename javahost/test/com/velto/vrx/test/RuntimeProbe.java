package com.velto.vrx.test;

/** Reaches into the emulator's runtime for the tests: raises runtime events
 *  on runtime-side threads and reads the stand-ins. The test program that
 *  starts the Java VM registers these methods. */
final class RuntimeProbe {
    private RuntimeProbe() {}

    /** A browser request, then a history push, raised on one runtime thread. */
    static native void raiseRequestAndHistory(String url, String headers, byte[] body);
    static native void raiseWindowProperties(int x, int y, int width, int height, String title);
    /** Every other queued notification, in the order of the callback table. */
    static native void raiseOtherNotifications();
    /** The direct callbacks, on a runtime thread. */
    static native void raiseDirectCallbacks(int frameBytes);
    /** Pushes `count` warnings "queued warning" on a runtime thread; the push
     *  count starts at 0. */
    static native void startWarnings(int count);
    static native boolean waitPushed(int count, int ms);
    /** Whether `count` callbacks wait in the host callback queue within
     *  `ms` milliseconds, the phone's own among them. */
    static native boolean waitQueued(int count, int ms);
    static native boolean waitIdle(int ms);
    static native long liveRecords();
    static native String configString(String name);
    static native int loadCalls();
    static native int keyPosts();
    static native boolean waitKeysTaken(int ms);
    static native int contentPushes();
    static native String wapProxy();
    static native String wapGateway();
    static native int shutdowns();
    /** Whether the phone's start-URL application took the host URL within
     *  `ms` milliseconds. */
    static native boolean waitStartUrl(String url, int ms);
}
