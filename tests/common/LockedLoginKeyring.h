#pragma once
// The keyring's login collection locked for the life of this object, and unlocked again after, as
// its owner would, without a prompt. For tests under with-keyring.sh (which gives the keyring's
// password in AIRH_KEYRING_PASSWORD).
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <gtest/gtest.h>

namespace airh::test {

class LockedLoginKeyring {
public:
    static constexpr char kCollection[] = "/org/freedesktop/secrets/collection/login";

    LockedLoginKeyring() {
        QDBusMessage lock = serviceCall("org.freedesktop.Secret.Service", "Lock");
        lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(kCollection)});
        locked_ = expectReply(lock).type() == QDBusMessage::ReplyMessage;
    }
    ~LockedLoginKeyring() {
        if (locked_) unlock();
    }
    LockedLoginKeyring(const LockedLoginKeyring&) = delete;
    LockedLoginKeyring& operator=(const LockedLoginKeyring&) = delete;

    bool locked() const { return locked_; }

private:
    // The keyring's own unlock call with its password (the standard one would need a prompt). The
    // secret travels in a "plain" session, which belongs to this connection.
    static void unlock() {
        QDBusMessage open = serviceCall("org.freedesktop.Secret.Service", "OpenSession");
        open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
        const QDBusMessage opened = expectReply(open);
        if (opened.arguments().size() != 2) return;
        const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));

        QDBusArgument secret;
        secret.beginStructure();
        secret << session << QByteArray() << qgetenv("AIRH_KEYRING_PASSWORD")
               << QStringLiteral("text/plain");
        secret.endStructure();
        QDBusMessage unlock = serviceCall(
            "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword");
        unlock << QVariant::fromValue(QDBusObjectPath(kCollection)) << QVariant::fromValue(secret);
        expectReply(unlock);
    }

    static QDBusMessage serviceCall(const char* interface, const char* method) {
        return QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                              interface, method);
    }
    static QDBusMessage expectReply(const QDBusMessage& call) {
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply;
    }

    bool locked_ = false;
};

}  // namespace airh::test
