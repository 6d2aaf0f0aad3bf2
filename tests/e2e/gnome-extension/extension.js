// Turns on the shell's unsafe mode, in which it takes Eval and Screenshot calls from any program
// on the session bus: tests/e2e/desktop.py lists and places windows and takes screenshots so.
// Installed only into the home folder of an end-to-end case's own session.
class Extension {
    enable() {
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}

function init() {
    return new Extension();
}
