#pragma once
// Where the video service's tokens (access token, refresh token, expiry)
// are kept, by account (the service's id of the signed-in user). Never in a
// settings file, never under a key shipped with the program:
//  - in the desktop keyring through libsecret, when a Secret Service answers
//    on the session bus;
//  - else in one file only the user can read: mode 0600 in a folder of mode
//    0700 under the user's configuration folder, replaced atomically (a
//    temporary file in the same folder, flushed, renamed over it).
// Tokens never reach the log.
//
// The process has one store (GetTokenStore), chosen on first use; tests put
// their own in its place (SetTokenStore). Every store is safe to use from
// any thread; the process-wide choice is made under a lock.
#include <memory>

#include "core/net/VideoService.h"
#include "platform/rtl/System.h"

enum class TTokenStoreKind {
  Keyring,  // the desktop keyring (Secret Service)
  File,     // the private file
};

class ITokenStore {
public:
  virtual ~ITokenStore() = default;
  virtual TTokenStoreKind Kind() const = 0;
  // False, tokens cleared, when the account has none (or the store cannot be read).
  virtual bool Load(const UnicodeString& account, TServiceTokens& tokens) = 0;
  // Replaces the account's tokens; false (logged, without the tokens) on failure.
  virtual bool Save(const UnicodeString& account, const TServiceTokens& tokens) = 0;
  // Removes the account's tokens; true also when there were none.
  virtual bool Delete(const UnicodeString& account) = 0;
};

// The keyring store, or nil when no Secret Service answers (no session bus,
// no keyring daemon, a locked keyring that refuses).
std::unique_ptr<ITokenStore> OpenKeyringTokenStore();
// The file store: folder/tokens.json, the folder made (0700) when missing.
std::unique_ptr<ITokenStore> OpenFileTokenStore(const UnicodeString& folder);
// The file store's folder: the user's configuration folder +
// "/Corvane Lumivo/VideoService".
UnicodeString DefaultTokenFolder();

// The process's store: the keyring when it answers at first use, else the
// file in DefaultTokenFolder.
ITokenStore& GetTokenStore();
// Puts a store in place of the process's (nil: choose again at next use);
// returns the previous one.
std::unique_ptr<ITokenStore> SetTokenStore(std::unique_ptr<ITokenStore> store);

// Older per-user settings kept the access token in the section "YouTobe"
// under "Access_token". Moves such a token into the store, for the account
// named by "Oauth_uid" there, and removes it from the file (the store
// written first). True when a token was moved.
bool MigrateLegacyAccessToken(const UnicodeString& userSettingsFile, ITokenStore& store);
