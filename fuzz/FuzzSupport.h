#pragma once
// What the fuzz targets share: a pseudo-terminal whose slave side already holds the bytes a
// handset would send, so the phone object reads a whole scripted reply stream without a second
// thread, and a silence limit of zero that turns the end of the stream into a read failure at
// once instead of a wait.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AirHPhone;
class ProgressProtocol;

namespace airh {
class PhoneLink;
}

namespace airh::fuzz {

// Everything a stream may hold: it must fit the terminal's input queue whole, which is where
// the phone object finds it (the queue of a Linux terminal holds 4095 bytes in raw mode).
inline constexpr std::size_t kMaxStream = 4000;

class ScriptedLine {
public:
    ScriptedLine();  // aborts when no pseudo-terminal can be made: the target cannot run at all
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    // Empties both directions, then queues stream for the phone object to read. Returns only
    // once the whole stream waits in the slave's input queue. stream.size() <= kMaxStream.
    void load(const std::uint8_t* data, std::size_t size);
    // Queues the handset's answers to a successful login followed by data, for the targets that
    // exercise what comes after the login. False when the whole would not fit the queue: the
    // input is then skipped.
    bool loadAfterLogin(const std::uint8_t* data, std::size_t size);
    // Points a phone object, or a bare link, at the slave, with no patience for silence.
    void configure(AirHPhone& phone) const;
    void configure(PhoneLink& link) const;

private:
    int master_ = -1;
    int slave_ = -1;  // keeps the slave alive and counts its queue; never reads
    std::string slavePath_;
};

// Runs one library operation on a phone pointed at the line, after loadAfterLogin. True when the
// operation completed, false when it failed with the library's exception. Aborts where the
// operation frame broke its promises: a login reported refused although it was given, or a
// device left open after the clean-up.
bool runAfterLogin(const ScriptedLine& line,
                   const std::function<bool(AirHPhone&, ProgressProtocol&)>& operation);

// The handset's answers to the top-screen check and to the password, as whole frames: prefixed
// to the fuzzer's bytes by the targets that exercise what comes after the login.
std::vector<std::uint8_t> loginReplies();

// Makes the program's fixed waits (the login's retries) return at once.
void disableSleeping();

}  // namespace airh::fuzz
