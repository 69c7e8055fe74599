package com.velto.vrx.emulator;

import java.io.Serializable;

/** The emulated device. An object on which a register method is called
 *  becomes that listener; override the listener methods to hear from it. */
public class EmulatorDevice {
    static {
        EmulatorLibrary.load();
    }

    public native void deviceInitialize();
    public native void devicePowerOn();
    public native void deviceShutdown();
    public native void deviceSetInstanceID(long id);
    public native void deviceSetProperty(String name, String value);
    public native void deviceSetKeyState(int keyId, boolean pressed);
    public native void deviceShowSettings();
    public native void deviceDebugViewsShowing(boolean shown);

    public native void registerDeviceListener();
    public native void unregisterDeviceListener();
    public native void registerDeviceLogListener();
    public native void unregisterDeviceLogListener();
    public native void registerDevicePropertyListener();
    public native void unregisterDevicePropertyListener();
    public native void registerDeviceGUIListener();
    public native void unregisterDeviceGUIListener();

    // Device listener
    public void deviceStateChanged(int state) {}
    public void deviceShowDebugViews(boolean shown) {}

    // Device log listener
    public void deviceError(String text) {}
    public void deviceWarning(String text) {}
    public void deviceDebug(String text) {}

    // Device property listener: a String, java.awt.Point or java.awt.Dimension
    public void devicePropertyChanged(String name, Serializable value) {}

    // Device GUI listener
    public void deviceLCDInitialized(int width, int height) {}
    public void deviceLCDChanged(int depth, byte[] frame) {}
    public void deviceBackLightChanged(float level) {}
    public void deviceVibrationChanged(boolean on) {}
}
