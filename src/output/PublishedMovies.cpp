/*
 * Keeps a list of movies by path, read from a JSON file on construction and written back by Save.
 * The calls that change the list touch memory only, so a change lasts only if Save follows.
 * Lookups compare an entry with the file's present size and modification time, so a movie altered
 * on disk counts as unknown though its entry remains. Sessions can be attached only to a movie
 * that passes this check.
 */
#include "output/PublishedMovies.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/Json.h"
#include "core/LogUtils.h"
#include "core/net/TokenStore.h"
#include "core/WideFileUtils.h"

namespace {

// The record's file is only the user's: made 0600 in a folder of mode 0700
// before anything is written into it.
bool PreparePrivateFile(const UnicodeString& file) {
  const UnicodeString folder = WideExcludeTrailingBackslash(WideExtractFilePath(file));
  if (!folder.empty() && !WideDirectoryExists(folder)) {
    // Only a folder made here gets the narrow mode; one that was there keeps its own.
    if (!WideForceDirectories(folder)) return false;
    ::chmod(UTF8Encode(folder).c_str(), 0700);
  }
  const AnsiString path = UTF8Encode(file);
  // There is no O_TRUNC, so an existing record keeps its content until the new one replaces it.
  // O_NOFOLLOW makes the open fail when the name is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open counts only for a file it creates; this narrows one that already
  // existed.
  const bool ok = ::fchmod(fd, 0600) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool MovieFileStamp(const UnicodeString& path, Int64& size, UnicodeString& written) {
  struct stat st {};
  if (path.empty() || ::stat(UTF8Encode(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = st.st_size;
  // Seconds and nanoseconds form one number: 2 s and 5 ns give "2000000005". Present-day values
  // pass 2^53, beyond which a double cannot hold every integer, while text keeps all the digits.
  written = IntToStr(static_cast<Int64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec);
  return true;
}

UnicodeString DefaultPublishedMoviesFile() { return DefaultTokenFolder() + u"/published.json"; }

TPublishedMovies::TPublishedMovies(UnicodeString file) : file_(std::move(file)) {
  std::ifstream in(UTF8Encode(file_), std::ios::binary);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  TJsonValue all;
  if (!ParseJson(text.str(), all) || !all.IsObject()) {
    LogInfo(u"Publishing: its record does not parse; it starts afresh");
    return;
  }
  const TJsonValue& movies = all[u"movies"];
  for (size_t i = 0; i < movies.Count(); ++i) {
    const TJsonValue& m = movies.At(i);
    TMadeMovie movie;
    movie.Path = m[u"path"].AsString();
    // A missing size becomes -1, which no file has, so such an entry never matches.
    movie.Size = m[u"size"].AsInt(-1);
    movie.Written = m[u"written"].AsString();
    movie.Fingerprint = m[u"fingerprint"].AsString();
    movie.SessionKey = m[u"sessionKey"].AsString();
    movie.Session = m[u"session"].AsString();
    if (!movie.Path.empty()) movies_.push_back(std::move(movie));
  }
}

TMadeMovie* TPublishedMovies::FindMade(const UnicodeString& path) {
  Int64 size = 0;
  UnicodeString written;
  if (!MovieFileStamp(path, size, written)) return nullptr;
  for (TMadeMovie& movie : movies_)
    if (movie.Path == path) return movie.Size == size && movie.Written == written ? &movie : nullptr;
  return nullptr;
}

const TMadeMovie* TPublishedMovies::Find(const UnicodeString& path) const {
  return const_cast<TPublishedMovies*>(this)->FindMade(path);
}

void TPublishedMovies::Made(const UnicodeString& path, const UnicodeString& fingerprint) {
  // Done before the stamp is taken, so a file that cannot be read leaves no outdated entry behind.
  Forget(path);
  TMadeMovie movie;
  movie.Path = path;
  if (!MovieFileStamp(path, movie.Size, movie.Written)) return;
  movie.Fingerprint = fingerprint;
  movies_.push_back(std::move(movie));
}

void TPublishedMovies::Forget(const UnicodeString& path) {
  std::erase_if(movies_, [&](const TMadeMovie& movie) { return movie.Path == path; });
}

void TPublishedMovies::SetSession(const UnicodeString& path, const UnicodeString& key, const UnicodeString& session) {
  if (TMadeMovie* movie = FindMade(path)) {
    // The key has meaning only with a session, so both are cleared together.
    movie->SessionKey = session.empty() ? UnicodeString() : key;
    movie->Session = session;
  }
}

bool TPublishedMovies::Save() const {
  TJsonValue movies = TJsonValue::Array();
  for (const TMadeMovie& movie : movies_) {
    // Movies gone from the disk are not kept.
    if (!WideFileExists(movie.Path)) continue;
    TJsonValue m = TJsonValue::Object();
    m.Set(u"path", movie.Path);
    m.Set(u"size", movie.Size);
    m.Set(u"written", movie.Written);
    m.Set(u"fingerprint", movie.Fingerprint);
    if (!movie.Session.empty()) {
      m.Set(u"sessionKey", movie.SessionKey);
      m.Set(u"session", movie.Session);
    }
    movies.Append(std::move(m));
  }
  TJsonValue all = TJsonValue::Object();
  all.Set(u"version", 1);
  all.Set(u"movies", std::move(movies));
  // The private file must exist before the content is written; if preparing it fails, nothing is
  // written.
  if (!PreparePrivateFile(file_) || !WriteBytesAtomically(file_, all.ToJson())) {
    LogInfo(u"Publishing: cannot write its record " + file_);
    return false;
  }
  return true;
}
