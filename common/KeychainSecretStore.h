#pragma once
#include "SecretStore.h"

// The user's keychain through QtKeychain: the Secret Service (GNOME Keyring, KWallet) on Linux,
// the login keychain on macOS. Each call waits for its job to finish; the wait runs a local event
// loop only for the D-Bus reply, never for user input.
class KeychainSecretStore : public SecretStore {
public:
    Lookup find(const QString& service, const QString& account) override;

protected:
    // Secrets are kept as UTF-8 text; other bytes are refused.
    Saved modify(const QString& service, const QString& account, const QByteArray& secret) override;
    Saved add(const QString& service, const QString& account, const QByteArray& secret) override;

private:
    Saved write(const QString& service, const QString& account, const QByteArray& secret);
};
