#pragma once
// An add run whose songs and video clips have their sound judged as they
// are added (CheckAddedSound, CheckAddedClipSound), the one way every Add
// command that takes sounds runs: the files are taken in order under the
// run's progress window, and a file's judgement (a survey that may read
// the whole file) runs on a worker thread of its own while the main thread
// goes on handling messages: the windows draw, the bar moves as the survey
// reads on, and Cancel stops the survey between two of its reads.
//
// Threads: RunSoundCheckedAdd and its handlers on the main thread; it
// returns once no worker of it runs. The reading (ReadAddedSound, or a
// test's double) runs on the worker.
#include <cstddef>
#include <functional>
#include <vector>

#include "model/MediaFileProblems.h"
#include "platform/rtl/System.h"

class TProgressMsgForm;

// What is judged of a file's sound before it is added.
using TSoundCheckOf = std::function<TSoundCheck(const UnicodeString& file)>;
// Adds files[index], its sound judged (an empty judgement for
// TSoundCheck::None).
using TAddJudgedFile = std::function<void(std::size_t index, const TAddedSound& sound)>;

// Takes files in order. The bar's maximum is 100 for each file; a file's
// share fills as its survey reads on. Before each file pending messages
// are handled and a Cancel stops the run; a Cancel while a sound is judged
// stops its survey: that file and those after it are not added (the user
// stopped them), those added before stay. An exception of the reading
// comes out of here once its worker has ended. True when every file was
// taken.
bool RunSoundCheckedAdd(TProgressMsgForm& progress, const std::vector<UnicodeString>& files,
                        const TSoundCheckOf& check, const TAddJudgedFile& add);

// The reading the workers make; nil puts ReadAddedSound back. Returns what
// it replaced. For tests (a reading held until the test lets it go); set
// on the main thread while no run is going.
using TReadAddedSoundProc =
    std::function<TAddedSoundReading(const UnicodeString& path, TSoundCheck check,
                                     const media::TSurveyProgress& progress)>;
TReadAddedSoundProc SetReadAddedSoundProc(TReadAddedSoundProc proc);
