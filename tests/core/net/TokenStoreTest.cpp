// The token store's private file (modes, atomic replacement, links and
// foreign folders refused, a damaged file), the process's choice without a
// session bus, and the move of an older settings file's access token.
#include "core/net/TokenStore.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "core/CompanionTestSupport.h"
#include "core/SettingsFile.h"

namespace {

using namespace comptest;

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type
// bits, which lets a private folder compare equal to plain 0700. After a failed lstat the zeroed
// struct gives mode 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Every name in the folder (temporary files included).
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before a test compares them
  // with a list.
  std::sort(names.begin(), names.end());
  return names;
}

// The members depend on their order: folder is built from root, and store from folder. The fixture
// creates no folder for the tokens itself; tests that need one beforehand call create_directories.
class TokenFileTest : public ::testing::Test {
protected:
  TTempFolder root{"lumivo-tokenfile"};
  const std::string folder = root.Sub("config/Corvane Lumivo/VideoService");
  std::unique_ptr<ITokenStore> store = OpenFileTokenStore(UTF8ToString(folder));
};

TEST_F(TokenFileTest, AccountsAreKeptApartInAFileOnlyTheUserCanRead) {
  const mode_t oldMask = umask(0);  // even a permissive umask makes no readable file
  const TServiceTokens ann{u"AT-ann", u"RT-ann", 1700000000}, bo{u"AT-bo", u"", 0};
  EXPECT_EQ(store->Kind(), TTokenStoreKind::File);
  EXPECT_TRUE(store->Save(u"ann", ann));
  EXPECT_TRUE(store->Save(u"bo", bo));
  // The umask belongs to the whole process, so it is put back as soon as the saves are done. The
  // checks before this line are EXPECTs, which do not return; an ASSERT there could leave the mask
  // at 0 for later tests.
  umask(oldMask);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder + "/tokens.json"), 0600u);
  EXPECT_EQ(Names(folder), std::vector<std::string>{"tokens.json"}) << "no temporary file is left";

  TServiceTokens loaded;
  ASSERT_TRUE(store->Load(u"ann", loaded));
  EXPECT_EQ(loaded, ann);
  ASSERT_TRUE(OpenFileTokenStore(UTF8ToString(folder))->Load(u"bo", loaded)) << "a new store reads the file";
  EXPECT_EQ(loaded, bo);
  EXPECT_TRUE(store->Delete(u"ann"));
  // loaded still holds bo's tokens here, so the comparison after this shows that a failed Load
  // clears its output and leaves no other account's tokens in it.
  EXPECT_FALSE(store->Load(u"ann", loaded));
  EXPECT_EQ(loaded, TServiceTokens());
  EXPECT_TRUE(store->Load(u"bo", loaded));
  // Deleting an account that was never saved counts as success.
  EXPECT_TRUE(store->Delete(u"nobody"));
}

TEST_F(TokenFileTest, AFolderOthersCouldReadIsClosedAndAFileIsReplacedWhole) {
  fs::create_directories(folder);
  // Set explicitly because the mode create_directories gives depends on the umask. Save must then
  // tighten both the folder and the file it finds.
  chmod(folder.c_str(), 0755);
  WriteBytes(folder + "/tokens.json", "{\"accounts\":{\"x\":{\"access_token\":\"old\"}}}");
  chmod((folder + "/tokens.json").c_str(), 0644);
  struct stat before {};
  ASSERT_EQ(stat((folder + "/tokens.json").c_str(), &before), 0);
  EXPECT_TRUE(store->Save(u"y", {u"new", u"", 0}));
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(ModeOf(folder + "/tokens.json"), 0600u);
  struct stat after {};
  stat((folder + "/tokens.json").c_str(), &after);
  // The old file still exists while its replacement is written, so the two cannot share an inode
  // number; an equal number would mean writing in place.
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced by rename, never rewritten in place";
  TServiceTokens loaded;
  // The hand-written entry has only an access token, so this also shows that a missing refresh
  // token and expiry are accepted.
  EXPECT_TRUE(store->Load(u"x", loaded)) << "other accounts are kept";
  EXPECT_EQ(N(loaded.AccessToken), "old");
}

TEST_F(TokenFileTest, LinksAndDamagedFilesAreNotRead) {
  fs::create_directories(folder);
  chmod(folder.c_str(), 0700);
  // A link planted where the file goes is not followed.
  WriteBytes(root.Sub("elsewhere.json"), "{\"accounts\":{\"x\":{\"access_token\":\"planted\"}}}");
  // The target is valid JSON with a token for x, so a Load that followed the link would succeed
  // and be noticed.
  fs::create_symlink(root.Sub("elsewhere.json"), folder + "/tokens.json");
  TServiceTokens loaded;
  EXPECT_FALSE(store->Load(u"x", loaded));
  // A damaged file reads as empty and the next save replaces it.
  fs::remove(folder + "/tokens.json");
  // The remove took away the link and not its target, so this makes a separate regular file. Its
  // JSON breaks off inside the object and cannot be parsed.
  WriteBytes(folder + "/tokens.json", "{\"accounts\":");
  EXPECT_FALSE(store->Load(u"x", loaded));
  EXPECT_TRUE(store->Save(u"x", {u"fresh", u"", 0}));
  EXPECT_TRUE(store->Load(u"x", loaded));
  EXPECT_EQ(N(loaded.AccessToken), "fresh");
  EXPECT_EQ(ReadBytes(root.Sub("elsewhere.json")).find("fresh"), std::string::npos);

  // A folder that is a link is refused for writing.
  const std::string linked = root.Sub("linked");
  fs::create_directories(root.Sub("target"));
  fs::create_directory_symlink(root.Sub("target"), linked);
  // The target folder exists, so the refusal comes from the link and not from a missing folder.
  EXPECT_FALSE(OpenFileTokenStore(UTF8ToString(linked))->Save(u"x", {u"t", u"", 0}));
  // Not even a temporary file may have been left behind the link.
  EXPECT_TRUE(fs::is_empty(root.Sub("target")));
}

TEST(TokenStoreChoiceTest, WithoutASessionBusTheProcessUsesThePrivateFile) {
  TTempFolder home("lumivo-tokenhome");
  TEnvGuard homeGuard("LUMIVO_HOME", home.Path());
  TEnvGuard bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  // Without a bus address, D-Bus clients may look for a socket named bus in the runtime folder.
  // Pointing that at a path inside the temporary home keeps a desktop session's real bus out of
  // the test.
  TEnvGuard runtime("XDG_RUNTIME_DIR", home.Sub("no-runtime"));
  EXPECT_EQ(OpenKeyringTokenStore(), nullptr);
  // Taking the store out makes the next GetTokenStore choose one under the environment set above.
  // The previous store is kept and put back at the end, so other tests are not affected.
  auto previous = SetTokenStore(nullptr);
  EXPECT_EQ(GetTokenStore().Kind(), TTokenStoreKind::File);
  EXPECT_TRUE(GetTokenStore().Save(u"a", {u"t", u"r", 1}));
  EXPECT_TRUE(fs::exists(N(DefaultTokenFolder()) + "/tokens.json"));
  // rfind with position 0 matches only at the start, so this checks that the default folder lies
  // under the temporary home.
  EXPECT_EQ(N(DefaultTokenFolder()).rfind(home.Path(), 0), 0u) << N(DefaultTokenFolder());
  SetTokenStore(std::move(previous));
}

// A store that refuses every save.
class RefusingStore : public ITokenStore {
public:
  TTokenStoreKind Kind() const override { return TTokenStoreKind::File; }
  bool Load(const UnicodeString&, TServiceTokens& t) override {
    // Clears the output as the file store does. No tokens are ever found here, so a migration
    // cannot stop at newer ones and has to try Save.
    t = TServiceTokens();
    return false;
  }
  bool Save(const UnicodeString&, const TServiceTokens&) override { return false; }
  bool Delete(const UnicodeString&) override { return true; }
};

// Adds a settings file beside the token folder. WriteSettings writes it anew, and Attribute loads
// it from disk again on each call, so the checks see what the migration really saved.
class LegacyTokenTest : public TokenFileTest {
protected:
  void WriteSettings(const std::string& section) {
    WriteBytes(settings, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n  " + section +
                             "\n  <System DefLanguage=\"ENU\"/>\n</xml>\n");
  }
  // Gives "(none)" both when the document does not load and when the attribute is not found. The
  // element name must match the one in the sections the tests write.
  std::string Attribute(const char16_t* key) {
    TSettingsLoad result;
    const IXMLDocumentPtr doc = LoadSettingsDocument(UTF8ToString(settings), result);
    UnicodeString value;
    if (doc && ReadSettingsAttribute(doc, u"YouTobe", key, value)) return N(value);
    return "(none)";
  }
  const std::string settings = root.Sub("userAdv.xml");
};

TEST_F(LegacyTokenTest, AnOldAccessTokenMovesIntoTheStoreAndLeavesTheSettings) {
  WriteSettings(R"(<YouTobe Title="Trip" Access_token="ya29.old" Oauth_uid="u-9" Email="a@example.org"/>)");
  EXPECT_TRUE(MigrateLegacyAccessToken(UTF8ToString(settings), *store));
  TServiceTokens loaded;
  // The account's key in the store is the Oauth_uid value from the same element.
  ASSERT_TRUE(store->Load(u"u-9", loaded));
  EXPECT_EQ(N(loaded.AccessToken), "ya29.old");
  EXPECT_EQ(Attribute(u"Access_token"), "(none)");
  EXPECT_EQ(Attribute(u"Title"), "Trip") << "the other values stay";
  EXPECT_EQ(Attribute(u"Oauth_uid"), "u-9");
  // Searches the raw bytes, so a copy of the token anywhere else in the file would be found too.
  EXPECT_EQ(ReadBytes(settings).find("ya29"), std::string::npos);
  EXPECT_FALSE(MigrateLegacyAccessToken(UTF8ToString(settings), *store)) << "nothing left to move";
}

TEST_F(LegacyTokenTest, NewerStoredTokensWinAndARefusingStoreKeepsTheOldToken) {
  ASSERT_TRUE(store->Save(u"u-9", {u"newer", u"RT", 5}));
  WriteSettings(R"(<YouTobe Access_token="ya29.old" Oauth_uid="u-9"/>)");
  // The result tells whether a token was moved into the store, not whether the settings changed:
  // here it is false although the attribute is removed.
  EXPECT_FALSE(MigrateLegacyAccessToken(UTF8ToString(settings), *store));
  TServiceTokens loaded;
  ASSERT_TRUE(store->Load(u"u-9", loaded));
  EXPECT_EQ(N(loaded.AccessToken), "newer");
  EXPECT_EQ(Attribute(u"Access_token"), "(none)") << "the outdated copy is dropped";

  // The attribute was dropped by the run above, so it is written again for the store that refuses.
  WriteSettings(R"(<YouTobe Access_token="ya29.old" Oauth_uid="u-9"/>)");
  RefusingStore refusing;
  EXPECT_FALSE(MigrateLegacyAccessToken(UTF8ToString(settings), refusing));
  EXPECT_EQ(Attribute(u"Access_token"), "ya29.old") << "never lost when the store cannot take it";

  WriteSettings(R"(<YouTobe Title="x"/>)");
  EXPECT_FALSE(MigrateLegacyAccessToken(UTF8ToString(settings), *store));
  // A missing settings file is no error and must not be created by the attempt.
  EXPECT_FALSE(MigrateLegacyAccessToken(UTF8ToString(root.Sub("missing.xml")), *store));
  EXPECT_FALSE(fs::exists(root.Sub("missing.xml")));
}

}  // namespace
