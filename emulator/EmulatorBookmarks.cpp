// The handset's web-browser bookmarks: the count and entries for a reader, the append session for a
// writer, and the property-list file that keeps them between runs.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "DecimalText.h"
#include "EmulatorState.h"
#include "PropertyList.h"
#include "ShiftJISCodec.h"

namespace airh::emu {

using namespace airh::wire;

namespace {

constexpr char kReplyDone[] = "0";
// What the handset answers to a bookmark it did not store.
constexpr char kReplyNotStored[] = "1";
// A field number no reader accepts.
constexpr std::uint8_t kBadFieldNumber = 5;
// The keys of each bookmark's dictionary, shared by loadBookmarks and saveBookmarks. With a key
// changed, files saved earlier would load with that field empty or 0.
constexpr char kKeyName[] = "name";
constexpr char kKeyLocation[] = "location";
constexpr char kKeyNumber[] = "number";
constexpr char kKeyFolder[] = "folder";

// Writes the layout parseBookmarkPayload reads: start byte, field number, attribute byte, four
// length bytes with the lowest first, then the data. Two bytes of data give the length 02 00 00
// 00.
void appendEntry(std::string& payload, std::uint8_t field, std::string_view data) {
    payload.push_back(static_cast<char>(kBookmarkFieldStart));
    payload.push_back(static_cast<char>(field));
    payload.push_back(static_cast<char>(kBookmarkAttribute));
    std::uint8_t length[4];
    writeLittleEndian32(length, static_cast<std::uint32_t>(data.size()));
    payload.append(reinterpret_cast<char*>(length), sizeof length);
    payload.append(data);
}

// Two ASCII digits for 0 to 99, the handset's form; other values in plain decimal.
std::string twoDigits(int value) {
    if (value < 0 || value > 99) return std::to_string(value);
    // 7 becomes "07" and 42 becomes "42".
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Without a zero byte, find gives npos and substr keeps the whole text.
std::string textUpToZero(std::string_view data) {
    return std::string(data.substr(0, data.find('\0')));
}

// A missing key arrives as null and counts as 0, as does a node of another type. The last cast
// undoes the one in saveBookmarks: -1 is stored as 2^64 - 1 and comes back as -1.
std::int64_t integerValue(plist_t node) {
    if (!node || plist_get_node_type(node) != PLIST_UINT) return 0;
    std::uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<std::int64_t>(value);
}

}  // namespace

// Text with no Shift_JIS form is sent as an empty entry, so the field itself is still present.
std::string bookmarkPayload(const StoredBookmark& bookmark, const Faults& faults) {
    std::string name = ShiftJISCodec::encode(bookmark.name).value_or("");
    std::string location = ShiftJISCodec::encode(bookmark.location).value_or("");
    std::string payload(1, static_cast<char>(kBookmarkRecordStart));
    int entries = 0;
    // The count is of entries written, so the bad field number falls on the second one: the
    // location normally, the number when the name is left out.
    auto add = [&](std::uint8_t field, std::string_view data) {
        ++entries;
        appendEntry(payload, entries == 2 && faults.bookmarkBadFieldNumber ? kBadFieldNumber : field,
                    data);
    };
    if (!faults.bookmarkWithoutName) add(kBookmarkFieldName, name);
    add(kBookmarkFieldLocation, location);
    add(kBookmarkFieldNumber, twoDigits(bookmark.number));
    add(kBookmarkFieldFolder, twoDigits(bookmark.folder));
    return payload;
}

// Entries may come in any order, and a repeated field takes its last value. The bookmark is
// changed only when all four fields were found.
bool parseBookmarkPayload(std::string_view payload, StoredBookmark& bookmark) {
    std::optional<std::string_view> slots[kBookmarkFieldCount];
    std::size_t cursor = 1;
    // Every offset is checked against the payload: an entry that runs past its end ends the
    // entries.
    while (cursor + kBookmarkEntryHeaderSize <= payload.size()) {
        auto entry = reinterpret_cast<const std::uint8_t*>(payload.data()) + cursor;
        std::uint8_t field = entry[1];
        // This also keeps field - 1 within slots. Entries after an unknown field are not read.
        if (field < kBookmarkFieldName || field > kBookmarkFieldFolder) break;
        std::uint32_t length = readLittleEndian32(entry + 3);
        // This one length value means that the attribute byte holds the real length, at most 255.
        if (length == kBookmarkLengthInAttribute) length = entry[2];
        // The loop condition has shown that the entry header fits, so the subtraction cannot wrap
        // below zero; adding length to cursor instead could overflow where size_t has 32 bits.
        if (length > payload.size() - cursor - kBookmarkEntryHeaderSize) break;
        slots[field - 1] = payload.substr(cursor + kBookmarkEntryHeaderSize, length);
        cursor += kBookmarkEntryHeaderSize + length;
    }
    // An entry of length zero still counts as present.
    for (const auto& slot : slots)
        if (!slot) return false;
    bookmark.name = ShiftJISCodec::decode(textUpToZero(*slots[0])).value_or("");
    bookmark.location = ShiftJISCodec::decode(textUpToZero(*slots[1])).value_or("");
    bookmark.number = leadingDecimal(*slots[2]);
    bookmark.folder = leadingDecimal(*slots[3]);
    return true;
}

void HandsetEmulator::State::answerBookmarkCount(const Faults& faults) {
    std::size_t count;
    {
        std::lock_guard lock(mutex);
        count = bookmarks.size();
    }
    sendFrame(kCommandCount, kSubBookmarkCount, std::to_string(count), faults);
}

void HandsetEmulator::State::startBookmarkEntries(const Faults& faults) {
    std::vector<StoredBookmark> list;
    {
        // Copied under the lock, so that encoding and sending happen without holding it.
        std::lock_guard lock(mutex);
        list = bookmarks;
    }
    resetSession();
    // Every record is encoded now, so bookmarks appended later do not change a listing under way.
    for (const auto& bookmark : list) pendingEntries.push_back(bookmarkPayload(bookmark, faults));
    pendingEntrySubCommand = kSubBookmarkEntries;
    sendNextEntry(faults);
}

// Stores in memory only; endBookmarkAppend has the list written to the file.
void HandsetEmulator::State::answerBookmarkWrite(std::string_view payload, const Faults& faults) {
    StoredBookmark bookmark;
    bool parsed = parseBookmarkPayload(payload, bookmark);
    if (!parsed) note("a bookmark without its four fields was not stored");
    bool refused = faults.bookmarkReplyCode && *faults.bookmarkReplyCode != kBookmarkSuccessCode;
    if (parsed && !refused) {
        std::lock_guard lock(mutex);
        bookmarks.push_back(std::move(bookmark));
    }
    // A code set in the faults goes out whatever the parsing gave, so even a record that was not
    // stored can be answered with success.
    std::string code = faults.bookmarkReplyCode ? std::string(1, *faults.bookmarkReplyCode)
                                                : std::string(parsed ? kReplyDone : kReplyNotStored);
    sendFrame(kCommandTransfer, kSubBookmarkWrite, code, faults);
}

void HandsetEmulator::State::endBookmarkAppend(const Faults& faults) {
    // Saved before the reply goes out, so the writer hears back only after the attempt. A failed
    // save is noted and leaves the reply as it is.
    saveBookmarks();
    sendFrame(kCommandTransfer, kSubBookmarkAppendEnd, kReplyDone, faults);
}

// Appends to the list without clearing it, and takes no lock, so it has to run once, before other
// threads use the bookmarks.
void HandsetEmulator::State::loadBookmarks() {
    if (options.bookmarksFile.empty()) return;
    std::error_code error;
    // With an error code, exists does not throw; a path that cannot be examined counts as absent.
    if (!std::filesystem::exists(options.bookmarksFile, error)) return;  // a new handset
    auto root = plist::readFile(options.bookmarksFile.string());
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) {
        problems.push_back("cannot read the bookmarks in " + options.bookmarksFile.string());
        return;
    }
    std::uint32_t count = plist_array_get_size(root.get());
    for (std::uint32_t i = 0; i < count; ++i) {
        // The array keeps ownership of the item, so it is not freed here.
        plist_t item = plist_array_get_item(root.get(), i);
        if (plist_get_node_type(item) != PLIST_DICT) continue;
        StoredBookmark bookmark;
        bookmark.name = plist::stringForKey(item, kKeyName).value_or("");
        bookmark.location = plist::stringForKey(item, kKeyLocation).value_or("");
        bookmark.number = static_cast<int>(integerValue(plist_dict_get_item(item, kKeyNumber)));
        bookmark.folder = static_cast<int>(integerValue(plist_dict_get_item(item, kKeyFolder)));
        bookmarks.push_back(std::move(bookmark));
    }
}

void HandsetEmulator::State::saveBookmarks() {
    std::filesystem::path file;
    std::vector<StoredBookmark> list;
    {
        std::lock_guard lock(mutex);
        file = options.bookmarksFile;
        list = bookmarks;
    }
    if (file.empty()) return;
    plist::Node root(plist_new_array());
    for (const auto& bookmark : list) {
        // The dictionary takes over the values set in it and the array takes over the dictionary,
        // so freeing the root frees them all.
        plist_t item = plist_new_dict();
        plist_dict_set_item(item, kKeyName, plist_new_string(bookmark.name.c_str()));
        plist_dict_set_item(item, kKeyLocation, plist_new_string(bookmark.location.c_str()));
        plist_dict_set_item(item, kKeyNumber,
                            plist_new_uint(static_cast<std::uint64_t>(std::int64_t{bookmark.number})));
        plist_dict_set_item(item, kKeyFolder,
                            plist_new_uint(static_cast<std::uint64_t>(std::int64_t{bookmark.folder})));
        plist_array_append_item(root.get(), item);
    }
    std::string xml = plist::toXML(root.get());
    // Written beside the file and renamed, so a failed save never leaves half a list.
    std::string temporary = file.string() + ".XXXXXX";
    // Replaces the X's in temporary with the name actually created, which the rename and the
    // unlink below rely on.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    bool saved = fd != -1;
    for (std::size_t done = 0; saved && done < xml.size();) {
        // A write may take only part: if 600 of 1000 bytes go out, the next round offers the
        // remaining 400.
        ssize_t n = ::write(fd, xml.data() + done, xml.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) saved = false;
        else done += static_cast<std::size_t>(n);
    }
    // Kept now, because close and unlink may overwrite errno before the note is made.
    int error = errno;
    // Closes the file even after a failed write, but then the write's error stays the one
    // reported.
    if (fd != -1 && ::close(fd) != 0 && saved) {
        saved = false;
        error = errno;
    }
    if (saved && ::rename(temporary.c_str(), file.c_str()) != 0) {
        saved = false;
        error = errno;
    }
    if (!saved) {
        // Without a descriptor no temporary file was created, so there is nothing to remove.
        if (fd != -1) ::unlink(temporary.c_str());
        note("cannot save the bookmarks to " + file.string() + ": " + std::strerror(error));
    }
}

}  // namespace airh::emu
