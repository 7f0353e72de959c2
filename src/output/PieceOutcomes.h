#pragma once
// What became of each piece of an output made of several: the slideshows of
// a build of video files or of a DVD, the videos a publish makes (a
// slideshow longer than ten minutes gives several). When one piece fails,
// the end of such an output names each piece that failed with its cause
// (the sentence a single failure shows), says what was made and where and
// what was not made at all, so that no missing piece passes unsaid. These
// compose those texts; the single failures' sentences come from the build
// (MovieFailureSentence).
//
// Threads: a list belongs to one thread at a time: the worker fills it
// while it builds, the main thread reads it once the worker is done.
#include <vector>

#include "platform/rtl/System.h"

enum class TPieceResult {
  Made,     // written, and kept where File says
  Failed,   // tried, and could not be made (Cause says why)
  NotMade,  // never tried: the build stopped at an earlier failure
  Removed,  // made, and its file removed since, before it could be used (File says which)
};

struct TPieceOutcome {
  UnicodeString Name;     // as the user knows it: the slideshow's name, with its part number for a part
  Integer Slideshow = 0;  // the slideshow it comes from, its place in the project from 0
  TPieceResult Result = TPieceResult::NotMade;
  UnicodeString File;   // Made: the file written
  UnicodeString Cause;  // Failed: the sentence of the single failure; empty when none is known
};

class TPieceOutcomes {
public:
  void Made(Integer slideshow, const UnicodeString& name, const UnicodeString& file);
  void Failed(Integer slideshow, const UnicodeString& name, const UnicodeString& cause);
  void NotMade(Integer slideshow, const UnicodeString& name);
  // Each piece made whose file is no longer there, except the one given
  // (the file in use), becomes Removed; true when any did.
  bool NoteRemoved(const UnicodeString& inUse = UnicodeString());
  // The first piece made whose file is there; nil when none is.
  const TPieceOutcome* FirstMade() const;

  const std::vector<TPieceOutcome>& Pieces() const { return pieces_; }
  bool AnyFailed() const;
  bool AnyMade() const;
  bool AnyRemoved() const;

  // The piece as the texts name it: its name and the slideshow it comes from.
  static UnicodeString Label(const TPieceOutcome& piece);
  // The labels of the pieces of one result, in order, joined.
  UnicodeString Labels(TPieceResult result) const;
  // Each failed piece and why: pieces that failed for the same cause named
  // together, each group followed by its cause. Empty when none failed.
  UnicodeString FailedText() const;
  // Each piece made, with the file it was written to, a line each.
  UnicodeString MadeText() const;
  // That the build stopped before the pieces never tried; empty when none.
  UnicodeString NotMadeText() const;
  // Each piece whose file was removed after it was made, with the file, a
  // line each; empty when none was.
  UnicodeString RemovedText() const;

private:
  // A line for each piece of the result: the text of id with its label and its file.
  UnicodeString FileLines(TPieceResult result, const char16_t* id) const;
  std::vector<TPieceOutcome> pieces_;
};

// The end of a build of several video files with a failed slideshow: what
// failed and why, what was made and where, what was not tried.
UnicodeString FilesPartlyMadeText(const TPieceOutcomes& outcomes);
// The end of a DVD build whose slideshow failed: the product that could not
// be made (headline), what failed and why, and that nothing of the DVD was
// kept.
UnicodeString DiscPieceFailedText(const UnicodeString& headline, const TPieceOutcomes& outcomes);
