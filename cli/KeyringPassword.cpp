// The handset's password in the user's keyring, through the desktop utility's secret store.
#include "KeyringPassword.h"

#include <QString>

#include "KeychainSecretStore.h"
#include "QtApplication.h"

namespace airh::cli {

namespace {

// Adapts the secret store to the PasswordKeyring interface, converting between std::string and
// Qt's byte arrays.
class SecretStoreKeyring : public PasswordKeyring {
public:
    std::optional<std::string> find() override {
        ensureQtApplication();
        SecretStore::Lookup lookup = store_.find(QString::fromUtf8(kKeyringService),
                                                 QString::fromUtf8(kKeyringAccount));
        // Any status but Found looks the same to the caller: no password.
        if (lookup.status != SecretStore::Status::Found) return std::nullopt;
        // The explicit size keeps zero bytes inside the password.
        std::string password(lookup.secret.constData(), static_cast<std::size_t>(lookup.secret.size()));
        // Overwrites the looked-up bytes before their buffer is released; the returned string
        // still holds the password.
        lookup.secret.fill('\0');
        return password;
    }

    bool save(const std::string& password) override {
        ensureQtApplication();
        QByteArray secret(password.data(), static_cast<qsizetype>(password.size()));
        bool stored = store_.save(QString::fromUtf8(kKeyringService),
                                  QString::fromUtf8(kKeyringAccount), secret)
                          .stored;
        // Cleared whether or not the save succeeded; the caller's string is untouched.
        secret.fill('\0');
        return stored;
    }

private:
    KeychainSecretStore store_;
};

}  // namespace

std::unique_ptr<PasswordKeyring> makeKeyring() { return std::make_unique<SecretStoreKeyring>(); }

}  // namespace airh::cli
