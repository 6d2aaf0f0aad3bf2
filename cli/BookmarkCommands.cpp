// bookmarks export and bookmarks import: the handset's browser bookmarks as files.
#include "BookmarkCommands.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "BookmarkFormats.h"
#include "BookmarkPayload.h"
#include "CliFailure.h"
#include "CliText.h"
#include "TextUtil.h"

namespace fs = std::filesystem;

namespace airh::cli {

namespace {

// Writes the whole text under a temporary name beside the file and then renames it, so that
// the file is either its old self or complete, never cut short by a full disk.
void writeFileReplacing(const std::string& path, const std::string& text) {
    fs::path target(path);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string pattern = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(name.data());
        throw CliFailure(kExitFailure, path + ": " + std::strerror(code));
    };
    mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd, 0666 & ~mask) != 0) fail(errno);
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail(errno);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) fail(errno);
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

std::string readWholeFile(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        throw CliFailure(kExitFailure, translate("airh", "%1: is a folder").arg(path));
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
    std::string data;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        data.append(block, static_cast<std::size_t>(in.gcount()));
        if (data.size() > kMaxBookmarkFileBytes) {
            throw CliFailure(kExitFailure,
                             translate("airh", "%1: too large for a bookmark file").arg(path));
        }
    }
    if (in.bad()) throw CliFailure(kExitFailure, path + ": " + std::strerror(errno));
    return data;
}

}  // namespace

void exportBookmarks(CommandContext& context) {
    const Invocation& invocation = context.invocation();
    BookmarkFormat format = BookmarkFormat::Plist;
    if (invocation.format) {
        format = *invocation.format;
    } else if (invocation.outputPath) {
        format = bookmarkFormatForPath(*invocation.outputPath).value_or(BookmarkFormat::Plist);
    }

    std::vector<AirHBookmark> bookmarks;
    context.runTransaction([&](AirHPhone& phone, const std::string& password) {
        return phone.readBookmarks(bookmarks, password, context.progress());
    });
    std::string text = formatBookmarks(bookmarks, format);
    if (invocation.outputPath) writeFileReplacing(*invocation.outputPath, text);
    else context.print(text);
}

void importBookmarks(CommandContext& context) {
    const std::string& path = context.invocation().operands.front();
    std::optional<BookmarkFormat> format = bookmarkFormatForPath(path);
    if (!format) {
        throw UsageError(
            translate("airh", "%1: the file name must end in .plist, .json, .html or .htm")
                .arg(path));
    }
    std::string data = readWholeFile(path);
    std::vector<AirHBookmark> bookmarks;
    try {
        bookmarks = parseBookmarks(data, *format);
    } catch (const BookmarkFileError& error) {
        throw CliFailure(kExitFailure, path + ": " + error.what());
    } catch (const AirHPhoneException& error) {
        throw CliFailure(kExitFailure, path + ": " + libraryText(error.what()));
    }

    if (bookmarks.size() > kMaxBookmarks) {
        throw CliFailure(kExitFailure, libraryText(msg::kTooManyBookmarks) + " " +
                                           translate("airh", "(%1 holds %2)")
                                               .arg(path, bookmarks.size()));
    }
    for (std::size_t i = 0; i < bookmarks.size(); ++i) {
        const AirHBookmark& bookmark = bookmarks[i];
        std::string which = translate("airh", "bookmark %1").arg(i + 1);
        if (bookmark.bookmarkName()) which += " (" + printableText(*bookmark.bookmarkName()) + ")";
        const CliText refusedAt = translate("airh", "%1: %2 Nothing was sent.");
        AirHBookmarkError refusal;
        if (!AirHBookmark::validateLocation(bookmark.location(), &refusal)) {
            throw CliFailure(kExitFailure, refusedAt.arg(which, refusal.localizedDescription));
        }
        try {
            checkWritableBookmark(bookmark);
        } catch (const AirHPhoneException& refused) {
            throw CliFailure(kExitFailure, refusedAt.arg(which, libraryText(refused.what())));
        }
        // The handset has folders 0 to 19 only; a bookmark outside them would be dropped
        // without a word.
        if (bookmark.folder() < 0 || bookmark.folder() >= kBookmarkFolderCount) {
            throw CliFailure(kExitFailure,
                             translate("airh", "%1: the folder must be from 0 to %2. Nothing was "
                                               "sent.")
                                 .arg(which, kBookmarkFolderCount - 1));
        }
    }

    context.runTransaction([&](AirHPhone& phone, const std::string& password) {
        return phone.writeBookmarks(bookmarks, password, context.progress());
    });
}

}  // namespace airh::cli
