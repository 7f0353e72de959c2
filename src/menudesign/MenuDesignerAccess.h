#pragma once
// How dialogs outside the DVD menu designer reach the one designer, and the
// built-in names of the menu template categories.
//
// Concepts.
// - CurrentDesigner points at the variable that holds the designer (the
//   designer's owner keeps the designer in a field of its own and hands its
//   address here when it makes the designer; it clears the registration when
//   it goes). Nil until then; the variable it points at is nil while no
//   designer exists. Callers read through it every time, so a designer made
//   or freed later is seen.
// - The designer answers through IMenuDesigner: the caption editor asks for
//   the selected label's index, the frame dialogs ask it to show the page of
//   a slideshow's frame and select that frame.
// - Category names are already in the form MenuCategoryCaption produces, so
//   each is also the suffix of its string ID.
//
// Threads: the main thread only. Lifetimes: the registration is the owner's;
// the names live as long as the program.
#include <array>
#include <vector>

#include "platform/rtl/System.h"

// What the designer offers to dialogs outside it (the designer frame
// implements it).
class IMenuDesigner {
public:
  virtual ~IMenuDesigner() = default;
  // The current label (the focused one, else the current page's first
  // label) as its position among the current page's labels; -1 when there is
  // no label or no current page.
  virtual int CurrentMenuLabelIndex() = 0;
  // Shows page `page` (0-based) and selects its thumbnail frame `frame`.
  virtual void ShowPageAndSelectFrame(int page, int frame) = 0;
};

// The address of the variable holding the designer; nil when none was registered.
extern IMenuDesigner** CurrentDesigner;
// Set by the designer's owner when it makes the designer; nil clears it.
void SetCurrentDesigner(IMenuDesigner** holder);
// The designer now: nil without a registration or while the variable is nil.
IMenuDesigner* CurrentMenuDesigner();

// The built-in category names, "All" first and "Custom" last.
constexpr int kMenuTemplateCategoryCount = 19;
const std::array<UnicodeString, kMenuTemplateCategoryCount>& MenuTemplateCategories();

// The string ID of a category: Prefix + Name with every " " made "_" and then
// every "'" made "-" (the designer's prefixes are "INFDVDMenu" and
// "INFDVDMenuReverse").
UnicodeString MenuCategoryStringId(const UnicodeString& prefix, const UnicodeString& name);
// Its translation, surrounding blanks removed ("" when the language has none).
UnicodeString MenuCategoryCaption(const UnicodeString& prefix, const UnicodeString& name);

// The current label's index on the designer's current page; 0 when no
// designer is registered, -1 when there is no label or page.
int GetCurrentMenuLabelIndex();

// Where the frame number `index` (counting the thumbnail frames of all pages
// from 0, in slideshow order) lies, given the frames of each page: its page
// and its frame on that page; false beyond the last frame.
bool FindMenuPageOfFrame(int index, const std::vector<int>& framesPerPage, int& page, int& frame);
// Shows the page holding frame `index` in the registered designer and
// selects that frame; nothing beyond the last frame or without a designer.
void SelectMenuPageOfFrame(int index, const std::vector<int>& framesPerPage);
