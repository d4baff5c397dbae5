#pragma once
// Some web engines ask, inside one call, whether the application takes a key before the page gets
// it, and cannot be answered later. The running loop's pre-translation belongs to the framework:
// the loop names it here, so a desktop can run one message through it at once.
#include "platform/core/types.h"

namespace win {

using PreTranslator = BOOL (*)(MSG* msg);

// The pre-translation of the loop that runs now (null: none).
void SetPreTranslator(PreTranslator preTranslate);
// Handles `msg` now, as the running loop would: its pre-translation, then translation and
// dispatch when that did not take it.
void HandleMessageNow(MSG& msg);

}  // namespace win
