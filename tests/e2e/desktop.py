#!/usr/bin/python3
# Pointer, keys, windows and screenshots of a headless Wayland desktop for the end-to-end drags,
# through the desktop's own interfaces (no input device exists there):
#   GNOME Shell (mutter): input through a RemoteDesktop session joined to a ScreenCast session
#     of the monitor; windows and screenshots through the shell's Eval and Screenshot calls, which
#     the shell takes only in its unsafe mode (turned on by the extension gnome-extension/);
#   KWin: input through its fake-input Wayland protocol; windows through a KWin script that
#     calls back on the session bus; screenshots through its ScreenShot2 call;
#   sway: input through wayvnc, a VNC server (RFB).
# Usage:
#   desktop.py serve DESKTOP SOCKET [VNC_PORT]   the input server: keeps the input session (a
#       session of the desktop ends with the connection that made it) and runs the steps that
#       clients send over the Unix socket SOCKET, one client at a time
#   desktop.py input SOCKET STEP...   runs the steps; the exit status says whether they ran:
#       move X Y | down | up | key NAME | keydown NAME | keyup NAME | type DIGITS | sleep SECONDS
#       waitfor FILE SECONDS   (until the file exists; after SECONDS the button is released and
#                               the steps end in failure)
#       touch FILE             (made when the step is reached, e.g. the moment of a release)
#   desktop.py windows DESKTOP          the windows shown, one a line: id, pid, x, y, width, height
#                                       and title, between tabs (the frame's place and size)
#   desktop.py popups DESKTOP           (KWin) the popups shown (menus and the like), in the same
#                                       form
#   desktop.py place DESKTOP ID X Y WIDTH HEIGHT   moves and sizes that window (GNOME, KWin)
#   desktop.py activate DESKTOP ID      gives that window the focus, and waits until it has it
#                                       (GNOME, KWin)
#   desktop.py screenshot DESKTOP FILE  the whole screen as PNG
#   desktop.py eval CODE                (GNOME Shell) the shell's answer to the JavaScript CODE
# Only Debian's own Python and its GObject bindings (python3-gi) are used.
import json
import os
import socket
import struct
import subprocess
import sys
import tempfile
import time

# Linux input codes (linux/input-event-codes.h) and the X keysyms of the same keys.
BUTTON_LEFT = 0x110
KEYS = {  # name: (evdev code, keysym)
    "Return": (28, 0xFF0D), "Escape": (1, 0xFF1B), "Control_L": (29, 0xFFE3),
    "Tab": (15, 0xFF09), "space": (57, 0x20), "BackSpace": (14, 0xFF08),
    "Down": (108, 0xFF54), "c": (46, ord("c")), "q": (16, ord("q")),
}
for digit, code in zip("1234567890", range(2, 12)):
    KEYS[digit] = (code, ord(digit))


# --------------------------------------------------------------------------------------------
# GNOME Shell


def gio():
    from gi.repository import Gio, GLib
    return Gio, GLib


def session_bus():
    Gio, _ = gio()
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def dbus_call(bus, dest, path, interface, method, args=None, reply=None, timeout=-1, fds=None):
    Gio, GLib = gio()
    reply_type = GLib.VariantType(reply) if reply else None
    if fds is None:
        return bus.call_sync(dest, path, interface, method, args, reply_type,
                             Gio.DBusCallFlags.NONE, timeout, None)
    fd_list = Gio.UnixFDList.new()
    for fd in fds:
        fd_list.append(fd)  # a copy: the caller still closes its own
    result, _ = bus.call_with_unix_fd_list_sync(dest, path, interface, method, args, reply_type,
                                                Gio.DBusCallFlags.NONE, timeout, fd_list, None)
    return result


class MutterInput:
    def __init__(self):
        _, GLib = gio()
        self.GLib = GLib
        self.bus = session_bus()
        rd = "org.gnome.Mutter.RemoteDesktop"
        self.session = dbus_call(self.bus, rd, "/org/gnome/Mutter/RemoteDesktop", rd,
                                 "CreateSession", reply="(o)")[0]
        session_id = dbus_call(self.bus, rd, self.session, "org.freedesktop.DBus.Properties", "Get",
                               GLib.Variant("(ss)", (rd + ".Session", "SessionId")), "(v)")[0]
        sc = "org.gnome.Mutter.ScreenCast"
        cast = dbus_call(self.bus, sc, "/org/gnome/Mutter/ScreenCast", sc, "CreateSession",
                         GLib.Variant("(a{sv})", ({"remote-desktop-session-id":
                                                   GLib.Variant("s", session_id)},)), "(o)")[0]
        # Absolute pointer positions are given in the coordinates of a stream of the monitor.
        self.stream = dbus_call(self.bus, sc, cast, sc + ".Session", "RecordMonitor",
                                GLib.Variant("(sa{sv})", (first_monitor(self.bus), {})), "(o)")[0]
        self.call("Start")
        # The first key of a new session's keyboard is lost (its keymap is set up on it): a key
        # that types nothing goes first.
        self.key("Control_L", True)
        self.key("Control_L", False)

    def call(self, method, signature=None, *args):
        variant = self.GLib.Variant(signature, args) if signature else None
        dbus_call(self.bus, "org.gnome.Mutter.RemoteDesktop", self.session,
                  "org.gnome.Mutter.RemoteDesktop.Session", method, variant)

    def move(self, x, y):
        self.call("NotifyPointerMotionAbsolute", "(sdd)", self.stream, float(x), float(y))

    def button(self, down):
        self.call("NotifyPointerButton", "(ib)", BUTTON_LEFT, down)

    def key(self, name, down):
        self.call("NotifyKeyboardKeycode", "(ub)", KEYS[name][0], down)


def first_monitor(bus):
    state = dbus_call(bus, "org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                      "org.gnome.Mutter.DisplayConfig", "GetCurrentState",
                      reply="(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
    return state[1][0][0][0]


def shell_eval(code):
    ok, answer = dbus_call(session_bus(), "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell",
                           "Eval", gio()[1].Variant("(s)", (code,)), "(bs)")
    if not ok:
        sys.exit("desktop.py: the shell refused or failed the call: " + answer)
    return answer


GNOME_WINDOWS = """
global.get_window_actors().map(a => a.meta_window).filter(w => !w.is_override_redirect())
"""


def gnome_windows():
    answer = shell_eval("JSON.stringify((%s).map(w => { const r = w.get_frame_rect(); "
                        "return [String(w.get_id()), w.get_pid(), r.x, r.y, r.width, r.height, "
                        "w.get_title() || '']; }))"
                        % GNOME_WINDOWS)
    return json.loads(json.loads(answer))


def gnome_window(window, action):
    code = ("(() => { const w = (%s).find(w => String(w.get_id()) === %s); "
            "if (!w) return 'missing'; %s; return 'done'; })()"
            % (GNOME_WINDOWS, json.dumps(window), action))
    if json.loads(shell_eval(code)) != "done":
        sys.exit("desktop.py: no window " + window)


def gnome_screenshot(path):
    Gio, GLib = gio()
    dbus_call(session_bus(), "org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
              "org.gnome.Shell.Screenshot", "Screenshot",
              GLib.Variant("(bbs)", (False, False, os.path.abspath(path))), "(bs)")


# --------------------------------------------------------------------------------------------
# KWin


class WaylandConnection:
    """The few requests of the Wayland wire protocol that a fake-input client needs."""

    def __init__(self):
        display = os.environ["WAYLAND_DISPLAY"]
        path = display if display.startswith("/") else os.path.join(os.environ["XDG_RUNTIME_DIR"], display)
        self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.socket.connect(path)
        self.received = b""
        self.last_id = 1  # 1 is the display
        self.globals = {}
        self.registry = self.new_id()
        self.send(1, 1, "n", self.registry)  # wl_display.get_registry
        self.roundtrip()

    def new_id(self):
        self.last_id += 1
        return self.last_id

    def send(self, target, opcode, signature="", *args):
        body = b""
        for kind, value in zip(signature, args):
            if kind in "un":
                body += struct.pack("<I", value)
            elif kind == "f":  # 24.8 fixed point
                body += struct.pack("<i", int(round(value * 256)))
            elif kind == "s":
                data = value.encode() + b"\0"
                body += struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)
        self.socket.sendall(struct.pack("<II", target, (8 + len(body)) << 16 | opcode) + body)

    def event(self):
        while len(self.received) < 8 or len(self.received) < struct.unpack_from("<I", self.received, 4)[0] >> 16:
            chunk = self.socket.recv(65536)
            if not chunk:
                sys.exit("desktop.py: the compositor closed the connection")
            self.received += chunk
        target, word = struct.unpack_from("<II", self.received)
        size = word >> 16
        body, self.received = self.received[8:size], self.received[size:]
        return target, word & 0xFFFF, body

    def roundtrip(self):
        """Waits until the compositor has handled every request sent so far."""
        callback = self.new_id()
        self.send(1, 0, "n", callback)  # wl_display.sync
        while True:
            target, opcode, body = self.event()
            if target == callback:
                return
            if target == 1 and opcode == 0:  # wl_display.error
                culprit, code, length = struct.unpack_from("<III", body)
                sys.exit("desktop.py: Wayland error %d on object %d: %s"
                         % (code, culprit, body[12:12 + length - 1].decode()))
            if target == self.registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack_from("<II", body)
                interface = body[8:8 + length - 1].decode()
                version = struct.unpack_from("<I", body, 8 + length + (-length % 4))[0]
                self.globals[interface] = (name, version)

    def bind(self, interface, version):
        if interface not in self.globals:
            sys.exit("desktop.py: the compositor offers no " + interface)
        name, offered = self.globals[interface]
        if offered < version:
            sys.exit("desktop.py: the compositor offers %s %d, not %d" % (interface, offered, version))
        new = self.new_id()
        self.send(self.registry, 0, "usun", name, interface, version, new)  # wl_registry.bind
        return new


class KWinInput:
    # Requests of org_kde_kwin_fake_input, by their numbers in the protocol.
    AUTHENTICATE, BUTTON, MOTION_ABSOLUTE, KEY = 0, 2, 9, 10

    def __init__(self):
        self.wayland = WaylandConnection()
        self.fake = self.wayland.bind("org_kde_kwin_fake_input", 4)
        self.wayland.send(self.fake, self.AUTHENTICATE, "ss", "airh-e2e", "end-to-end drags")
        self.wayland.roundtrip()

    def move(self, x, y):
        self.wayland.send(self.fake, self.MOTION_ABSOLUTE, "ff", float(x), float(y))
        self.wayland.roundtrip()

    def button(self, down):
        self.wayland.send(self.fake, self.BUTTON, "uu", BUTTON_LEFT, 1 if down else 0)
        self.wayland.roundtrip()

    def key(self, name, down):
        self.wayland.send(self.fake, self.KEY, "uu", KEYS[name][0], 1 if down else 0)
        self.wayland.roundtrip()


def kwin_script(body):
    """Runs a KWin script whose body may call report(value); answers that value."""
    Gio, GLib = gio()
    bus = session_bus()
    name = "org.airh.E2E.p%d" % os.getpid()
    answers = []
    interface = Gio.DBusNodeInfo.new_for_xml(
        "<node><interface name='org.airh.E2E'><method name='report'>"
        "<arg type='s' direction='in'/></method></interface></node>").interfaces[0]

    def called(connection, sender, path, iface, method, parameters, invocation):
        answers.append(parameters.unpack()[0])
        invocation.return_value(None)

    registration = bus.register_object("/", interface, called, None, None)
    owner = Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, None, None)
    plugin = "airh-e2e-%d" % os.getpid()
    with tempfile.NamedTemporaryFile("w", suffix=".js", delete=False) as script:
        script.write("function report(value) { callDBus(%s, '/', 'org.airh.E2E', 'report', "
                     "JSON.stringify(value)); }\n%s\n" % (json.dumps(name), body))
    try:
        # The name must be ours before the script calls it.
        context = GLib.MainContext.default()
        deadline = time.monotonic() + 10
        while not name_owned(bus, name):
            context.iteration(False)
            if time.monotonic() > deadline:
                sys.exit("desktop.py: could not own " + name)
            time.sleep(0.01)
        kwin = "org.kde.KWin"
        number = dbus_call(bus, kwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                           GLib.Variant("(ss)", (script.name, plugin)), "(i)")[0]
        if number < 0:
            sys.exit("desktop.py: KWin did not load the script")
        dbus_call(bus, kwin, "/Scripting", "org.kde.kwin.Scripting", "start")  # runs what is loaded
        deadline = time.monotonic() + 10
        while not answers:
            context.iteration(False)
            if time.monotonic() > deadline:
                sys.exit("desktop.py: the KWin script did not answer")
            time.sleep(0.005)
        dbus_call(bus, kwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                  GLib.Variant("(s)", (plugin,)), "(b)")
        return json.loads(answers[0])
    finally:
        os.unlink(script.name)
        Gio.bus_unown_name(owner)
        bus.unregister_object(registration)


def name_owned(bus, name):
    return dbus_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "NameHasOwner", gio()[1].Variant("(s)", (name,)), "(b)")[0]


KWIN_FIND = """
function find(id) {
    var all = workspace.clientList();
    for (var i = 0; i < all.length; i++)
        if (String(all[i].internalId) === id) return all[i];
    return null;
}
"""


def kwin_windows():
    return kwin_script("""
var all = workspace.clientList(), rows = [];
for (var i = 0; i < all.length; i++) {
    var g = all[i].frameGeometry;
    rows.push([String(all[i].internalId), all[i].pid, g.x, g.y, g.width, g.height, all[i].caption]);
}
report(rows);""")


def kwin_popups():
    return kwin_script("""
var all = workspace.clientList(), rows = [];
for (var i = 0; i < all.length; i++) {
    if (!all[i].popupWindow) continue;
    var g = all[i].frameGeometry;
    rows.push([String(all[i].internalId), all[i].pid, g.x, g.y, g.width, g.height, all[i].caption]);
}
report(rows);""")


def kwin_window(window, action):
    if kwin_script(KWIN_FIND + "var w = find(%s); if (w) { %s; } report(w !== null);"
                   % (json.dumps(window), action)) is not True:
        sys.exit("desktop.py: no window " + window)


def active_window(desktop):
    """The id of the window that has the keyboard (None where the desktop is not asked)."""
    if desktop == "gnome":
        return json.loads(shell_eval("(() => { const w = global.display.focus_window; "
                                     "return w ? String(w.get_id()) : ''; })()"))
    if desktop == "kwin":
        return kwin_script("var w = workspace.activeClient; "
                           "report(w ? String(w.internalId) : '');")
    return None


def kwin_screenshot(path):
    _, GLib = gio()
    reader, writer = os.pipe()
    try:
        results = dbus_call(session_bus(), "org.kde.KWin", "/org/kde/KWin/ScreenShot2",
                            "org.kde.KWin.ScreenShot2", "CaptureWorkspace",
                            GLib.Variant("(a{sv}h)", ({"include-cursor": GLib.Variant("b", True)}, 0)),
                            "(a{sv})", fds=[writer])[0]
    finally:
        os.close(writer)
    with os.fdopen(reader, "rb") as pipe:
        pixels = pipe.read()
    width, height, stride = results["width"], results["height"], results["stride"]
    # QImage's 32-bit formats are BGRA in memory on a little-endian machine.
    rows = b"".join(pixels[row * stride:row * stride + width * 4] for row in range(height))
    subprocess.run(["convert", "-size", "%dx%d" % (width, height), "-depth", "8", "bgra:-",
                    "-alpha", "off", path], input=rows, check=True)


# --------------------------------------------------------------------------------------------
# sway, through wayvnc; its windows from swaymsg


def sway_windows():
    tree = json.loads(subprocess.run(["swaymsg", "-t", "get_tree"], check=True,
                                     capture_output=True).stdout)
    rows = []

    def visit(node):
        if node.get("pid") and node.get("visible") and node["rect"]["width"] > 0:
            rect = node["rect"]
            rows.append([str(node["id"]), node["pid"], rect["x"], rect["y"], rect["width"],
                         rect["height"], node.get("name") or ""])
        for key in ("nodes", "floating_nodes"):
            for child in node.get(key, []):
                visit(child)

    visit(tree)
    return rows


def sway_window(window, command):
    subprocess.run(["swaymsg", "[con_id=%s] %s" % (window, command)], check=True,
                   capture_output=True)


class VncInput:
    def __init__(self, port):
        self.connection = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.read(12)  # the server's protocol version
        self.connection.sendall(b"RFB 003.008\n")
        if 1 not in self.read(self.read(1)[0]):  # 1: no authentication, as wayvnc offers here
            sys.exit("desktop.py: the VNC server wants authentication")
        self.connection.sendall(b"\x01")
        if struct.unpack(">I", self.read(4))[0] != 0:
            sys.exit("desktop.py: the VNC server refused the connection")
        self.connection.sendall(b"\x01")  # shared
        self.read(20)  # size and pixel format
        self.read(struct.unpack(">I", self.read(4))[0])  # the desktop's name
        self.x = self.y = self.buttons = 0

    def read(self, count):
        data = b""
        while len(data) < count:
            chunk = self.connection.recv(count - len(data))
            if not chunk:
                sys.exit("desktop.py: the VNC server closed the connection")
            data += chunk
        return data

    def pointer(self):
        self.connection.sendall(struct.pack(">BBHH", 5, self.buttons, self.x, self.y))
        time.sleep(0.02)  # the VNC server hands events on in its own time: no way to wait on it

    def move(self, x, y):
        self.x, self.y = int(x), int(y)
        self.pointer()

    def button(self, down):
        self.buttons = 1 if down else 0
        self.pointer()

    def key(self, name, down):
        self.connection.sendall(struct.pack(">BBxxI", 4, 1 if down else 0, KEYS[name][1]))
        time.sleep(0.02)


# --------------------------------------------------------------------------------------------
# The input server and its client


def run_steps(device, steps):
    held = False
    steps = list(steps)
    while steps:
        step = steps.pop(0)
        if step == "move":
            device.move(int(steps.pop(0)), int(steps.pop(0)))
        elif step in ("down", "up"):
            held = step == "down"
            device.button(held)
        elif step in ("key", "keydown", "keyup"):
            name = steps.pop(0)
            if step != "keyup":
                device.key(name, True)
            if step != "keydown":
                device.key(name, False)
        elif step == "type":
            for character in steps.pop(0):
                device.key(character, True)
                device.key(character, False)
        elif step == "sleep":
            time.sleep(float(steps.pop(0)))
        elif step == "touch":
            open(steps.pop(0), "a").close()
        elif step == "waitfor":
            path, deadline = steps.pop(0), time.monotonic() + float(steps.pop(0))
            while not os.path.exists(path):
                if time.monotonic() > deadline:
                    if held:
                        device.button(False)
                    return "gave up waiting for " + path
                time.sleep(0.05)
        else:
            return "unknown step " + step
    return None


def serve(desktop, path, port):
    device = {"gnome": MutterInput, "kwin": KWinInput}.get(desktop)
    device = device() if device else VncInput(port)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.exists(path):
        os.unlink(path)
    server.bind(path)
    server.listen(4)
    while True:
        client, _ = server.accept()
        with client, client.makefile("rwb") as stream:
            try:
                steps = json.loads(stream.readline())
                error = run_steps(device, steps)
            except (ValueError, KeyError, IndexError) as failure:
                error = "bad steps: %r" % failure
            stream.write(("ok\n" if error is None else "error: %s\n" % error).encode())
            stream.flush()


def input_client(path, steps):
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.connect(path)
    with client, client.makefile("rwb") as stream:
        stream.write((json.dumps(steps) + "\n").encode())
        stream.flush()
        answer = stream.readline().decode().strip()
    if answer != "ok":
        sys.exit("desktop.py: " + (answer or "the input server ended"))


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: see the head of desktop.py")
    command, args = sys.argv[1], sys.argv[2:]
    if command == "serve":
        serve(args[0], args[1], int(args[2]) if len(args) > 2 else 0)
    elif command == "input":
        input_client(args[0], args[1:])
    elif command == "eval":
        print(json.loads(shell_eval(args[0])))
    elif command == "windows":
        lister = {"gnome": gnome_windows, "kwin": kwin_windows, "sway": sway_windows}[args[0]]
        for row in lister():
            print("\t".join(str(value) for value in row))
    elif command == "popups":
        if args[0] != "kwin":
            sys.exit("desktop.py: popups are listed on KWin only")
        for row in kwin_popups():
            print("\t".join(str(value) for value in row))
    elif command == "place":
        desktop, window = args[0], args[1]
        values = tuple(int(value) for value in args[2:6])
        if desktop == "gnome":
            gnome_window(window, "w.unmaximize(imports.gi.Meta.MaximizeFlags.BOTH); "
                         "w.move_resize_frame(true, %d, %d, %d, %d)" % values)
        else:
            kwin_window(window, "w.frameGeometry = {x: %d, y: %d, width: %d, height: %d}" % values)
    elif command == "activate":
        desktop, window = args[0], args[1]
        if desktop == "gnome":
            gnome_window(window, "w.activate(global.get_current_time())")
        elif desktop == "kwin":
            kwin_window(window, "workspace.activeClient = w")
        else:
            sway_window(window, "focus")
        # Keys sent next must reach that window: its activation is asked for, not yet made.
        deadline = time.monotonic() + 5
        while active_window(desktop) not in (window, None):
            if time.monotonic() > deadline:
                sys.exit("desktop.py: window %s did not become active" % window)
            time.sleep(0.05)
    elif command == "screenshot":
        (gnome_screenshot if args[0] == "gnome" else kwin_screenshot)(args[1])
    else:
        sys.exit("desktop.py: unknown command " + command)


main()
