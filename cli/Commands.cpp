/*
 * Carries out one parsed command as a sequence of local checks, handset transactions and output.
 * Each transaction goes through the context's password session, which is handed a callback that
 * makes a fresh phone object, configures it and does the transfer with the password it is given.
 * Bad input is refused before data is sent to the handset, and results are printed or written to
 * files only after the transaction has succeeded. Failures leave as exceptions, after the cleanup
 * of files that were made but not completed.
 */
#include "Commands.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "AirHPhone.h"
#include "BookmarkFormats.h"
#include "BookmarkPayload.h"
#include "CliFailure.h"
#include "FileListFormat.h"
#include "FileTypeTable.h"
#include "HandsetNames.h"
#include "InterruptCleanup.h"
#include "LocalNames.h"
#include "TextUtil.h"
#include "WireFormat.h"

namespace fs = std::filesystem;

namespace airh::cli {

namespace {

// No bookmark file of a handset's 100 bookmarks comes near this.
constexpr std::uintmax_t kMaxBookmarkFileBytes = 16 * 1024 * 1024;

// Serves one invocation. It keeps a reference to the context, which must therefore outlive it, and
// the command methods share the helpers for configuring, progress, printing and reading the
// directory.
class Runner {
public:
    explicit Runner(CommandContext& context) : context_(context) {}

    void run() {
        switch (context_.invocation.command) {
        case Command::List: list(); break;
        case Command::Get: get(); break;
        case Command::Put: put(); break;
        case Command::BookmarksExport: exportBookmarks(); break;
        case Command::BookmarksImport: importBookmarks(); break;
        // Nothing to do with the handset, so both end quietly. There is no default label, which
        // lets a compiler that warns about unhandled enumerators point out a new command missing
        // here.
        case Command::Help:
        case Command::Version: break;
        }
    }

private:
    const Invocation& inv() const { return context_.invocation; }

    void configure(AirHPhone& phone) const {
        phone.setDevicePath(inv().devicePath);
        if (inv().silenceLimit) phone.setSilenceLimit(*inv().silenceLimit);
    }

    // The progress object for the next transaction; sizes: of the files it moves, if any.
    ProgressProtocol& progress(std::vector<std::int64_t> sizes = {}) {
        if (!context_.progressBar) return nullProgress_;
        // An empty list is set too, so that sizes from an earlier transaction don't carry over
        // into one that moves no files.
        context_.progressBar->setFileSizes(std::move(sizes));
        return *context_.progressBar;
    }

    void print(const std::string& text) {
        // The flush belongs to the check: text still in the buffer has not met a full disk or a
        // closed pipe yet, and that error would otherwise pass unnoticed.
        if (std::fwrite(text.data(), 1, text.size(), context_.out) != text.size() ||
            std::fflush(context_.out) != 0) {
            throw CliFailure(kExitFailure, std::string("Couldn't write to standard output: ") +
                                               std::strerror(errno));
        }
    }

    std::vector<AirHFile> readDirectory() {
        std::vector<AirHFile> files;
        context_.passwords.run([&](const std::string& password) {
            AirHPhone phone;
            configure(phone);
            // The list lives outside the callback, so entries from an attempt that broke off must
            // go before another one fills it.
            files.clear();
            return phone.readDirectory(files, password, progress());
        });
        return files;
    }

    // ------------------------------------------------------------------------------------------

    void list() {
        std::vector<AirHFile> files = readDirectory();
        print(inv().json ? fileListJson(files) : fileTable(files));
    }

    // ------------------------------------------------------------------------------------------

    void get() {
        fs::path folder = inv().destinationFolder.value_or(".");
        std::error_code error;
        // Checked before the phone is used. The overload with an error code returns false instead
        // of throwing, so a folder that doesn't exist gets this same message.
        if (!fs::is_directory(folder, error)) {
            throw CliFailure(kExitFailure, folder.string() + ": not a folder");
        }

        std::vector<AirHFile> files = readDirectory();
        // A name finds every file shown under it: two handset names can look alike (87 90 and
        // 81 E0 are both ≒), and then both are copied, each under its own free local name. A file
        // that several of the names find is copied once.
        std::vector<AirHFile> sources;
        // Runs parallel to files: chosen[i] says that files[i] is already among the sources. With
        // the same name given twice, the second finds the same index and skips it.
        std::vector<bool> chosen(files.size(), false);
        std::string missing;
        for (const std::string& name : inv().operands) {
            std::vector<std::size_t> found = filesShownAs(files, name);
            // Missing names are gathered over all operands and reported together, as in "a, b". A
            // single one stops the command before any local file is made.
            if (found.empty()) missing += (missing.empty() ? "" : ", ") + printableText(name);
            for (std::size_t i : found) {
                if (chosen[i]) continue;
                chosen[i] = true;
                sources.push_back(files[i]);
            }
        }
        if (!missing.empty()) {
            throw CliFailure(kExitFailure, std::string(msg::kFileNotFound) + " (" + missing + ")");
        }

        // The handset's names are made safe and free in the folder, and each is claimed at once
        // with an empty placeholder, so that two files of one run never share a name.
        std::vector<std::string> created;
        std::vector<std::int64_t> sizes;
        try {
            for (const AirHFile& source : sources) {
                // created[i] and sizes[i] belong to sources[i], and this order must hold, since
                // the library gets the sources and the paths as two separate lists.
                fs::path path = createPlaceholder(folder, safeFileName(source.fileName().value_or("")));
                created.push_back(path.string());
                sizes.push_back(source.fileSize());
            }
        } catch (...) {
            // If a later placeholder can't be made, the earlier ones are still empty and all of
            // them are removed.
            removeAll(created);
            throw;
        }

        // The library takes each completed file off the front of this list, so whatever is left
        // after a failure is what this run made and did not complete.
        std::vector<std::string> pending = created;
        try {
            InterruptCleanup onInterrupt(created);
            context_.passwords.run([&](const std::string& password) {
                AirHPhone phone;
                configure(phone);
                // Each attempt starts with the full list, because the completed count is the
                // difference of the two: 3 created with 1 still pending means 2 completed.
                pending = created;
                // Called back by the library on this thread, between its own changes of pending.
                CompletionTracker tracker(progress(sizes), onInterrupt,
                                          [&] { return created.size() - pending.size(); });
                return phone.readFileFrom(sources, pending, password, tracker);
            });
        } catch (...) {
            // Only what is still pending is deleted; files completed before the failure stay in
            // the folder.
            removeAll(pending);
            throw;
        }
        std::string written;
        for (const std::string& path : created) written += printableText(path) + "\n";
        print(written);
    }

    static void removeAll(const std::vector<std::string>& paths) {
        for (const std::string& path : paths) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }

    // ------------------------------------------------------------------------------------------

    void put() {
        // Everything that can be known locally is checked before the handset is touched, so that
        // a bad argument never leaves half of the files sent.
        FileTypeTable types = FileTypeTable::load(FileTypeTable::defaultPath());
        std::vector<std::int64_t> sizes;
        std::vector<std::string> names;
        for (const std::string& path : inv().operands) {
            struct stat info{};
            // stat follows symbolic links, so a link to a regular file is accepted and measured by
            // its target.
            if (::stat(path.c_str(), &info) != 0) {
                throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
            }
            if (S_ISDIR(info.st_mode)) {
                throw CliFailure(kExitFailure,
                                 path + ": is a folder; only files can be put into the AIR-EDGE "
                                        "PHONE. Nothing was sent.");
            }
            if (!S_ISREG(info.st_mode)) {
                throw CliFailure(kExitFailure, path + ": not a regular file. Nothing was sent.");
            }
            // The largest size let through is 2147483647 bytes.
            if (info.st_size > INT32_MAX) {
                throw CliFailure(kExitFailure,
                                 path + ": too large for the AIR-EDGE PHONE. Nothing was sent.");
            }
            // Opened only to learn whether the file can be read, and closed again at once. A file
            // without read permission is thus found before the transfer starts.
            int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
            }
            ::close(fd);
            std::string name = uploadName(path);
            try {
                // The result is dropped; the call is made for the exception it raises when the
                // name or type is refused.
                AirHPhone::dataFileName(name, types.typeForPath(path));
            } catch (const AirHPhoneException& refused) {
                throw CliFailure(kExitFailure,
                                 path + ": " + refused.what() + " Nothing was sent.");
            }
            // Reached only when every check has passed, so names[i] and sizes[i] match operand i,
            // which the clash search below relies on.
            names.push_back(name);
            sizes.push_back(info.st_size);
        }

        // With replacing allowed, the directory is not read at all and the upload is the only
        // transaction.
        if (!inv().replace) {
            std::vector<AirHFile> files = readDirectory();
            std::vector<std::string> clashes;
            for (std::size_t i = 0; i < names.size(); ++i) {
                std::optional<std::size_t> held = fileReplacedByUpload(files, inv().operands[i]);
                if (!held) continue;
                // A name that shares its bytes with another is shown as the handset lists it too.
                std::string clash = printableText(names[i]);
                const std::optional<std::string>& listed = files[*held].fileName();
                if (listed && *listed != names[i])
                    clash += " (listed as " + printableText(*listed) + ")";
                // Two operands that give the same clash text, such as equal file names from
                // different folders, are listed once.
                if (std::find(clashes.begin(), clashes.end(), clash) == clashes.end()) {
                    clashes.push_back(clash);
                }
            }
            if (!clashes.empty()) {
                std::string list;
                for (const std::string& clash : clashes) list += (list.empty() ? "" : ", ") + clash;
                throw CliFailure(kExitFailure,
                                 "The AIR-EDGE PHONE already has a file named " + list +
                                     ". Nothing was sent; use --replace to replace it.");
            }
        }

        // The library gets the paths as typed; the names worked out above served the checks and
        // messages.
        context_.passwords.run([&](const std::string& password) {
            AirHPhone phone;
            configure(phone);
            return phone.writeFileFrom(inv().operands, password, progress(sizes));
        });
    }

    // ------------------------------------------------------------------------------------------

    void exportBookmarks() {
        // A format given outright wins over the ending of the output path. Plist remains for
        // standard output and for an ending that is not recognised.
        BookmarkFormat format = BookmarkFormat::Plist;
        if (inv().format) {
            format = *inv().format;
        } else if (inv().outputPath) {
            format = bookmarkFormatForPath(*inv().outputPath).value_or(BookmarkFormat::Plist);
        }

        std::vector<AirHBookmark> bookmarks;
        context_.passwords.run([&](const std::string& password) {
            AirHPhone phone;
            configure(phone);
            return phone.readBookmarks(bookmarks, password, progress());
        });
        // The text is complete before the output file is touched, so a failed transaction or
        // conversion leaves an existing file as it was.
        std::string text = formatBookmarks(bookmarks, format);
        if (inv().outputPath) writeFileReplacing(*inv().outputPath, text);
        else print(text);
    }

    // Writes the whole text under a temporary name beside the file and then renames it, so that
    // the file is either its old self or complete, never cut short by a full disk.
    static void writeFileReplacing(const std::string& path, const std::string& text) {
        fs::path target(path);
        fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
        // For "out/marks.json" this gives "out/.marks.json.XXXXXX". The temporary file has to be
        // in the same folder because a rename can't cross file systems.
        std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
        // mkostemp writes the chosen name over the X's, so it needs a writable buffer ending in a
        // null. From then on name holds the real temporary path, used for unlink and rename.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
        // The error code is passed in because close and unlink may change errno before the message
        // is built.
        auto fail = [&](int code) {
            ::close(fd);
            ::unlink(name.data());
            throw CliFailure(kExitFailure, path + ": " + std::strerror(code));
        };
        // The mask can only be read by setting another one, so it is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        // mkostemp makes the file readable by its owner alone. This gives it the mode of an
        // ordinarily created file: with a mask of 022, 0644.
        if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
        std::size_t done = 0;
        // write may take fewer bytes than offered, so each turn goes on from done; one interrupted
        // by a signal before writing anything is simply repeated.
        while (done < text.size()) {
            ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) fail(errno);
            done += static_cast<std::size_t>(n);
        }
        // The data must reach the disk before the rename, or a crash could leave the final name on
        // an incomplete file.
        if (::fsync(fd) != 0) fail(errno);
        // close can still report a write error. The fail helper is not used from here on, as it
        // would close the descriptor a second time.
        if (::close(fd) != 0) {
            int code = errno;
            ::unlink(name.data());
            throw CliFailure(kExitFailure, path + ": " + std::strerror(code));
        }
        if (::rename(name.data(), path.c_str()) != 0) {
            int code = errno;
            ::unlink(name.data());
            throw CliFailure(kExitFailure, path + ": " + std::strerror(code));
        }
    }

    // ------------------------------------------------------------------------------------------

    void importBookmarks() {
        // front() needs at least one operand to be present.
        const std::string& path = inv().operands.front();
        // Unlike the export, there is no fallback: the ending alone picks the parser, and an
        // unknown one is a usage error before the file is read.
        std::optional<BookmarkFormat> format = bookmarkFormatForPath(path);
        if (!format) {
            throw UsageError(path + ": the file name must end in .plist, .json, .html or .htm");
        }
        std::string data = readWholeFile(path);
        std::vector<AirHBookmark> bookmarks;
        try {
            bookmarks = parseBookmarks(data, *format);
        } catch (const BookmarkFileError& error) {
            throw CliFailure(kExitFailure, path + ": " + error.what());
        } catch (const AirHPhoneException& error) {
            throw CliFailure(kExitFailure, path + ": " + error.what());
        }

        // A list of exactly kMaxBookmarks passes.
        if (bookmarks.size() > wire::kMaxBookmarks) {
            throw CliFailure(kExitFailure, std::string(msg::kTooManyBookmarks) + " (" + path +
                                               " holds " + std::to_string(bookmarks.size()) + ")");
        }
        // The whole list is checked before the transaction, so one bad bookmark keeps all of them
        // from being sent.
        for (std::size_t i = 0; i < bookmarks.size(); ++i) {
            const AirHBookmark& bookmark = bookmarks[i];
            // Counted from 1 for the user: index 0 becomes "bookmark 1", followed by its name in
            // brackets if it has one.
            std::string which = "bookmark " + std::to_string(i + 1);
            if (bookmark.bookmarkName()) which += " (" + printableText(*bookmark.bookmarkName()) + ")";
            AirHBookmarkError refusal;
            // This check answers by its return value and fills in refusal, while the next one
            // throws; both end as the same kind of failure.
            if (!AirHBookmark::validateLocation(bookmark.location(), &refusal)) {
                throw CliFailure(kExitFailure, which + ": " + refusal.localizedDescription +
                                                   " Nothing was sent.");
            }
            try {
                checkWritableBookmark(bookmark);
            } catch (const AirHPhoneException& refused) {
                throw CliFailure(kExitFailure,
                                 which + ": " + refused.what() + " Nothing was sent.");
            }
            // The handset has folders 0 to 19 only; a bookmark outside them would be dropped
            // without a word.
            if (bookmark.folder() < 0 || bookmark.folder() >= wire::kBookmarkFolderCount) {
                throw CliFailure(kExitFailure,
                                 which + ": the folder must be from 0 to " +
                                     std::to_string(wire::kBookmarkFolderCount - 1) +
                                     ". Nothing was sent.");
            }
        }

        context_.passwords.run([&](const std::string& password) {
            AirHPhone phone;
            configure(phone);
            return phone.writeBookmarks(bookmarks, password, progress());
        });
    }

    static std::string readWholeFile(const std::string& path) {
        std::error_code error;
        // Asked first because opening a folder as a stream can succeed and fail only on reading,
        // with a less clear message.
        if (fs::is_directory(path, error)) throw CliFailure(kExitFailure, path + ": is a folder");
        std::ifstream in(path, std::ios::binary);
        if (!in) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
        std::string data;
        char block[4096];
        // A last, short block makes read fail yet still counts. For 5000 bytes the first turn adds
        // 4096 and the second 904; the third gets 0 and ends the loop.
        while (in.read(block, sizeof block) || in.gcount() > 0) {
            data.append(block, static_cast<std::size_t>(in.gcount()));
            // Tested while reading, so no more than one block beyond the limit is ever held, even
            // from a pipe that has no size to ask for.
            if (data.size() > kMaxBookmarkFileBytes) {
                throw CliFailure(kExitFailure, path + ": too large for a bookmark file");
            }
        }
        // The end of the file sets only the eof and fail bits; bad means that reading itself went
        // wrong.
        if (in.bad()) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
        return data;
    }

    CommandContext& context_;
    // A member because progress() returns a reference, which must stay valid throughout the
    // transaction.
    NullProgress nullProgress_;
};

}  // namespace

void runCommand(CommandContext& context) { Runner(context).run(); }

}  // namespace airh::cli
