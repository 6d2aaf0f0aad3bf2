// SHA-256 through OpenSSL's libcrypto.
#include "BackupDigest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

#include <openssl/evp.h>

#include "AirHPhoneException.h"
#include "BackupManifest.h"
#include "FileDescriptor.h"

namespace airh {

namespace {
// Computes SHA-256 piece by piece over a libcrypto context kept behind a pointer, so that users of
// the class need no OpenSSL headers. Construction starts the digest, add feeds it in order and hex
// finishes it; the static functions run that sequence once, over a string or over a file read
// block by block.
constexpr std::size_t kReadBlock = 64 * 1024;
}  // namespace

// context_ is complete before the constructor's body runs, so a throw there still frees md;
// EVP_MD_CTX_free accepts null.
struct BackupDigest::Context {
    EVP_MD_CTX* md = nullptr;
    ~Context() { EVP_MD_CTX_free(md); }
};

BackupDigest::BackupDigest() : context_(std::make_unique<Context>()) {
    context_->md = EVP_MD_CTX_new();
    // Failing here means the library is out of memory or broken; nothing can be digested.
    if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

// Defined here because unique_ptr needs the complete Context to delete it.
BackupDigest::~BackupDigest() = default;

void BackupDigest::add(std::string_view data) {
    if (EVP_DigestUpdate(context_->md, data.data(), data.size()) != 1)
        throw std::runtime_error("SHA-256 failed");
}

std::string BackupDigest::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context_->md, digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hexOfBytes(std::string_view(reinterpret_cast<const char*>(digest), length));
}

std::string BackupDigest::of(std::string_view data) {
    BackupDigest digest;
    digest.add(data);
    return digest.hex();
}

std::string BackupDigest::ofFile(const std::filesystem::path& path) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() == -1)
        throw AirHPhoneException(AirHPhoneException::Kind::CannotReadFile, std::strerror(errno));
    BackupDigest digest;
    std::string block(kReadBlock, '\0');
    while (true) {
        ssize_t count = ::read(file.get(), block.data(), block.size());
        // A signal that arrives before any data is no failure; the read is tried again.
        if (count == -1 && errno == EINTR) continue;
        if (count == -1)
            throw AirHPhoneException(AirHPhoneException::Kind::CannotReadFile,
                                     std::strerror(errno));
        if (count == 0) break;
        // Only the bytes just read: the rest of block may still hold an earlier read.
        digest.add(std::string_view(block.data(), static_cast<std::size_t>(count)));
    }
    return digest.hex();
}

}  // namespace airh
