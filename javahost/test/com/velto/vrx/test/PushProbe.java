package com.velto.vrx.test;

import com.velto.vrx.data.PushData;
import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;
import com.velto.vrx.emulator.EmulatorHTTPLoader;

import java.util.ArrayList;
import java.util.List;

/** The host's side of the push checks: pushes content through the HTTP
 *  loader, opens file URLs in the browser, and hears what the phone tells
 *  the host of pushes (the content listener's pushed content) and its
 *  warnings (the log listener). The push test's phone-side checks call
 *  these through JNI; they check the display through BootTest's. */
final class PushProbe {
    private PushProbe() {}

    private static final Object lock = new Object();
    private static final List<String> received = new ArrayList<>();
    private static final List<String> warnings = new ArrayList<>();
    private static Browser browser;
    private static Log log;

    static final class Browser extends EmulatorBrowser {
        @Override public void pushReceived(PushData push) {
            synchronized (lock) {
                received.add(push.getMessageType() + "|" + push.getType() + "|"
                             + (push.getData() == null ? 0 : push.getData().length));
                lock.notifyAll();
            }
        }
    }

    static final class Log extends EmulatorDevice {
        @Override public void deviceWarning(String text) {
            synchronized (lock) {
                warnings.add(text);
                lock.notifyAll();
            }
        }
    }

    /** Becomes the content and the log listener. */
    static void listen() {
        browser = new Browser();
        browser.registerContentListener();
        log = new Log();
        log.registerDeviceLogListener();
    }

    /** Pushes `data` with the header text through loaderPushContent. */
    static void push(String type, String headers, byte[] data) {
        new EmulatorHTTPLoader().loaderPushContent(new PushData(type, null, headers, null, data));
    }

    /** Opens `url` in the phone's browser as the host does. */
    static void load(String url) {
        new EmulatorBrowser().browserLoad(url, 0);
    }

    /** Waits until a frame after the last one matched shows the golden
     *  picture `path` (BootTest.expectDisplay); whether the checks failed
     *  so far stayed as they were. */
    static boolean expectDisplay(String path) throws InterruptedException {
        final int before = BootTest.failures();
        BootTest.expectDisplay(path);
        return BootTest.failures() == before;
    }

    /** Waits until the content listener heard `count` pushes: the last as
     *  "MESSAGE-TYPE|TYPE|BYTES", or "" at the limit. */
    static String waitReceived(int count, int ms) throws InterruptedException {
        final long end = System.currentTimeMillis() + ms;
        synchronized (lock) {
            while (received.size() < count) {
                final long left = end - System.currentTimeMillis();
                if (left <= 0) return "";
                lock.wait(left);
            }
            return received.get(count - 1);
        }
    }

    /** Waits until the log listener heard `text` `count` times; the number
     *  heard at the end of the wait. */
    static int waitWarnings(String text, int count, int ms) throws InterruptedException {
        final long end = System.currentTimeMillis() + ms;
        synchronized (lock) {
            while (true) {
                int n = 0;
                for (String w : warnings) n += w.equals(text) ? 1 : 0;
                final long left = end - System.currentTimeMillis();
                if (n >= count || left <= 0) return n;
                lock.wait(left);
            }
        }
    }
}
