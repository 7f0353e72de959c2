#pragma once
// The filters an element can be shown through (IVideoFilters): the pixel
// module's list (filters/PhotoFilters.h) in its order, each switched on or
// off with up to three parameters of 1..100, saved as "filter" children
// (name, on, p0..p2) of the element's node, only those that differ from
// their defaults. The editor, the preview and the movie read the same list.
//
// Owned by its element; used on the thread that uses the element.
#include <array>

#include "projectmodel/ModelBase.h"
#include "filters/PhotoFilters.h"

namespace pm {

class TFilterList {
public:
  static constexpr Integer Count() { return filters::FilterCount; }
  HRESULT GetName(Integer index, WideString* name) const noexcept;
  HRESULT IsEnabled(Integer index, WordBool* enabled) const noexcept;
  HRESULT GetParamCount(Integer index, Integer* count) const noexcept;
  // paramCount receives the filter's parameter count; unused values are 0.
  HRESULT GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) const noexcept;
  HRESULT GetParamName(Integer index, Integer param, WideString* name) const noexcept;
  HRESULT Enable(Integer index, WordBool enabled) noexcept;
  // Each value rounded into 1..100; a value that is no number keeps the default.
  HRESULT SetParams(Integer index, double p0, double p1, double p2) noexcept;

  void Save(IXMLNode& node) const;
  // Reads the "filter" children; unknown names are skipped.
  void Load(IXMLNode& node);

  const filters::TFilterSettings& Settings() const { return entries_; }

private:
  filters::TFilterSettings entries_ = filters::DefaultFilterSettings();
};

// An element answering IVideoFilters from its filter list.
template <class Base>
class TWithFilters : public Base {
public:
  using Base::GetName;  // the transition's name, beside a filter's
  HRESULT GetCount(Integer* count) noexcept override { return PutOut(count, TFilterList::Count()); }
  HRESULT GetName(Integer index, WideString* name) noexcept override { return filters_.GetName(index, name); }
  HRESULT IsEnabled(Integer index, WordBool* enabled) noexcept override { return filters_.IsEnabled(index, enabled); }
  HRESULT GetParamCount(Integer index, Integer* count) noexcept override {
    return filters_.GetParamCount(index, count);
  }
  HRESULT GetParams(Integer index, Integer* paramCount, double* p0, double* p1, double* p2) noexcept override {
    return filters_.GetParams(index, paramCount, p0, p1, p2);
  }
  HRESULT GetParamName(Integer index, Integer param, WideString* name) noexcept override {
    return filters_.GetParamName(index, param, name);
  }
  HRESULT Enable(Integer index, WordBool enabled) noexcept override { return filters_.Enable(index, enabled); }
  HRESULT SetParams(Integer index, double p0, double p1, double p2) noexcept override {
    return filters_.SetParams(index, p0, p1, p2);
  }

  TFilterList filters_;
};

}  // namespace pm
