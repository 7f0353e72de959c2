// The elements' filter list (see FilterList.h).
#include "projectmodel/FilterList.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

// Info dereferences what FilterInfo returns and entries_ is indexed unchecked, so each method
// tests the index here first.
bool Valid(Integer index) { return index >= 0 && index < filters::FilterCount; }
const filters::TFilterInfo& Info(Integer index) { return *filters::FilterInfo(index); }
const char16_t* const kParamKeys[3] = {u"p0", u"p1", u"p2"};

}  // namespace

HRESULT TFilterList::GetName(Integer index, WideString* name) const noexcept {
  if (!Valid(index)) return E_INVALIDARG;
  return PutOut(name, UnicodeString(Info(index).Name));
}

HRESULT TFilterList::IsEnabled(Integer index, WordBool* enabled) const noexcept {
  if (!Valid(index)) return E_INVALIDARG;
  return PutOut(enabled, ToWordBool(entries_[std::size_t(index)].On));
}

HRESULT TFilterList::GetParamCount(Integer index, Integer* count) const noexcept {
  if (!Valid(index)) return E_INVALIDARG;
  return PutOut(count, Integer(Info(index).ParamCount));
}

HRESULT TFilterList::GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) const noexcept {
  // The pointers are tested before the index, and nothing is written until both tests pass, so a
  // failing call leaves the caller's variables as they were.
  if (!paramCount || !p0 || !p1 || !p2) return E_POINTER;
  if (!Valid(index)) return E_INVALIDARG;
  const filters::TFilterSetting& e = entries_[std::size_t(index)];
  *paramCount = Info(index).ParamCount;
  *p0 = e.Params[0], *p1 = e.Params[1], *p2 = e.Params[2];
  return S_OK;
}

HRESULT TFilterList::GetParamName(Integer index, Integer param, WideString* name) const noexcept {
  // The order matters: Info(index) may only be evaluated once Valid has passed.
  if (!Valid(index) || param < 0 || param >= Info(index).ParamCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(Info(index).ParamNames[param]));
}

HRESULT TFilterList::Enable(Integer index, WordBool enabled) noexcept {
  if (!Valid(index)) return E_INVALIDARG;
  entries_[std::size_t(index)].On = enabled != 0;
  return S_OK;
}

HRESULT TFilterList::SetParams(Integer index, double p0, double p1, double p2) noexcept {
  if (!Valid(index)) return E_INVALIDARG;
  const double values[3] = {p0, p1, p2};
  filters::TFilterSetting& e = entries_[std::size_t(index)];
  // Only the filter's own parameters are stored; surplus arguments are ignored. Clamping comes
  // before rounding, which keeps lround in range: 0.2 becomes 1, 49.5 becomes 50 and 250 becomes
  // 100. NaN or an infinity leaves the stored value alone.
  for (int j = 0; j < Info(index).ParamCount; ++j)
    if (std::isfinite(values[j])) e.Params[std::size_t(j)] = int(std::lround(std::clamp(values[j], 1.0, 100.0)));
  return S_OK;
}

void TFilterList::Save(IXMLNode& node) const {
  const filters::TFilterSettings defaults = filters::DefaultFilterSettings();
  for (Integer i = 0; i < filters::FilterCount; ++i) {
    const filters::TFilterSetting& e = entries_[std::size_t(i)];
    // The whole setting is compared, so a filter that is off but has a changed parameter is still
    // saved.
    if (e == defaults[std::size_t(i)]) continue;
    IXMLNodePtr filter = node.AddChild(u"filter");
    // The name identifies the filter rather than its index, so saved nodes do not depend on the
    // order of the list.
    WriteText(*filter, u"name", Info(i).Name);
    WriteBool(*filter, u"on", e.On);
    for (int j = 0; j < Info(i).ParamCount; ++j) WriteInt(*filter, kParamKeys[j], e.Params[std::size_t(j)]);
  }
}

// Entries without a child are not reset, so a saved state comes back exactly only in a list still
// at its defaults. Of two children with the same name the later one wins.
void TFilterList::Load(IXMLNode& node) {
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"filter") continue;
    const UnicodeString name = ReadText(*child, u"name");
    const Integer i = filters::FilterIndexOf(name.c_str());
    if (!Valid(i)) continue;
    filters::TFilterSetting& e = entries_[std::size_t(i)];
    e.On = ReadBool(*child, u"on", false);
    // Values from the node are held to the same 1..100 as in SetParams, so a stored 500 loads as
    // 100.
    for (int j = 0; j < Info(i).ParamCount; ++j)
      e.Params[std::size_t(j)] = std::clamp(ReadInt32(*child, kParamKeys[j], Info(i).Defaults[j]), 1, 100);
  }
}

}  // namespace pm
