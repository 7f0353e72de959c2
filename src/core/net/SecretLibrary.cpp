// The forwarding definitions of the libsecret functions the token store
// calls (see the header).
#include "core/net/SecretLibrary.h"

#include <libsecret/secret.h>

#include "platform/rtl/LazyLibrary.h"

#include <cstdarg>

namespace net {

namespace {

TLazyLibrary& Library() {
  static TLazyLibrary library(LUMIVO_SECRET_SONAME);
  return library;
}


}  // namespace

bool SecretLibraryLoaded() { return Library().Loaded(); }

}  // namespace net

#pragma GCC visibility push(hidden)

#define LUMIVO_SECRET(result, name, parameters, arguments) \
  LUMIVO_LAZY_FUNCTION(net::Library(), result, name, parameters, arguments)

LUMIVO_SECRET(void, secret_password_free, (gchar* password), (password))
LUMIVO_SECRET(SecretService*, secret_service_get_sync, (SecretServiceFlags flags, GCancellable* cancellable, GError** error),
              (flags, cancellable, error))

// The calls that take their attributes as name/value pairs cannot be
// forwarded as they stand: each gathers the pairs into a table (as libsecret
// itself does) and calls the form that takes the table.
extern "C" gchar* secret_password_lookup_sync(const SecretSchema* schema, GCancellable* cancellable, GError** error,
                                              ...) {
  static const auto build = LUMIVO_LAZY_REAL(net::Library(), secret_attributes_buildv);
  static const auto lookup = LUMIVO_LAZY_REAL(net::Library(), secret_password_lookupv_sync);
  va_list pairs;
  va_start(pairs, error);
  GHashTable* attributes = build(schema, pairs);
  va_end(pairs);
  if (!attributes) return nullptr;
  gchar* password = lookup(schema, attributes, cancellable, error);
  g_hash_table_unref(attributes);
  return password;
}

extern "C" gboolean secret_password_store_sync(const SecretSchema* schema, const gchar* collection,
                                               const gchar* label, const gchar* password, GCancellable* cancellable,
                                               GError** error, ...) {
  static const auto build = LUMIVO_LAZY_REAL(net::Library(), secret_attributes_buildv);
  static const auto store = LUMIVO_LAZY_REAL(net::Library(), secret_password_storev_sync);
  va_list pairs;
  va_start(pairs, error);
  GHashTable* attributes = build(schema, pairs);
  va_end(pairs);
  if (!attributes) return FALSE;
  const gboolean stored = store(schema, attributes, collection, label, password, cancellable, error);
  g_hash_table_unref(attributes);
  return stored;
}

extern "C" gboolean secret_password_clear_sync(const SecretSchema* schema, GCancellable* cancellable, GError** error,
                                               ...) {
  static const auto build = LUMIVO_LAZY_REAL(net::Library(), secret_attributes_buildv);
  static const auto clear = LUMIVO_LAZY_REAL(net::Library(), secret_password_clearv_sync);
  va_list pairs;
  va_start(pairs, error);
  GHashTable* attributes = build(schema, pairs);
  va_end(pairs);
  if (!attributes) return FALSE;
  const gboolean cleared = clear(schema, attributes, cancellable, error);
  g_hash_table_unref(attributes);
  return cleared;
}

#pragma GCC visibility pop
