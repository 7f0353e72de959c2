// The filters of the pixel module as an element keeps them.
#include <algorithm>
#include <cmath>

#include "companions/ProjectModel/Elements.h"
#include "filters/PhotoFilters.h"

namespace pm {

namespace {

// The attribute names of the parameters by position, shared by Save and Load; changing one would
// lose the values in existing projects.
constexpr const char16_t* kParamNames[3] = {u"p0", u"p1", u"p2"};

// The public methods below use a null result as their range check and must make it before they
// index states_, which does no checking itself.
const filters::TFilterInfo* InfoOf(Integer index) { return filters::FilterInfo(static_cast<int>(index)); }

}  // namespace

TFilterList::TFilterList() : states_(filters::FilterCount) {
  // Fills the slots beyond a filter's ParamCount as well, so GetParams has a defined value to
  // return for them.
  for (int i = 0; i < filters::FilterCount; ++i)
    for (int j = 0; j < filters::MaxFilterParams; ++j) states_[size_t(i)].Values[j] = InfoOf(i)->Defaults[j];
}

void TFilterList::Save(IXMLNode& node) const {
  for (int i = 0; i < filters::FilterCount; ++i) {
    const filters::TFilterInfo& info = *InfoOf(i);
    const TState& f = states_[size_t(i)];
    // A filter is written when it is on or when a parameter differs from its default. One that is
    // off but adjusted is kept too, so its settings survive.
    bool changed = f.Enabled;
    for (int j = 0; j < info.ParamCount; ++j) changed = changed || f.Values[j] != info.Defaults[j];
    if (!changed) continue;
    IXMLNodePtr filter = node.AddChild(u"filter");
    WriteText(*filter, u"name", info.Name);
    WriteBool(*filter, u"on", f.Enabled);
    for (int j = 0; j < info.ParamCount; ++j) WriteInt(*filter, kParamNames[j], f.Values[j]);
  }
}

// Starts again from the defaults, because Save leaves untouched filters out and their old state
// would otherwise remain.
void TFilterList::Load(IXMLNode& node) {
  *this = TFilterList();
  for (const IXMLNodePtr& child : ChildElements(node)) {
    if (child->GetNodeName() != u"filter") continue;
    const UnicodeString name = ReadText(*child, u"name");
    const int i = filters::FilterIndexOf(name.c_str());
    // Filters are found by name, not by position, so their order in the file does not matter; an
    // unknown name is skipped.
    if (i < 0) continue;
    const filters::TFilterInfo& info = *InfoOf(i);
    TState& f = states_[size_t(i)];
    f.Enabled = ReadBool(*child, u"on", false);
    // Starts from the current values so that slots past ParamCount keep their defaults when the
    // whole set goes through NormalizedParams.
    filters::TFilterParams params{f.Values[0], f.Values[1], f.Values[2]};
    for (int j = 0; j < info.ParamCount; ++j) params[size_t(j)] = ReadInt32(*child, kParamNames[j], info.Defaults[j]);
    params = filters::NormalizedParams(static_cast<filters::TFilterId>(i), params);
    std::copy(params.begin(), params.end(), f.Values);
  }
}

HRESULT TFilterList::GetCount(Integer* count) const noexcept { return PutOut(count, Integer(filters::FilterCount)); }

HRESULT TFilterList::GetName(Integer index, WideString* name) const noexcept {
  const filters::TFilterInfo* info = InfoOf(index);
  if (!info) return E_INVALIDARG;
  return PutOut(name, UnicodeString(info->Name));
}

HRESULT TFilterList::IsEnabled(Integer index, WordBool* enabled) const noexcept {
  if (!InfoOf(index)) return E_INVALIDARG;
  return PutOut(enabled, ToWordBool(states_[size_t(index)].Enabled));
}

HRESULT TFilterList::GetParamCount(Integer index, Integer* count) const noexcept {
  const filters::TFilterInfo* info = InfoOf(index);
  if (!info) return E_INVALIDARG;
  return PutOut(count, Integer(info->ParamCount));
}

HRESULT TFilterList::GetParams(Integer index, Integer* paramCount, double* p0, double* p1,
                               double* p2) const noexcept {
  // Pointers are tested before the index, so a call wrong in both ways gets E_POINTER.
  if (!paramCount || !p0 || !p1 || !p2) return E_POINTER;
  const filters::TFilterInfo* info = InfoOf(index);
  if (!info) return E_INVALIDARG;
  const TState& f = states_[size_t(index)];
  *paramCount = info->ParamCount;
  *p0 = f.Values[0];
  *p1 = f.Values[1];
  *p2 = f.Values[2];
  return S_OK;
}

HRESULT TFilterList::GetParamName(Integer index, Integer param, WideString* name) const noexcept {
  const filters::TFilterInfo* info = InfoOf(index);
  // Bounded by this filter's own ParamCount, not by the size of the name array.
  if (!info || param < 0 || param >= info->ParamCount) return E_INVALIDARG;
  return PutOut(name, UnicodeString(info->ParamNames[param]));
}

HRESULT TFilterList::Enable(Integer index, WordBool enabled) noexcept {
  if (!InfoOf(index)) return E_INVALIDARG;
  // Any nonzero WordBool counts as on.
  states_[size_t(index)].Enabled = enabled != 0;
  return S_OK;
}

HRESULT TFilterList::SetParams(Integer index, double p0, double p1, double p2) noexcept {
  if (!InfoOf(index)) return E_INVALIDARG;
  // Values outside 1..100 (and those that are no number) take the default.
  auto whole = [](double v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e6, 1e6))) : 0; };
  // What is not finite enters as 0. The clamp to a million either way comes before the rounding so
  // that the result fits an int; 49.5 becomes 50.
  const filters::TFilterParams params =
      filters::NormalizedParams(static_cast<filters::TFilterId>(index), {whole(p0), whole(p1), whole(p2)});
  std::copy(params.begin(), params.end(), states_[size_t(index)].Values);
  return S_OK;
}

}  // namespace pm
