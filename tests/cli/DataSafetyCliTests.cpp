// The airh program's data safety: the handset's password never shows up in its command line,
// environment, output or any file it writes; a copy that fails (a full file system, a handset
// that goes away) leaves no partial file behind; and a second program is kept off the handset's
// line while a transaction holds it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <thread>
#include <unistd.h>

#include "AirHPhone.h"
#include "AirhRunner.h"
#include "DataSafetyFullFolder.h"
#include "EmulatorFixture.h"
#include "PhoneLink.h"
#include "TestSupport.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::test;

namespace {

// Four bytes that appear in nothing else the program prints or stores.
constexpr char kSecret[] = "q7Z%";
constexpr std::chrono::seconds kDeadline{30};

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under folder whose contents hold text.
std::vector<std::string> filesHolding(const std::filesystem::path& folder, const std::string& text) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && readAll(it->path()).find(text) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

// Whether one of the NUL-separated arguments of a /proc command line is exactly this one (another
// test's airh on /dev/pts/12 must not be taken for this one's on /dev/pts/1).
bool hasArgument(const std::string& commandLine, const std::string& argument) {
    std::size_t start = 0;
    while (start < commandLine.size()) {
        std::size_t end = commandLine.find('\0', start);
        if (end == std::string::npos) end = commandLine.size();
        if (commandLine.compare(start, end - start, argument) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The airh process whose command line names this device (other tests may run airh meanwhile).
int findProgram(const std::string& device) {
    DIR* proc = ::opendir("/proc");
    if (!proc) return -1;
    int found = -1;
    while (dirent* entry = ::readdir(proc)) {
        int pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::error_code error;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        if (error || exe != std::filesystem::path(airhPath())) continue;
        if (hasArgument(readAll("/proc/" + std::to_string(pid) + "/cmdline"), device)) found = pid;
    }
    ::closedir(proc);
    return found;
}

class AirhDataSafety : public ::testing::Test {
protected:
    AirhDataSafety() {
        emu::Options options;
        options.password = kSecret;
        handset = std::make_unique<EmulatorFixture>(options);
        std::filesystem::create_directories(home.path() / ".config");
    }

    RunOptions optionsWith(const std::string& password) const {
        RunOptions options;
        options.input = password + "\n";
        options.workingDirectory = work.path();
        options.environment = {{"LC_ALL", "C"}, {"HOME", home.path().string()}};
        return options;
    }
    std::vector<std::string> argsFor(std::vector<std::string> args) const {
        std::vector<std::string> full = {"--device", device, "--password-stdin"};
        full.insert(full.end(), args.begin(), args.end());
        return full;
    }

    NoSleep noSleep;
    TempDir work;
    TempDir home;
    std::unique_ptr<EmulatorFixture> handset;
    std::string device = "";
};

TEST_F(AirhDataSafety, ThePasswordIsNeverShownPassedOnOrWritten) {
    device = handset->devicePath();
    handset->putFile("memo.txt", "hello");
    // Stop answering at the download, so the program can be looked at in the middle of it.
    emu::Faults faults;
    faults.stallAfterRequest = {{wire::kCommandTransfer, wire::kSubFileRead}};
    handset->emulator().setFaults(faults);

    auto run = std::async(std::launch::async, [&] {
        return runAirh(argsFor({"get", "memo.txt", "--to", work.path().string()}),
                       optionsWith(kSecret));
    });
    // The listing (6 frames) and the download's login and request (3).
    ASSERT_TRUE(handset->emulator().waitForFrames(9, kDeadline));
    int pid = findProgram(device);
    ASSERT_GT(pid, 0) << "airh is not running";
    std::string proc = "/proc/" + std::to_string(pid);
    EXPECT_EQ(readAll(proc + "/cmdline").find(kSecret), std::string::npos);
    EXPECT_EQ(readAll(proc + "/environ").find(kSecret), std::string::npos);
    // Nor in any file it has open.
    for (const auto& fd : std::filesystem::directory_iterator(proc + "/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(fd.path(), error);
        if (!error && std::filesystem::is_regular_file(target, error)) {
            EXPECT_EQ(readAll(target).find(kSecret), std::string::npos) << target;
        }
    }

    // The handset goes away mid-copy: the program fails and removes the copy it had begun.
    handset.reset();
    RunResult result = run.get();
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.err.find(msg::kCannotReadPort), std::string::npos) << result.err;
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "a partial copy was left behind";
    EXPECT_EQ(result.out.find(kSecret), std::string::npos);
    EXPECT_EQ(result.err.find(kSecret), std::string::npos);
    EXPECT_TRUE(filesHolding(home.path(), kSecret).empty());
}

TEST_F(AirhDataSafety, NoPasswordInTheOutputOrFilesOfCompleteAndRefusedRuns) {
    device = handset->devicePath();
    handset->putFile("memo.txt", "hello");
    handset->putFile("photo.jpg", std::string(10000, 'p'));

    struct Case {
        std::vector<std::string> args;
        std::string password;
        bool succeeds;
    } cases[] = {
        {{"list"}, kSecret, true},
        {{"list", "--json"}, kSecret, true},
        {{"get", "memo.txt", "photo.jpg", "--to", work.path().string()}, kSecret, true},
        {{"bookmarks", "export", "--output", (work.path() / "marks.plist").string()}, kSecret, true},
        {{"list"}, "x9Y#", false},  // refused: the wrong one must not be echoed either
    };
    for (const auto& c : cases) {
        RunResult result = runAirh(argsFor(c.args), optionsWith(c.password));
        std::string what = c.args.front() + " with " + (c.succeeds ? "the" : "a wrong") + " password";
        EXPECT_EQ(result.exitStatus == 0, c.succeeds) << what << ": " << result.err;
        for (const std::string& password : {std::string(kSecret), c.password}) {
            EXPECT_EQ(result.out.find(password), std::string::npos) << what;
            EXPECT_EQ(result.err.find(password), std::string::npos) << what;
            EXPECT_TRUE(filesHolding(work.path(), password).empty()) << what;
            EXPECT_TRUE(filesHolding(home.path(), password).empty()) << what;
        }
    }
    EXPECT_TRUE(std::filesystem::exists(work.path() / "photo.jpg"));
}

class AirhDownloadIntoFullFileSystem : public ::testing::TestWithParam<FullFolder::Kind> {};

TEST_P(AirhDownloadIntoFullFileSystem, FailsWithTheReasonAndRemovesWhatItBegan) {
    FullFolder folder(GetParam());
    if (!folder.usable()) GTEST_SKIP() << folder.reason();
    NoSleep noSleep;
    EmulatorFixture handset;
    handset.putFile("big.bin", std::string(4 * FullFolder::kRoom, 'b'));
    handset.putFile("small.txt", "small");

    RunResult result;
    folder.whileFull([&] {
        RunOptions options;
        options.input = "1234\n";
        options.environment = {{"LC_ALL", "C"}};
        result = runAirh({"--device", handset.devicePath(), "--password-stdin", "get", "small.txt",
                          "big.bin", "--to", folder.path().string()},
                         options);
    });
    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.err.find(msg::kCannotWriteFile), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(folder.expectedDetail()), std::string::npos) << result.err;
    // The complete copy stays; the partial one is gone.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"small.txt"});
    EXPECT_TRUE(handset.emulator().problems().empty()) << handset.emulator().problems().front();
}

INSTANTIATE_TEST_SUITE_P(Ways, AirhDownloadIntoFullFileSystem,
                         ::testing::Values(FullFolder::Kind::Tmpfs, FullFolder::Kind::FileSizeLimit),
                         FullFolder::name);

// While one program holds the handset's line, another is refused at once with the port message.
TEST(AirhExclusiveUse, ASecondProgramIsRefusedWhileATransactionHoldsTheLine) {
    NoSleep noSleep;
    EmulatorFixture handset;
    handset.putFile("memo.txt", "hello");
    RunOptions options;
    options.input = "1234\n";
    options.environment = {{"LC_ALL", "C"}};
    const std::vector<std::string> list = {"--device", handset.devicePath(), "--password-stdin",
                                           "list"};

    PhoneLink holder;
    handset.configure(holder);
    holder.open();
    ASSERT_TRUE(holder.loginWithPassword("1234"));
    RunResult refused = runAirh(list, options);
    EXPECT_NE(refused.exitStatus, 0);
    EXPECT_NE(refused.err.find(msg::kCannotOpenPort), std::string::npos) << refused.err;

    holder.close();
    RunResult served = runAirh(list, options);
    EXPECT_EQ(served.exitStatus, 0) << served.err;
    EXPECT_NE(served.out.find("memo.txt"), std::string::npos);
}

}  // namespace
