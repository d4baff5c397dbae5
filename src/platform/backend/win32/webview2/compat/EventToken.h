#pragma once
// WebView2.h includes "EventToken.h" as the Windows SDK spells it; mingw-w64 ships the same
// declarations (EventRegistrationToken) as <eventtoken.h>. Can go once mingw-w64 has both names.
#include <eventtoken.h>
