// The VM's operations for natives, driven from Java: the tests load this
// class as a class of the image, so that their natives bind to it.
public class NativeProbe {
    int counter = 5;
    static int shared = 11;

    // Sound.play0's shape: the test's native pops every argument and pushes
    // a sum of them.
    native int play0(int type, int format, long duration, int freq, byte[] data, int gain, int loop);

    static int play(int type, int format, long duration, int freq, int length, int gain, int loop) {
        return new NativeProbe().play0(type, format, duration, freq, length < 0 ? null : new byte[length], gain, loop);
    }

    // Pushes 99, then raises SecurityException.
    static native int resultThenRaise();

    static int raiseAfterResult() {
        int seen = 1;
        try {
            seen = resultThenRaise();
        } catch (SecurityException e) {
            return seen == 1 ? -1 : -2;
        }
        return seen;
    }

    // A String of n characters made by the native, kept by a temporary
    // root while it allocates arrays; the roots it took are not given back.
    static native String rooted(int n);

    static int rootedLength(int n) {
        String s = rooted(n);
        for (int i = 0; i < s.length(); i++) {
            if (s.charAt(i) != (char) ('a' + i % 26)) {
                return -1;
            }
        }
        return s.length();
    }

    // Asks for n temporary roots, or locks n global root cells.
    static native int reserveTempRoots(int n);

    static native int lockGlobalRoots(int n);

    static int tempRoots(int n) {
        return reserveTempRoots(n);
    }

    static int globalRoots(int n) {
        return lockGlobalRoots(n);
    }

    // Pushes 0 and suspends its thread; a callback writes the answer.
    static native int waitForAnswer();

    static int answer() {
        int a = waitForAnswer();
        System.out.print(a);
        return a;
    }

    // Suspends, then resumes its own thread before it returns: 7.
    static native int suspendAndResume();

    // Resumes the running thread, which is not suspended.
    static native void resumeSelf();

    static int suspendResume() {
        return suspendAndResume();
    }

    static int resumeRunning() {
        resumeSelf();
        return 1;
    }

    // Registers a clean-up for a new object and locks a global root on
    // another; the callbacks count.
    static native void registerCleanups();

    static int collectTwice() {
        registerCleanups();
        System.gc();
        System.gc();
        return 0;
    }

    // n objects dropped at once, each registered for clean-up.
    static native void registerMany(int n);

    static int collectMany(int n) {
        registerMany(n);
        System.gc();
        return 0;
    }

    // The field records of this class: counter's offset, shared's address.
    static native int fieldsThroughLookup(NativeProbe p);

    static int fields() {
        NativeProbe p = new NativeProbe();
        p.counter = 31;
        shared = 12;
        return fieldsThroughLookup(p);
    }

    // An array of the length through vm_array_new: its length, or what
    // was thrown.
    static native int[] newArray(int length);

    static int arrayLength(int length) {
        try {
            return newArray(length).length;
        } catch (NegativeArraySizeException e) {
            return -1;
        } catch (OutOfMemoryError e) {
            // Above the limit the message gives the length.
            return e.getMessage() == null ? -2 : -3;
        }
    }

    // Threads that sleep different times and print when they wake, by the
    // port's clock; and a timed wait nobody notifies.
    static int sleepers() throws InterruptedException {
        final long start = System.currentTimeMillis();
        final int[] times = {30, 10, 20, 10};
        Thread[] threads = new Thread[times.length];
        for (int i = 0; i < times.length; i++) {
            final int me = i;
            threads[i] = new Thread() {
                public void run() {
                    try {
                        Thread.sleep(times[me]);
                    } catch (InterruptedException e) {
                        return;
                    }
                    System.out.print(me + "@" + (System.currentTimeMillis() - start) + " ");
                }
            };
            threads[i].start();
        }
        Object lock = new Object();
        synchronized (lock) {
            lock.wait(25);
        }
        System.out.print("w@" + (System.currentTimeMillis() - start) + " ");
        for (int i = 0; i < times.length; i++) {
            threads[i].join();
        }
        return (int) (System.currentTimeMillis() - start);
    }

    // A thread of priority 10 runs before one of priority 1 started first;
    // two of the same priority take turns at each yield.
    static int priorities() throws InterruptedException {
        final StringBuffer order = new StringBuffer();
        Thread low = new Thread() {
            public void run() {
                order.append('L');
            }
        };
        low.setPriority(Thread.MIN_PRIORITY);
        Thread high = new Thread() {
            public void run() {
                order.append('H');
            }
        };
        high.setPriority(Thread.MAX_PRIORITY);
        low.start();
        high.start();
        low.join();
        high.join();
        Thread[] pair = new Thread[2];
        for (int i = 0; i < 2; i++) {
            final char name = (char) ('a' + i);
            pair[i] = new Thread() {
                public void run() {
                    for (int k = 0; k < 3; k++) {
                        order.append(name);
                        Thread.yield();
                    }
                }
            };
            pair[i].start();
        }
        pair[0].join();
        pair[1].join();
        System.out.print(order);
        return Thread.activeCount();
    }

    // System.exit on the phone.
    static int exitDenied() {
        try {
            System.exit(0);
        } catch (SecurityException e) {
            return 1;
        }
        return 0;
    }

    // Live data beyond the heap: the number of 4 KB blocks kept when
    // OutOfMemoryError came.
    static int liveBeyondHeap() {
        Object[] kept = new Object[64];
        int n = 0;
        try {
            while (n < kept.length) {
                kept[n] = new byte[4096];
                n++;
            }
        } catch (OutOfMemoryError e) {
            kept = null;
            return n;
        }
        return -1;
    }
}
