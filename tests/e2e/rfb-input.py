#!/usr/bin/env python3
# Pointer and keys for a Wayland compositor without input devices, through its VNC server
# (wayvnc): a minimal RFB client. Usage: rfb-input.py PORT STEP...
#   move X Y | down | up | ctrl down|up | key Return | type TEXT | sleep SECONDS
#   waitfor FILE SECONDS   (until the file exists; gives up, button released, after SECONDS)
# The steps run on one connection, so a button held stays held between them.
import os
import socket
import struct
import sys
import time

KEYSYMS = {"Return": 0xFF0D, "Escape": 0xFF1B, "Control_L": 0xFFE3}


def main():
    connection = socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=10)

    def read(count):
        data = b""
        while len(data) < count:
            chunk = connection.recv(count - len(data))
            if not chunk:
                sys.exit("rfb-input: the server closed the connection")
            data += chunk
        return data

    read(12)  # the server's protocol version
    connection.sendall(b"RFB 003.008\n")
    security_types = read(read(1)[0])
    if 1 not in security_types:  # 1: no authentication, as wayvnc offers on the loopback
        sys.exit("rfb-input: the server wants authentication")
    connection.sendall(b"\x01")
    if struct.unpack(">I", read(4))[0] != 0:
        sys.exit("rfb-input: refused")
    connection.sendall(b"\x01")  # shared
    read(20)  # size and pixel format
    read(struct.unpack(">I", read(4))[0])  # the desktop's name

    pointer = {"x": 0, "y": 0, "buttons": 0}

    def send_pointer():
        connection.sendall(struct.pack(">BBHH", 5, pointer["buttons"], pointer["x"], pointer["y"]))

    def send_key(keysym, down):
        connection.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, keysym))

    steps = sys.argv[2:]
    while steps:
        step = steps.pop(0)
        if step == "move":
            pointer["x"], pointer["y"] = int(steps.pop(0)), int(steps.pop(0))
            send_pointer()
        elif step in ("down", "up"):
            pointer["buttons"] = 1 if step == "down" else 0
            send_pointer()
        elif step == "ctrl":
            send_key(KEYSYMS["Control_L"], steps.pop(0) == "down")
        elif step == "key":
            keysym = KEYSYMS[steps.pop(0)]
            send_key(keysym, True)
            send_key(keysym, False)
        elif step == "type":
            for character in steps.pop(0):
                send_key(ord(character), True)
                send_key(ord(character), False)
        elif step == "sleep":
            time.sleep(float(steps.pop(0)))
        elif step == "waitfor":
            path, deadline = steps.pop(0), time.monotonic() + float(steps.pop(0))
            while not os.path.exists(path):
                if time.monotonic() > deadline:
                    pointer["buttons"] = 0
                    send_pointer()
                    sys.exit("rfb-input: gave up waiting for " + path)
                time.sleep(0.1)
        else:
            sys.exit("rfb-input: unknown step " + step)
        time.sleep(0.05)  # the compositor handles each step before the next comes
    connection.close()


main()
