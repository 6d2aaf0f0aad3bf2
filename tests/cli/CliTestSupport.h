#pragma once
// The built airh program against an emulated handset, with the password on standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "AirhRunner.h"
#include "EmulatorFixture.h"
#include "TestSupport.h"
#include "WireFormat.h"

namespace airh::test {

inline constexpr char kHandsetPassword[] = "1234";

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
    // airh with the emulator's device and the password on standard input.
    RunResult airh(std::vector<std::string> args, std::string password = kHandsetPassword) {
        std::vector<std::string> full = {"--device", handset.devicePath(), "--password-stdin"};
        full.insert(full.end(), args.begin(), args.end());
        RunOptions options;
        options.input = password + "\n";
        options.workingDirectory = work.path();
        options.environment = {{"LC_ALL", "C"}};
        return runAirh(full, options);
    }

    // Requests the handset received with this command and sub-command.
    std::size_t requestsFor(std::uint16_t command, std::uint16_t subCommand) {
        auto frames = handset.emulator().receivedFrames();
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [&](const auto& f) {
            return f.command() == command && f.subCommand() == subCommand;
        }));
    }

    static std::vector<std::string> entriesOf(const std::filesystem::path& folder) {
        return folderEntries(folder);
    }

    EmulatorFixture handset;
    TempDir work;  // the program's current folder
};

}  // namespace airh::test
