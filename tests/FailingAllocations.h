#pragma once
// Requests for memory that fail as on a machine out of memory, for the tests
// that show a failure deep inside the program is told and contained rather
// than ending it or trapping a window. A program that links this replaces
// the global operator new (the plain and the non-throwing forms; the
// program's libraries use it too): while a TFailingAllocations is armed on a
// thread, the chosen requests of that thread fail with std::bad_alloc (a
// non-throwing request gives null). Other threads and unarmed stretches
// allocate as usual.
//
// Threads: an armed scope belongs to the thread that made it and lives on
// its stack; scopes do not nest.
#include <cstddef>

namespace testsupport {

class TFailingAllocations {
public:
  // The nth request from now fails (1: the next one), and only that one.
  struct TNth {
    long n;
  };
  // Every request for more than this many bytes at once fails.
  struct TAbove {
    std::size_t bytes;
  };
  explicit TFailingAllocations(TNth nth);
  explicit TFailingAllocations(TAbove above);
  ~TFailingAllocations();
  TFailingAllocations(const TFailingAllocations&) = delete;
  TFailingAllocations& operator=(const TFailingAllocations&) = delete;

  // Whether a request failed since the scope was armed.
  bool Happened() const;
  // Disarms before the scope ends (what follows allocates as usual).
  void Disarm();
};

}  // namespace testsupport
