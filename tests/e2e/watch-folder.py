#!/usr/bin/python3
# Watches the folder that dragged files are dropped into, from before the drag until after the
# copy, and says whether anything a person could see there was ever wrong. Usage:
#   watch-folder.py FOLDER TRUE_FILES_FOLDER STOP_FILE REPORT [READ_FROM]
# It looks at FOLDER every 50 ms until STOP_FILE exists, then once more. REPORT exists from its first
# look on (a drag may begin then); at the end the watcher writes to it what
# it saw of each file (when it first showed, with how many bytes, when it was complete) and every
# breach of these rules, then exits 1 when there was one (0 otherwise):
#   - a file that was in FOLDER at the start stays as it was;
#   - every other file is named like a file of TRUE_FILES_FOLDER (the handset's), or is such a name
#     with ".part" after it, the name KIO copies under before renaming;
#   - at every look, such a file holds the first bytes of its true content (none at all counts),
#     never bytes that differ from them (zeros, another file's, garbage);
#   - it only grows: never shorter than at the last look, and once seen it never goes away (a
#     ".part" file may go when its final name is there);
#   - at the end every file is complete, byte for byte: none is left empty or partial.
# So a file may be seen empty or partial only while it fills; an empty file that then vanishes, a
# partial one left behind (after a failure or a Stop too) and a file of the wrong bytes are faults.
# With READ_FROM (the application's drag folders), it also notes every program that has a file
# below READ_FROM open, looked for every quarter of a second: "READER: program path" lines, the
# path below READ_FROM.
import os
import sys
import time

INTERVAL = 0.05
READERS_INTERVAL = 0.25


def main():
    folder, truth_folder, stop_file, report_path = sys.argv[1:5]
    read_from_root = sys.argv[5].rstrip("/") + "/" if len(sys.argv) > 5 else None
    readers = []  # (program, path) in the order first seen
    readers_looked = 0.0
    truth = {}
    for name in os.listdir(truth_folder):
        path = os.path.join(truth_folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as source:
                truth[name] = source.read()
    start = time.monotonic()
    initial = {name: read(os.path.join(folder, name)) for name in list_folder(folder)}
    seen = {}  # name: {"size": bytes at the last look, "first": (seconds, size), "complete": seconds}
    breaches = []

    def breach(text):
        if text not in breaches:
            breaches.append(text)

    def true_name(name):
        if name in truth:
            return name
        if name.endswith(".part") and name[:-5] in truth:
            return name[:-5]
        return None

    def look(final):
        now = time.monotonic() - start
        names = list_folder(folder)
        for name, content in initial.items():
            if name not in names or read(os.path.join(folder, name)) != content:
                breach("%s, there before the drag, was changed or removed" % name)
        for name in names:
            if name in initial:
                continue
            real = true_name(name)
            if real is None:
                breach("%s appeared, which is no file of the handset" % name)
                continue
            expected = truth[real]
            record = seen.get(name)
            if record is None:
                record = seen[name] = {"size": 0, "checked": 0, "first": None, "complete": None}
            size, content = read_from(os.path.join(folder, name), record["checked"])
            if content is None:
                continue  # renamed or removed between the listing and the read: the next look says
            if size < record["checked"]:  # cut below what was checked: read it all again
                record["checked"] = 0
                size, content = read_from(os.path.join(folder, name), 0)
                if content is None:
                    continue
            if record["first"] is None:
                record["first"] = (now, size)
            if size < record["size"]:
                breach("%s shrank from %d to %d bytes" % (name, record["size"], size))
            if size > len(expected) or content != expected[record["checked"]:size]:
                breach("%s held bytes that are not the handset's (%d bytes seen, the file has %d)"
                       % (name, size, len(expected)))
            else:
                record["checked"] = size
            record["size"] = size
            if record["checked"] == len(expected) and record["complete"] is None and name == real:
                record["complete"] = now
            record["gone"] = False
        for name, record in seen.items():
            if name not in names and not record.get("gone"):
                record["gone"] = True
                real = true_name(name)
                if name != real and real in names:
                    continue  # KIO's ".part" renamed to its final name
                breach("%s appeared (%d bytes) and then vanished" % (name, record["size"]))
        if final:
            for name in names:
                real = true_name(name)
                if name in initial or real is None:
                    continue
                size = seen[name]["size"] if name in seen else 0
                if name != real:
                    breach("%s was left behind (%d bytes)" % (name, size))
                elif size == 0 and truth[real]:
                    breach("%s was left empty" % name)
                elif size < len(truth[real]):
                    breach("%s was left partial: %d of %d bytes" % (name, size, len(truth[real])))
                elif read(os.path.join(folder, name)) != truth[real]:
                    breach("%s does not hold the handset's bytes" % name)

    look(False)
    with open(report_path, "w") as report:
        report.write("watching\n")
    while not os.path.exists(stop_file):
        time.sleep(INTERVAL)
        look(False)
        if read_from_root and time.monotonic() - readers_looked >= READERS_INTERVAL:
            readers_looked = time.monotonic()
            for reader in open_files_below(read_from_root):
                if reader not in readers:
                    readers.append(reader)
    look(True)
    with open(report_path, "w") as report:
        for name, record in sorted(seen.items()):
            first = record["first"]
            complete = record["complete"]
            report.write("%s: first seen at %.1f s with %d bytes; %s\n" % (
                name, first[0], first[1],
                "complete at %.1f s" % complete if complete is not None else
                "gone" if record.get("gone") else "%d bytes at the end" % record["size"]))
        for program, path in readers:
            report.write("READER: %s %s\n" % (program, path))
        for text in breaches:
            report.write("BREACH: %s\n" % text)
    sys.exit(1 if breaches else 0)


def open_files_below(root):
    """(program, path below root) of every file below root that a process has open."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            targets = [os.readlink("/proc/%s/fd/%s" % (pid, fd)) for fd in os.listdir("/proc/%s/fd" % pid)]
            with open("/proc/%s/comm" % pid) as comm:
                program = comm.read().strip()
        except OSError:
            continue  # gone, or not ours to look into
        for target in targets:
            if target.startswith(root):
                found.append((program, target[len(root):]))
    return found


def list_folder(folder):
    try:
        return set(name for name in os.listdir(folder) if os.path.isfile(os.path.join(folder, name)))
    except FileNotFoundError:
        return set()


def read(path):
    return read_from(path, 0)[1]


def read_from(path, offset):
    """The file's size and its bytes from OFFSET on (the bytes before it were checked at an
    earlier look); no bytes when it is shorter than OFFSET, None when it is gone."""
    try:
        with open(path, "rb") as file:
            file.seek(offset)
            content = file.read()
            if content:
                return offset + len(content), content
            # Nothing past OFFSET: as long as before, or cut shorter.
            return min(offset, os.fstat(file.fileno()).st_size), content
    except (FileNotFoundError, IsADirectoryError):
        return 0, None


main()
