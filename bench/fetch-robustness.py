#!/usr/bin/python3
"""Robustness of the Fetch receiver, run by hand against kesu_fetchbench:

1. 500 connections that send half a request head all get 408 "Timeout" about
   10 seconds after they were accepted, and the receiver's open descriptors
   come back to their count from before.
2. With its descriptors capped at 64, the receiver keeps 80 half-sent
   connections and runs out: accepting then fails (EMFILE) and is retried,
   so 20 complete requests queued behind them are answered once the
   time-outs free descriptors, and the receiver still answers afterwards.

Usage: bench/fetch-robustness.py [build folder]
"""
import os
import resource
import select
import socket
import subprocess
import sys
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build-release"
BENCH = os.path.join(BUILD, "bench", "kesu_fetchbench")
HALF = b"POST /fetch HTTP/1.1\r\nContent-"
FULL = b"POST /fetch HTTP/1.1\r\nAuthorization: Bearer wrong\r\nContent-Length: 2\r\n\r\n{}"


def start(timeout_ms, nofile=None):
    def limit():
        if nofile:
            resource.setrlimit(resource.RLIMIT_NOFILE, (nofile, nofile))
    server = subprocess.Popen([BENCH, "serve", str(timeout_ms)], stdout=subprocess.PIPE, preexec_fn=limit)
    line = server.stdout.readline().decode()
    if not line.startswith("port "):
        sys.exit("the receiver did not start: " + line)
    return server, int(line.split()[1])


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def answers(sockets, deadline):
    """Reads every socket to its end; the status of each, by socket."""
    pending = {s: b"" for s in sockets}
    done = {}
    while pending and time.monotonic() < deadline:
        ready, _, _ = select.select(list(pending), [], [], 1)
        for s in ready:
            try:
                chunk = s.recv(4096)
            except ConnectionResetError:
                chunk = b""
                pending[s] += b"RESET"
            if chunk:
                pending[s] += chunk
            else:
                done[s] = (pending.pop(s), time.monotonic())
    return done


def status(raw):
    return raw[9:12].decode(errors="replace") if raw.startswith(b"HTTP/1.1 ") else repr(raw[:40])


def connect(port, data):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(data)
    return s


def half_sent_heads():
    server, port = start(10000)
    try:
        time.sleep(0.5)
        before = descriptors(server.pid)
        began = time.monotonic()
        clients = [connect(port, HALF) for _ in range(500)]
        opened = descriptors(server.pid)
        done = answers(clients, began + 30)
        statuses = {}
        for raw, _ in done.values():
            statuses[status(raw)] = statuses.get(status(raw), 0) + 1
        times = [at - began for _, at in done.values()]
        for s in clients:
            s.close()
        for _ in range(50):
            if descriptors(server.pid) == before:
                break
            time.sleep(0.1)
        after = descriptors(server.pid)
        print(f"500 half-sent heads: answers {statuses}, after {min(times):.2f} to {max(times):.2f} s")
        print(f"receiver descriptors: {before} before, {opened} while open, {after} after")
        ok = statuses == {"408": 500} and 9.5 <= min(times) and max(times) < 15 and after == before
        return ok
    finally:
        server.kill()
        server.wait()


def out_of_descriptors():
    server, port = start(2000, nofile=64)
    try:
        began = time.monotonic()
        held = [connect(port, HALF) for _ in range(80)]
        queued = [connect(port, FULL) for _ in range(20)]
        done = answers(held + queued, began + 30)
        held_statuses = sorted({status(done[s][0]) for s in held if s in done})
        queued_statuses = sorted({status(done[s][0]) for s in queued if s in done})
        waited = [done[s][1] - began for s in queued if s in done]
        for s in held + queued:
            s.close()
        last = connect(port, FULL)
        final = answers([last], time.monotonic() + 10)
        last_status = status(final[last][0]) if last in final else "none"
        print(f"capped at 64 descriptors: held {len(held)} -> {held_statuses}, queued {len(queued)} -> "
              f"{queued_statuses} after {min(waited):.2f} to {max(waited):.2f} s; one more -> {last_status}")
        alive = server.poll() is None
        return (held_statuses == ["408"] and queued_statuses == ["401"] and len(done) == 100
                and last_status == "401" and alive)
    finally:
        server.kill()
        server.wait()


def main():
    if not os.access(BENCH, os.X_OK):
        sys.exit(f"build {BENCH} first")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    results = [half_sent_heads(), out_of_descriptors()]
    print("all held" if all(results) else "FAILED")
    sys.exit(0 if all(results) else 1)


main()
