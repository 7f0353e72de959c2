/*
 * Keeps one token record per account in a map; one mutex guards the map and the delete count, so a
 * test can query them while another thread saves or deletes.
 */
#pragma once
// What the publishing tests share: a token store in memory that counts what
// it was asked.
#include <map>
#include <mutex>

#include "core/net/TokenStore.h"

namespace publishtest {

class TMemoryTokenStore : public ITokenStore {
public:
  TTokenStoreKind Kind() const override { return TTokenStoreKind::File; }
  bool Load(const UnicodeString& account, TServiceTokens& tokens) override {
    std::lock_guard lock(mutex_);
    const auto it = tokens_.find(account);
    // An unknown account resets the caller's tokens to a default record, so old values don't
    // outlive a false return.
    tokens = it == tokens_.end() ? TServiceTokens{} : it->second;
    return it != tokens_.end();
  }
  bool Save(const UnicodeString& account, const TServiceTokens& tokens) override {
    std::lock_guard lock(mutex_);
    tokens_[account] = tokens;
    return true;
  }
  bool Delete(const UnicodeString& account) override {
    std::lock_guard lock(mutex_);
    // Counts calls, not removals: deleting an absent account twice adds 2.
    ++deletes_;
    tokens_.erase(account);
    return true;
  }
  bool Has(const UnicodeString& account) {
    std::lock_guard lock(mutex_);
    return tokens_.count(account) > 0;
  }
  int Deletes() {
    std::lock_guard lock(mutex_);
    return deletes_;
  }

private:
  // Not mutable, so the methods that lock it can't be const.
  std::mutex mutex_;
  std::map<UnicodeString, TServiceTokens> tokens_;
  int deletes_ = 0;
};

}  // namespace publishtest
