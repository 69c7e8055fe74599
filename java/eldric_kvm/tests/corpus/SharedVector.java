import java.util.Vector;

// Two threads hand numbers to each other through a Vector guarded by its
// own monitor (wait and notify), in turns.
public class SharedVector {
    static final Vector queue = new Vector();
    static int turn;

    public static void main(String[] args) throws InterruptedException {
        Thread producer = new Thread() {
            public void run() {
                for (int i = 0; i < 200; i++) {
                    synchronized (queue) {
                        while (turn != 0) {
                            try {
                                queue.wait();
                            } catch (InterruptedException e) {
                                return;
                            }
                        }
                        queue.addElement(Integer.valueOf(i * i));
                        queue.addElement("n" + i);
                        turn = 1;
                        queue.notifyAll();
                    }
                }
            }
        };
        producer.start();
        long sum = 0;
        StringBuffer last = new StringBuffer();
        for (int i = 0; i < 200; i++) {
            synchronized (queue) {
                while (turn != 1) {
                    queue.wait();
                }
                sum += ((Integer) queue.elementAt(0)).intValue();
                last.setLength(0);
                last.append(queue.elementAt(1));
                queue.removeAllElements();
                turn = 0;
                queue.notifyAll();
            }
        }
        producer.join();
        System.out.println(sum + " " + last + " " + queue.size() + " " + producer.isAlive());
    }
}
