#pragma once
// JSON as the client meets it: string literals written into the scripts it gives pages, and
// messages pages post back. Those messages can be forged by a page, so the reader trusts
// nothing: nesting is bounded and every error is a refusal. Script strings are UTF-16 and may
// hold lone surrogates, which JSON carries as \u escapes; the reader turns them into U+FFFD.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace win {

struct Json {
    enum class Type { Null, Boolean, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::wstring string;
    std::vector<Json> items;
    // An object's members: names[i] holds values[i]. (Two vectors: a pair of a name and a
    // Json would need Json complete where it is declared.)
    std::vector<std::wstring> names;
    std::vector<Json> values;

    // The first member called `name`, or null.
    const Json* Member(std::wstring_view name) const;
};

// One JSON document; nullopt when it is malformed or nested deeper than a message can be.
std::optional<Json> ParseJson(std::string_view text);

// A JSON string literal of `text`. Everything outside plain ASCII, and the characters that could
// end or mark up the script around it (quotes, backslash, '<', '>', '@'), are escaped, so it
// stays one literal wherever it is embedded.
std::string JsonString(std::wstring_view text);
std::string JsonString(std::string_view utf8);

}  // namespace win
