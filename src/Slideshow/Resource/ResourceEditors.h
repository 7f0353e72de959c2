#pragma once
// The media and title editors the resource views open, as replaceable entry
// points: the clip-art editor, the clip-art default placement, and the
// intro/credit editor. The editors fill them in with their registration
// functions (each returns what it replaced; nil puts the default back);
// tests register scripted ones.
//
// Until an editor is registered each answers Cancel: the clip-art editor and
// the intro/credit editor return false without touching anything, and a new
// clip-art element keeps the placement it was made with.
//
// Main thread only; registration is not synchronised. The editors run
// modally and keep no reference to what they were handed beyond their run.
#include <functional>

#include "platform/rtl/System.h"

class IFlashClipArt;
class IIntroCredit;
class TComponent;
class TNVTimelineService;

// Runs the clip-art editor on Element over the background picture; true when
// the user confirms (the element keeps its new placement); on Cancel the
// element's previous placement is restored and the result is false.
using TShowClipArtEditorProc = std::function<bool(IFlashClipArt* Element, Integer AspectCode,
                                                  const UnicodeString& ClipArtFile, const UnicodeString& BackgroundFile)>;
TShowClipArtEditorProc SetShowClipArtEditorProc(TShowClipArtEditorProc Proc);
bool ShowClipArtEditor(IFlashClipArt* Element, Integer AspectCode, const UnicodeString& ClipArtFile,
                       const UnicodeString& BackgroundFile);

// Gives a new clip-art element its default placement; nothing for nil.
using TResetClipArtElementProc = std::function<void(IFlashClipArt* Element)>;
TResetClipArtElementProc SetResetClipArtElementProc(TResetClipArtElementProc Proc);
void ResetClipArtElement(IFlashClipArt* Element);

// Which title the intro/credit editor makes.
enum class TIntroCreditKind { Credit, Intro };
// What the editor hands back on OK: the intro and the credit (either nil).
using TIntroCreditChangedProc = std::function<void(IIntroCredit* Intro, IIntroCredit* Credit)>;
// Runs the intro/credit editor on the template at TemplateIndex (-1: none);
// on OK calls Changed and returns true.
using TShowIntroCreditEditorProc =
    std::function<bool(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                       const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind)>;
TShowIntroCreditEditorProc SetShowIntroCreditEditorProc(TShowIntroCreditEditorProc Proc);
bool ShowIntroCreditEditor(TComponent* Owner, Integer AspectCode, TNVTimelineService* Service,
                           const TIntroCreditChangedProc& Changed, Integer TemplateIndex, TIntroCreditKind Kind);
