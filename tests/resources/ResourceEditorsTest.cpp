/*
 * Exercises entry points that pass their arguments to an editor registered at run time. With
 * nothing registered they answer false, as if the user had cancelled. With scripted editors in
 * place, each call is written down as a line of text and the lines are compared at the end.
 * Registration is shared between the tests, so each test sets the state it needs.
 */
#include "resources/ResourceEditors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/SysUtils.h"

namespace {

// Any non-null pointer stands for an element: the entry points only hand it on.
IFlashClipArt* FakeClipArt() { return reinterpret_cast<IFlashClipArt*>(static_cast<uintptr_t>(0x1000)); }

TEST(ResourceEditors, WithoutRegisteredEditorsEveryEntryPointAnswersCancel) {
  // Clears all three slots first, so the result does not depend on which test ran before.
  SetShowClipArtEditorProc(nullptr);
  SetResetClipArtElementProc(nullptr);
  SetShowIntroCreditEditorProc(nullptr);
  bool changed = false;
  EXPECT_FALSE(ShowClipArtEditor(FakeClipArt(), 3, u"a.png", u"b.jpg"));
  ResetClipArtElement(FakeClipArt());  // nothing to do, nothing to crash
  EXPECT_FALSE(ShowIntroCreditEditor(nullptr, 3, nullptr, [&](IIntroCredit*, IIntroCredit*) { changed = true; }, 2,
                                     TIntroCreditKind::Intro));
  EXPECT_FALSE(changed);
}

TEST(ResourceEditors, RegisteredEditorsReceiveTheArgumentsAndRegistrationHandsBackThePrevious) {
  std::vector<std::string> calls;
  SetShowClipArtEditorProc([&](IFlashClipArt* e, Integer aspect, const UnicodeString& file, const UnicodeString& bg) {
    calls.push_back("clipart " + std::to_string(e == FakeClipArt()) + " " + std::to_string(aspect) + " " +
                    UTF8Encode(file) + " " + UTF8Encode(bg));
    return true;
  });
  SetResetClipArtElementProc([&](IFlashClipArt*) { calls.push_back("reset"); });
  SetShowIntroCreditEditorProc([&](TComponent*, Integer aspect, TNVTimelineService*,
                                   const TIntroCreditChangedProc& changed, Integer index, TIntroCreditKind kind) {
    calls.push_back("title " + std::to_string(aspect) + " " + std::to_string(index) + " " +
                    std::to_string(kind == TIntroCreditKind::Credit));
    // Calls the caller's handler from inside the editor, which shows that the same callback
    // arrives and works.
    changed(nullptr, nullptr);
    return true;
  });

  Integer changedCalls = 0;
  EXPECT_TRUE(ShowClipArtEditor(FakeClipArt(), 2, u"star.png", u"shot.jpg"));
  // Adds no line, so the expected list holds "reset" only once although the entry point is called
  // twice.
  ResetClipArtElement(nullptr);  // nil is never handed to the editor
  ResetClipArtElement(FakeClipArt());
  EXPECT_TRUE(ShowIntroCreditEditor(nullptr, 3, nullptr, [&](IIntroCredit*, IIntroCredit*) { ++changedCalls; }, 4,
                                    TIntroCreditKind::Credit));
  // In "clipart 1 2" the 1 says that the element pointer arrived unchanged and the 2 is the
  // aspect; in "title 3 4 1" the final 1 stands for the Credit kind.
  EXPECT_EQ(calls, (std::vector<std::string>{"clipart 1 2 star.png shot.jpg", "reset", "title 3 4 1"}));
  EXPECT_EQ(changedCalls, 1);

  // Unregistering returns the scripted editors and restores Cancel.
  EXPECT_TRUE(SetShowClipArtEditorProc(nullptr));
  EXPECT_TRUE(SetResetClipArtElementProc(nullptr));
  EXPECT_TRUE(SetShowIntroCreditEditorProc(nullptr));
  EXPECT_FALSE(ShowClipArtEditor(FakeClipArt(), 2, u"star.png", u"shot.jpg"));
}

}  // namespace
