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
namespace {

// The gathered table, released on every way out.
struct TAttributes {
  explicit TAttributes(GHashTable* gathered) : table(gathered) {}
  TAttributes(const TAttributes&) = delete;
  TAttributes& operator=(const TAttributes&) = delete;
  ~TAttributes() {
    if (table) g_hash_table_unref(table);
  }
  GHashTable* const table;
};

TAttributes Gather(const SecretSchema* schema, va_list pairs) {
  static const auto build = LUMIVO_LAZY_REAL(net::Library(), secret_attributes_buildv);
  return TAttributes(build(schema, pairs));
}

}  // namespace

extern "C" gchar* secret_password_lookup_sync(const SecretSchema* schema, GCancellable* cancellable, GError** error,
                                              ...) {
  static const auto lookup = LUMIVO_LAZY_REAL(net::Library(), secret_password_lookupv_sync);
  va_list pairs;
  va_start(pairs, error);
  const TAttributes attributes = Gather(schema, pairs);
  va_end(pairs);
  return attributes.table ? lookup(schema, attributes.table, cancellable, error) : nullptr;
}

extern "C" gboolean secret_password_store_sync(const SecretSchema* schema, const gchar* collection,
                                               const gchar* label, const gchar* password, GCancellable* cancellable,
                                               GError** error, ...) {
  static const auto store = LUMIVO_LAZY_REAL(net::Library(), secret_password_storev_sync);
  va_list pairs;
  va_start(pairs, error);
  const TAttributes attributes = Gather(schema, pairs);
  va_end(pairs);
  return attributes.table ? store(schema, attributes.table, collection, label, password, cancellable, error) : FALSE;
}

extern "C" gboolean secret_password_clear_sync(const SecretSchema* schema, GCancellable* cancellable, GError** error,
                                               ...) {
  static const auto clear = LUMIVO_LAZY_REAL(net::Library(), secret_password_clearv_sync);
  va_list pairs;
  va_start(pairs, error);
  const TAttributes attributes = Gather(schema, pairs);
  va_end(pairs);
  return attributes.table ? clear(schema, attributes.table, cancellable, error) : FALSE;
}

#pragma GCC visibility pop
