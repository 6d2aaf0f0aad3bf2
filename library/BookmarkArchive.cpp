#include "BookmarkArchive.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "AirHPhoneException.h"

using namespace airh;
using Kind = AirHPhoneException::Kind;

namespace {

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// One bookmark

PlistKeyedArchive::PlistKeyedArchive() : dictionary_(plist_new_dict()) {}

PlistKeyedArchive::PlistKeyedArchive(plist::Node dictionary) : dictionary_(std::move(dictionary)) {}

std::optional<PlistKeyedArchive> PlistKeyedArchive::fromNode(plist::Node node) {
    if (!node || plist_get_node_type(node.get()) != PLIST_DICT) return std::nullopt;
    return PlistKeyedArchive(std::move(node));
}

std::optional<PlistKeyedArchive> PlistKeyedArchive::fromXML(std::string_view data) {
    return fromNode(plist::parse(data));
}

std::string PlistKeyedArchive::toXML() const { return plist::toXML(dictionary_.get()); }

plist::Node PlistKeyedArchive::release() {
    plist::Node node = std::move(dictionary_);
    dictionary_.reset(plist_new_dict());
    return node;
}

void PlistKeyedArchive::encodeObject(const std::optional<std::string>& object,
                                     const std::string& key) {
    // An absent value is a missing key, so that it decodes as absent again (not as "").
    if (!object) {
        plist_dict_remove_item(dictionary_.get(), key.c_str());
        return;
    }
    plist_dict_set_item(dictionary_.get(), key.c_str(), plist_new_string(object->c_str()));
}

void PlistKeyedArchive::encodeInt(std::int32_t value, const std::string& key) {
    // This libplist stores integers as 64-bit patterns and writes them signed, so a negative value
    // survives the round trip.
    auto pattern = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    plist_dict_set_item(dictionary_.get(), key.c_str(), plist_new_uint(pattern));
}

std::optional<std::string> PlistKeyedArchive::decodeObjectForKey(const std::string& key) const {
    return plist::stringForKey(dictionary_.get(), key.c_str());
}

std::int32_t PlistKeyedArchive::decodeIntForKey(const std::string& key) const {
    plist_t item = plist_dict_get_item(dictionary_.get(), key.c_str());
    if (!item || plist_get_node_type(item) != PLIST_UINT) return 0;
    std::uint64_t value = 0;
    plist_get_uint_val(item, &value);
    // Keep the low 32 bits, as a 32-bit integer coder does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// ---------------------------------------------------------------------------------------------
// Bookmark lists

std::string bookmarksToPlist(const std::vector<AirHBookmark>& bookmarks) {
    plist::Node array(plist_new_array());
    for (const auto& bookmark : bookmarks) {
        PlistKeyedArchive archive;
        bookmark.encodeWithCoder(archive);
        plist_array_append_item(array.get(), archive.release().release());
    }
    return plist::toXML(array.get());
}

std::vector<AirHBookmark> bookmarksFromPlist(std::string_view data) {
    plist::Node root = plist::parse(data);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY)
        throw AirHPhoneException(Kind::NotABookmarkList);
    std::vector<AirHBookmark> bookmarks;
    std::uint32_t count = plist_array_get_size(root.get());
    for (std::uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        // A list with anything else in it is not ours: refuse it whole rather than import a part.
        if (!item || plist_get_node_type(item) != PLIST_DICT)
            throw AirHPhoneException(Kind::NotABookmarkList);
        plist::Node copy(plist_copy(item));
        auto archive = PlistKeyedArchive::fromNode(std::move(copy));
        bookmarks.push_back(AirHBookmark::initWithCoder(*archive));
    }
    return bookmarks;
}

namespace {

// Writes all of data to a descriptor; false with errno set on failure.
bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Writes a new file that nobody else has; removes it again when it cannot be completed.
void writeNewFile(const std::filesystem::path& path, const std::string& data,
                  Kind cannotCreate) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd == -1) throw AirHPhoneException(cannotCreate, systemReason(errno));
    bool written = writeAll(fd, data);
    int error = errno;
    if (::close(fd) == -1 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(path.c_str());
        throw AirHPhoneException(Kind::CannotWriteFile, systemReason(error));
    }
}

}  // namespace

void writeBookmarksFile(const std::filesystem::path& path,
                        const std::vector<AirHBookmark>& bookmarks, bool overwrite) {
    std::string data = bookmarksToPlist(bookmarks);
    if (!overwrite) {
        writeNewFile(path, data, Kind::CannotCreateFile);
        return;
    }
    // Replace the old file only once the new one is complete, so a failed write never leaves the
    // user's file cut short.
    static std::atomic<unsigned> serial{0};
    std::filesystem::path temporary = path;
    temporary += ".airh-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    writeNewFile(temporary, data, Kind::CannotWriteFile);
    if (::rename(temporary.c_str(), path.c_str()) == -1) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw AirHPhoneException(Kind::CannotWriteFile, systemReason(error));
    }
}

std::vector<AirHBookmark> readBookmarksFile(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd == -1) throw AirHPhoneException(Kind::CannotReadFile, systemReason(errno));
    std::string data;
    char chunk[4096];
    while (true) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            throw AirHPhoneException(Kind::CannotReadFile, systemReason(error));
        }
        if (n == 0) break;
        data.append(chunk, static_cast<std::size_t>(n));
        if (data.size() > kMaxBookmarkFileBytes) {
            ::close(fd);
            throw AirHPhoneException(Kind::NotABookmarkList);
        }
    }
    ::close(fd);
    return bookmarksFromPlist(data);
}
