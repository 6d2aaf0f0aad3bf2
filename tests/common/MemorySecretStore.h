#pragma once
// A secret store in memory, with switches for a failing keychain and counters of its use.
#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <gtest/gtest.h>

#include "SecretStore.h"

namespace airh::test {

class MemorySecretStore : public SecretStore {
public:
    Lookup find(const QString& service, const QString& account) override {
        ++findCount;
        if (failFind) return {Status::Failure, {}, kFindFailure};
        auto item = items.constFind({service, account});
        if (item == items.cend()) return {Status::Missing, {}, {}};
        return {Status::Found, *item, {}};
    }

    // The reasons the two switches give.
    static inline const QString kFindFailure = QStringLiteral("the keyring is locked");
    static inline const QString kWriteFailure = QStringLiteral("the keyring refused the item");

    QMap<QPair<QString, QString>, QByteArray> items;
    bool failFind = false;
    bool failStore = false;  // modify and add fail
    int findCount = 0;
    int modifyCount = 0;
    int addCount = 0;
    int storeCount() const { return modifyCount + addCount; }

protected:
    Saved modify(const QString& service, const QString& account, const QByteArray& secret) override {
        ++modifyCount;
        return write(service, account, secret, true);
    }
    Saved add(const QString& service, const QString& account, const QByteArray& secret) override {
        ++addCount;
        return write(service, account, secret, false);
    }

private:
    Saved write(const QString& service, const QString& account, const QByteArray& secret,
                bool exists) {
        if (failStore) return {false, kWriteFailure};
        // Modify is for the item a look-up found, add for one it did not.
        if (items.contains({service, account}) != exists) {
            ADD_FAILURE() << (exists ? "modify of a missing item" : "add over an existing item");
            return {false, QStringLiteral("wrong write")};
        }
        items[{service, account}] = secret;
        return {true, {}};
    }
};

}  // namespace airh::test
