#pragma once
// Our in-process customer-service component: it keeps no service of its own
// running. Every usage report becomes a log line and, while the program
// setting Usage/ServiceURL holds an http or https address, is also posted
// there through the HTTP pool as a form ("product", "version", "kind",
// "key", "value"; docs/formats/usage.md), never waited for. Collection is
// on; the product suites are empty; the update check is left to the update
// checker and only logged. Main thread only (reports go to the pool).
#include "core/QZCustomerServicePlatform_TLB.h"

HRESULT CreateCustomerService(ICustomerService** Service) noexcept;

// The form body of one report, each value percent-encoded.
AnsiString UsageReportForm(Integer ProductId, const UnicodeString& Version, Integer Kind, const UnicodeString& Key,
                           const UnicodeString& Value);
