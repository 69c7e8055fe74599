package javax.microedition.lcdui;

import com.velto.mid.impl.ujx.ui.gdi.Pixmap;

/**
 * An image: mutable (drawn into through its Graphics) or immutable (decoded
 * from PNG, JPEG, GIF or BMP data, copied from another image, or a built-in
 * picture). Its pixels are those of its pixmap.
 */
public class Image {
    Pixmap pixmap;
    boolean mutable;

    Image(Pixmap pixmap, boolean mutable) {
        this.pixmap = pixmap;
        this.mutable = mutable;
    }

    /** A mutable image of the size, all white. */
    public static Image createImage(int width, int height) {
        if (width <= 0 || height <= 0 || width > 32767 || height > 32767) {
            throw new IllegalArgumentException();
        }
        Pixmap p = new Pixmap(width, height, false);
        p.setImageColor(0xFFFFFFFF);
        return new Image(p, true);
    }

    /** An immutable image from an image file of the class path. */
    public static Image createImage(String name) throws java.io.IOException {
        if (name == null) {
            throw new NullPointerException();
        }
        java.io.InputStream in = Image.class.getResourceAsStream(name);
        if (in == null) {
            throw new java.io.IOException(name);
        }
        byte[] data;
        try {
            java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
            byte[] buffer = new byte[512];
            int n;
            while ((n = in.read(buffer, 0, buffer.length)) > 0) {
                out.write(buffer, 0, n);
            }
            data = out.toByteArray();
        } finally {
            in.close();
        }
        try {
            return createImage(data, 0, data.length);
        } catch (IllegalArgumentException e) {
            throw new java.io.IOException(name);
        }
    }

    /** An immutable image decoded from image file data. */
    public static Image createImage(byte[] imageData, int imageOffset, int imageLength) {
        if (imageData == null) {
            throw new NullPointerException();
        }
        if (imageOffset < 0 || imageLength < 0 || imageOffset > imageData.length - imageLength) {
            throw new ArrayIndexOutOfBoundsException();
        }
        int[] size = new int[2];
        s_detectSize(imageData, imageOffset, imageLength, size);
        if (size[0] <= 0 || size[1] <= 0 || size[0] > 32767 || size[1] > 32767) {
            throw new IllegalArgumentException();
        }
        Image image = new Image(new Pixmap(size[0], size[1], true), false);
        image.decodeImage(imageData, imageOffset, imageLength);
        return image;
    }

    /** An immutable image of the source's pixels (an immutable source itself). */
    public static Image createImage(Image source) {
        if (!source.mutable) {
            return source;
        }
        return new Image(source.pixmap.copy(), false);
    }

    public int getWidth() {
        return pixmap.getWidth();
    }

    public int getHeight() {
        return pixmap.getHeight();
    }

    public boolean isMutable() {
        return mutable;
    }

    /**
     * A new Graphics drawing into the image's pixels (clip the whole image,
     * origin at its top left, black); only for a mutable image.
     */
    public Graphics getGraphics() {
        if (!mutable) {
            throw new IllegalStateException();
        }
        return new Graphics(pixmap);
    }

    /** The pixmap the image's pixels are in. */
    Pixmap getPixmap() {
        return pixmap;
    }

    /**
     * Detects the format and size of image file data: size[0] the width,
     * size[1] the height. Unknown data: IllegalArgumentException.
     */
    static native void s_detectSize(byte[] data, int offset, int length, int[] size);

    /** Decodes image file data into the pixmap (of the detected size). */
    native void decodeImage(byte[] data, int offset, int length);
}
