#pragma once
// The links that open the maker's web pages and the help file. The pages
// are named by keys "open:<Key>": the Agent setting <Key> of "Agent.ini"
// beside the executable is a pattern whose "%s" takes the product id. The
// shipped Agent.ini holds plain values and no addresses, so those links open
// nothing until an address is configured. "open:help" (any case) opens the
// help page of the current language.
//
// What is opened goes through the desktop opener that refuses anything that
// could run (core/ShellOpen.h). Main thread only.
#include "platform/rtl/System.h"

// The current language's code ("ENU"...); "" without a language.
UnicodeString CurrentLanguageCode();

// Opens the page of the key; false when nothing was opened.
bool OpenPageByKey(const UnicodeString& key);
// The help page named by the current language, else "Help.chm" beside the
// executable; a beep when it cannot be opened.
bool OpenHelpFile();
// The Agent value "LearnMorePage" with the product id.
UnicodeString GetLearnMoreURL();
