#pragma once
// Which addresses the launcher hands on. Pages and config.ini are not trusted to name files,
// scripts or programs: the game window opens web pages only, the link buttons web pages and
// mail only.
#include "platform/afx/cmdtarget.h"

// What a web address begins with, in lower case; null-ended. The page's host script applies the
// same list before a call reaches the host.
extern const wchar_t* const kWebAddressPrefixes[];

// "http://" or "https://" at the very start, in any letter case. A leading blank or control
// character is not skipped: the address is refused rather than guessed at.
bool IsWebAddress(const CString& address);
// A web address or "mailto:" at the very start, in any letter case.
bool IsLinkAddress(const CString& address);
