// The token store in the desktop keyring. Run by tests/scripts/KeyringTest.sh
// under a session bus of its own with an unlocked keyring in a scratch home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/net/TokenStore.h"
#include "platform/rtl/SysUtils.h"

namespace {

namespace fs = std::filesystem;

// Converts to UTF-8 for comparisons and file names.
std::string N(const UnicodeString& s) { return UTF8Encode(s); }

// Whether any file below the folder holds the text in the clear.
bool AnyFileHolds(const std::string& folder, const std::string& text) {
  // With an error code given, a folder that cannot be opened yields the end iterator, and the
  // answer is false.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    // Reads the whole file at once, so a match cannot be missed by falling across two blocks.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(KeyringTokenStoreTest, TokensGoToTheUnlockedKeyringAndNowhereElse) {
  ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through tests/scripts/KeyringTest.sh";
  std::unique_ptr<ITokenStore> keyring = OpenKeyringTokenStore();
  ASSERT_NE(keyring, nullptr);
  EXPECT_EQ(keyring->Kind(), TTokenStoreKind::Keyring);

  // The values for bo include an empty string and a zero, which must come back as they were saved.
  const TServiceTokens ann{u"AT-keyring-ann", u"RT-keyring-ann", 1700000000}, bo{u"AT-keyring-bo", u"", 0};
  EXPECT_TRUE(keyring->Save(u"ann", ann));
  EXPECT_TRUE(keyring->Save(u"bo", bo));
  EXPECT_TRUE(keyring->Save(u"ann", ann)) << "saving again replaces";
  TServiceTokens loaded;
  // Loads through a newly opened store, so the tokens must come from the keyring and not from the
  // memory of the first object.
  ASSERT_TRUE(OpenKeyringTokenStore()->Load(u"ann", loaded));
  EXPECT_EQ(loaded, ann);
  ASSERT_TRUE(keyring->Load(u"bo", loaded));
  EXPECT_EQ(loaded, bo);
  EXPECT_FALSE(keyring->Load(u"carl", loaded));

  // The process picks the keyring, and no private file is made.
  auto previous = SetTokenStore(nullptr);
  // With the store set to null, GetTokenStore has to choose one itself. The previous store is put
  // back afterwards.
  EXPECT_EQ(GetTokenStore().Kind(), TTokenStoreKind::Keyring);
  ASSERT_TRUE(GetTokenStore().Load(u"ann", loaded));
  SetTokenStore(std::move(previous));
  EXPECT_FALSE(fs::exists(N(DefaultTokenFolder())));
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(AnyFileHolds(home, "AT-keyring-ann")) << "the keyring keeps it enciphered";

  EXPECT_TRUE(keyring->Delete(u"ann"));
  EXPECT_FALSE(keyring->Load(u"ann", loaded));
  // Deleting works per user: bo must survive the deletion of ann.
  EXPECT_TRUE(keyring->Load(u"bo", loaded));
  EXPECT_TRUE(keyring->Delete(u"ann")) << "deleting what is gone succeeds";
}

TEST(KeyringTokenStoreTest, ALockedKeyringIsPassedOverForThePrivateFile) {
  // Checked first, so that the null result further down is due to the lock and not to a missing
  // keyring.
  ASSERT_NE(OpenKeyringTokenStore(), nullptr);
  // Locks the default collection over D-Bus, with a limit of 20 seconds in case the call hangs.
  // Nothing here unlocks it again, so this test has to stay after the one that needs an open
  // keyring; tests of one suite run in the order they are defined.
  ASSERT_EQ(std::system("timeout 20 dbus-send --session --print-reply=literal --dest=org.freedesktop.secrets "
                        "/org/freedesktop/secrets org.freedesktop.Secret.Service.Lock "
                        "array:objpath:/org/freedesktop/secrets/aliases/default >/dev/null"),
            0);
  // A locked keyring gives no store at all, which is what makes GetTokenStore settle on the file.
  EXPECT_EQ(OpenKeyringTokenStore(), nullptr);
  auto previous = SetTokenStore(nullptr);
  EXPECT_EQ(GetTokenStore().Kind(), TTokenStoreKind::File);
  SetTokenStore(std::move(previous));
}

}  // namespace
