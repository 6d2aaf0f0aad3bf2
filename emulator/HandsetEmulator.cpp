// The handset emulator engine.
