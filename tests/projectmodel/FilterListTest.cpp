// The elements' filter list: the pixel module's filters with their
// defaults, values kept in 1..100, and only changed filters written; what
// is written reads back the same, and unknown or damaged entries do no harm.
#include "projectmodel/FilterList.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/xml/KXxmldom.h"

namespace {

using pm::TFilterList;

TEST(FilterListTest, TheListIsThePixelModulesWithItsDefaults) {
  TFilterList list;
  ASSERT_EQ(TFilterList::Count(), filters::FilterCount);
  WideString name;
  ASSERT_EQ(list.GetName(16, &name), S_OK);
  EXPECT_EQ(name, u"Hue Saturation Lightness");
  Integer count = 0;
  double p0 = 0, p1 = 0, p2 = 0;
  ASSERT_EQ(list.GetParams(4, &count, &p0, &p1, &p2), S_OK);  // Flash
  EXPECT_EQ(count, 3);
  EXPECT_EQ(p0, filters::FilterInfo(filters::TFilterId::Flash).Defaults[0]);
  ASSERT_EQ(list.GetParamName(4, 2, &name), S_OK);
  EXPECT_EQ(name, u"Range");
  EXPECT_EQ(list.GetParamName(0, 0, &name), E_INVALIDARG) << "Monochrome has no parameters";
  EXPECT_EQ(list.Enable(19, WordTrue), E_INVALIDARG);
  EXPECT_EQ(list.GetParams(-1, &count, &p0, &p1, &p2), E_INVALIDARG);
  // Values are whole numbers in 1..100; no number keeps what was there.
  ASSERT_EQ(list.SetParams(10, 0, 250, std::nan("")), S_OK);
  list.GetParams(10, &count, &p0, &p1, &p2);
  EXPECT_EQ(p0, 1);
  EXPECT_EQ(p1, 100);
  EXPECT_EQ(p2, filters::FilterInfo(filters::TFilterId::RedGreenBlue).Defaults[2]);
}

TEST(FilterListTest, WhatIsWrittenReadsBackAndOnlyChangedFiltersAreWritten) {
  TFilterList list;
  list.Enable(1, WordTrue);              // Blur on, default radius
  list.SetParams(16, 70, 30, 55);        // colour sliders moved, left off
  list.Enable(18, WordTrue);             // the automatic repair
  IXMLDocumentPtr doc = NewXmlDocument();
  IXMLNodePtr node = doc->AddChild(u"video");
  list.Save(*node);
  const UnicodeString xml = node->GetXML();
  EXPECT_NE(xml.find(u"Blur"), UnicodeString::npos);
  EXPECT_NE(xml.find(u"Auto Adjust"), UnicodeString::npos);
  EXPECT_EQ(xml.find(u"Mosaic"), UnicodeString::npos) << "untouched filters are not written";
  TFilterList back;
  back.Load(*node);
  EXPECT_TRUE(back.Settings() == list.Settings());

  // Damaged and unknown entries: skipped or brought into range.
  IXMLDocumentPtr bad = LoadXmlFromString(
      u"<video><filter name=\"Sepia\" on=\"1\"/><filter name=\"Mosaic\" on=\"1\" p0=\"900\"/></video>");
  ASSERT_TRUE(bad);
  TFilterList loaded;
  loaded.Load(*bad->GetDocumentElement());
  EXPECT_TRUE(loaded.Settings()[14].On);
  EXPECT_EQ(loaded.Settings()[14].Params[0], 100);
  int on = 0;
  for (const filters::TFilterSetting& s : loaded.Settings()) on += s.On;
  EXPECT_EQ(on, 1);
}

}  // namespace
