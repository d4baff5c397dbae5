#pragma once
// The text of a JSON string literal, as a script engine writes one out. Script strings are
// UTF-16 and may hold lone surrogates, which no UTF-8 form carries; JSON writes them as \u
// escapes, so the whole string survives the way out of the engine.
#include <string>
#include <string_view>

namespace win {

// Decodes `literal` (with its quotes). Escaped surrogate pairs become their character; a lone
// surrogate, a malformed escape or ill-formed UTF-8 becomes U+FFFD; the rest is kept. Anything
// that is not a quoted literal gives empty text.
std::wstring FromJsonString(std::string_view literal);

}  // namespace win
