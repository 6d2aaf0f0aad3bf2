// The secret store on the user's keychain, through QtKeychain.
#include "KeychainSecretStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define AIRH_SECRET_SERVICE 1
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMap>
#endif

namespace {

// Starts the job and returns once it has reported its end.
void runToEnd(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

#ifdef AIRH_SECRET_SERVICE
// Whether the Secret Service holds a locked item of these names. A look-up through libsecret
// whose unlock prompt was dismissed (or could not be shown) answers as if there were no item;
// the service itself still lists the item among the locked matches. QtKeychain files its items
// under the attributes "server" (the service name) and "user" (the account). The question never
// starts a service that is not running, and asks for no unlock.
bool lockedItemExists(const QString& service, const QString& account) {
    using Attributes = QMap<QString, QString>;
    qDBusRegisterMetaType<Attributes>();
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search.setAutoStartService(false);
    search << QVariant::fromValue(
        Attributes{{QStringLiteral("server"), service}, {QStringLiteral("user"), account}});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) return false;
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    return !locked.isEmpty();
}
#endif

}  // namespace

SecretStore::Lookup KeychainSecretStore::find(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    job.setInsecureFallback(false);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Found, job.binaryData(), {}};
    case QKeychain::EntryNotFound:
#ifdef AIRH_SECRET_SERVICE
        if (lockedItemExists(service, account))
            return {Status::Failure, {},
                    QCoreApplication::translate("KeychainSecretStore", "the keyring is locked")};
#endif
        return {Status::Missing, {}, {}};
    default:
        return {Status::Failure, {}, job.errorString()};
    }
}

SecretStore::Saved KeychainSecretStore::modify(const QString& service, const QString& account,
                                               const QByteArray& secret) {
    // QtKeychain has one write, which replaces the secret of an existing item of these names.
    return write(service, account, secret);
}

SecretStore::Saved KeychainSecretStore::add(const QString& service, const QString& account,
                                            const QByteArray& secret) {
    // ... and creates the item when there is none.
    return write(service, account, secret);
}

SecretStore::Saved KeychainSecretStore::write(const QString& service, const QString& account,
                                              const QByteArray& secret) {
    // Always written as text, so that keyring tools show and edit the password readably. One form
    // only: the Secret Service keeps a text item and a binary item of the same names side by side,
    // and a look-up would then find either. Bytes that are not UTF-8 cannot be text: none stored.
    const QString text = QString::fromUtf8(secret);
    if (text.toUtf8() != secret)
        return {false, QCoreApplication::translate("KeychainSecretStore",
                                                   "the password is not valid UTF-8 text")};
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setInsecureFallback(false);
    job.setTextData(text);
    runToEnd(job);
    if (job.error() != QKeychain::NoError) return {false, job.errorString()};
    return {true, {}};
}
