#include "ShiftJISCodec.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace airh {
namespace {

constexpr char kHandsetCharset[] = "CP932";
constexpr char kLocalCharset[] = "UTF-8";

// One converter per direction and thread: iconv descriptors keep state and are not shareable
// between threads (the emulator runs beside the library in tests).
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> convert(std::string_view input) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
        std::string output(input.size() * 2 + 4, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t done = 0;
        while (true) {
            char* out = output.data() + done;
            std::size_t outLeft = output.size() - done;
            std::size_t result = iconv(cd_, &in, &inLeft, &out, &outLeft);
            done = output.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                // Non-reversible conversions would be lossy; iconv counts them in result.
                if (result != 0) return std::nullopt;
                break;
            }
            if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: not convertible
            output.resize(output.size() * 2);
        }
        // Flush any pending state.
        char* out = output.data() + done;
        std::size_t outLeft = output.size() - done;
        if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        output.resize(output.size() - outLeft);
        return output;
    }

private:
    iconv_t cd_;
};

// Bytes below 0x80 stand for the same ASCII characters in both encodings (the table keeps 0x5C
// and 0x7E as ASCII), so such a text needs no conversion: most names and every type, size and
// date field of a listing are ASCII.
bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<std::string> ShiftJISCodec::decode(std::string_view shiftJIS) {
    if (isASCII(shiftJIS)) return std::string(shiftJIS);
    thread_local Converter converter(kLocalCharset, kHandsetCharset);
    return converter.convert(shiftJIS);
}

std::optional<std::string> ShiftJISCodec::encode(std::string_view utf8) {
    if (isASCII(utf8)) return std::string(utf8);
    thread_local Converter converter(kHandsetCharset, kLocalCharset);
    return converter.convert(utf8);
}

}  // namespace airh
