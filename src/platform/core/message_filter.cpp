#include "platform/core/message_filter.h"

#include "platform/core/api.h"

namespace win {
namespace {
PreTranslator g_preTranslate = nullptr;
}

void SetPreTranslator(PreTranslator preTranslate) {
    g_preTranslate = preTranslate;
}

void HandleMessageNow(MSG& msg) {
    if (g_preTranslate && g_preTranslate(&msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

}  // namespace win
