// Ends the VM with a status while another thread still sleeps.
public class Exits {
    public static void main(String[] args) {
        new Thread() {
            public void run() {
                try {
                    Thread.sleep(100000);
                } catch (InterruptedException e) {
                    return;
                }
                System.out.println("never");
            }
        }.start();
        System.out.println("before");
        System.exit(3);
        System.out.println("after");
    }
}
