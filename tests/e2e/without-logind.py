#!/usr/bin/python3
# Runs a program that must not find logind (GNOME Shell, which would take the seat of the
# machine's session): an empty folder over /run/systemd, in a mount namespace of its own that
# nothing outside sees. Root makes the namespace itself; any other user makes it inside a user
# namespace of its own, in which it stays the same user (the mount is made before the program is
# started, which then runs without any privilege).
# Usage: without-logind.py PROGRAM [ARGUMENT...]
import ctypes
import os
import sys

CLONE_NEWNS, CLONE_NEWUSER = 0x00020000, 0x10000000
MS_REC, MS_PRIVATE = 0x4000, 0x40000
libc = ctypes.CDLL(None, use_errno=True)


def check(result, what):
    if result != 0:
        sys.exit("without-logind.py: %s: %s" % (what, os.strerror(ctypes.get_errno())))


def write(path, text):
    with open(path, "w") as file:
        file.write(text)


uid, gid = os.getuid(), os.getgid()
if uid == 0:
    check(libc.unshare(CLONE_NEWNS), "a mount namespace")
else:
    check(libc.unshare(CLONE_NEWUSER | CLONE_NEWNS), "a user and mount namespace")
    write("/proc/self/setgroups", "deny")
    write("/proc/self/uid_map", "%d %d 1" % (uid, uid))
    write("/proc/self/gid_map", "%d %d 1" % (gid, gid))
# Nothing mounted here reaches the machine's own mounts.
check(libc.mount(None, b"/", None, MS_REC | MS_PRIVATE, None), "making the mounts private")
check(libc.mount(b"tmpfs", b"/run/systemd", b"tmpfs", 0, None), "an empty /run/systemd")
os.execvp(sys.argv[1], sys.argv[1:])
