#pragma once
// What the tests of the personalize page's small editor dialogs share: the
// real main window and page over a real advanced project (the page's test
// ground), the dialogs registered behind the page's entry points, and a
// script that acts in a modal dialog once its loop runs (as the user would,
// from inside the loop).
#include <functional>
#include <string>

#include "../personalize/PersonalizeTestSupport.h"
#include "projectmodel/ModelTestSupport.h"
#include "platform/vcl/Forms.h"
#include "model/NVTimelineServiceInternal.h"

namespace dialogstest {

using namespace perstest;
using pmtest::Sec;

class EditorDialogsTest : public PersonalizeTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // An advanced project, the page entered, `clips` photos of 4 s.
  void Advanced(int clips);
  // Element index gets a transition of length into the next element, the
  // plug-in of that name (the shipped list's) and no trim flag.
  void Transition(Integer index, TMediaTime length, const char16_t* name = u"Wipe Left");
  TComPtr<ITimelineTrack> Main() const { return Doc()->GetCurrentMainTrack(); }
  TComPtr<ITimelineObj> MainElement(Integer index) const { return nvtls::ElementAt(Main().Get(), index); }
  static TMediaTime Length(ITimelineObj* element) { return nvtls::StopOf(element) - nvtls::StartOf(element); }

  // The visible form of class T, nil when none shows.
  template <class T>
  static T* Showing() {
    for (int i = 0; i < Screen->CustomFormCount(); ++i)
      if (auto* form = dynamic_cast<T*>(Screen->CustomForms(i)); form && form->Visible()) return form;
    return nullptr;
  }
  // The next modal loop runs `act` once it shows (once; later loops, such as
  // a message box the act opens, run whatever act sets next).
  void OnModal(std::function<void()> act) { modal_ = std::move(act); }
  int modalRuns = 0;

private:
  HWND answerer_ = nullptr;
  std::function<void()> modal_;
};

}  // namespace dialogstest
