#pragma once
// The list of text effects a caption can be given: read once, at creation,
// from "Resource/FlashInterface/EffectList.xml" below the program folder.
// The file's root holds one element per effect; its attribute "name" names
// the effect (and its preview picture and display caption), and the element
// itself, as XML text, is what a caption object takes as its effect
// (ISubtitle::SetEffect). A missing or unreadable file gives an empty list.
//
// A plain object owned by the editor or routine that made it; it keeps its
// list and never reads the file again. Main thread only.
#include <vector>

#include "platform/rtl/System.h"

class TFlashTextEffect {
public:
  TFlashTextEffect();

  Integer GetCount() const { return static_cast<Integer>(entries_.size()); }
  // The i-th effect's name and XML, counted from 0; "" outside the list.
  UnicodeString GetEffectName(Integer i) const;
  UnicodeString GetEffectXml(Integer i) const;
  // The name attribute of the first element of an effect XML; "" for an
  // empty or unreadable text.
  static UnicodeString GetEffectNameOfXml(const UnicodeString& xml);

  // The file the list is read from.
  static UnicodeString ListFileName();

private:
  void LoadEffectList();

  struct TEntry {
    UnicodeString Name;
    UnicodeString Xml;
  };
  // One entry per effect, in file order. Name and XML are kept apart, so a
  // name holding "=" cannot cut into the XML.
  std::vector<TEntry> entries_;
};
