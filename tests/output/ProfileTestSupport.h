#pragma once
// A chooser double for the profile model's tests: the lists and categories a
// category fills itself from, and whether the category column shows.
#include "output/OutputProfiles.h"

namespace profiletest {

class TTestChooser : public TProfileOwner {
public:
  TProfileItemList* MainProfiles() override { return &main; }
  TProfileItemList* CustomProfiles() override { return &custom; }
  TProfileCategoryList* ProfileCategories() override { return &categories; }
  bool ShowsCategories() const override { return show; }

  TObject owner;
  TProfileItemList main{&owner};
  TProfileItemList custom{&owner};
  TProfileCategoryList categories{this};
  bool show = true;
};

}  // namespace profiletest
