package com.velto.vrx.emulator;

import com.velto.vrx.data.BrowserRequest;
import com.velto.vrx.data.BrowserResponse;
import com.velto.vrx.data.PushData;

/** The emulated device's browser, and its content and history listeners. */
public class EmulatorBrowser {
    static {
        EmulatorLibrary.load();
    }

    /** The second argument is not used. */
    public native void browserLoad(String url, int unused);
    public native void browserBack();
    public native void browserForward();
    public native void browserReload();
    public native void browserCancel();

    public native void registerContentListener();
    public native void unregisterContentListener();
    public native void registerHistoryListener();
    public native void unregisterHistoryListener();

    // Content listener
    public void browserRequestSent(BrowserRequest request) {}
    public void browserResponseReceived(BrowserResponse response) {}
    public void pushReceived(PushData push) {}

    // History listener
    public void historyPushed(String url) {}
    public void historyRefreshed(String url) {}
    public void historyPopped() {}
    public void historyBack() {}
    public void historyForward() {}
    public void historyCleared() {}
    public void historyTrimmed() {}
}
