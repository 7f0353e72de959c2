/*
 * Keeps an ordered list of what became of each piece of an output and turns it into the sentences
 * shown at its end. Made, Failed and NotMade append entries; NoteRemoved later asks the disk and
 * turns made entries into removed ones. The text methods read the recorded results without looking
 * at the disk, so NoteRemoved has to run before them if removals are to show. They keep the order
 * in which pieces were added, and the two free functions at the end join their texts into
 * paragraphs.
 */
#include "output/PieceOutcomes.h"

#include <algorithm>

#include "core/MultiLang.h"
#include "core/WideFileUtils.h"
#include "platform/rtl/SysUtils.h"

void TPieceOutcomes::Made(Integer slideshow, const UnicodeString& name, const UnicodeString& file) {
  pieces_.push_back({name, slideshow, TPieceResult::Made, file, UnicodeString()});
}

void TPieceOutcomes::Failed(Integer slideshow, const UnicodeString& name, const UnicodeString& cause) {
  pieces_.push_back({name, slideshow, TPieceResult::Failed, UnicodeString(), cause});
}

void TPieceOutcomes::NotMade(Integer slideshow, const UnicodeString& name) {
  pieces_.push_back({name, slideshow, TPieceResult::NotMade, UnicodeString(), UnicodeString()});
}

// Looks only at entries still marked Made, so a second call returns true only for files that went
// since the first one.
bool TPieceOutcomes::NoteRemoved(const UnicodeString& inUse) {
  bool any = false;
  for (TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Made && piece.File != inUse && !WideFileExists(piece.File)) {
      piece.Result = TPieceResult::Removed;
      any = true;
    }
  return any;
}

// Goes by the recorded result and does not ask the disk. The pointer leads into pieces_, so adding
// another piece may move the vector and leave it dangling.
const TPieceOutcome* TPieceOutcomes::FirstMade() const {
  for (const TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Made) return &piece;
  return nullptr;
}

bool TPieceOutcomes::AnyRemoved() const {
  for (const TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Removed) return true;
  return false;
}

bool TPieceOutcomes::AnyFailed() const {
  for (const TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Failed) return true;
  return false;
}

bool TPieceOutcomes::AnyMade() const {
  for (const TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Made) return true;
  return false;
}

namespace {
// Letters and digits only, lower case: "Slideshow 2" and "slideshow2" alike.
UnicodeString Folded(const UnicodeString& text) {
  UnicodeString folded;
  // Only blanks and tabs are dropped; other characters stay, so "Slideshow-2" does not match
  // "slideshow2".
  for (char16_t c : LowerCase(text))
    if (c != u' ' && c != u'\t') folded += c;
  return folded;
}
}  // namespace

UnicodeString TPieceOutcomes::Label(const TPieceOutcome& piece) {
  // A slideshow the user never named is called by its place already (the
  // program's default name, or the file name a build gives a nameless one):
  // the place is said once.
  const UnicodeString place = IntToStr(piece.Slideshow + 1);
  // For the piece of Slideshow 1 the place is "2": the name "Slideshow 2" folds to "slideshow2",
  // matches, and is shown alone as the user wrote it, while "Holiday" is shown with the number 2
  // beside it.
  const UnicodeString name = Folded(piece.Name);
  if (name == Folded(GetLangString(u"INF_SlideName") + place) || name == Folded(u"Slideshow" + place))
    return Format(GetLangString(u"INF_PieceLabelByName"), {piece.Name});
  return Format(GetLangString(u"INF_PieceLabel"), {piece.Name, piece.Slideshow + 1});
}

UnicodeString TPieceOutcomes::Labels(TPieceResult result) const {
  UnicodeString text;
  for (const TPieceOutcome& piece : pieces_) {
    if (piece.Result != result) continue;
    if (!text.empty()) text += u", ";
    text += Label(piece);
  }
  return text;
}

UnicodeString TPieceOutcomes::FailedText() const {
  // A cause shared by several pieces (the disk filled, the folder went) is
  // said once, after all of them.
  std::vector<UnicodeString> causes;
  // Collects the distinct causes in order of first appearance. Pieces 1, 2 and 3 failing for A, B
  // and A give 1 and 3 under A, then 2 under B.
  for (const TPieceOutcome& piece : pieces_)
    if (piece.Result == TPieceResult::Failed && std::find(causes.begin(), causes.end(), piece.Cause) == causes.end())
      causes.push_back(piece.Cause);
  UnicodeString text;
  for (const UnicodeString& cause : causes) {
    UnicodeString labels;
    int count = 0;
    for (const TPieceOutcome& piece : pieces_) {
      if (piece.Result != TPieceResult::Failed || piece.Cause != cause) continue;
      // The test sees the count before it grows, so the first label gets no comma; the final count
      // picks the singular or plural text below.
      if (count++) labels += u", ";
      labels += Label(piece);
    }
    if (!text.empty()) text += u"\n\n";
    text += Format(GetLangString(count > 1 ? u"INF_PiecesNotMade" : u"INF_PieceNotMade"), {labels});
    // Pieces without a known cause still form a group of their own, which then ends after the
    // labels.
    if (!cause.empty()) text += u"\n" + cause;
  }
  return text;
}

UnicodeString TPieceOutcomes::FileLines(TPieceResult result, const char16_t* id) const {
  UnicodeString text;
  for (const TPieceOutcome& piece : pieces_) {
    if (piece.Result != result) continue;
    if (!text.empty()) text += u"\n";
    text += Format(GetLangString(id), {Label(piece), piece.File});
  }
  return text;
}

UnicodeString TPieceOutcomes::MadeText() const { return FileLines(TPieceResult::Made, u"INF_PieceMade"); }

UnicodeString TPieceOutcomes::RemovedText() const { return FileLines(TPieceResult::Removed, u"INF_PieceRemoved"); }

// Without such pieces the result is empty, which lets AddParagraph leave the paragraph out.
UnicodeString TPieceOutcomes::NotMadeText() const {
  const UnicodeString labels = Labels(TPieceResult::NotMade);
  return labels.empty() ? UnicodeString() : Format(GetLangString(u"INF_PiecesStopped"), {labels});
}

namespace {
void AddParagraph(UnicodeString& text, const UnicodeString& paragraph) {
  if (paragraph.empty()) return;
  if (!text.empty()) text += u"\n\n";
  text += paragraph;
}
}  // namespace

UnicodeString FilesPartlyMadeText(const TPieceOutcomes& outcomes) {
  // The headline depends on whether at least one piece still counts as made; without one the
  // general conversion error is used.
  UnicodeString text = GetLangString(outcomes.AnyMade() ? u"INF_VideosPartlyMade" : u"INF_ErrorConvertVideo");
  AddParagraph(text, outcomes.FailedText());
  AddParagraph(text, outcomes.MadeText());
  AddParagraph(text, outcomes.NotMadeText());
  return text;
}

UnicodeString DiscPieceFailedText(const UnicodeString& headline, const TPieceOutcomes& outcomes) {
  // The slideshows encoded before the failure are pieces of the DVD only:
  // none of them is kept, so none is told as made.
  UnicodeString text = headline;
  AddParagraph(text, outcomes.FailedText());
  AddParagraph(text, GetLangString(u"INF_DiscNothingKept"));
  return text;
}
