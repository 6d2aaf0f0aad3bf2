// The keychain store against a real Secret Service (GNOME Keyring in a private D-Bus session, see
// session-bus.sh): an item is missing, then added, then replaced, and read back byte for byte; a
// locked keyring is a failure that stores nothing. And on a session bus without a Secret Service.
#include <QUuid>
#include <gtest/gtest.h>

#include "KeychainSecretStore.h"
#include "LockedLoginKeyring.h"

namespace {

class KeychainSecretStoreTest : public ::testing::Test {
protected:
    // A service name of its own per test, so that no test sees another's item.
    const QString service = "AH-K3001V Password test " + QUuid::createUuid().toString();
    const QString account = "AH-K3001V";
    KeychainSecretStore store;
};

TEST_F(KeychainSecretStoreTest, AMissingItemIsMissingNotAFailure) {
    const auto found = store.find(service, account);
    EXPECT_EQ(found.status, SecretStore::Status::Missing);
    EXPECT_TRUE(found.secret.isEmpty());
}

TEST_F(KeychainSecretStoreTest, StoringAddsThenReplacesTheItem) {
    ASSERT_TRUE(store.save(service, account, "1234").stored);
    auto found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, QByteArray("1234"));

    ASSERT_TRUE(store.save(service, account, "5678").stored);
    found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, QByteArray("5678"));

    // Another account under the same service is another item.
    EXPECT_EQ(store.find(service, "someone else").status, SecretStore::Status::Missing);
}

TEST_F(KeychainSecretStoreTest, UTF8ComesBackByteForByteAndOtherBytesAreRefused) {
    const QByteArray text("p\xC3\xA4\xE3\x81\x82");
    ASSERT_TRUE(store.save(service, account, text).stored);
    EXPECT_FALSE(store.save(service, account, QByteArray("\xFF\x00\x81", 3)).stored);
    const auto found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, text);
}

TEST_F(KeychainSecretStoreTest, AnEmptyPasswordIsStoredAsAnItem) {
    ASSERT_TRUE(store.save(service, account, "1234").stored);
    ASSERT_TRUE(store.save(service, account, QByteArray()).stored);
    const auto found = store.find(service, account);
    EXPECT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_TRUE(found.secret.isEmpty());
}

TEST_F(KeychainSecretStoreTest, ALockedKeyringIsAFailureAndASaveThereStoresNothing) {
    ASSERT_TRUE(store.save(service, account, "1234").stored);
    {
        airh::test::LockedLoginKeyring locked;
        ASSERT_TRUE(locked.locked());
        // The unlock cannot happen here (no prompt on this bus): the item is there but
        // unreadable, which is not the same as no item.
        const auto found = store.find(service, account);
        EXPECT_EQ(found.status, SecretStore::Status::Failure);
        EXPECT_FALSE(found.error.isEmpty());
        const auto saved = store.save(service, account, "5678");
        EXPECT_FALSE(saved.stored);
        EXPECT_EQ(saved.error, found.error);
    }
    const auto after = store.find(service, account);
    ASSERT_EQ(after.status, SecretStore::Status::Found);
    EXPECT_EQ(after.secret, QByteArray("1234"));
}

// On a session bus where no Secret Service runs (session-bus.sh without --keyring).
TEST(KeychainWithoutSecretService, LookUpAndSaveFailWithTheReason) {
    ASSERT_TRUE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) << "run under session-bus.sh";
    KeychainSecretStore store;
    const auto found = store.find("AH-K3001V Password", "AH-K3001V");
    EXPECT_EQ(found.status, SecretStore::Status::Failure);
    EXPECT_TRUE(found.error.contains("org.freedesktop.secrets")) << found.error.toStdString();
    const auto saved = store.save("AH-K3001V Password", "AH-K3001V", "1234");
    EXPECT_FALSE(saved.stored);
    EXPECT_EQ(saved.error, found.error);
}

}  // namespace
