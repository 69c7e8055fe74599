// A Canvas MIDlet of the booted phone's tests: a white board with a black
// frame and a red 20 x 20 square. Each key prints its code and game action;
// UP and DOWN move the square by 10. Hidden, the square turns blue. '0'
// gives the board the command "Go" and reports the first frame in the new
// layout; '#' ends the MIDlet.
import javax.microedition.lcdui.Canvas;
import javax.microedition.lcdui.Command;
import javax.microedition.lcdui.CommandListener;
import javax.microedition.lcdui.Display;
import javax.microedition.lcdui.Displayable;
import javax.microedition.lcdui.Graphics;
import javax.microedition.midlet.MIDlet;

public class Square extends MIDlet implements CommandListener {
    private Board board;

    protected void startApp() {
        if (board == null) board = new Board(this);
        Display.getDisplay(this).setCurrent(board);
    }

    protected void pauseApp() {}

    protected void destroyApp(boolean unconditional) {}

    public void commandAction(Command c, Displayable d) { System.out.println("command " + c.getLabel()); }

    void end() { notifyDestroyed(); }
}

class Board extends Canvas {
    private final Square midlet;
    private int x = 54, y = 54;
    private boolean blue, commands;

    Board(Square midlet) { this.midlet = midlet; }

    protected void paint(Graphics g) {
        g.setColor(0xFFFFFF);
        g.fillRect(0, 0, getWidth(), getHeight());
        g.setColor(0x000000);
        g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);
        g.setColor(blue ? 0x0000FF : 0xFF0000);
        g.fillRect(x, y, 20, 20);
        System.out.println("paint at " + x + "," + y + (blue ? " blue" : "") + " size " + getWidth() + "x" + getHeight());
        if (commands) {
            commands = false;
            System.out.println("layout done");
        }
    }

    protected void keyPressed(int key) {
        int action = getGameAction(key);
        System.out.println("key " + key + " action " + action);
        if (action == UP) {
            y -= 10;
            repaint();
        } else if (action == DOWN) {
            y += 10;
            repaint();
        } else if (key == KEY_NUM0) {
            commands = true;
            addCommand(new Command("Go", Command.SCREEN, 1));
            setCommandListener(midlet);
            repaint();
        } else if (key == KEY_POUND) {
            midlet.end();
        }
    }

    protected void hideNotify() {
        System.out.println("hide");
        blue = true;
        repaint();
    }

    protected void showNotify() {
        if (blue) System.out.println("show");
    }
}
