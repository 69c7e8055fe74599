/**
 * The compute loop of the Java task benchmark: as a MIDlet (the loop count
 * from the attribute "Loop-Count") and as a program under vmrun (the count
 * as its argument). Both print the loop's milliseconds and a checksum.
 */
public class JavaTaskKernels extends javax.microedition.midlet.MIDlet {
    public JavaTaskKernels() {
    }

    static long compute(int n) {
        long h = 17;
        for (int i = 0; i < n; i++) {
            h = h * 31 + (i ^ (h >>> 7));
        }
        return h;
    }

    static void pass(int n) {
        long t0 = System.currentTimeMillis();
        long c = compute(n);
        System.out.println((System.currentTimeMillis() - t0) + " " + (c & 0x7fffffffL));
    }

    public static void main(String[] args) {
        pass(Integer.parseInt(args[0]));
    }

    /** Spins until destroyed (the timer benchmark). */
    static volatile boolean spin;

    protected void startApp() {
        String n = getAppProperty("Loop-Count");
        if (n == null) {
            for (;;) {
                compute(1000);
            }
        }
        pass(Integer.parseInt(n));
        notifyDestroyed();
    }

    protected void pauseApp() {
    }

    protected void destroyApp(boolean unconditional) {
    }
}
