"""hostile.py PORT PID ERROR_LOG APP_DIR OUTSIDE_FILE [SANITIZERS]: a
client that sends the daemon what no client should (bad bytes, failing
handlers, refused request lines, oversized heads, slow and dropped
connections), each case followed by a normal request that must be
answered 200 at once. Prints the delay a slow client holding 100
connections adds to another client's request, and the daemon's
resident memory, which must come back to where it was unless the
daemon was built with sanitizers (SANITIZERS not empty)."""
import os
import shutil
import socket
import sys
import threading
import time

port = int(sys.argv[1])
pid = int(sys.argv[2])
error_log, app, outside = sys.argv[3], sys.argv[4], sys.argv[5]
sanitized = len(sys.argv) > 6 and sys.argv[6] != ""
failures = []
# Functional bounds, generous for a loaded machine: the daemon answers
# a request within this many seconds whatever other clients do.
PROMPT = 2.0


def bad(message):
    failures.append(message)
    print("FAIL: " + message)


def rss_kib():
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def connect():
    return socket.create_connection(("127.0.0.1", port), timeout=10)


def read_to_end(s):
    data = b""
    try:
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    except (ConnectionResetError, socket.timeout):
        pass
    return data


def exchange(data):
    """Sends data (in a thread, so the answer is read while sending)
    and reads until the daemon closes: its answer."""
    s = connect()

    def send():
        try:
            s.sendall(data)
        except OSError:
            pass  # the daemon stopped reading: refused
    sender = threading.Thread(target=send)
    sender.start()
    answer = read_to_end(s)
    sender.join()
    s.close()
    return answer


def status(answer):
    parts = answer.split(b" ", 2)
    return int(parts[1]) if len(parts) > 2 and parts[1].isdigit() else None


NORMAL = b"GET /api/status HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n"


def normal(after):
    """A normal request answered 200 at once; its delay in seconds."""
    start = time.monotonic()
    answer = exchange(NORMAL)
    delay = time.monotonic() - start
    if status(answer) != 200 or delay > PROMPT:
        bad("%s: then a normal request: %r after %.3f s"
            % (after, answer[:40], delay))
    return delay


def head(lines=b""):
    return b"GET / HTTP/1.1\r\nHost: h\r\n" + lines + b"\r\n"


def form(body):
    return (b"POST / HTTP/1.1\r\nHost: h\r\n"
            b"Content-Type: application/x-www-form-urlencoded\r\n"
            b"Content-Length: %d\r\n\r\n" % len(body)) + body


# Warm up, then the memory to come back to.
for _ in range(20):
    normal("warming up")
start_rss = rss_kib()

cases = [
    ("form of escaped bytes that are no UTF-8", form(b"name=%ff%fe"), 400),
    ("form of raw bytes that are no UTF-8", form(b"name=\xff\xfe"), 400),
    ("handler calling what does not exist",
     b"GET /fail/call HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", 500),
    ("handler whose escaping fails",
     b"GET /fail/escape HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", 500),
    ("handler giving no response",
     b"GET /fail/value HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n", 500),
    ("request line without blanks", b"GARBAGE\r\n\r\n", 400),
    ("request line without a version", b"GET /\r\n\r\n", 400),
    ("request line reaching into a header", b"GET /\r\nHost: x\r\n\r\n", 400),
    ("NUL in the target", b"GET /a\x00b HTTP/1.1\r\nHost: h\r\n\r\n", 400),
    ("CR in the protocol", b"GET / HTTP/1.1\rX\r\nHost: h\r\n\r\n", 400),
    ("LF in the target", b"GET /a\nb HTTP/1.1\r\nHost: h\r\n\r\n", 400),
    ("101 header lines", head(b"X-A: b\r\n" * 101), 431),
    ("200,000 cookie lines", head(b"Cookie: a=b\r\n" * 200000), 431),
    ("a target of 70,000 bytes",
     b"GET /" + b"a" * 70000 + b" HTTP/1.1\r\n\r\n", 431),
    ("a head of 70,000 bytes", head(b"X-A: " + b"b" * 70000 + b"\r\n"), 431),
    ("a body above the limit",
     b"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 20000000\r\n\r\n", 413),
    ("a length that is no number",
     b"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 1x\r\n\r\n", 400),
]
for what, data, want in cases:
    answer = exchange(data)
    if status(answer) != want:
        bad("%s: %r, not %d" % (what, answer[:60], want))
    normal(what)

with open(error_log, "rb") as f:
    log = f.read()
if log.count(b"http_handler_call: ") != 3:
    bad("failing handlers: not one line each: %r" % log)
if b"cfn_apply" in log or b"\xff" in log:
    bad("failing handlers: their report reached the log: %r" % log)

# A million header lines: refused early, memory back where it was.
answer = exchange(head(b"X-Header: value\r\n" * 1000000))
if status(answer) != 431:
    bad("a million header lines: %r" % answer[:60])
normal("a million header lines")
rss = rss_kib()
print("resident memory: %d KiB at the start, %d KiB after a million-line head"
      % (start_rss, rss))
if not sanitized and rss > start_rss * 1.1:
    bad("a million header lines: resident memory %d KiB, from %d KiB"
        % (rss, start_rss))

# 10,000 connections dropped: at once, after part of a head, by a reset.
for i in range(10000):
    s = connect()
    if i % 3 == 1:
        s.sendall(b"GET / HTTP/1.1\r\nHo")
    elif i % 3 == 2:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                     b"\x01\x00\x00\x00\x00\x00\x00\x00")
    s.close()
normal("10,000 dropped connections")
time.sleep(0.2)
normal("10,000 dropped connections")
rss = rss_kib()
print("resident memory: %d KiB after 10,000 dropped connections" % rss)
if not sanitized and rss > start_rss * 1.1:
    bad("10,000 dropped connections: resident memory %d KiB, from %d KiB"
        % (rss, start_rss))

# A static file that is a symbolic link out of static/ is not served.
css = os.path.join(app, "static", "style.css")
kept = css + ".kept"
shutil.move(css, kept)
os.symlink(outside, css)
answer = exchange(b"GET /static/style.css HTTP/1.1\r\nHost: h\r\n"
                  b"Connection: close\r\n\r\n")
if status(answer) != 404 or b"outside" in answer:
    bad("a static file linked out of static/: %r" % answer[:80])
os.unlink(css)
shutil.move(kept, css)
answer = exchange(b"GET /static/style.css HTTP/1.1\r\nHost: h\r\n"
                  b"Connection: close\r\n\r\n")
if status(answer) != 200:
    bad("the static file back: %r" % answer[:80])

# A kept-alive connection left idle, 100 connections with half a head
# and 10 with half a body: another client is answered at once, and
# each of them is closed after its time-out, with a line in the log.
idle = connect()
idle.sendall(b"GET /api/status HTTP/1.1\r\nHost: h\r\n\r\n")
idle.recv(65536)
idle_since = time.monotonic()
slow = []
for i in range(100):
    s = connect()
    s.sendall(b"GET / HTTP/1.1\r\nHost: h\r\nX-Slow: ")
    slow.append(s)
for i in range(10):
    s = connect()
    s.sendall(b"POST / HTTP/1.1\r\nHost: h\r\nContent-Type: "
              b"application/x-www-form-urlencoded\r\n"
              b"Content-Length: 100\r\n\r\nname=")
    slow.append(s)
time.sleep(0.2)
delays = [normal("100 slow connections") for _ in range(5)]
print("another client's request with 110 slow connections open: "
      "%.1f ms at most" % (max(delays) * 1000))
for s in slow:
    s.settimeout(5)
    if read_to_end(s):
        bad("a slow connection got an answer")
    s.close()
idle.settimeout(6)
if read_to_end(idle):
    bad("the idle connection got more")
if time.monotonic() - idle_since < 2.5:
    bad("the idle connection was closed too early")
idle.close()
normal("time-outs")
with open(error_log, "rb") as f:
    log = f.read()
for what, count in ((b"request head time-out: ", 100),
                    (b"request body time-out: ", 10),
                    (b"idle connection time-out: ", 1)):
    if log.count(what) != count:
        bad("time-outs: %d lines of %r" % (log.count(what), what))

sys.exit(1 if failures else 0)
