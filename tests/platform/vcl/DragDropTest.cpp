// Drag and drop inside the program on the headless display, driven by
// injected mouse and keys: the threshold, the target's answers and the
// order of the events, Escape, automatic drags, drag objects handed in by
// the source, the cursor, and drag images following the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/ControlsTestSupport.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/VclTestSupport.h"

namespace {

using controlstest::TFillControl;
using controlstest::VclTest;

// A control that drags an image list of its own, hot spot (4, 3).
class TImageSource : public TFillControl {
public:
  explicit TImageSource(TComponent* owner) : TFillControl(owner) {
    images_ = std::make_unique<TDragImageList>(16, 12);
    TBitmap strip;
    strip.SetPixelFormat(pf32bit);
    strip.SetSize(16, 12);
    strip.Canvas()->Brush()->SetColor(clRed);
    strip.Canvas()->FillRect(TRect(0, 0, 16, 12));
    images_->Add(&strip, nullptr);
    images_->SetDragImage(0, 4, 3);
  }
  TDragImageList* Images() const { return images_.get(); }

protected:
  TDragImageList* GetDragImages() override { return images_.get(); }

private:
  std::unique_ptr<TDragImageList> images_;
};

// A form at (100, 100) with a source at (10, 10) and a target at (150, 10),
// both 80 x 60; every drag event is written to the log.
class DragTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    form = Make<TForm>();
    form->SetBorderStyle(bsNone);
    form->SetBounds(100, 100, 300, 200);
    source = new TImageSource(form);
    source->SetParent(form);
    source->SetBounds(10, 10, 80, 60);
    target = new TFillControl(form);
    target->SetParent(form);
    target->SetBounds(150, 10, 80, 60);
    source->OnEndDrag = [this](TObject*, TObject* t, int x, int y) {
      log.push_back("end " + Name(t) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    target->OnDragOver = [this](TObject*, TObject* s, int x, int y, TDragState state, bool& accept) {
      static const char* kStates[] = {"enter", "leave", "move"};
      log.push_back(std::string("over ") + kStates[state] + " " + Name(s) + " " + std::to_string(x) + "," +
                    std::to_string(y));
      accept = accepting;
    };
    target->OnDragDrop = [this](TObject*, TObject* s, int x, int y) {
      log.push_back("drop " + Name(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    form->Show();
    Pump();
  }
  std::string Name(TObject* o) const {
    if (!o) return "nil";
    if (o == source) return "source";
    if (o == target) return "target";
    return "object";
  }
  // Presses on the source at (x, y) of the form and starts a drag there.
  void PressAndBegin(int x, int y, bool immediate, int threshold = -1) {
    vcltest::MouseMove(100 + x, 100 + y);
    vcltest::LeftDown();
    Pump();
    source->BeginDrag(immediate, threshold);
  }
  void MoveTo(int x, int y) {
    vcltest::MouseMove(100 + x, 100 + y);
    Pump();
  }

  TForm* form = nullptr;
  TImageSource* source = nullptr;
  TFillControl* target = nullptr;
  bool accepting = true;
  std::vector<std::string> log;
};

TEST_F(DragTest, TheDragBeginsOnlyPastTheThreshold) {
  struct Case {
    int threshold, dx, dy;
    bool begins;
  } cases[] = {{5, 4, 4, false}, {5, 5, 0, true}, {5, 0, -5, true}, {0, 1, 0, true}, {20, 19, 19, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threshold << " " << c.dx << "," << c.dy);
    PressAndBegin(40, 40, false, c.threshold);
    EXPECT_TRUE(source->Dragging());
    // The source is its own target once the drag is on: it answers the move.
    bool asked = false;
    source->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& accept) { asked = true; };
    MoveTo(40 + c.dx, 40 + c.dy);
    EXPECT_EQ(asked, c.begins);
    vcltest::LeftUp();
    Pump();
    EXPECT_FALSE(source->Dragging());
    EXPECT_FALSE(IsDragging());
    source->OnDragOver = nullptr;
    log.clear();
  }
}

TEST_F(DragTest, TargetAnswersDecideTheDropAndTheSourceHearsTheEnd) {
  // Accepted: enter and moves, then leave, the drop and the end at the
  // drop point in the target's coordinates.
  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  MoveTo(170, 25);
  EXPECT_EQ(GetCursor(), Screen->Cursors(source->DragCursor()));
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"over enter source 10,10", "over move source 10,10",
                                           "over move source 20,15", "over leave source 20,15",
                                           "drop source 20,15", "end target 20,15"}));

  // Refused: the no-drop cursor, no drop, the end with no target.
  log.clear();
  accepting = false;
  source->SetDragCursor(crHandPoint);
  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"over enter source 10,10", "over move source 10,10",
                                           "over leave source 10,10", "end nil 10,10"}));

  // Leaving the target for the form (no handler: refused) tells the target
  // where the pointer was last over it.
  log.clear();
  accepting = true;
  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crHandPoint));
  MoveTo(280, 150);
  EXPECT_EQ(GetCursor(), Screen->Cursors(crNoDrop));
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"over enter source 10,10", "over move source 10,10",
                                           "over leave source 10,10", "end nil 280,150"}));
}

TEST_F(DragTest, EscapeAndCancelDragEndWithoutADrop) {
  auto* edit = new TFillControl(form);
  edit->SetParent(form);
  edit->SetBounds(10, 120, 60, 20);
  edit->SetTabStop(true);
  edit->SetFocus();
  int keysSeen = 0;
  edit->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keysSeen; };
  Pump();

  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(IsDragging());
  EXPECT_EQ(keysSeen, 0);  // the key ended the drag and went no further
  EXPECT_EQ(GetCapture(), nullptr);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"over enter source 10,10", "over move source 10,10",
                                           "over leave source 10,10", "end nil 10,10"}));

  log.clear();
  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  CancelDrag();
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(log.back(), "end nil 10,10");
  vcltest::LeftUp();
  Pump();

  // Escape outside a drag is an ordinary key.
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(keysSeen, 1);
}

TEST_F(DragTest, AutomaticModeDragsFromThePressAndAHandlerMayHandInItsObject) {
  source->SetDragMode(dmAutomatic);
  bool mouseDown = false;
  source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { mouseDown = true; };
  MoveTo(40, 40);
  vcltest::LeftDown();
  Pump();
  EXPECT_TRUE(source->Dragging());
  EXPECT_FALSE(mouseDown);  // the press became the drag
  MoveTo(160, 20);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(log.back(), "end target 10,10");

  // A drag object of the handler's own reaches the target as the source;
  // the library frees an Ex object when the drag ends.
  struct TCounted : TDragObjectEx {
    int* freed;
    explicit TCounted(int* f) : freed(f) {}
    ~TCounted() override { ++*freed; }
  };
  int freed = 0;
  source->OnStartDrag = [&](TObject*, TDragObject*& object) { object = new TCounted(&freed); };
  log.clear();
  MoveTo(40, 40);
  vcltest::LeftDown();
  Pump();
  ASSERT_NE(CurrentDragObject(), nullptr);
  MoveTo(160, 20);
  vcltest::LeftUp();
  Pump();
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"over enter object 10,10", "over move object 10,10",
                                           "over leave object 10,10", "drop object 10,10"}));
}

TEST_F(DragTest, AControlDestroyedDuringTheDragLeavesIt) {
  PressAndBegin(40, 40, true);
  MoveTo(160, 20);
  delete target;  // the target goes: the drag goes on over what is left
  target = nullptr;
  MoveTo(165, 22);
  EXPECT_TRUE(IsDragging());
  delete source;  // the source goes: the drag ends
  source = nullptr;
  EXPECT_FALSE(IsDragging());
  vcltest::LeftUp();
  Pump();
}

TEST_F(DragTest, TheDragImageFollowsThePointerOverTargetsThatShowIt) {
  target->SetControlStyle(target->ControlStyle() + TControlStyle{csDisplayDragImage});
  PressAndBegin(40, 40, true);
  // Over the source (no csDisplayDragImage): no image.
  EXPECT_FALSE(source->Images()->Dragging());
  MoveTo(160, 20);
  HWND image = source->Images()->DragImageWindow();
  ASSERT_NE(image, nullptr);
  RECT r;
  GetWindowRect(image, &r);
  EXPECT_EQ(TRect(r.left, r.top, r.right, r.bottom), TRect(256, 117, 272, 129));  // hot spot at the pointer
  EXPECT_EQ(vcltest::Pixel(image, 8, 6), 0xFF0000u);
  MoveTo(200, 50);
  GetWindowRect(image, &r);
  EXPECT_EQ(TRect(r.left, r.top, r.right, r.bottom), TRect(296, 147, 312, 159));
  // The image under the pointer does not hide the target from it.
  EXPECT_EQ(FindDragTarget(TPoint(300, 150), false), target);
  source->Images()->HideDragImage();
  EXPECT_FALSE(IsWindowVisible(image));
  source->Images()->ShowDragImage();
  EXPECT_TRUE(IsWindowVisible(image));
  MoveTo(280, 150);  // over the form: gone
  EXPECT_FALSE(source->Images()->Dragging());
  MoveTo(160, 20);
  EXPECT_TRUE(source->Images()->Dragging());
  vcltest::LeftUp();
  Pump();
  EXPECT_FALSE(source->Images()->Dragging());
  EXPECT_FALSE(IsWindow(image));

  // Shown everywhere when the drag object asks.
  source->OnStartDrag = [&](TObject*, TDragObject*& object) {
    auto* o = new TDragControlObjectEx(source);
    o->AlwaysShowDragImages = true;
    object = o;
  };
  PressAndBegin(40, 40, true);
  EXPECT_TRUE(source->Images()->Dragging());
  vcltest::Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(source->Images()->Dragging());
  vcltest::LeftUp();
  Pump();
}

}  // namespace
