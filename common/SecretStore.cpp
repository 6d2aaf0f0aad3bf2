// Saving a secret: the look-up decides between modifying and adding, or storing nothing.
#include "SecretStore.h"

SecretStore::Saved SecretStore::save(const QString& service, const QString& account,
                                     const QByteArray& secret) {
    Lookup found = find(service, account);
    // The old secret is not needed; it is not kept in memory longer than the look-up.
    found.secret.fill('\0');
    switch (found.status) {
    case Status::Found:
        return modify(service, account, secret);
    case Status::Missing:
        return add(service, account, secret);
    case Status::Failure:
        break;
    }
    return {false, found.error};
}
