/*
 * Keeps sign-in tokens per account in one of two places, the desktop keyring or a private JSON
 * file, behind the same interface. GetTokenStore picks one at its first call, the keyring when a
 * session bus answers and the default collection is unlocked, else the file, and keeps it until
 * SetTokenStore swaps it. Both write an account's tokens as the same small JSON object. The file
 * store rewrites its whole file for each change, under its own mutex. MigrateLegacyAccessToken
 * moves a token from the older settings file into whichever store it is given.
 */
#include "core/net/TokenStore.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/Json.h"
#include "core/LogUtils.h"
#include "core/SettingsFile.h"
#include "platform/rtl/FileDescriptor.h"
#include "platform/rtl/KnownFolders.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char16_t* kLegacySection = u"YouTobe";

// ---- What both stores keep for an account ------------------------------------------------
TJsonValue TokensToJson(const TServiceTokens& tokens) {
  TJsonValue v = TJsonValue::Object();
  v.Set(u"access_token", tokens.AccessToken);
  v.Set(u"refresh_token", tokens.RefreshToken);
  v.Set(u"expires_at", tokens.ExpiresAt);
  return v;
}

bool TokensFromJson(const TJsonValue& v, TServiceTokens& tokens) {
  if (!v.IsObject()) return false;
  tokens.AccessToken = v[u"access_token"].AsString();
  tokens.RefreshToken = v[u"refresh_token"].AsString();
  tokens.ExpiresAt = v[u"expires_at"].AsInt(0);
  return !tokens.AccessToken.empty() || !tokens.RefreshToken.empty();
}

std::string ErrnoText() { return std::strerror(errno); }

// ---- The private file --------------------------------------------------------------------
class TFileTokenStore : public ITokenStore {
public:
  // Trailing slashes go, so "/a/b//" becomes "/a/b" while "/" stays: with a slash at the end,
  // lstat in EnsureFolder would follow a link instead of seeing it.
  explicit TFileTokenStore(const UnicodeString& folder) : folder_(folder) {
    while (folder_.size() > 1 && folder_.back() == u'/') folder_.pop_back();
  }

  TTokenStoreKind Kind() const override { return TTokenStoreKind::File; }

  bool Load(const UnicodeString& account, TServiceTokens& tokens) override {
    std::lock_guard lock(mutex_);
    tokens = TServiceTokens();
    TJsonValue all;
    if (!ReadAll(all)) return false;
    return TokensFromJson(all[u"accounts"][account], tokens);
  }

  bool Save(const UnicodeString& account, const TServiceTokens& tokens) override {
    std::lock_guard lock(mutex_);
    TJsonValue all;
    // The result does not matter here: on failure all is an empty object, so the first save, or
    // one over a file that does not parse, starts with this account alone.
    ReadAll(all);
    TJsonValue accounts = all[u"accounts"].IsObject() ? all[u"accounts"] : TJsonValue::Object();
    accounts.Set(account, TokensToJson(tokens));
    return WriteAll(accounts);
  }

  bool Delete(const UnicodeString& account) override {
    std::lock_guard lock(mutex_);
    TJsonValue all;
    if (!ReadAll(all)) return true;
    TJsonValue accounts = all[u"accounts"].IsObject() ? all[u"accounts"] : TJsonValue::Object();
    if (!accounts.Remove(account)) return true;
    return WriteAll(accounts);
  }

private:
  std::string FolderPath() const { return UTF8Encode(folder_); }
  std::string FilePath() const { return FolderPath() + "/tokens.json"; }

  // The folder, made 0700 when missing; refused when it is a link or
  // someone else's. A folder of ours that others may read is closed.
  bool EnsureFolder() {
    const std::string path = FolderPath();
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      const size_t slash = path.rfind('/');
      if (slash != std::string::npos && slash > 0) WideForceParents(path.substr(0, slash));
      // EEXIST is no failure: another process may have made the folder since the check above. The
      // lstat that follows looks at whatever is there now.
      if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        LogInfo(u"Token store: cannot make its folder: " + UTF8ToString(ErrnoText()));
        return false;
      }
      if (lstat(path.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
      LogInfo(u"Token store: its folder is no folder of this user: " + folder_);
      return false;
    }
    // Any group or other bit counts: 0755 & 077 is 055, so the mode is set to 0700; 0700 & 077 is
    // 0 and nothing is done.
    if ((st.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
    return true;
  }

  // Makes each ancestor in turn: "/home/u/.config" gives "/home", "/home/u", then the whole path
  // when find returns npos. Results are ignored, as folders that exist already fail too; a real
  // failure shows when EnsureFolder makes the last folder.
  static void WideForceParents(const std::string& path) {
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
      pos = path.find('/', pos + 1);
      partial = path.substr(0, pos);
      if (!partial.empty()) mkdir(partial.c_str(), 0755);
    }
  }

  bool ReadAll(TJsonValue& all) {
    all = TJsonValue::Object();
    TFileDescriptor fd(open(FilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return false;
    struct stat st {};
    // Checked on the open descriptor, so the file examined is the one read, even if the name is
    // replaced meanwhile.
    if (fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) return false;
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buffer, static_cast<size_t>(n));
      // Stops a file above 1 MiB (1048576 bytes) from filling memory; it then counts as
      // unreadable.
      if (text.size() > (1u << 20)) return false;
    }
    TJsonValue parsed;
    if (!ParseJson(text, parsed) || !parsed.IsObject()) {
      LogInfo(u"Token store: its file does not parse; it is replaced at the next sign-in");
      return false;
    }
    all = parsed;
    return true;
  }

  // The whole file replaced: a new file (0600) in the folder, flushed, then
  // renamed over the old one, so a crash leaves either the old or the new.
  bool WriteAll(const TJsonValue& accounts) {
    if (!EnsureFolder()) return false;
    TJsonValue all = TJsonValue::Object();
    all.Set(u"version", 1);
    all.Set(u"accounts", accounts);
    const std::string text = all.ToJson();
    // In the same folder because rename cannot cross file systems. mkostemp overwrites the X
    // characters in this string, which then names the file for rename and unlink.
    std::string temp = FolderPath() + "/.tokens.XXXXXX";
    TFileDescriptor fd(mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) {
      LogInfo(u"Token store: cannot write its file: " + UTF8ToString(ErrnoText()));
      return false;
    }
    bool ok = fchmod(fd.Get(), 0600) == 0;
    size_t done = 0;
    while (ok && done < text.size()) {
      // write may take fewer bytes than asked, so done moves on by what it took: 5000 bytes with
      // 4096 taken leaves 904 for the next round.
      const ssize_t n = write(fd.Get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd.Get()) == 0;
    // Close stands first so that it runs even when an earlier step failed.
    ok = fd.Close() && ok;
    ok = ok && rename(temp.c_str(), FilePath().c_str()) == 0;
    if (!ok) {
      LogInfo(u"Token store: cannot write its file: " + UTF8ToString(ErrnoText()));
      unlink(temp.c_str());
      return false;
    }
    // Flushing the folder makes the rename itself last through a power loss; the new file is in
    // place already, so a failure here does not fail the save.
    TFileDescriptor dir(open(FolderPath().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) fsync(dir.Get());
    return true;
  }

  UnicodeString folder_;
  std::mutex mutex_;
};

// ---- The desktop keyring -------------------------------------------------------------------
const SecretSchema* KeyringSchema() {
  // libsecret finds an item by schema name and attributes, so changing the name or "account", here
  // or in the calls below, would leave stored tokens unfound.
  static const SecretSchema schema = {
      "com.corvane.Lumivo.VideoService",
      SECRET_SCHEMA_NONE,
      {{"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Frees a GError on every way out.
struct TGErrorOwner {
  GError* error = nullptr;
  ~TGErrorOwner() {
    if (error) g_error_free(error);
  }
  std::string Text() const { return error && error->message ? error->message : ""; }
};

class TKeyringTokenStore : public ITokenStore {
public:
  TTokenStoreKind Kind() const override { return TTokenStoreKind::Keyring; }

  bool Load(const UnicodeString& account, TServiceTokens& tokens) override {
    tokens = TServiceTokens();
    TGErrorOwner error;
    const std::string key = UTF8Encode(account);
    gchar* secret = secret_password_lookup_sync(KeyringSchema(), nullptr, &error.error, "account", key.c_str(),
                                                nullptr);
    // Null stands for no entry as well as for a failed call; both mean no tokens here.
    if (!secret) return false;
    const std::string text(secret);
    secret_password_free(secret);
    TJsonValue v;
    return ParseJson(text, v) && TokensFromJson(v, tokens);
  }

  bool Save(const UnicodeString& account, const TServiceTokens& tokens) override {
    TGErrorOwner error;
    const std::string key = UTF8Encode(account);
    const std::string text = TokensToJson(tokens).ToJson();
    const gboolean ok = secret_password_store_sync(KeyringSchema(), SECRET_COLLECTION_DEFAULT,
                                                   "Lumivo: video service sign-in", text.c_str(), nullptr,
                                                   &error.error, "account", key.c_str(), nullptr);
    if (!ok) LogInfo(u"Token store: the keyring refused the tokens: " + UTF8ToString(error.Text()));
    return ok;
  }

  bool Delete(const UnicodeString& account) override {
    TGErrorOwner error;
    const std::string key = UTF8Encode(account);
    // The return value is FALSE also when there was nothing to clear, so only error tells a
    // failure; clearing an absent account succeeds, as in the file store.
    secret_password_clear_sync(KeyringSchema(), nullptr, &error.error, "account", key.c_str(), nullptr);
    if (error.error) LogInfo(u"Token store: the keyring did not clear the tokens: " + UTF8ToString(error.Text()));
    return error.error == nullptr;
  }
};

// A session bus to ask: its address in the environment, or the usual
// socket in the runtime folder. Without one nothing is asked, so no bus is
// started on the program's behalf.
bool HasSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

std::mutex storeMutex;
std::unique_ptr<ITokenStore> processStore;

}  // namespace

std::unique_ptr<ITokenStore> OpenKeyringTokenStore() {
  if (!HasSessionBus()) return nullptr;
  TGErrorOwner error;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error.error);
  if (!service) return nullptr;
  // A keyring that would have to ask for its password (a prompt nobody may
  // answer) is no place to keep tokens: only an unlocked default collection.
  // Asked of the service each time (the library's cached objects may not
  // have heard of a lock yet).
  TGErrorOwner callError;
  // The property comes back as a variant inside a tuple, "(v)". No reply within 10000 ms, or an
  // error, leaves reply null and the keyring unused.
  GVariant* reply = g_dbus_connection_call_sync(
      g_dbus_proxy_get_connection(G_DBUS_PROXY(service)), g_dbus_proxy_get_name(G_DBUS_PROXY(service)),
      "/org/freedesktop/secrets/aliases/default", "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &callError.error);
  g_object_unref(service);
  bool usable = false;
  if (reply) {
    GVariant* locked = nullptr;
    g_variant_get(reply, "(v)", &locked);
    // g_variant_get_boolean may only be called on a boolean, so the type is tested first; anything
    // but a plain false counts as unusable.
    usable = locked && g_variant_is_of_type(locked, G_VARIANT_TYPE_BOOLEAN) && !g_variant_get_boolean(locked);
    if (locked) g_variant_unref(locked);
    g_variant_unref(reply);
  }
  if (!usable) return nullptr;
  return std::make_unique<TKeyringTokenStore>();
}

std::unique_ptr<ITokenStore> OpenFileTokenStore(const UnicodeString& folder) {
  return std::make_unique<TFileTokenStore>(folder);
}

UnicodeString DefaultTokenFolder() { return GetKnownFolder(kfConfig) + u"/Corvane Lumivo/VideoService"; }

ITokenStore& GetTokenStore() {
  std::lock_guard lock(storeMutex);
  // The choice is made once, so a keyring locked later does not move the process to the file. The
  // reference returned stays good only until SetTokenStore takes the store out and its new owner
  // destroys it.
  if (!processStore) {
    processStore = OpenKeyringTokenStore();
    if (!processStore) processStore = OpenFileTokenStore(DefaultTokenFolder());
    LogInfo(processStore->Kind() == TTokenStoreKind::Keyring ? u"Token store: the desktop keyring"
                                                             : u"Token store: the private file");
  }
  return *processStore;
}

std::unique_ptr<ITokenStore> SetTokenStore(std::unique_ptr<ITokenStore> store) {
  std::lock_guard lock(storeMutex);
  // The caller gets the former store, or null if none was chosen yet; passing null makes the next
  // GetTokenStore choose again.
  std::swap(store, processStore);
  return store;
}

// True only when a token was saved into the store. The attribute is also removed, with false
// returned, when it is blank or the store already has tokens for the account.
bool MigrateLegacyAccessToken(const UnicodeString& userSettingsFile, ITokenStore& store) {
  bool moved = false;
  ModifySettingsFile(userSettingsFile, xofIndent, [&](const IXMLDocumentPtr& document) {
    UnicodeString token, uid;
    if (!ReadSettingsAttribute(document, kLegacySection, u"Access_token", token)) return false;
    ReadSettingsAttribute(document, kLegacySection, u"Oauth_uid", uid);
    if (!Trim(token).empty()) {
      TServiceTokens existing;
      // Tokens the store already holds for the account are newer than the file's.
      if (!store.Load(uid, existing)) {
        TServiceTokens tokens;
        tokens.AccessToken = Trim(token);
        if (!store.Save(uid, tokens)) return false;  // keep it in the file rather than lose it
        moved = true;
      }
    }
    RemoveSettingsAttribute(document, kLegacySection, u"Access_token");
    return true;
  });
  if (moved) LogInfo(u"Token store: the access token of the older settings moved into the store");
  return moved;
}
