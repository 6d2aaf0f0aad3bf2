// The bookmark operations of the phone: reading the handset's whole bookmark list, and writing a
// list into it in append mode.
#include "AirHPhone.h"
#include "BookmarkPayload.h"
#include "PhoneLink.h"
#include "WireFormat.h"

using namespace airh;
using namespace airh::wire;
using Kind = AirHPhoneException::Kind;

bool AirHPhone::readBookmarks(std::vector<AirHBookmark>& bookmarkList, const std::string& password,
                              ProgressProtocol& progress) {
    return runOperation(password, progress, 1.0, std::nullopt,
                        [&] { exchangeBookmarks(bookmarkList, progress); });
}

void AirHPhone::exchangeBookmarks(std::vector<AirHBookmark>& bookmarkList,
                                  ProgressProtocol& progress) {
    requireExchange("exchangeBookmarks");
    bookmarkList.clear();
    // A frame whose payload holds no bookmark is passed over.
    readEntries(kSubBookmarkCount, kSubBookmarkEntries, kBufferSize, 0, progress,
                [&](std::span<const std::uint8_t> payload) {
                    std::int32_t previousFolder =
                        bookmarkList.empty() ? 0 : bookmarkList.back().folder();
                    if (auto bookmark = parseBookmarkPayload(payload, previousFolder))
                        bookmarkList.push_back(std::move(*bookmark));
                });
}

bool AirHPhone::writeBookmarks(const std::vector<AirHBookmark>& bookmarkList,
                               const std::string& password, ProgressProtocol& progress) {
    if (bookmarkList.size() > kMaxBookmarks) throw AirHPhoneException(Kind::TooManyBookmarks);
    // Everything that will be sent is built before the device is opened, so a bookmark that
    // cannot be written is refused before any other has been: the handset never keeps half of
    // a list because of it. Bookmarks outside the handset's folders are not written at all.
    std::vector<std::vector<std::uint8_t>> payloads(bookmarkList.size());
    for (std::size_t i = 0; i < bookmarkList.size(); ++i) {
        if (isHandsetFolder(bookmarkList[i].folder())) payloads[i] = buildBookmarkPayload(bookmarkList[i]);
    }

    const auto count = static_cast<std::int32_t>(bookmarkList.size());
    bool startAppendMode = false;
    std::uint8_t readBuffer[kBufferSize];

    auto exchange = [&] {
        link_->sendCommand(kCommandTransfer, kSubBookmarkPrepare, kBookmarkPrepareParameter);
        link_->receiveData(readBuffer, kBufferSize, true);
        link_->sendCommand(kCommandTransfer, kSubBookmarkAppendStart, "");
        link_->receiveData(readBuffer, kBufferSize, true);
        startAppendMode = true;

        std::int32_t written = 0;
        for (std::int32_t currentFolder = 0; currentFolder < kBookmarkFolderCount;
             ++currentFolder) {
            for (std::int32_t i = 0; i < count; ++i) {
                progress.updateProgressDoubleValue(written + 1);
                if (bookmarkList[i].folder() != currentFolder) continue;
                const auto& payload = payloads[i];
                link_->sendCommand(kCommandTransfer, kSubBookmarkWrite, payload.data(),
                                   static_cast<std::int32_t>(payload.size()));
                link_->receiveData(readBuffer, kBufferSize, true);
                // A reply without payload keeps the preset byte there, which is not the code.
                if (readBuffer[kPayloadOffset] != kBookmarkSuccessCode)
                    throw AirHPhoneException(Kind::NoSuccessCode);
                ++written;
            }
        }
    };
    // Once the handset has entered append mode it is always taken out of it again, also after
    // a failure in the middle of the list.
    auto endAppendMode = [&] {
        if (!startAppendMode) return;
        startAppendMode = false;
        link_->sendCommand(kCommandTransfer, kSubBookmarkAppendEnd, "");
        link_->receiveData(readBuffer, kBufferSize, true);
    };
    return runOperation(password, progress, count, std::nullopt, exchange, endAppendMode);
}
