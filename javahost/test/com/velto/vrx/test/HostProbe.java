package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;
import com.velto.vrx.emulator.EmulatorWMLBrowser;

import java.util.ArrayList;
import java.util.List;

/** The host's side of the booted-phone page checks: opens pages and decks
 *  in the browser, presses the phone's keys as the user does, and hears the
 *  WML context listener's variables and the history listener's entries.
 *  The tests' phone-side checks call these through JNI (host_probe.h); they
 *  check the display through BootTest's. */
final class HostProbe {
    private HostProbe() {}

    private static final Object lock = new Object();
    // "name=value" of each variable change, "cleared" of each new context,
    // "pushed URL" of each history entry, "back" of each step back, "trimmed"
    // and "history cleared", in the order heard.
    private static final List<String> heard = new ArrayList<>();
    private static Wml wml;
    private static Browser browser;
    private static final EmulatorDevice device = new EmulatorDevice();

    static final class Wml extends EmulatorWMLBrowser {
        @Override public void contextVariableChanged(String name, String value) { add(name + "=" + value); }
        @Override public void contextVariablesCleared() { add("cleared"); }
    }

    static final class Browser extends EmulatorBrowser {
        @Override public void browserRequestSent(com.velto.vrx.data.BrowserRequest r) { add("sent " + r.getUrl()); }
        @Override public void browserResponseReceived(com.velto.vrx.data.BrowserResponse r) {
            add("received " + r.getStatus() + " " + r.getContentType() + " " +
                new String(r.getBody(), java.nio.charset.StandardCharsets.UTF_8));
        }
        @Override public void historyPushed(String url) { add("pushed " + url); }
        @Override public void historyBack() { add("back"); }
        @Override public void historyTrimmed() { add("trimmed"); }
        @Override public void historyCleared() { add("history cleared"); }
    }

    private static void add(String what) {
        synchronized (lock) {
            heard.add(what);
            lock.notifyAll();
        }
    }

    /** Becomes the WML context and the history listener. */
    static void listen() {
        wml = new Wml();
        wml.registerWMLContextListener();
        browser = new Browser();
        browser.registerHistoryListener();
    }

    /** Also the content listener: "sent URL" of each request, "received
     *  STATUS TYPE BODY" of each response. */
    static void listenContent() { browser.registerContentListener(); }

    /** How many calls were heard so far: a mark for waitHeard. */
    static int mark() {
        synchronized (lock) {
            return heard.size();
        }
    }

    /** Waits until a call heard after `mark` equals `what`; whether it came
     *  within `ms`. */
    static boolean waitHeard(int mark, String what, int ms) throws InterruptedException {
        final long end = System.currentTimeMillis() + ms;
        synchronized (lock) {
            for (;;) {
                for (int i = Math.max(mark, 0); i < heard.size(); ++i)
                    if (heard.get(i).equals(what)) return true;
                final long left = end - System.currentTimeMillis();
                if (left <= 0) return false;
                lock.wait(left);
            }
        }
    }

    /** The calls heard after `mark`, joined by " | ". */
    static String heardSince(int mark) {
        synchronized (lock) {
            return String.join(" | ", heard.subList(Math.min(Math.max(mark, 0), heard.size()), heard.size()));
        }
    }

    /** Opens `url` in the phone's browser as the host does. */
    static void load(String url) { new EmulatorBrowser().browserLoad(url, 0); }

    /** A press and release of the key with the host's number `key`. */
    static void press(int key) {
        device.deviceSetKeyState(key, true);
        device.deviceSetKeyState(key, false);
    }

    /** The key with the host's number `key` pressed (`down`) or released:
     *  between the two the key is held. */
    static void key(int key, boolean down) { device.deviceSetKeyState(key, down); }

    /** Waits until a frame after the last one matched shows the golden
     *  picture `path` (BootTest.expectDisplay); whether it did. */
    static boolean expectDisplay(String path) throws InterruptedException {
        final int before = BootTest.failures();
        BootTest.expectDisplay(path);
        return BootTest.failures() == before;
    }
}
