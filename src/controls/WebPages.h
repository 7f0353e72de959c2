#pragma once
// The links that open the program's web pages, its help page and two
// share pages. Page addresses are the agent settings' values (Agent.ini in
// the program folder, plain text, empty as shipped): a format pattern whose
// placeholder takes the product id. An empty address opens the help page. Only
// http and https addresses reach the browser. Main thread only.
#include "platform/rtl/System.h"

// "open:help" (any case) opens the help page; otherwise the agent value of
// the key after "open:", its "%s" replaced by the product id, in the
// browser; a key without an address opens the help page instead. False
// when nothing was opened.
bool OpenPageByKey(const UnicodeString& Key);
void OpenSupportPage();  // "open:SupportPage"
void OpenContactPage();  // "open:ContactPage"
void OpenHomePage();     // "open:HomePage"
void OpenProductPage();  // "open:ProductPage"
void OpenHelpPage();     // "open:HelpPage"
// The help page named by the current language when it exists, else the
// English page shipped in "Resource/KVRLanguages/Help", else "Help.html" in
// the program folder; when it cannot be opened, a beep and the error box
// "INF_HelpNotOpened" with its path (and false).
bool OpenHelpFile();
// The agent's "LearnMorePage" with the product id.
UnicodeString GetLearnMoreURL();
// The share pages with the product page's address (the agent's
// "ProductPage"); nothing without one.
void ShareOnFacebook();
void ShareOnTwitter();
// The two share addresses for a product page (empty without one).
UnicodeString FacebookShareUrl(const UnicodeString& ProductPage);
UnicodeString TwitterShareUrl(const UnicodeString& ProductPage);
