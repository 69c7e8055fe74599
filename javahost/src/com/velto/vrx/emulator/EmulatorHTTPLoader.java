package com.velto.vrx.emulator;

/** The emulated device's HTTP loader, and its cache and cookie listeners. */
public class EmulatorHTTPLoader {
    static {
        EmulatorLibrary.load();
    }

    public native String[] loaderGetCacheURLs();
    public native String[] loaderGetCookies();
    /** The argument is not used. */
    public native Object loaderGetCachedContent(String url);
    public native void loaderClearCache();
    public native void loaderClearCookies();
    /** Pushes content into the phone: an object with getType(), getEncoding(),
     *  getHeadersAsString() and getData(), such as a PushData. */
    public native void loaderPushContent(Object content);

    public native void registerHTTPCacheListener();
    public native void unregisterHTTPCacheListener();
    public native void registerHTTPCookiesListener();

    // HTTP cache listener
    public void cacheItemChanged(String url) {}
    public void cacheItemAdded(String url) {}
    public void cacheItemRemoved(String url) {}

    // HTTP cookies listener
    public void cookiesCleared() {}
    public void cookieChanged(String url, String[] cookie) {}
    public void cookieAdded(String url, String[] cookie) {}
    public void cookieRemoved(String[] cookie) {}
}
