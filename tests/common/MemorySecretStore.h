#pragma once
// A secret store in memory, with switches for a failing keychain and counters of its use.
#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>

#include "SecretStore.h"

namespace airh::test {

class MemorySecretStore : public SecretStore {
public:
    Lookup find(const QString& service, const QString& account) override {
        ++findCount;
        if (failFind) return {Status::Failure, {}};
        auto item = items.constFind({service, account});
        if (item == items.cend()) return {Status::Missing, {}};
        return {Status::Found, *item};
    }
    bool store(const QString& service, const QString& account, const QByteArray& secret) override {
        ++storeCount;
        if (failStore) return false;
        items[{service, account}] = secret;
        return true;
    }

    QMap<QPair<QString, QString>, QByteArray> items;
    bool failFind = false;
    bool failStore = false;
    int findCount = 0;
    int storeCount = 0;
};

}  // namespace airh::test
