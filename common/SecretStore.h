#pragma once
#include <QByteArray>
#include <QString>

// A per-user store of generic secrets, each identified by a service and an account name. The
// password sheet keeps the handset's password here; tests put an in-memory store in its place.
class SecretStore {
public:
    enum class Status { Found, Missing, Failure };
    struct Lookup {
        Status status = Status::Missing;
        QByteArray secret;  // the stored bytes when found
        QString error;      // why, on a failure
    };
    // What a save did: stored, or why not.
    struct Saved {
        bool stored = false;
        QString error;
    };

    virtual ~SecretStore() = default;
    virtual Lookup find(const QString& service, const QString& account) = 0;

    // Looks the item up first, then modifies it when found or adds it when missing. Any other
    // result of the look-up (a locked store whose unlock was refused, a failing service) stores
    // nothing: a write into a store that cannot be read could not be told from a new item.
    Saved save(const QString& service, const QString& account, const QByteArray& secret);

protected:
    // Replaces the secret of the item that a look-up has just found.
    virtual Saved modify(const QString& service, const QString& account,
                         const QByteArray& secret) = 0;
    // Creates the item that a look-up has just found missing.
    virtual Saved add(const QString& service, const QString& account, const QByteArray& secret) = 0;
};
