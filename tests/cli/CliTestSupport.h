#pragma once
// The built airh program against an emulated handset, with the password on standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "AirhRunner.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"
#include "WireFormat.h"

namespace airh::test {

inline constexpr char kHandsetPassword[] = "1234";

// The locale of a run: the C locale, or a Japanese session. The dates of the list follow LC_TIME,
// as they always have; it stays C so that the two lists can be compared.
using Locale = std::map<std::string, std::string>;
inline const Locale kEnglish = {{"LC_ALL", "C"}};
inline const Locale kJapanese = {{"LANG", "ja_JP.UTF-8"}, {"LC_TIME", "C"}};

// The names in a folder, sorted.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class AirhAgainstHandset : public ::testing::Test {
protected:
    explicit AirhAgainstHandset(emu::Options options = {}) : handset(std::move(options)) {}

    // airh with the emulator's device and the password on standard input.
    RunResult airh(std::vector<std::string> args, std::string password = kHandsetPassword,
                   const Locale& locale = kEnglish) {
        std::vector<std::string> full = {"--device", handset.devicePath(), "--password-stdin"};
        full.insert(full.end(), args.begin(), args.end());
        RunOptions options;
        options.input = password + "\n";
        options.workingDirectory = work.path();
        options.environment = locale;
        return runAirh(full, options);
    }

    // Requests the handset received with this command and sub-command.
    std::size_t requestsFor(std::uint16_t command, std::uint16_t subCommand) {
        auto frames = handset.emulator().receivedFrames();
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
            return f.command() == command && f.subCommand() == subCommand;
        }));
    }

    // Waits until the handset has received count requests with this command and sub-command.
    // The handset answers no upload, so the program may end before the handset has taken in all
    // it sent; a request is recorded once the handset has dealt with it.
    bool waitForRequests(std::uint16_t command, std::uint16_t subCommand, std::size_t count,
                         std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
        auto end = std::chrono::steady_clock::now() + deadline;
        while (true) {
            std::size_t seen = handset.emulator().receivedFrames().size();
            if (requestsFor(command, subCommand) >= count) return true;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            handset.emulator().waitForFrames(seen + 1, left);
        }
    }
    // Waits for the logouts of that many transactions: everything before them has been dealt with.
    bool waitForTransactions(std::size_t count) {
        return waitForRequests(wire::kCommandLogout, wire::kSubLogout, count);
    }

    static std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
        return folderEntries(folder);
    }

    EmulatorFixture handset;
    TempDir work;  // the program's current folder
};

}  // namespace airh::test
