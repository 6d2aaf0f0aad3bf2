#include "KeychainSecretStore.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Starts the job and returns once it has reported its end.
void runToEnd(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.setAutoDelete(false);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

SecretStore::Lookup KeychainSecretStore::find(const QString& service, const QString& account) {
    QKeychain::ReadPasswordJob job(service);
    job.setKey(account);
    job.setInsecureFallback(false);
    runToEnd(job);
    switch (job.error()) {
    case QKeychain::NoError:
        return {Status::Found, job.binaryData()};
    case QKeychain::EntryNotFound:
        return {Status::Missing, {}};
    default:
        return {Status::Failure, {}};
    }
}

bool KeychainSecretStore::store(const QString& service, const QString& account,
                                const QByteArray& secret) {
    // Always written as text, so that keyring tools show and edit the password readably. One form
    // only: the Secret Service keeps a text item and a binary item of the same names side by side,
    // and a lookup would then find either. Bytes that are not UTF-8 cannot be text: none stored.
    const QString text = QString::fromUtf8(secret);
    if (text.toUtf8() != secret) return false;
    QKeychain::WritePasswordJob job(service);
    job.setKey(account);
    job.setInsecureFallback(false);
    job.setTextData(text);
    runToEnd(job);
    return job.error() == QKeychain::NoError;
}
