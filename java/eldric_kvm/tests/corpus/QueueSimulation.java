import java.util.Random;
import java.util.Vector;

// A bank queue simulated with seeded arrivals: a Vector as the queue,
// statistics of the waits.
public class QueueSimulation {
    public static void main(String[] args) {
        Random r = new Random(2026);
        Vector queue = new Vector();
        int served = 0;
        long totalWait = 0;
        int longest = 0;
        int busyUntil = 0;
        for (int minute = 0; minute < 5000; minute++) {
            if ((r.nextInt() >>> 1) % 100 < 18) {
                queue.addElement(Integer.valueOf(minute));
            }
            longest = Math.max(longest, queue.size());
            if (minute >= busyUntil && !queue.isEmpty()) {
                int arrived = ((Integer) queue.firstElement()).intValue();
                queue.removeElementAt(0);
                totalWait += minute - arrived;
                served++;
                busyUntil = minute + 1 + (r.nextInt() >>> 1) % 9;
            }
        }
        System.out.println(served + " served, " + queue.size() + " waiting, longest " + longest + ", mean wait "
                + (served == 0 ? 0 : totalWait / served));
    }
}
