// The designer registration, the category names and their captions.
#include "menudesign/MenuDesignerAccess.h"

#include "core/MultiLang.h"
#include "platform/rtl/SysUtils.h"

IMenuDesigner** CurrentDesigner = nullptr;

void SetCurrentDesigner(IMenuDesigner** holder) { CurrentDesigner = holder; }

IMenuDesigner* CurrentMenuDesigner() { return CurrentDesigner ? *CurrentDesigner : nullptr; }

const std::array<UnicodeString, kMenuTemplateCategoryCount>& MenuTemplateCategories() {
  static const std::array<UnicodeString, kMenuTemplateCategoryCount> names = {
      u"All",      u"Dynamic",     u"Baby",     u"Christmas",       u"Anniversary", u"Birthday", u"Thanksgiving",
      u"Nature",   u"Occasions",   u"Professional", u"Valentine-s_Day", u"New_Year", u"Mother-s_Day", u"School",
      u"Simple",   u"Sport",       u"Travel",   u"Wedding",         u"Custom"};
  return names;
}

UnicodeString MenuCategoryStringId(const UnicodeString& prefix, const UnicodeString& name) {
  UnicodeString id = name;
  // Together the two passes give names the spelling used in the table above: "Valentine's Day"
  // becomes "Valentine_s"-free "Valentine-s_Day", since the blank turns into "_" and the
  // apostrophe into "-". A name already in that form passes through unchanged.
  for (char16_t& c : id)
    if (c == u' ') c = u'_';
  for (char16_t& c : id)
    if (c == u'\'') c = u'-';
  return prefix + id;
}

UnicodeString MenuCategoryCaption(const UnicodeString& prefix, const UnicodeString& name) {
  return Trim(GetLangString(MenuCategoryStringId(prefix, name)));
}

int GetCurrentMenuLabelIndex() {
  IMenuDesigner* designer = CurrentMenuDesigner();
  return designer ? designer->CurrentMenuLabelIndex() : 0;
}

bool FindMenuPageOfFrame(int index, const std::vector<int>& framesPerPage, int& page, int& frame) {
  int before = 0;
  // Each page covers the half-open range from before to upto. With pages of 3 and 2 frames, index
  // 4 misses 0 to 2, then falls in 3 to 4, which gives page 1, frame 1. A page without frames has
  // an empty range and cannot match, and a negative index matches nothing. On false, page and
  // frame are left as the caller set them.
  for (size_t p = 0; p < framesPerPage.size(); ++p) {
    const int upto = before + framesPerPage[p];
    if (before <= index && index < upto) {
      page = static_cast<int>(p);
      frame = index - before;
      return true;
    }
    before = upto;
  }
  return false;
}

void SelectMenuPageOfFrame(int index, const std::vector<int>& framesPerPage) {
  int page = 0, frame = 0;
  if (!FindMenuPageOfFrame(index, framesPerPage, page, frame)) return;
  // The designer is looked up only after the place is known, so an index outside the frames never
  // reaches it.
  if (IMenuDesigner* designer = CurrentMenuDesigner()) designer->ShowPageAndSelectFrame(page, frame);
}
