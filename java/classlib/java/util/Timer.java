package java.util;

/**
 * Runs tasks at given times on a Java thread of its own, one task after
 * the other (a long task delays the others). The thread waits on the
 * queue with a time-out until the earliest task is due, so a timer takes
 * no timer of the phone's own; it ends with cancel().
 *
 * A repeating task at a fixed delay is due its period after the start of
 * its previous run; at a fixed rate, its period after the time the
 * previous run was due (late runs follow each other to catch up).
 */
public class Timer {
    // The scheduled tasks, earliest due first (same times in the order
    // they were scheduled).
    private final Vector queue = new Vector();
    // Guarded by queue.
    private boolean cancelled;
    private Thread thread;

    public Timer() {
        thread = new Thread(new Runnable() {
            public void run() {
                mainLoop();
            }
        });
        thread.start();
    }

    public void schedule(TimerTask task, long delay) {
        if (delay < 0) {
            throw new IllegalArgumentException();
        }
        add(task, System.currentTimeMillis() + delay, 0);
    }

    public void schedule(TimerTask task, Date time) {
        add(task, time.getTime(), 0);
    }

    public void schedule(TimerTask task, long delay, long period) {
        if (delay < 0 || period <= 0) {
            throw new IllegalArgumentException();
        }
        add(task, System.currentTimeMillis() + delay, -period);
    }

    public void schedule(TimerTask task, Date firstTime, long period) {
        if (period <= 0) {
            throw new IllegalArgumentException();
        }
        add(task, firstTime.getTime(), -period);
    }

    public void scheduleAtFixedRate(TimerTask task, long delay, long period) {
        if (delay < 0 || period <= 0) {
            throw new IllegalArgumentException();
        }
        add(task, System.currentTimeMillis() + delay, period);
    }

    public void scheduleAtFixedRate(TimerTask task, Date firstTime, long period) {
        if (period <= 0) {
            throw new IllegalArgumentException();
        }
        add(task, firstTime.getTime(), period);
    }

    /**
     * Ends the timer: the scheduled tasks are dropped, the one running now
     * (if any) finishes, then the thread ends. Scheduling afterwards throws
     * IllegalStateException.
     */
    public void cancel() {
        synchronized (queue) {
            cancelled = true;
            queue.removeAllElements();
            queue.notify();
        }
    }

    private void add(TimerTask task, long time, long period) {
        if (task == null) {
            throw new NullPointerException();
        }
        if (time < 0) {
            throw new IllegalArgumentException();
        }
        synchronized (queue) {
            if (cancelled) {
                throw new IllegalStateException("Timer already cancelled.");
            }
            synchronized (task.lock) {
                if (task.state != TimerTask.VIRGIN) {
                    throw new IllegalStateException("Task already scheduled or cancelled");
                }
                task.nextExecutionTime = time;
                task.period = period;
                task.state = TimerTask.SCHEDULED;
            }
            insert(task);
            if (queue.elementAt(0) == task) {
                queue.notify();
            }
        }
    }

    // Puts the task after every task due at the same time or earlier.
    private void insert(TimerTask task) {
        int i = queue.size();
        while (i > 0 && ((TimerTask) queue.elementAt(i - 1)).nextExecutionTime > task.nextExecutionTime) {
            i--;
        }
        queue.insertElementAt(task, i);
    }

    private void mainLoop() {
        while (true) {
            TimerTask task;
            synchronized (queue) {
                while (!cancelled && queue.isEmpty()) {
                    waitOn(-1);
                }
                if (cancelled) {
                    return;
                }
                task = (TimerTask) queue.elementAt(0);
                boolean fire = false;
                synchronized (task.lock) {
                    if (task.state == TimerTask.CANCELLED) {
                        queue.removeElementAt(0);
                        continue;
                    }
                    long now = System.currentTimeMillis();
                    long due = task.nextExecutionTime;
                    if (due <= now) {
                        fire = true;
                        queue.removeElementAt(0);
                        task.lastExecutionTime = due;
                        if (task.period == 0) {
                            task.state = TimerTask.EXECUTED;
                        } else {
                            task.nextExecutionTime = task.period > 0 ? due + task.period : now - task.period;
                            insert(task);
                        }
                    }
                }
                if (!fire) {
                    waitOn(task.nextExecutionTime - System.currentTimeMillis());
                    continue;
                }
            }
            try {
                task.run();
            } catch (Throwable t) {
                // A task's failure ends the timer as it ends the thread; the
                // developer sees why on the console.
                t.printStackTrace();
                cancel();
                return;
            }
        }
    }

    // Waits on the queue (its lock held) at most ms milliseconds (> 0), or
    // until notified when ms is -1; 0 and other values return at once (a
    // task fell due meanwhile).
    private void waitOn(long ms) {
        if (ms == 0 || ms < -1) {
            return;
        }
        try {
            queue.wait(ms == -1 ? 0 : ms);
        } catch (InterruptedException e) {
            // Looks at the queue again.
        }
    }
}
