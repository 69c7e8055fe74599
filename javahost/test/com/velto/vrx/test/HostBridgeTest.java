package com.velto.vrx.test;

import com.velto.vrx.data.BrowserRequest;
import com.velto.vrx.data.BrowserResponse;
import com.velto.vrx.data.PushData;
import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;
import com.velto.vrx.emulator.EmulatorHTTPLoader;
import com.velto.vrx.emulator.EmulatorWMLBrowser;

import java.awt.Dimension;
import java.awt.Point;
import java.io.Serializable;
import java.util.Arrays;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicInteger;

/** Drives the emulator library through its host classes and checks what the
 *  listeners receive. run() returns the number of failed checks. */
public final class HostBridgeTest {
    private static final long WAIT_MS = 60000;
    private static final String WORKER = "JNIManager";
    /** The text of the warnings RuntimeProbe.startWarnings pushes. */
    private static final String QUEUED_WARNING = "queued warning";

    /** One listener call: the method, its argument and the calling thread. */
    static final class Event {
        final String method;
        final Object value;
        final Thread thread;

        Event(String method, Object value) {
            this.method = method;
            this.value = value;
            this.thread = Thread.currentThread();
        }

        @Override
        public String toString() { return method + "(" + value + ") on " + thread.getName(); }
    }

    static final BlockingQueue<Event> events = new LinkedBlockingQueue<>();
    static final CountDownLatch hostPushReported = new CountDownLatch(1);

    static void record(String method, Object value) { events.add(new Event(method, value)); }

    static final class Device extends EmulatorDevice {
        final AtomicInteger warnings = new AtomicInteger();
        volatile CountDownLatch blockEntered;
        volatile CountDownLatch blockRelease;

        @Override public void deviceStateChanged(int state) { record("deviceStateChanged", state); }
        @Override public void deviceShowDebugViews(boolean shown) { record("deviceShowDebugViews", shown); }
        @Override public void deviceError(String text) { record("deviceError", text); }
        @Override public void deviceDebug(String text) { record("deviceDebug", text); }
        @Override public void devicePropertyChanged(String name, Serializable value) {
            record("devicePropertyChanged", new Object[] {name, value});
        }
        @Override public void deviceLCDInitialized(int width, int height) {
            record("deviceLCDInitialized", new Dimension(width, height));
        }
        @Override public void deviceLCDChanged(int depth, byte[] frame) {
            record("deviceLCDChanged", new Object[] {depth, frame});
        }
        @Override public void deviceBackLightChanged(float level) { record("deviceBackLightChanged", level); }
        @Override public void deviceVibrationChanged(boolean on) { record("deviceVibrationChanged", on); }

        /** Warnings are counted, not recorded; while a block is armed the
         *  next of the probe's own warnings waits inside the listener. Any
         *  other warning passes: the worker may still be inside the call of
         *  the phone's last one, its text already seen, when a block is
         *  armed. */
        @Override public void deviceWarning(String text) {
            warnings.incrementAndGet();
            if (!QUEUED_WARNING.equals(text)) return;
            CountDownLatch entered = blockEntered;
            CountDownLatch release = blockRelease;
            if (entered == null || release == null) return;
            blockEntered = null;
            entered.countDown();
            try {
                release.await(WAIT_MS, TimeUnit.MILLISECONDS);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    static final class Browser extends EmulatorBrowser {
        @Override public void browserRequestSent(BrowserRequest request) { record("browserRequestSent", request); }
        @Override public void browserResponseReceived(BrowserResponse response) {
            record("browserResponseReceived", response);
        }
        /** The phone's report of the content pushed in below ("text/plain",
         *  one byte) comes whenever the phone has taken it: counted, not
         *  recorded. */
        @Override public void pushReceived(PushData push) {
            if ("Received".equals(push.getMessageType()) && "text/plain".equals(push.getType())
                && push.getData() != null && push.getData().length == 1) {
                hostPushReported.countDown();
                return;
            }
            record("pushReceived", push);
        }
        @Override public void historyPushed(String url) { record("historyPushed", url); }
        @Override public void historyRefreshed(String url) { record("historyRefreshed", url); }
        @Override public void historyPopped() { record("historyPopped", null); }
        @Override public void historyBack() { record("historyBack", null); }
        @Override public void historyCleared() { record("historyCleared", null); }
        @Override public void historyTrimmed() { record("historyTrimmed", null); }
    }

    static final class WmlBrowser extends EmulatorWMLBrowser {
        @Override public void contextVariableChanged(String name, String value) {
            record("contextVariableChanged", name + "=" + value);
        }
        @Override public void contextVariablesCleared() { record("contextVariablesCleared", null); }
    }

    private static int passed;
    private static int failed;

    static void check(boolean ok, String what) {
        if (ok) {
            passed++;
        } else {
            failed++;
            System.out.println("FAILED: " + what);
        }
    }

    static Event next() throws InterruptedException { return events.poll(WAIT_MS, TimeUnit.MILLISECONDS); }

    /** Whether the event is one the phone's browser gives of its own pages
     *  (the page opened below, and the history's end at shutdown). */
    static boolean fromTheBrowser(Event e) {
        return e.method.startsWith("history") || e.method.startsWith("browser") ||
               e.method.equals("contextVariablesCleared");
    }

    /** The next event that is not the browser's own. */
    static Event nextPastTheBrowser() throws InterruptedException {
        Event e;
        while ((e = next()) != null && fromTheBrowser(e)) {}
        return e;
    }

    /** The next event, which must be `method`. */
    static Event expect(String method) throws InterruptedException {
        Event e = next();
        check(e != null && e.method.equals(method), "expected " + method + ", got " + e);
        return e != null && e.method.equals(method) ? e : null;
    }

    interface Call {
        void run() throws Exception;
    }

    static void expectUnsupported(String text, Call call) {
        try {
            call.run();
            check(false, "no exception, expected \"" + text + "\"");
        } catch (UnsupportedOperationException e) {
            check(text.equals(e.getMessage()), "message \"" + e.getMessage() + "\", expected \"" + text + "\"");
        } catch (Exception e) {
            check(false, "unexpected " + e + " for \"" + text + "\"");
        }
    }

    static void expectQuiet(String what, Call call) {
        try {
            call.run();
            check(true, what);
        } catch (Exception e) {
            check(false, what + " threw " + e);
        }
    }

    public static int run() {
        try {
            runAll();
        } catch (Throwable t) {
            failed++;
            System.out.println("FAILED: " + t);
            t.printStackTrace(System.out);
        }
        System.out.println(passed + " passed, " + failed + " failed");
        return failed;
    }

    static void runAll() throws Exception {
        Device device = new Device();
        Browser browser = new Browser();
        WmlBrowser wml = new WmlBrowser();
        EmulatorHTTPLoader loader = new EmulatorHTTPLoader();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        device.registerDevicePropertyListener();
        device.registerDeviceGUIListener();
        browser.registerContentListener();
        browser.registerHistoryListener();
        wml.registerWMLContextListener();
        loader.registerHTTPCacheListener();
        loader.registerHTTPCookiesListener();
        check(events.isEmpty(), "registration calls no listener");

        // A property set before power-on is stored; null texts are ignored.
        device.deviceSetProperty("title", "Bridge");
        check("Bridge".equals(RuntimeProbe.configString("title")), "title stored before power-on");
        expectQuiet("deviceSetProperty with a null name", () -> device.deviceSetProperty(null, "x"));
        expectQuiet("deviceSetProperty with a null value", () -> device.deviceSetProperty("title", null));

        // State 1 on the caller's thread, state 2 from the simulation thread.
        device.deviceInitialize();
        Event e = expect("deviceStateChanged");
        check(e != null && Integer.valueOf(1).equals(e.value) && e.thread == Thread.currentThread(),
              "deviceStateChanged(1) on the caller's thread: " + e);
        device.devicePowerOn();
        // While the phone starts, its graphics task initialises the display:
        // deviceLCDInitialized(128, 128) once, before or after state 2.
        e = null;
        boolean lcdInitialized = false;
        while (e == null || !lcdInitialized) {
            Event n = next();
            if (n != null && n.method.equals("deviceLCDInitialized") && !lcdInitialized) {
                check(new Dimension(128, 128).equals(n.value), "deviceLCDInitialized(128, 128) at start: " + n);
                lcdInitialized = true;
            } else if (n != null && n.method.equals("deviceStateChanged") && e == null) {
                e = n;
            } else {
                check(false, "expected deviceStateChanged and deviceLCDInitialized, got " + n);
                break;
            }
        }
        check(e != null && Integer.valueOf(2).equals(e.value) && e.thread != Thread.currentThread(),
              "deviceStateChanged(2) from the simulation thread: " + e);
        // The simulation thread runs for the life of the process: attached as
        // a daemon, it never holds the VM's shutdown up.
        check(e != null && e.thread.isDaemon(), "the simulation thread is attached as a daemon");

        // A request and a history push, in order, on the worker.
        byte[] body = "a=1&b=2".getBytes("US-ASCII");
        String url = "http://example.invalid/deck.wml";
        RuntimeProbe.raiseRequestAndHistory(url, "Accept: text/vnd.wap.wml", body);
        e = expect("browserRequestSent");
        check(e != null && new BrowserRequest(url, "GET", "Accept: text/vnd.wap.wml", body).equals(e.value),
              "an equal BrowserRequest: " + e);
        check(e != null && WORKER.equals(e.thread.getName()), "request on the worker: " + e);
        Thread worker = e == null ? null : e.thread;
        e = expect("historyPushed");
        check(e != null && url.equals(e.value) && WORKER.equals(e.thread.getName()),
              "historyPushed(url) on the worker after the request: " + e);
        check(RuntimeProbe.waitIdle((int) WAIT_MS), "queue drains");
        if (worker != null) {
            worker.join(WAIT_MS);
            check(!worker.isAlive(), "the worker detaches after each item");
        }

        // Window properties with their true values.
        RuntimeProbe.raiseWindowProperties(10, 20, 200, 300, "Phone");
        e = expect("devicePropertyChanged");
        Object[] p = e == null ? null : (Object[]) e.value;
        check(p != null && "device.window.location".equals(p[0]) && new Point(10, 20).equals(p[1]),
              "location as Point(10, 20): " + (p == null ? null : Arrays.toString(p)));
        e = expect("devicePropertyChanged");
        p = e == null ? null : (Object[]) e.value;
        check(p != null && "device.window.size".equals(p[0]) && p[1] instanceof Dimension
                      && ((Dimension) p[1]).width == 200 && ((Dimension) p[1]).height == 300,
              "size as Dimension(width 200, height 300): " + (p == null ? null : Arrays.toString(p)));
        e = expect("devicePropertyChanged");
        p = e == null ? null : (Object[]) e.value;
        check(p != null && "device.window.title".equals(p[0]) && "Phone".equals(p[1]), "title as String");

        // Every other queued callback.
        RuntimeProbe.raiseOtherNotifications();
        e = expect("browserResponseReceived");
        check(e != null && new BrowserResponse("http://example.invalid/r", 200, "http://example.invalid/r",
                                               "text/vnd.wap.wml", "UTF-8", "X-A: 1", new byte[] {1, 2, 3}, true)
                                   .equals(e.value), "an equal BrowserResponse: " + e);
        e = expect("pushReceived");
        check(e != null && new PushData("application/vnd.wap.sic", "ISO-8859-1", "X-Push: 1", "Received",
                                        new byte[] {9, 8}).equals(e.value), "an equal PushData: " + e);
        e = expect("pushReceived");
        check(e != null && new PushData("application/vnd.wap.sic", "ISO-8859-1",
                                        "Content-Type:application/vnd.wap.sic\nX-Wap-Application-Id:4\n", "Received",
                                        new byte[] {7}).equals(e.value), "a received push as PushData: " + e);
        check(expect("historyBack") != null, "historyBack");
        check(expect("historyPopped") != null, "historyPopped");
        check(expect("historyTrimmed") != null, "historyTrimmed");
        check(expect("historyCleared") != null, "historyCleared");
        e = expect("deviceShowDebugViews");
        check(e != null && Boolean.TRUE.equals(e.value), "deviceShowDebugViews(true)");
        check(expect("contextVariablesCleared") != null, "contextVariablesCleared");
        e = expect("contextVariableChanged");
        check(e != null && "name=value".equals(e.value), "contextVariableChanged(name, value): " + e);
        check(RuntimeProbe.waitIdle((int) WAIT_MS), "queue drains");
        check(device.warnings.get() == 1, "deviceWarning once, got " + device.warnings.get());

        // The direct callbacks.
        RuntimeProbe.raiseDirectCallbacks(300);
        e = expect("deviceLCDInitialized");
        check(e != null && new Dimension(128, 128).equals(e.value), "deviceLCDInitialized(128, 128)");
        e = expect("deviceLCDChanged");
        Object[] lcd = e == null ? null : (Object[]) e.value;
        check(lcd != null && Integer.valueOf(8).equals(lcd[0]) && ((byte[]) lcd[1]).length == 300,
              "deviceLCDChanged with the frame's 300 bytes");
        e = expect("deviceError");
        check(e != null && "error text".equals(e.value), "deviceError");
        e = expect("deviceDebug");
        check(e != null && "debug text".equals(e.value), "deviceDebug");
        e = expect("deviceBackLightChanged");
        check(e != null && Float.valueOf(0.5f).equals(e.value), "deviceBackLightChanged(0.5)");
        e = expect("deviceVibrationChanged");
        check(e != null && Boolean.TRUE.equals(e.value), "deviceVibrationChanged(true)");
        e = expect("historyRefreshed");
        check(e != null && "http://example.invalid/again".equals(e.value), "historyRefreshed");

        // Calls that are never supported.
        expectUnsupported("Error : BrowserBack not supported!", browser::browserBack);
        expectUnsupported("Error : BrowserForward not supported!", browser::browserForward);
        expectUnsupported("Error : BrowserReload not supported!", browser::browserReload);
        expectUnsupported("Error : BrowserCancel not supported!", browser::browserCancel);
        expectUnsupported("Error : loaderGetCacheURLs not supported!", loader::loaderGetCacheURLs);
        expectUnsupported("Error : loaderGetCookies not supported!", loader::loaderGetCookies);
        expectUnsupported("Error : loaderGetCachedContent not supported!", () -> loader.loaderGetCachedContent("x"));
        expectUnsupported("Error : loaderClearCache not supported!", loader::loaderClearCache);
        expectUnsupported("Error : loaderClearCookies not supported!", loader::loaderClearCookies);
        expectUnsupported("Error : BrowserNewContext not supported!", wml::browserNewContext);
        expectUnsupported("Error : BrowserRefresh not supported!", wml::browserRefresh);
        expectUnsupported("Error : BrowserSetContextVar not supported!", () -> wml.browserSetContextVar("a", "b"));
        expectQuiet("browserSetContextVar with a null name", () -> wml.browserSetContextVar(null, "b"));

        // Host calls that reach the runtime while it runs.
        device.deviceSetKeyState(5, true);
        check(RuntimeProbe.keyPosts() == 1, "deviceSetKeyState posts a key");
        browser.browserLoad("http://example.invalid/start.wml", 0);
        check(RuntimeProbe.loadCalls() == 1, "browserLoad loads the URL");

        expectQuiet("browserLoad with a null URL", () -> browser.browserLoad(null, 0));
        loader.loaderPushContent(new PushData("text/plain", null, "Content-Type: text/plain", null, new byte[] {1}));
        check(RuntimeProbe.contentPushes() == 1, "loaderPushContent pushes the content");
        expectQuiet("loaderPushContent(null)", () -> loader.loaderPushContent(null));
        expectQuiet("loaderPushContent without a type",
                    () -> loader.loaderPushContent(new PushData(null, null, "H: 1", null, new byte[] {1})));
        expectQuiet("loaderPushContent without data",
                    () -> loader.loaderPushContent(new PushData("text/plain", null, "H: 1", null, null)));
        check(RuntimeProbe.contentPushes() == 1, "incomplete content is not pushed");
        try {
            loader.loaderPushContent("not content");
            check(false, "loaderPushContent of an object without the content methods throws");
        } catch (IllegalArgumentException x) {
            check("thrown from C code".equals(x.getMessage()), "IllegalArgumentException \"thrown from C code\"");
        }

        // The WAP settings bridge: properties set while the phone runs reach
        // the browser's active settings set.
        device.deviceSetProperty("HttpProxy", "proxy.example.invalid:3128");
        device.deviceSetProperty("UseHTTPProxy", "true");
        device.deviceSetProperty("WapGatewayIPAddress", "10.1.2.3");
        check("proxy.example.invalid:3128 on".equals(RuntimeProbe.wapProxy()),
              "proxy in the settings set: " + RuntimeProbe.wapProxy());
        check("10.1.2.3".equals(RuntimeProbe.wapGateway()), "gateway in the settings set: " + RuntimeProbe.wapGateway());
        check("proxy.example.invalid:3128".equals(RuntimeProbe.configString("HttpProxy")),
              "HttpProxy also in the configuration");

        // The phone took the URL loaded above: it reached the start-URL
        // application.
        check(RuntimeProbe.waitStartUrl("http://example.invalid/start.wml", (int) WAIT_MS),
              "browserLoad: the URL reaches the phone's start-URL application");

        // While a listener blocks, 100 callbacks queue and the 101st waits.
        CountDownLatch entered = new CountDownLatch(1);
        CountDownLatch release = new CountDownLatch(1);
        device.blockRelease = release;
        device.blockEntered = entered;
        int before = device.warnings.get();
        RuntimeProbe.startWarnings(1);
        check(entered.await(WAIT_MS, TimeUnit.MILLISECONDS), "the worker is inside the listener");
        // A request and a history entry of the phone's take two places first.
        RuntimeProbe.raiseRequestAndHistory("http://example.invalid/queued", "H: 1", new byte[0]);
        RuntimeProbe.startWarnings(101);
        // The queue fills with the probe's warnings and with whatever the
        // phone's browser reports meanwhile of the page opened above.
        check(RuntimeProbe.waitQueued(100, (int) WAIT_MS), "100 callbacks are queued");
        check(!RuntimeProbe.waitPushed(101, 300), "the 101st push waits while the queue is full");
        release.countDown();
        check(RuntimeProbe.waitPushed(101, (int) WAIT_MS), "the 101st push completes once the worker takes one");
        check(RuntimeProbe.waitIdle((int) WAIT_MS), "queue drains");
        check(device.warnings.get() == before + 102, "all 102 warnings arrive, got " + (device.warnings.get() - before));
        check(RuntimeProbe.liveRecords() == 0, "no record alive after the queue drains: " + RuntimeProbe.liveRecords());

        // Unregistering with items queued skips them and frees their records.
        entered = new CountDownLatch(1);
        release = new CountDownLatch(1);
        device.blockRelease = release;
        device.blockEntered = entered;
        before = device.warnings.get();
        RuntimeProbe.startWarnings(1);
        check(entered.await(WAIT_MS, TimeUnit.MILLISECONDS), "the worker is inside the listener again");
        RuntimeProbe.startWarnings(50);
        check(RuntimeProbe.waitPushed(50, (int) WAIT_MS), "50 callbacks are queued");
        device.unregisterDeviceLogListener();
        release.countDown();
        check(RuntimeProbe.waitIdle((int) WAIT_MS), "queue drains after the unregistration");
        check(device.warnings.get() == before + 1, "queued warnings of an unregistered listener are skipped");
        check(RuntimeProbe.liveRecords() == 0, "no record alive after the skipped items: " + RuntimeProbe.liveRecords());
        device.blockRelease = null;
        device.registerDeviceLogListener();

        // The phone took the content pushed in above and told the host.
        check(hostPushReported.await(WAIT_MS, TimeUnit.MILLISECONDS), "the pushed content is reported as received");
        // And read the key posted above: its keyboard server looks on a
        // timer of the phone's, late on a loaded host, and a key read between
        // the counts below would pass for an effect of the calls.
        check(RuntimeProbe.waitKeysTaken((int) WAIT_MS), "the phone read the key posted above");

        // Shut down: state 3 is reported; afterwards the calls do nothing.
        // The page opened above loads in the phone's browser meanwhile: what
        // its listeners hear of it (and of the history's end) is passed over.
        device.deviceShutdown();
        e = nextPastTheBrowser();
        check(e != null && e.method.equals("deviceStateChanged") && Integer.valueOf(3).equals(e.value),
              "deviceStateChanged(3): " + e);
        while ((e = events.poll()) != null)
            check(fromTheBrowser(e) || (e.method.equals("deviceStateChanged") && Integer.valueOf(3).equals(e.value)),
                  "only state 3 again at shutdown: " + e);
        check(RuntimeProbe.shutdowns() == 1, "the runtime's shutdown ran once");
        int loads = RuntimeProbe.loadCalls();
        int keys = RuntimeProbe.keyPosts();
        int pushes = RuntimeProbe.contentPushes();
        expectQuiet("deviceInitialize after shutdown", device::deviceInitialize);
        expectQuiet("devicePowerOn after shutdown", device::devicePowerOn);
        expectQuiet("deviceShutdown after shutdown", device::deviceShutdown);
        check(events.isEmpty(), "no state is reported after shutdown: " + events.peek());
        check(RuntimeProbe.shutdowns() == 1, "no second runtime shutdown");
        expectQuiet("deviceSetKeyState after shutdown", () -> device.deviceSetKeyState(5, true));
        expectQuiet("browserLoad after shutdown", () -> browser.browserLoad("http://example.invalid/", 0));
        expectQuiet("loaderPushContent after shutdown", () -> loader.loaderPushContent(
                new PushData("text/plain", null, "H: 1", null, new byte[] {1})));
        expectQuiet("deviceSetProperty after shutdown", () -> device.deviceSetProperty("title", "Later"));
        check(RuntimeProbe.loadCalls() == loads && RuntimeProbe.keyPosts() == keys
                      && RuntimeProbe.contentPushes() == pushes,
              "calls after shutdown have no effect: loads " + loads + " -> " + RuntimeProbe.loadCalls() + ", keys "
                      + keys + " -> " + RuntimeProbe.keyPosts() + ", pushes " + pushes + " -> "
                      + RuntimeProbe.contentPushes());
        check("Bridge".equals(RuntimeProbe.configString("title")), "the configuration is unchanged after shutdown");
        expectUnsupported("Error : BrowserBack not supported!", browser::browserBack);

        device.unregisterDeviceListener();
        device.unregisterDeviceLogListener();
        device.unregisterDevicePropertyListener();
        device.unregisterDeviceGUIListener();
        browser.unregisterContentListener();
        browser.unregisterHistoryListener();
        wml.unregisterWMLContextListener();
        loader.unregisterHTTPCacheListener();
        check(RuntimeProbe.liveRecords() == 0, "no record alive at the end");
    }
}
