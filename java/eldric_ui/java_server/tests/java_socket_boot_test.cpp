// Raw socket connections of MIDlets in a booted phone: suites compiled at
// test time, stored in "applications" and started by the phone's Java
// widget, open "socket:" connections to a Python server on 127.0.0.1 that
// the test starts (an echo port, and a port whose peer takes the connection
// and never answers). The switch that lets them open is the settings
// file's [Java] EnableCldcProtocols, read at each VM start: the test points
// the runtime at a settings file of its own and rewrites it between MIDlet
// runs. Every wait is bounded and waits on what the MIDlet prints, on the
// panel server's flushes or on the suite's end.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimStatusCounters.h"
#include "jam.h"
#include "jam_jad.h"
#include "java_phone_harness.h"
#include "java_suite_support.h"
#include "panel.h"
#include "panel_server.h"
#include "pmm_test_folder.h"
#include "socket_natives.h"
#include "wgt_java.h"
#include "wgt_misc.h"

namespace java_socket_boot_test {

namespace {

using java_test::JavaPhone;

// ---- The peer: a Python server with an echo port and a silent port ----

// Echo: every byte back; once "bye\n" has come (and gone back) the server
// closes the connection. Silent: takes the connection and never sends.
// HTTP: Python's http.server answering GET /hello (a header and a body
// naming the request's X-Ask), GET /chunked (a chunked body) and POST (the
// body back, status 201). Each connection and request is logged on
// standard error.
const char* const kServer = R"(
import http.server, socket, sys, threading
class Http(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, fmt, *args):
        sys.stderr.write("http peer " + (fmt % args) + "\n")
    def do_GET(self):
        if self.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for part in (b"chunked ", b"body"):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
            return
        data = b"wire body " + self.headers.get("X-Ask", "none").encode()
        self.send_response(200, "Fine")
        self.send_header("X-Test", "yes")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def do_POST(self):
        data = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        self.send_response(201)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
web = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Http)
threading.Thread(target=web.serve_forever, daemon=True).start()
def listener():
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    return s
held = []
def echo(c):
    seen = b""
    while True:
        d = c.recv(4096)
        if not d:
            break
        c.sendall(d)
        seen = (seen + d)[-4:]
        if seen == b"bye\n":
            break
    c.close()
def serve(s, answer):
    while True:
        c, peer = s.accept()
        sys.stderr.write("socket peer %s from %s\n" % ("echo" if answer else "silent", peer))
        if answer:
            threading.Thread(target=echo, args=(c,), daemon=True).start()
        else:
            held.append(c)
e, q = listener(), listener()
# Bound but not listening: a connect to it is refused.
r = socket.socket()
r.bind(("127.0.0.1", 0))
threading.Thread(target=serve, args=(q, False), daemon=True).start()
print("%d %d %d %d" % (e.getsockname()[1], q.getsockname()[1], web.server_address[1], r.getsockname()[1]), flush=True)
serve(e, True)
)";

struct PeerServer {
    pid_t pid = -1;
    int echo_port = 0, silent_port = 0, http_port = 0, refused_port = 0;

    PeerServer() {
        int out[2];
        if (::pipe(out) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::close(out[1]);
            ::execlp("python3", "python3", "-u", "-c", kServer, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The first line names the ports; the read waits for it (the pipe
        // ends at the latest when the child does).
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (std::sscanf(line.c_str(), "%d %d %d %d", &echo_port, &silent_port, &http_port, &refused_port) != 4)
            echo_port = silent_port = http_port = refused_port = 0;
    }
    ~PeerServer() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// ---- The MIDlets ----

// Fills in the ports: "@ECHO@", "@SILENT@", "@HTTP@" and "@REFUSED@" in a source.
std::string WithPorts(std::string source, const PeerServer& peer) {
    for (auto [key, port] : {std::pair<std::string, int>{"ECHO", peer.echo_port}, {"SILENT", peer.silent_port}, {"HTTP", peer.http_port}, {"REFUSED", peer.refused_port}}) {
        for (std::size_t at = source.find("@" + key + "@"); at != std::string::npos;
             at = source.find("@" + key + "@"))
            source.replace(at, key.size() + 2, std::to_string(port));
    }
    return source;
}

// The names, the echo, one byte at a time, the end of the stream, the
// bounds, close twice.
const char* const kNames = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Names extends MIDlet {
    static String name(Throwable t) {
        String n = t.getClass().getName();
        return n.substring(n.lastIndexOf('.') + 1);
    }
    static void tryOpen(String label, String name) {
        try {
            Connection c = Connector.open(name);
            System.out.println(label + " opened");
            c.close();
        } catch (Throwable t) {
            System.out.println(label + " " + name(t));
        }
    }
    static String pad(String base, int bytes, boolean wide) {
        StringBuffer b = new StringBuffer(base);
        int n = base.length() + (wide ? 2 : 0);
        if (wide) b.append('\u00e9');
        while (n < bytes) { b.append('a'); n++; }
        return b.toString();
    }
    protected void startApp() {
        System.out.println("property " + System.getProperty("ENABLE_CLDC_PROTOCOLS"));
        tryOpen("no port", "socket://127.0.0.1");
        tryOpen("no slashes", "socket:127.0.0.1:@ECHO@");
        tryOpen("no host", "socket://:@ECHO@");
        tryOpen("port 65536", "socket://127.0.0.1:65536");
        tryOpen("port letters", "socket://127.0.0.1:80x");
        tryOpen("refused", "socket://127.0.0.1:@REFUSED@");
        // 99 bytes in UTF-8 (one two-byte character among them), and 100.
        String base = "//127.0.0.1:@ECHO@;x=";
        tryOpen("99 bytes", "socket:" + pad(base, 99, true));
        tryOpen("100 bytes", "socket:" + pad(base, 100, true));
        try {
            StreamConnection c = (StreamConnection) Connector.open("socket://127.0.0.1:@ECHO@;x=1");
            InputStream in = c.openInputStream();
            OutputStream out = c.openOutputStream();
            out.write("hello socket\n".getBytes());
            byte[] got = new byte[13];
            int n = 0;
            while (n < got.length) {
                int r = in.read(got, n, got.length - n);
                if (r < 0) break;
                n += r;
            }
            System.out.println("echo " + new String(got, 0, n).trim() + " " + n);
            out.write('Z');
            System.out.println("byte " + in.read());
            // A read that waits on its own thread while this one writes.
            final InputStream rin = in;
            final StringBuffer heard = new StringBuffer();
            Thread reader = new Thread() {
                public void run() {
                    try {
                        byte[] b = new byte[5];
                        int k = 0;
                        while (k < 5) {
                            int r = rin.read(b, k, 5 - k);
                            if (r < 0) break;
                            k += r;
                        }
                        heard.append(new String(b, 0, k));
                    } catch (IOException e) {
                        heard.append("failed " + e);
                    }
                }
            };
            reader.start();
            Thread.sleep(100);
            out.write("later".getBytes());
            reader.join();
            System.out.println("reader got " + heard);
            try {
                in.read(got, 10, 4);
                System.out.println("bounds read");
            } catch (IndexOutOfBoundsException e) {
                System.out.println("bounds refused");
            }
            out.write("bye\n".getBytes());
            byte[] bye = new byte[4];
            n = 0;
            while (n < 4) {
                int r = in.read(bye, n, 4 - n);
                if (r < 0) break;
                n += r;
            }
            System.out.println("then " + new String(bye, 0, n).trim() + " and " + in.read() + " " + in.read());
            in.close();
            out.close();
            c.close();
            try {
                in.read();
                System.out.println("closed read");
            } catch (IOException e) {
                System.out.println("closed read refused");
            }
        } catch (Throwable t) {
            System.out.println("echo failed " + t);
        }
        try {
            com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol p =
                (com.velto.mid.impl.ujx.io.protocol.internal.tck.Protocol) Connector.open("socket://127.0.0.1:@ECHO@");
            p.closeAll();
            p.closeAll();
            System.out.println("closed twice");
        } catch (Throwable t) {
            System.out.println("close twice failed " + t);
        }
        try {
            // Left open: the end of the suite closes it.
            Connector.open("socket://127.0.0.1:@ECHO@");
            System.out.println("left open");
        } catch (Throwable t) {
            System.out.println("left open failed " + t);
        }
        System.out.println("names done");
        notifyDestroyed();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// A read from the silent peer waits on its own thread while the canvas
// takes keys; '5' closes the stream and the connection, which ends the read.
const char* const kSilent = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class Silent extends MIDlet implements Runnable {
    StreamConnection c;
    InputStream in;
    class Face extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0xFFFFFF);
            g.fillRect(0, 0, getWidth(), getHeight());
        }
        protected void keyPressed(int key) {
            System.out.println("key " + key);
            if (key == '5') {
                try {
                    in.close();
                    c.close();
                    System.out.println("closed");
                } catch (IOException e) {
                    System.out.println("close failed " + e);
                }
            }
        }
    }
    public void run() {
        try {
            c = (StreamConnection) Connector.open("socket://127.0.0.1:@SILENT@");
            in = c.openInputStream();
            System.out.println("reading");
            int b = in.read();
            System.out.println("read ended " + b);
        } catch (IOException e) {
            String n = e.getClass().getName();
            System.out.println("read ended " + n.substring(n.lastIndexOf('.') + 1));
        }
        notifyDestroyed();
    }
    boolean started;
    protected void startApp() {
        // Again when the MIDlet comes back to the foreground.
        if (started) return;
        started = true;
        Display.getDisplay(this).setCurrent(new Face());
        new Thread(this).start();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// Twelve connections to the echo port, each with its streams, dropped
// without close(), and one whose streams the MIDlet keeps (the connection
// object itself dropped); '1' collects, then echoes through the kept
// streams; '5' ends the MIDlet.
const char* const kDropped = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.lcdui.*;
import javax.microedition.midlet.MIDlet;

public class Dropped extends MIDlet {
    InputStream keptIn;
    OutputStream keptOut;
    void keep() throws IOException {
        StreamConnection c = (StreamConnection) Connector.open("socket://127.0.0.1:@ECHO@");
        keptIn = c.openInputStream();
        keptOut = c.openOutputStream();
    }
    static void dropOne() throws IOException {
        StreamConnection c = (StreamConnection) Connector.open("socket://127.0.0.1:@ECHO@");
        c.openInputStream();
        c.openOutputStream().write('x');
    }
    class Face extends Canvas {
        protected void paint(Graphics g) {
            g.setColor(0xFFFFFF);
            g.fillRect(0, 0, getWidth(), getHeight());
        }
        protected void keyPressed(int key) {
            if (key == '1') {
                System.gc();
                try {
                    keptOut.write("ok\n".getBytes());
                    byte[] b = new byte[3];
                    int n = 0;
                    while (n < 3) {
                        int r = keptIn.read(b, n, 3 - n);
                        if (r < 0) break;
                        n += r;
                    }
                    System.out.println("collected, kept " + new String(b, 0, n).trim());
                } catch (IOException e) {
                    System.out.println("collected, kept failed " + e);
                }
            } else if (key == '5') {
                notifyDestroyed();
            }
        }
    }
    boolean started;
    protected void startApp() {
        if (started) return;
        started = true;
        int n = 0;
        try {
            for (; n < 12; n++) dropOne();
            keep();
        } catch (IOException e) {
            System.out.println("drop failed " + e);
        }
        System.out.println("dropped " + n);
        Display.getDisplay(this).setCurrent(new Face());
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// HTTP in wire mode: the MIDlet's own HTTP/1.1 client over socket:.
const char* const kWire = R"(
import java.io.*;
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Wire extends MIDlet {
    static String body(HttpConnection c) throws IOException {
        InputStream in = c.openInputStream();
        StringBuffer b = new StringBuffer();
        byte[] buf = new byte[5];
        for (int n; (n = in.read(buf, 0, buf.length)) > 0;) b.append(new String(buf, 0, n));
        b.append(" end ").append(in.read());
        return b.toString();
    }
    protected void startApp() {
        com.velto.mid.impl.ujx.jam.Jam.http_media_set_wire();
        System.out.println("wire property " + System.getProperty("ENABLE_HTTP_WIRE"));
        String base = "http://127.0.0.1:@HTTP@";
        try {
            HttpConnection c = (HttpConnection) Connector.open(base + "/hello?q=1");
            c.setRequestProperty("X-Ask", "please");
            System.out.println("get " + c.getResponseCode() + " " + c.getResponseMessage() + " "
                + c.getHeaderField("x-test") + " " + c.getHeaderField("Content-Length"));
            System.out.println("get body " + body(c));
            c.close();
            c = (HttpConnection) Connector.open(base + "/chunked");
            System.out.println("chunked " + c.getResponseCode() + " " + body(c));
            c.close();
            c = (HttpConnection) Connector.open(base + "/post");
            c.setRequestMethod(HttpConnection.POST);
            OutputStream out = c.openOutputStream();
            out.write("posted data".getBytes());
            System.out.println("post " + c.getResponseCode() + " " + body(c));
            c.close();
        } catch (Throwable t) {
            System.out.println("wire failed " + t);
        }
        notifyDestroyed();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// With the switch off: socket: is not found, also once chain_and_return
// has set the application manager's flag for the raw protocols.
const char* const kOff = R"(
import javax.microedition.io.*;
import javax.microedition.midlet.MIDlet;

public class Off extends MIDlet {
    static void tryOpen(String label) {
        try {
            Connector.open("socket://127.0.0.1:@ECHO@").close();
            System.out.println(label + " opened");
        } catch (Throwable t) {
            String n = t.getClass().getName();
            System.out.println(label + " " + n.substring(n.lastIndexOf('.') + 1));
        }
    }
    protected void startApp() {
        System.out.println("property " + System.getProperty("ENABLE_CLDC_PROTOCOLS"));
        tryOpen("off");
        com.velto.mid.impl.ujx.jam.Jam.chain_and_return("Other", 0, 1);
        System.out.println("chained property " + System.getProperty("ENABLE_CLDC_PROTOCOLS"));
        tryOpen("chained");
        com.velto.mid.impl.ujx.jam.Jam.http_media_set_wire();
        try {
            HttpConnection c = (HttpConnection) Connector.open("http://127.0.0.1:@HTTP@/hello");
            System.out.println("wire " + c.getResponseCode());
        } catch (Throwable t) {
            String n = t.getClass().getName();
            System.out.println("wire " + n.substring(n.lastIndexOf('.') + 1));
        }
        notifyDestroyed();
    }
    protected void pauseApp() {}
    protected void destroyApp(boolean u) {}
}
)";

// ---- A cover over the launcher's panel: an empty widget in the Java
// area's full-screen layout that blinks on the UI task's blink timer, each
// change a flush ----

const AttrWord kBlink[] = {4, attr_short(ATTR_BORDER, 1), attr_short(ATTR_TRANSPARENT, 0), attr_short(ATTR_BLINK, 1)};
const PANEL_CHILD_ENTRY kCoverChildren[] = {
    {1, 0, &WidgetEmpty_Class.base, java_test::JAVA_PHONE_ZONE | PANEL_ZONE_LAST, 0, kBlink, nullptr, 0}};
const PANEL_DEFINITION kCoverPanel = {kCoverChildren, nullptr, 824};

// Starts the suite on the launcher's panel; `shown`: waits for its first
// display update.
bool Start(JavaPhone& phone, std::uint32_t suite, bool shown) { return phone.Open(suite, shown); }

// The suite's end, its stop and the panel closed.
bool End(JavaPhone& phone) { return phone.WaitEnded() && phone.Close(); }

void WriteSettings(const std::string& path, const char* value) {
    std::ofstream(path) << "[Java]\nEnableCldcProtocols=" << value << "\n";
}

// The runtime's settings file and the variable, as they were, at the end.
struct SettingsFile {
    std::string before = SimIniFilePath();
    std::string variable;
    bool had_variable = false;
    explicit SettingsFile(const std::string& path) {
        if (const char* v = std::getenv("TRELL_ENABLE_CLDC_PROTOCOLS")) {
            had_variable = true;
            variable = v;
        }
        ::unsetenv("TRELL_ENABLE_CLDC_PROTOCOLS");
        SimIniSetFilePath(path);
    }
    ~SettingsFile() {
        SimIniSetFilePath(before);
        if (had_variable) ::setenv("TRELL_ENABLE_CLDC_PROTOCOLS", variable.c_str(), 1);
    }
};

TEST(JavaSocketBoot, NamesEchoASilentPeerHttpOverTheWireAndTheSwitch) {
    PmmTestFolder folder;
    PeerServer peer;
    ASSERT_GT(peer.echo_port, 0) << "the Python server did not start";
    const java_test::SuiteFiles names =
        java_test::MakeSuite(folder.path + "/names", "Names", WithPorts(kNames, peer), false, {}, "names");
    const java_test::SuiteFiles silent =
        java_test::MakeSuite(folder.path + "/silent", "Silent", WithPorts(kSilent, peer), false, {}, "silent");
    const java_test::SuiteFiles wire =
        java_test::MakeSuite(folder.path + "/wire", "Wire", WithPorts(kWire, peer), false, {}, "wire");
    const java_test::SuiteFiles off =
        java_test::MakeSuite(folder.path + "/off", "Off", WithPorts(kOff, peer), false, {}, "off");
    const java_test::SuiteFiles dropped =
        java_test::MakeSuite(folder.path + "/dropped", "Dropped", WithPorts(kDropped, peer), false, {}, "dropped");
    if (HasFailure()) return;
    const std::string ini = folder.path + "/simulation.ini";
    SettingsFile settings(ini);
    WriteSettings(ini, "yes");

    JavaPhone::RunPhone([&](JavaPhone& phone) {
        const std::uint32_t names_id = phone.Install(names), silent_id = phone.Install(silent),
                            wire_id = phone.Install(wire), off_id = phone.Install(off),
                            dropped_id = phone.Install(dropped);
        ASSERT_NE(names_id, JAM_NO_SUITE);
        ASSERT_NE(dropped_id, JAM_NO_SUITE);
        ASSERT_NE(silent_id, JAM_NO_SUITE);
        ASSERT_NE(wire_id, JAM_NO_SUITE);
        ASSERT_NE(off_id, JAM_NO_SUITE);

        // The names and the echo, with the switch on.
        const std::int32_t written = SimCounterGet(SimCounterSet::Java, 2);
        const std::int32_t read = SimCounterGet(SimCounterSet::Java, 3);
        ASSERT_TRUE(Start(phone, names_id, false));
        ASSERT_TRUE(End(phone));
        const std::string out = phone.Out();
        EXPECT_TRUE(phone.Printed("property yes")) << out;
        EXPECT_TRUE(phone.Printed("no port IllegalArgumentException")) << out;
        EXPECT_TRUE(phone.Printed("no slashes IllegalArgumentException")) << out;
        EXPECT_TRUE(phone.Printed("no host InterruptedException")) << out;
        EXPECT_TRUE(phone.Printed("port 65536 IllegalArgumentException")) << out;
        EXPECT_TRUE(phone.Printed("port letters IllegalArgumentException")) << out;
        EXPECT_TRUE(phone.Printed("99 bytes opened")) << out;
        EXPECT_TRUE(phone.Printed("100 bytes IllegalArgumentException")) << out;
        EXPECT_TRUE(phone.Printed("echo hello socket 13")) << out;
        EXPECT_TRUE(phone.Printed("byte 90")) << out;
        EXPECT_TRUE(phone.Printed("reader got later")) << out;
        EXPECT_TRUE(phone.Printed("refused IOException")) << out;
        EXPECT_TRUE(phone.Printed("bounds refused")) << out;
        EXPECT_TRUE(phone.Printed("then bye and -1 -1")) << out;
        EXPECT_TRUE(phone.Printed("closed read refused")) << out;
        EXPECT_TRUE(phone.Printed("closed twice")) << out;
        EXPECT_TRUE(phone.Printed("left open")) << out;
        EXPECT_TRUE(phone.Printed("names done")) << out;
        // Every socket closed, the one left open by the suite's end.
        EXPECT_TRUE(phone.Until([] { return eldric_ui::socket_connections_open() == 0; }, "every socket closed"));
        // What went out and came back: 13 + 1 + 5 + 4 bytes each way (the
        // reads at the end of the stream add nothing).
        EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 2) - written, 23);
        EXPECT_EQ(SimCounterGet(SimCounterSet::Java, 3) - read, 23);

        // A peer that never answers: while the read waits, the UI task's
        // blink timer keeps firing on a cover over the MIDlet, and once the
        // cover is gone a key still reaches the canvas, whose close ends the
        // read.
        phone.ClearOut();
        ASSERT_TRUE(Start(phone, silent_id, true));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("reading"); }, "the read"));
        ASSERT_TRUE(phone.OpenCover(kCoverPanel));
        const unsigned long flushes = PanelServer_flush_count();
        EXPECT_TRUE(phone.Until([flushes] { return PanelServer_flush_count() >= flushes + 3; }, "three blinks"));
        ASSERT_TRUE(phone.CloseCover());
        EXPECT_EQ(phone.Out().find("read ended"), std::string::npos) << phone.Out();
        phone.Key('5');
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("key 53"); }, "the key"));
        ASSERT_TRUE(phone.Until([&] { return phone.Printed("read ended IOException"); }, "the read's end"))
            << phone.Out();
        EXPECT_TRUE(phone.Printed("closed")) << phone.Out();
        ASSERT_TRUE(End(phone));
        EXPECT_TRUE(phone.Until([] { return eldric_ui::socket_connections_open() == 0; }, "the silent socket closed"));

        // Connections dropped without close() are closed once the collector
        // finds them dead, while the MIDlet still runs; one whose streams
        // are still held stays open and echoes.
        phone.ClearOut();
        ASSERT_TRUE(Start(phone, dropped_id, true));
        ASSERT_TRUE(phone.Until([&] { return phone.Out().find("dropped ") != std::string::npos; }, "the drops"));
        EXPECT_TRUE(phone.Printed("dropped 12")) << phone.Out();
        phone.Key('1');
        ASSERT_TRUE(phone.Until([&] { return phone.Out().find("collected") != std::string::npos; }, "the collection"));
        EXPECT_TRUE(phone.Printed("collected, kept ok")) << phone.Out();
        EXPECT_TRUE(phone.Until([] { return eldric_ui::socket_connections_open() == 1; },
                                "the dropped sockets closed while the MIDlet runs"))
            << eldric_ui::socket_connections_open() << " open";
        phone.Key('5');
        ASSERT_TRUE(End(phone));
        EXPECT_TRUE(phone.Until([] { return eldric_ui::socket_connections_open() == 0; }, "the kept socket closed"));

        // HTTP in wire mode over the raw protocol: a GET with its header and
        // body, a chunked body, a POST with its body echoed.
        phone.ClearOut();
        ASSERT_TRUE(Start(phone, wire_id, false));
        ASSERT_TRUE(End(phone));
        EXPECT_TRUE(phone.Printed("wire property yes")) << phone.Out();
        EXPECT_TRUE(phone.Printed("get 200 Fine yes 16")) << phone.Out();
        EXPECT_TRUE(phone.Printed("get body wire body please end -1")) << phone.Out();
        EXPECT_TRUE(phone.Printed("chunked 200 chunked body end -1")) << phone.Out();
        EXPECT_TRUE(phone.Printed("post 201 posted data end -1")) << phone.Out();

        // The switch off, read again at the next VM start.
        WriteSettings(ini, "OFF");
        phone.ClearOut();
        ASSERT_TRUE(Start(phone, off_id, false));
        ASSERT_TRUE(End(phone));
        EXPECT_TRUE(phone.Printed("property null")) << phone.Out();
        EXPECT_TRUE(phone.Printed("off ConnectionNotFoundException")) << phone.Out();
        EXPECT_TRUE(phone.Printed("chained property yes")) << phone.Out();
        EXPECT_TRUE(phone.Printed("chained ConnectionNotFoundException")) << phone.Out();
        EXPECT_TRUE(phone.Printed("wire ConnectionNotFoundException")) << phone.Out();
    });
}

}  // namespace

}  // namespace java_socket_boot_test
