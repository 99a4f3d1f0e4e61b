#!/usr/bin/python3
"""A raw TCP client for the receiver tests.

rawclient.py PORT STEP... sends as told, then prints every byte it receives
until the receiver closes. Steps:
  s:HEX        send the bytes at once
  b:HEX        send them one byte per packet
  r:HEX:SEED   send them in random pieces
  t:HEX:MS     send one byte every MS milliseconds, stopping when an answer comes
  h            half-close (no more sending)
  w            print "ready" to stderr and wait for a line on stdin
"""
import random
import select
import socket
import sys
import time


def main():
    port = int(sys.argv[1])
    sock = socket.create_connection(("127.0.0.1", port))
    sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    for step in sys.argv[2:]:
        kind, _, rest = step.partition(":")
        if kind == "s":
            sock.sendall(bytes.fromhex(rest))
        elif kind == "b":
            for byte in bytes.fromhex(rest):
                sock.sendall(bytes([byte]))
        elif kind == "r":
            data, seed = rest.split(":")
            data = bytes.fromhex(data)
            rng = random.Random(int(seed))
            at = 0
            while at < len(data):
                n = rng.randint(1, 3000)
                sock.sendall(data[at:at + n])
                at += n
        elif kind == "t":
            data, ms = rest.split(":")
            for byte in bytes.fromhex(data):
                if select.select([sock], [], [], int(ms) / 1000)[0]:
                    break
                try:
                    sock.sendall(bytes([byte]))
                except OSError:
                    break
        elif kind == "h":
            sock.shutdown(socket.SHUT_WR)
        elif kind == "w":
            sys.stderr.write("ready\n")
            sys.stderr.flush()
            sys.stdin.readline()
    received = b""
    try:
        while True:
            chunk = sock.recv(65536)
            if not chunk:
                break
            received += chunk
    except ConnectionResetError:
        sys.stderr.write("reset\n")
    sys.stdout.buffer.write(received)


main()
