// The keychain store against a real Secret Service (GNOME Keyring in a private D-Bus session, see
// with-keyring.sh): an item is missing, then added, then replaced, and read back byte for byte.
#include <QCoreApplication>
#include <QUuid>
#include <gtest/gtest.h>

#include "KeychainSecretStore.h"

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
    ASSERT_TRUE(store.store(service, account, "1234"));
    auto found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, QByteArray("1234"));

    ASSERT_TRUE(store.store(service, account, "5678"));
    found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, QByteArray("5678"));

    // Another account under the same service is another item.
    EXPECT_EQ(store.find(service, "someone else").status, SecretStore::Status::Missing);
}

TEST_F(KeychainSecretStoreTest, UTF8ComesBackByteForByteAndOtherBytesAreRefused) {
    const QByteArray text("p\xC3\xA4\xE3\x81\x82");
    ASSERT_TRUE(store.store(service, account, text));
    EXPECT_FALSE(store.store(service, account, QByteArray("\xFF\x00\x81", 3)));
    const auto found = store.find(service, account);
    ASSERT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_EQ(found.secret, text);
}

TEST_F(KeychainSecretStoreTest, AnEmptyPasswordIsStoredAsAnItem) {
    ASSERT_TRUE(store.store(service, account, "1234"));
    ASSERT_TRUE(store.store(service, account, QByteArray()));
    const auto found = store.find(service, account);
    EXPECT_EQ(found.status, SecretStore::Status::Found);
    EXPECT_TRUE(found.secret.isEmpty());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
