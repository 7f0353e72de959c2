#pragma once
// What publishing remembers of the movies it made in the output folder and
// of their unfinished uploads, so that the next Publish
//  - builds over a movie it made itself instead of beside it (a file of
//    that name the user made, or changed since, is never touched: the new
//    movie then takes a numbered name),
//  - uses a movie it made again without building, when the project, the
//    media files it uses and the settings it was made from are unchanged,
//    and
//  - takes up that movie's upload where the service holds it, when it goes
//    to the same account with the same details.
// A movie counts as the one made while its file has the size and the
// modification time it had when it was made.
//
// The record is one JSON file only the user can read (an upload's address
// lets one add to the upload), replaced whole at each change. A record
// that cannot be read is taken as empty; one that cannot be written is
// logged, and publishing goes on without it.
//
// Threads: one record belongs to one thread at a time (the upload dialog
// hands it from its main thread to its worker and back).
#include <vector>

#include "platform/rtl/System.h"

struct TMadeMovie {
  UnicodeString Path;
  Int64 Size = 0;
  UnicodeString Written;      // the file's modification time as made (nanoseconds, as text)
  UnicodeString Fingerprint;  // of the project, settings and range it was made from
  UnicodeString SessionKey;   // the account, service and details of its upload
  UnicodeString Session;      // the service's address of its unfinished upload; empty: none
};

class TPublishedMovies {
public:
  // Reads the record from file (none yet: empty).
  explicit TPublishedMovies(UnicodeString file);

  // The movie made at path, when the file there is still the one made; nil
  // otherwise.
  const TMadeMovie* Find(const UnicodeString& path) const;
  // The file at path was made now from what the fingerprint stands for (a
  // session it had is forgotten).
  void Made(const UnicodeString& path, const UnicodeString& fingerprint);
  // The file at path is no movie of publishing's any more.
  void Forget(const UnicodeString& path);
  // The upload of the movie at path (made and unchanged) was opened at the
  // service; an empty session: it ended.
  void SetSession(const UnicodeString& path, const UnicodeString& key, const UnicodeString& session);
  // Writes the record; false (logged) when it cannot.
  bool Save() const;

  const std::vector<TMadeMovie>& Movies() const { return movies_; }

private:
  TMadeMovie* FindMade(const UnicodeString& path);

  UnicodeString file_;
  std::vector<TMadeMovie> movies_;
};

// The size and modification time of a regular file; false when there is none.
bool MovieFileStamp(const UnicodeString& path, Int64& size, UnicodeString& written);
// Where the program keeps the record: the video service's private folder.
UnicodeString DefaultPublishedMoviesFile();
