// The handset's password in the user's keyring, through the desktop utility's secret store.
#include "KeyringPassword.h"

#include <QCoreApplication>
#include <QString>

#include "KeychainSecretStore.h"

namespace airh::cli {

namespace {

// The keyring is reached over D-Bus through Qt, whose event loop needs an application object.
// It is made only when the keyring is first used, so runs that never need it stay free of Qt.
void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "airh";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit, Qt's own globals may already be gone.
    new QCoreApplication(argc, argv);
}

class SecretStoreKeyring : public PasswordKeyring {
public:
    std::optional<std::string> find() override {
        ensureApplication();
        SecretStore::Lookup lookup = store_.find(QString::fromUtf8(kKeyringService),
                                                 QString::fromUtf8(kKeyringAccount));
        if (lookup.status != SecretStore::Status::Found) return std::nullopt;
        std::string password(lookup.secret.constData(), static_cast<std::size_t>(lookup.secret.size()));
        lookup.secret.fill('\0');
        return password;
    }

    bool save(const std::string& password) override {
        ensureApplication();
        QByteArray secret(password.data(), static_cast<qsizetype>(password.size()));
        bool stored = store_.save(QString::fromUtf8(kKeyringService),
                                  QString::fromUtf8(kKeyringAccount), secret)
                          .stored;
        secret.fill('\0');
        return stored;
    }

private:
    KeychainSecretStore store_;
};

}  // namespace

std::unique_ptr<PasswordKeyring> makeKeyring() { return std::make_unique<SecretStoreKeyring>(); }

}  // namespace airh::cli
