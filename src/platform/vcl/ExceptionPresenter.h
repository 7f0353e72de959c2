#pragma once
// How TApplication::ShowException tells the user of an exception: the
// program installs its own message box here once its texts and skin are
// loaded. Without a presenter, or when the presenter itself fails, the
// message goes to the standard error. Main thread only.
#include <functional>

#include "platform/rtl/SysUtils.h"

using TExceptionPresenter = std::function<void(const Exception& e)>;
// Replaces the presenter (nil: the standard error only); returns the previous one.
TExceptionPresenter SetExceptionPresenter(TExceptionPresenter presenter);
