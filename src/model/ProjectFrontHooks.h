#pragma once
// The project front's neighbours that come with later work, as replaceable
// functions: the save-project dialog (program shell), the recent projects
// and the random styles (resource library), and the usage reports (usage
// client). Each has one registration function that returns what it
// replaced; a nil function puts the default back. Tests register doubles.
//
// Defaults: the dialog answers "cancelled"; the recent-project list keeps
// nothing; usage reports go to the usage client (ZLMProductClient.h: a log
// line, and a post only where the program settings name a service); no
// random style can be made without the style library; RandomNonZero draws
// from the program's own generator.
//
// Main thread only; registration is not synchronised.
#include <functional>

#include "companions/include/AVElement_TLB.h"
#include "platform/rtl/System.h"

// ---- Save-project dialog -------------------------------------------------------------------
// Asks where to save a project of the mode; caption "" is the dialog's own.
// path on entry: empty, or the path a save the dialog answered before went
// to and failed (its name is proposed again, as the user typed it). True
// with path: the folder, the name, "/" and the name again, without
// extension; false (path empty) when cancelled.
using TShowSaveProjectProc = std::function<bool(Integer mode, const UnicodeString& caption, UnicodeString& path)>;
TShowSaveProjectProc SetShowSaveProjectProc(TShowSaveProjectProc proc);
bool ShowSaveProject(Integer mode, const UnicodeString& caption, UnicodeString& path);

// ---- Recent projects ---------------------------------------------------------------------------
using TAddProjectToHistoryProc = std::function<void(const UnicodeString& path, Integer mode)>;
TAddProjectToHistoryProc SetAddProjectToHistoryProc(TAddProjectToHistoryProc proc);
void AddProjectToHistory(const UnicodeString& path, Integer mode);

// ---- Random styles -----------------------------------------------------------------------------
// A random style of the category with photoCount places; false when none.
using TCreateRandomStyleProc =
    std::function<bool(Integer category, Integer photoCount, TComPtr<IFlashSprite>& style)>;
TCreateRandomStyleProc SetCreateRandomStyleProc(TCreateRandomStyleProc proc);
bool CreateRandomStyle(Integer category, Integer photoCount, TComPtr<IFlashSprite>& style);
// A whole number from 1 to max (1 when max is below 1).
using TRandomNonZeroProc = std::function<Integer(Integer max)>;
TRandomNonZeroProc SetRandomNonZeroProc(TRandomNonZeroProc proc);
Integer RandomNonZero(Integer max);

// ---- Usage reports -----------------------------------------------------------------------------
// One event of use (what, and a value).
using TReportUsageProc = std::function<void(const UnicodeString& event, const UnicodeString& value)>;
TReportUsageProc SetReportUsageProc(TReportUsageProc proc);
void ReportUsage(const UnicodeString& event, const UnicodeString& value);
