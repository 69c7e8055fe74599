// A Canvas MIDlet of the Java menu test on the phone booted through the Java host: a white board with
// a black frame and a green bar whose length counts the presses of '5'.
// Each key prints its code; '#' ends the MIDlet itself.
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

public class Dial extends MIDlet {
    private Face face;

    protected void startApp() {
        if (face == null) face = new Face(this);
        Display.getDisplay(this).setCurrent(face);
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) { System.out.println("destroyed"); }

    void end() {
        System.out.println("ending");
        notifyDestroyed();
    }
}

class Face extends Canvas {
    private final Dial midlet;
    private int presses;

    Face(Dial midlet) { this.midlet = midlet; }

    protected void paint(Graphics g) {
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(0x000000);
        g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);
        g.setColor(0x00A000);
        g.fillRect(10, 30, 10 + 20 * presses, 16);
        System.out.println("paint " + presses);
    }

    protected void keyPressed(int key) {
        System.out.println("key " + key);
        if (key == KEY_NUM5) {
            presses++;
            repaint();
        } else if (key == KEY_POUND) {
            midlet.end();
        }
    }
}
