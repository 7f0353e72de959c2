// Drag and drop inside the program: the drag in progress, its capture window
// (which takes the mouse while the drag lasts), the target found under the
// pointer, CM_DRAG to it, the cursor and the drag images, and the end.
#include <cstdlib>

#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ControlsInternal.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"

// Runs at most one drag at a time, held in a session that gDrag points to; a null gDrag means no
// drag. BeginDrag takes a drag object from the start handler or makes one, and DragInit creates
// the capture window whose mouse messages drive DragTo. DragTo finds the control under the pointer
// and sends it CM_DRAG, which CMDrag turns into DragOver and DragDrop calls. Drops and
// cancellations alike end in DragDone, which tells the source and frees the session. Handlers run
// in between and may end the drag, so gDrag has to be tested again after calling them.
static constexpr const char16_t* kDragModeNames[] = {u"dmManual", u"dmAutomatic"};
const TEnumTypeInfo DragModeTypeInfo(u"TDragMode", kDragModeNames);

LUMIVO_IMPLEMENT_CLASS(TDragObject)
LUMIVO_IMPLEMENT_CLASS(TDragObjectEx)
LUMIVO_IMPLEMENT_CLASS(TBaseDragControlObject)
LUMIVO_IMPLEMENT_CLASS(TDragControlObject)
LUMIVO_IMPLEMENT_CLASS(TDragControlObjectEx)

namespace {

int gDragThreshold = 5;
bool gDragImmediate = true;

// The drag in progress.
struct TDragSession {
  TDragObject* object = nullptr;
  bool ownsObject = false;     // made by the library for the control
  TControl* control = nullptr; // the source control (nil: a drag object alone)
  bool active = false;         // the threshold was passed
  TPoint start;                // screen point where the drag was asked for
  // A copy for this drag, so changing the global threshold does not affect a drag under way.
  int threshold = 0;
  HWND capture = nullptr;
  HCURSOR savedCursor = nullptr;
};
// Set by DragInit and cleared by DragDone before the drop and end handlers run.
TDragSession* gDrag = nullptr;

void DragDone(bool drop);
void DragTo(const TPoint& pos);

// The source a target sees: the control of the library's control drag objects.
TObject* SourceFor(TDragObject* object) {
  if (auto* c = dynamic_cast<TBaseDragControlObject*>(object)) return c->Control();
  return object;
}

// Asks the current target; its answer (accept) for enter, leave and move.
bool DoDragOver(TDragMessage msg) {
  // Needs a drag in progress. Without a target the answer is no. The record lives on the stack, so
  // a target may use it only during the call.
  TDragObject* object = gDrag->object;
  if (!object->DragTarget) return false;
  TDragRec rec;
  rec.Pos = object->DragPos;
  rec.Source = object;
  rec.Target = object->DragTarget;
  return object->DragTarget->Perform(CM_DRAG, static_cast<WPARAM>(msg), reinterpret_cast<LPARAM>(&rec)) != 0;
}

// Ends the drag image shown (its list may be gone already: it ends its own).
void EndImages() {
  if (TCustomImageList* shown = TCustomImageList::DraggingList()) shown->EndDrag();
}

void ShowImages(const TPoint& pos, TCursor cursor) {
  TDragObject* object = gDrag->object;
  TDragImageList* images = object->GetDragImages();
  // Only one image list can be shown as dragging, so another list's image ends before this one
  // begins.
  if (TCustomImageList::DraggingList() != images) EndImages();
  if (!images) return;
  TControl* target = object->DragTarget;
  if (!target || target->ControlStyle().Contains(csDisplayDragImage) || object->AlwaysShowDragImages) {
    images->SetDragCursor(cursor);
    if (!images->Dragging())
      images->BeginDrag(GetDesktopWindow(), pos.X, pos.Y);
    else
      images->DragMove(pos.X, pos.Y);
  } else {
    // Over a target that does not show drag images the image ends. The next move over one that
    // does finds Dragging() false and begins it again.
    images->EndDrag();
  }
}

// On a change of target the old one gets leave, still with the last position inside DragPos, then
// the new one gets enter. A move follows in the same call, and its answer picks the cursor.
void DragTo(const TPoint& pos) {
  TDragObject* object = gDrag->object;
  TControl* target = FindDragTarget(pos, false);
  if (target != object->DragTarget) {
    DoDragOver(dmDragLeave);
    // If a handler called CancelDrag, the session is gone and the object may be deleted. The local
    // pointer is therefore only compared, not followed.
    if (!gDrag || gDrag->object != object) return;  // a handler ended the drag
    object->DragTarget = target;
    object->DragHandle = nullptr;
    if (target) {
      auto* win = dynamic_cast<TWinControl*>(target);
      // A graphic control has no window, so its parent's window stands in for it.
      if (!win) win = target->Parent();
      if (win) object->DragHandle = win->WindowHandle();
    }
    object->DragPos = pos;
    DoDragOver(dmDragEnter);
    if (!gDrag || gDrag->object != object) return;
  }
  object->DragPos = pos;
  if (object->DragTarget) object->DragTargetPos = object->DragTarget->ScreenToClient(pos);
  bool accepted = DoDragOver(dmDragMove);
  if (!gDrag || gDrag->object != object) return;
  TCursor cursor = object->GetDragCursor(accepted, pos.X, pos.Y);
  ShowImages(pos, cursor);
  if (Screen) ::SetCursor(Screen->Cursors(cursor));
}

// The capture window's messages: the mouse drives the drag.
void CaptureWndProc(TMessage& m) {
  if (!gDrag) return;
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      // The coordinates are signed: with the mouse captured, points left of or above the window
      // are negative.
      POINT p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      ClientToScreen(gDrag->capture, &p);
      TPoint pos(p.x, p.y);
      // Reaching the threshold on either axis is enough, and the drag then stays active. With
      // threshold 5 and a start at (100, 100), (104, 104) does nothing while (105, 100) starts the
      // drag.
      if (!gDrag->active && (std::abs(pos.X - gDrag->start.X) >= gDrag->threshold ||
                             std::abs(pos.Y - gDrag->start.Y) >= gDrag->threshold))
        gDrag->active = true;
      if (gDrag->active) DragTo(pos);
      break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Releasing the button before the threshold was passed counts as a cancel, so a plain click
      // drops nothing.
      DragDone(gDrag->active);
      break;
    case WM_RBUTTONDOWN:
      DragDone(false);
      break;
    case WM_CAPTURECHANGED:
      // Another window taking the mouse cancels the drag. DragDone's own release does not come
      // back in here: it clears capture first, and the message then carries a null window too.
      if (reinterpret_cast<HWND>(m.LParam) != gDrag->capture) DragDone(false);
      break;
    default:
      m.Result = DefWindowProc(gDrag->capture, m.Msg, m.WParam, m.LParam);
      break;
  }
}

void DragInit(TDragObject* object, bool ownsObject, TControl* control, bool immediate, int threshold) {
  auto* session = new TDragSession;
  session->object = object;
  session->ownsObject = ownsObject;
  session->control = control;
  session->threshold = threshold;
  POINT p{};
  GetCursorPos(&p);
  session->start = TPoint(p.x, p.y);
  session->savedCursor = GetCursor();
  // Must be set before the capture window exists and before DragTo, as both CaptureWndProc and
  // DragTo work through gDrag.
  gDrag = session;
  object->DragTarget = nullptr;
  object->DragPos = session->start;
  object->Cancelling = false;
  object->Dropped = false;
  session->capture = AllocateHWnd(CaptureWndProc);
  SetCapture(session->capture);
  if (immediate) {
    session->active = true;
    // A handler may end the drag inside this call, which deletes the session, so nothing may use
    // session afterwards.
    DragTo(session->start);
  }
}

// Cancelling guards against a second entry: cleanup and the leave handler can lead back here, and
// such a call returns at once.
void DragDone(bool drop) {
  TDragSession* session = gDrag;
  if (!session || session->object->Cancelling) return;
  TDragObject* object = session->object;
  object->Cancelling = true;
  object->Dropped = drop;
  EndImages();
  HWND capture = session->capture;
  session->capture = nullptr;
  // Released only if still held here; when another window took the capture, it keeps it.
  if (GetCapture() == capture) ReleaseCapture();
  DeallocateHWnd(capture);
  TControl* target = object->DragTarget;
  TPoint targetPos = target ? target->ScreenToClient(object->DragPos) : object->DragPos;
  bool accepted = false;
  // The leave message is sent even on a cancel, so the target can undo its highlighting; drop is
  // tested after the call for that reason. The target's answer to leave decides whether the drop
  // happens.
  if (session->active) accepted = DoDragOver(dmDragLeave) && drop;
  ::SetCursor(session->savedCursor);
  // From here the drag is over for everyone asking.
  gDrag = nullptr;
  // With gDrag null, these handlers may already begin another drag. The target hears of the drop
  // before the source hears of the end, and both ways out free the session and an owned or
  // AutoFree object.
  try {
    if (accepted && target) {
      TDragRec rec;
      rec.Pos = object->DragPos;
      rec.Source = object;
      rec.Target = target;
      target->Perform(CM_DRAG, dmDragDrop, reinterpret_cast<LPARAM>(&rec));
    }
    object->Finished(accepted ? target : nullptr, targetPos.X, targetPos.Y, accepted);
  } catch (...) {
    if (session->ownsObject || object->AutoFree()) delete object;
    delete session;
    throw;
  }
  if (session->ownsObject || object->AutoFree()) delete object;
  delete session;
}

}  // namespace

namespace vclcontrols {

// A control going away: a drag it is the source of is cancelled; as the
// target it is forgotten.
void DragControlDestroyed(TControl* control) {
  if (!gDrag) return;
  if (gDrag->control == control) {
    // The drag object must forget the control before DragDone, or Finished would call into a
    // control being destroyed.
    if (auto* c = dynamic_cast<TBaseDragControlObject*>(gDrag->object)) c->SetControl(nullptr);
    gDrag->control = nullptr;
    DragDone(false);
    return;
  }
  if (gDrag->object->DragTarget == control) {
    gDrag->object->DragTarget = nullptr;
    gDrag->object->DragHandle = nullptr;
  }
}

// Keys during a drag: Escape cancels it (the key goes no further); Ctrl
// pressed or released asks the target again.
bool DragKeyMessage(TMessage& m) {
  // Only Escape is taken, both its press and its release. Ctrl goes on to the control after the
  // target is asked again at the last position, so an answer that depends on Ctrl is renewed.
  if (!gDrag || (m.Msg != WM_KEYDOWN && m.Msg != WM_KEYUP)) return false;
  if (m.WParam == VK_ESCAPE) {
    if (m.Msg == WM_KEYDOWN) DragDone(false);
    m.Result = 0;
    return true;
  }
  if (m.WParam == VK_CONTROL && gDrag->active) DragTo(gDrag->object->DragPos);
  return false;
}

}  // namespace vclcontrols

// ---- Drag objects
TDragObject::~TDragObject() = default;

void TDragObject::Assign(TDragObject* source) {
  if (!source) return;
  DragPos = source->DragPos;
  DragTarget = source->DragTarget;
  DragTargetPos = source->DragTargetPos;
  DragHandle = source->DragHandle;
  Cancelling = source->Cancelling;
  Dropped = source->Dropped;
  AlwaysShowDragImages = source->AlwaysShowDragImages;
}

void TDragObject::HideDragImage() {
  if (TDragImageList* images = GetDragImages()) images->HideDragImage();
}

void TDragObject::ShowDragImage() {
  if (TDragImageList* images = GetDragImages()) images->ShowDragImage();
}

void TBaseDragControlObject::Assign(TDragObject* source) {
  TDragObject::Assign(source);
  // A source of another kind leaves control_ as it was.
  if (auto* c = dynamic_cast<TBaseDragControlObject*>(source)) control_ = c->control_;
}

// A refused or cancelled drag calls DragCanceled and then still EndDrag with a null target, so
// OnEndDrag fires either way.
void TBaseDragControlObject::Finished(TObject* target, int x, int y, bool accepted) {
  if (!control_) return;
  if (!accepted) {
    control_->DragCanceled();
    target = nullptr;
  }
  EndDrag(target, x, y);
}

void TBaseDragControlObject::EndDrag(TObject* target, int x, int y) {
  if (control_) control_->DoEndDrag(target, x, y);
}

TDragImageList* TDragControlObject::GetDragImages() { return Control() ? Control()->GetDragImages() : nullptr; }

TCursor TDragControlObject::GetDragCursor(bool accepted, int x, int y) {
  if (!accepted) return crNoDrop;
  return Control() ? Control()->DragCursor() : crDrag;
}

// ---- The drag in progress
TDragObject* CurrentDragObject() { return gDrag ? gDrag->object : nullptr; }
bool IsDragging() { return gDrag != nullptr; }
void CancelDrag() { DragDone(false); }
int MouseDragThreshold() { return gDragThreshold; }
// Negative values become 0, because BeginDrag reads a negative threshold as a request for this
// default.
void SetMouseDragThreshold(int value) { gDragThreshold = value < 0 ? 0 : value; }
bool MouseDragImmediate() { return gDragImmediate; }
void SetMouseDragImmediate(bool value) { gDragImmediate = value; }

// ---- TControl
void TControl::BeginDrag(bool immediate, int threshold) {
  if (gDrag) return;
  if (threshold < 0) threshold = gDragThreshold;
  TDragObject* object = nullptr;
  // The handler may leave object null, in which case a standard drag object is made below and
  // deleted by DragDone.
  DoStartDrag(object);
  if (gDrag) return;  // the handler started a drag of its own
  bool owns = false;
  if (!object) {
    object = new TDragControlObject(this);
    owns = true;
  }
  DragInit(object, owns, this, immediate, threshold);
}

// True from BeginDrag on, even before the pointer has passed the threshold.
bool TControl::Dragging() const { return gDrag && gDrag->control == this; }

void TControl::EndDrag(bool drop) {
  if (Dragging()) DragDone(drop);
}

void TControl::DoStartDrag(TDragObject*& dragObject) {
  if (OnStartDrag) OnStartDrag(this, dragObject);
}

void TControl::DragOver(TObject* source, int x, int y, TDragState state, bool& accept) {
  // Without a handler the control refuses. With one, accept starts as true and the handler has to
  // clear it to refuse.
  accept = static_cast<bool>(OnDragOver);
  if (accept) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, int x, int y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject* target, int x, int y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void TControl::CMDrag(TMessage& m) {
  auto* rec = reinterpret_cast<TDragRec*>(m.LParam);
  if (!rec) return;
  auto msg = static_cast<TDragMessage>(m.WParam);
  // A search for a target is answered with the control itself, before any handler is involved.
  if (msg == dmFindTarget) {
    m.Result = reinterpret_cast<LRESULT>(this);
    return;
  }
  TObject* source = SourceFor(rec->Source);
  TPoint p = ScreenToClient(rec->Pos);
  switch (msg) {
    case dmDragEnter:
    case dmDragLeave:
    case dmDragMove: {
      bool accept = true;
      // The cast relies on TDragState and TDragMessage giving enter, leave and move the same
      // values.
      DragOver(source, p.X, p.Y, static_cast<TDragState>(msg), accept);
      m.Result = accept ? 1 : 0;
      break;
    }
    case dmDragDrop:
      DragDrop(source, p.X, p.Y);
      break;
    default:
      break;
  }
}
