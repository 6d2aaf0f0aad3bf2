// airh-emulator: the handset on a pseudo-terminal, for the demo, manual tries and benchmarks.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <stdexcept>
#include <string>

#include "FileTypeTable.h"
#include "HandsetEmulator.h"

namespace {

// Turns the command line into one Options value and runs a HandsetEmulator with it until a signal
// ends the program. Control passes from main to parseArguments, which ends the process with status
// 2 on a bad argument and returns no options after --help, and then to serveUntilStopped. There
// the main thread blocks the stop signals, builds the emulator, prints where to reach it, starts
// the background serving thread and waits. The signals have to be blocked before that thread
// starts. Failures to set up or serve that surface on the main thread as exceptions give status 1.
constexpr char kProgram[] = "airh-emulator";
// A reply later than this would only meet a phone that gave up long before (its silence limit is
// 30 seconds); the cap keeps the delay far from the clock's range.
constexpr std::uint64_t kMaxLatencyMs = 60000;

// The list is written by hand and has to be kept in step with the option chain in parseArguments.
void printUsage(std::ostream& out) {
    out << "Usage: " << kProgram << " [options]\n"
        << "Plays the handset on a pseudo-terminal until interrupted.\n"
        << "Files of the storage folder have UTF-8 names; a name that is not UTF-8 but valid\n"
        << "Shift_JIS is listed as those very bytes, and an upload whose name would not come\n"
        << "back from UTF-8 as the same bytes (such as 87 90) is stored under its raw bytes.\n\n"
        << "  --storage DIR              the handset's files (uploads are stored here)\n"
        << "  --password PW              the handset's password (default 1234)\n"
        << "  --link PATH                also publish the device under PATH (a symbolic link)\n"
        << "  --bookmarks FILE           load bookmarks from FILE and save them there\n"
        << "  --file-types PLIST         the file-type table (default: the installed one)\n"
        << "  --help                     show this help\n\n"
        << "Faults:\n"
        << "  --bytes-per-second N       carry N bytes a second each way, as a real line\n"
        << "                             (a handset's is about 20000)\n"
        << "  --latency-ms N             begin each reply N milliseconds after its request,\n"
        << "                             as a real handset's turnaround (a few)\n"
        << "  --noise                    send noise bytes before every reply\n"
        << "  --split                    send replies in small pieces\n"
        << "  --top-screen-failures N    refuse the first N top-screen checks\n"
        << "  --refuse-passwords         refuse every password\n"
        << "  --stall-after CMD:SUB      stop answering after this request (hex, e.g. 3:0602)\n"
        << "  --hang-up-after BYTES      close the line after sending BYTES bytes\n"
        << "  --stop-reading-after BYTES stop reading the line after receiving BYTES bytes\n"
        << "  --download-other-name      answer downloads with another file's name\n"
        << "  --oversized-entry LENGTH   make the first entry of a listing LENGTH bytes long\n"
        << "  --bookmark-reply-code C    answer bookmark writes with C instead of 0\n"
        << "  --bookmark-without-name    send bookmarks without their name entry\n"
        << "  --bookmark-bad-field       give the second entry of each bookmark field number 5\n";
}

// Because this never returns, the parsers can call it in the middle of a check and carry on as if
// the value were good. std::exit does not unwind the caller's locals, which is harmless here: it
// is called only during parsing, before an emulator or its link exists.
[[noreturn]] void usageError(const std::string& message) {
    std::cerr << kProgram << ": " << message << "\n";
    std::cerr << "Try '" << kProgram << " --help'.\n";
    std::exit(2);
}

// Reads a decimal number that must fill the whole text: "12x" stops at the x and is refused.
std::uint64_t parseCount(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    // Each test catches what strtoull lets through. Empty text converts to 0 with end on the
    // terminator, a leading minus wraps ("-1" would become the largest 64-bit value), and an
    // overflow shows only in errno, which is why it is cleared before the call.
    if (text.empty() || text[0] == '-' || *end != '\0' || errno != 0)
        usageError(option + " needs a number, not '" + text + "'");
    return value;
}

// Reads one half of CMD:SUB. For "3:0602" the two calls give 0x0003 and 0x0602 (1538 in decimal);
// "10000" is refused because it exceeds 16 bits.
std::uint16_t parseHex16(const std::string& option, const std::string& text) {
    char* end = nullptr;
    errno = 0;
    unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end != '\0' || errno != 0 || value > 0xFFFF)
        usageError(option + " needs CMD:SUB in hexadecimal, not '" + text + "'");
    return static_cast<std::uint16_t>(value);
}

// The options of the command line; none when --help was given (and answered).
std::optional<airh::emu::Options> parseArguments(int argc, char** argv) {
    airh::emu::Options options;
    // Set before the loop so that --file-types can replace it.
    options.fileTypeTablePath = airh::FileTypeTable::defaultPath();
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and advances i, so the loop does not read the value as an
        // option. The value is taken as it stands: after "--password --noise" the password is
        // "--noise" and no noise is switched on.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usageError(arg + " needs a value");
            return argv[++i];
        };
        auto& faults = options.faults;
        // Arguments are handled in order, so a bad one before --help still ends with status 2,
        // while those after it are not looked at.
        if (arg == "--help" || arg == "-h") {
            printUsage(std::cout);
            return std::nullopt;
        } else if (arg == "--storage") {
            options.storage = value();
        } else if (arg == "--password") {
            options.password = value();
        } else if (arg == "--link") {
            options.linkPath = value();
        } else if (arg == "--bookmarks") {
            options.bookmarksFile = value();
        } else if (arg == "--file-types") {
            options.fileTypeTablePath = value();
        } else if (arg == "--noise") {
            faults.noiseBeforeReplies = true;
        } else if (arg == "--split") {
            faults.splitReplies = true;
        } else if (arg == "--top-screen-failures") {
            faults.topScreenFailures = static_cast<int>(parseCount(arg, value()));
        } else if (arg == "--refuse-passwords") {
            faults.refusePasswords = true;
        } else if (arg == "--stall-after") {
            std::string text = value();
            auto colon = text.find(':');
            if (colon == std::string::npos) usageError(arg + " needs CMD:SUB, not '" + text + "'");
            // Only the first colon splits the text; in "3:0602:1" the second half is "0602:1",
            // which parseHex16 refuses. An empty half is refused there too.
            faults.stallAfterRequest = std::make_pair(parseHex16(arg, text.substr(0, colon)),
                                                      parseHex16(arg, text.substr(colon + 1)));
        } else if (arg == "--bytes-per-second") {
            faults.bytesPerSecond = parseCount(arg, value());
        } else if (arg == "--latency-ms") {
            const std::uint64_t latency = parseCount(arg, value());
            // Checked while the number is still unsigned, before it becomes a signed millisecond
            // count. 60000 itself is accepted.
            if (latency > kMaxLatencyMs)
                usageError(arg + " needs a number up to " + std::to_string(kMaxLatencyMs));
            faults.replyLatency = std::chrono::milliseconds(latency);
        } else if (arg == "--hang-up-after") {
            faults.hangUpAfterBytesSent = parseCount(arg, value());
        } else if (arg == "--stop-reading-after") {
            faults.stopReadingAfterBytesReceived = parseCount(arg, value());
        } else if (arg == "--download-other-name") {
            faults.downloadReplyWithOtherName = true;
        } else if (arg == "--oversized-entry") {
            faults.oversizedEntryLength = static_cast<std::size_t>(parseCount(arg, value()));
        } else if (arg == "--bookmark-reply-code") {
            std::string code = value();
            // Counts bytes, so a character that takes several bytes in UTF-8 is refused.
            if (code.size() != 1) usageError(arg + " needs one character");
            faults.bookmarkReplyCode = code[0];
        } else if (arg == "--bookmark-without-name") {
            faults.bookmarkWithoutName = true;
        } else if (arg == "--bookmark-bad-field") {
            faults.bookmarkBadFieldNumber = true;
        } else {
            usageError("unknown option '" + arg + "'");
        }
    }
    return options;
}

// Serves the handset until SIGINT or SIGTERM; the program's exit status.
int serveUntilStopped(airh::emu::Options options) {
    // An empty path means a handset without files and passes. A symbolic link to a folder passes
    // too, since is_directory follows links.
    if (!options.storage.empty() && !std::filesystem::is_directory(options.storage)) {
        std::cerr << kProgram << ": the storage folder " << options.storage
                  << " does not exist\n";
        return 1;
    }
    // Runs on the serving thread, so it captures nothing from this function.
    options.log = [](const std::string& event) {
        std::cerr << kProgram << ": " << event << std::endl;
    };

    // The signals are taken by sigwait() below, on this thread; the serving thread, started after
    // this, inherits the blocked set.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A signal that arrives between here and sigwait() stays pending and is taken there.
    // Unblocked, it would end the process at once, without the emulator's destructor, which
    // removes the link.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        // The emulator gets a copy of the options, so the link path and password can still be
        // printed below.
        airh::emu::HandsetEmulator emulator(options);
        // The path is known before start(). The std::endl after the password flushes these lines,
        // so a program reading them through a pipe gets them before serving begins.
        std::cout << kProgram << ": serving on " << emulator.slavePath();
        if (options.linkPath) std::cout << " (also " << options.linkPath->string() << ")";
        std::cout << "\n";
        // A test device: its password is no secret, and the demo needs to know it.
        std::cout << "password: " << options.password << std::endl;
        // Shows what was already noted before serving starts, such as a bookmarks file that could
        // not be read.
        for (const auto& problem : emulator.problems())
            std::cerr << kProgram << ": " << problem << "\n";
        emulator.start();
        int received = 0;
        // Which signal came makes no difference: both lead to the same orderly stop and status 0.
        sigwait(&stopSignals, &received);
        emulator.stop();
    } catch (const std::exception& failure) {
        std::cerr << kProgram << ": " << failure.what() << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<airh::emu::Options> options = parseArguments(argc, argv);
    // No options means --help was answered, which counts as success.
    return options ? serveUntilStopped(std::move(*options)) : 0;
}
