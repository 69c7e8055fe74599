package com.velto.mid.impl.ujx.ui;

import javax.microedition.lcdui.Image;

/**
 * The phone's built-in pictures offered to Java, by index 0 to 10.
 */
public class ImageDatabase {
    public static final int IMAGE_COUNT = 11;

    private ImageDatabase() {
    }

    /** The built-in picture of the index as an immutable image, or null. */
    public static Image getImage(int index) {
        if (index < 0 || index >= IMAGE_COUNT) {
            return null;
        }
        Image image = Image.createImage(1, 1);
        if (getImageData(index, image) == 0) {
            return null;
        }
        return image;
    }

    /** The width and height of the picture of the index, or null. */
    public static int[] getDimensions(int index) {
        int[] dims = new int[2];
        return getImageDimensions(index, dims) == 0 ? null : dims;
    }

    /**
     * Turns the image into the built-in picture of the index: 1, or 0 when
     * there is none (the image unchanged).
     */
    public static native int getImageData(int index, Image image);

    /** The picture's width and height into dims: 1, or 0 when there is none. */
    public static native int getImageDimensions(int index, int[] dims);
}
