// The frame receiver fed an arbitrary byte stream: it must find frames, cut long ones to the
// caller's buffer, refuse impossible lengths, and never touch a byte beyond the buffer it is
// given, which here is allocated to exactly the size the caller promises.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "FuzzSupport.h"
#include "PhoneLink.h"
#include "WireFormat.h"

using namespace airh;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScriptedLine line;
    // The first two bytes choose how the frames are asked for: the caller's maximum length
    // (14 to 4096) and whether the payload is read too.
    if (size < 2 || size - 2 > fuzz::kMaxStream) return 0;
    auto maxLength = static_cast<std::int32_t>(
        wire::kMinimumReceiveBuffer +
        (data[0] | (data[1] & 0x0F) << 8) % (wire::kBufferSize - wire::kMinimumReceiveBuffer + 1));
    bool hasAdditionallyData = (data[1] & 0x80) == 0;
    line.load(data + 2, size - 2);

    auto bufferSize = static_cast<std::size_t>(maxLength);
    auto buffer = std::make_unique<std::uint8_t[]>(bufferSize);
    PhoneLink link;
    line.configure(link);
    try {
        link.open();
        while (true) {
            std::int32_t total = link.receiveData(buffer.get(), maxLength, hasAdditionallyData);
            if (buffer[wire::kMagicOffset] != wire::kMagic ||
                buffer[wire::kDirectionOffset] != wire::kDirectionFromHandset)
                std::abort();  // a frame was returned without its magic pair in front
            if (hasAdditionallyData && total < static_cast<std::int32_t>(wire::kHeaderSize))
                std::abort();  // an impossible length passed the check
        }
    } catch (const AirHPhoneException&) {
        // The end of the stream (a read failure) or a refused length: both are the receiver's
        // normal way out.
    }
    return 0;
}
