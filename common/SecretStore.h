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
    };

    virtual ~SecretStore() = default;
    virtual Lookup find(const QString& service, const QString& account) = 0;
    // Replaces the secret of an existing item, or adds the item. False when nothing was stored.
    virtual bool store(const QString& service, const QString& account, const QByteArray& secret) = 0;
};
