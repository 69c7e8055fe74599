package com.velto.mid.impl.ujx.ui.style.pallo4;

import com.velto.mid.impl.ujx.ui.style.UIStyle;

/**
 * The phone's colour style: the current colour scheme's colours as opaque
 * ARGB integers (0xFFRRGGBB), filled when the class is initialised.
 */
public class Pallo4Style extends UIStyle {
    public static int COLOUR_WHITE;
    public static int COLOUR_BLACK;
    public static int COLOUR_SCHEME_HIGHLIGHT;
    public static int COLOUR_SCHEME_JAVA_TICKER;
    public static int COLOUR_SCHEME_SCROLLBAR_1;
    public static int COLOUR_SCHEME_SCROLLBAR_2;
    public static int COLOUR_SCHEME_SCROLLBAR_3;
    public static int COLOUR_BORDERTYPE1_SHADOW_1;
    public static int COLOUR_BORDERTYPE1_SHADOW_2;
    public static int COLOUR_SCHEME_BORDERTYPE1_1;
    public static int COLOUR_SCHEME_BORDERTYPE1_2;
    public static int COLOUR_SCHEME_BACKGROUND1;
    public static int COLOUR_EDIT_BOX;
    public static int COLOUR_BORDERTYPE2_SHADOW_1;
    public static int COLOUR_SCHEME_BORDERTYPE2_1;
    public static int COLOUR_SCHEME_PROGRESSBAR_3;

    static {
        nativeStaticInitialiser();
    }

    public Pallo4Style() {
    }

    private static native void nativeStaticInitialiser();
}
