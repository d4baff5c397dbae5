/*
 * Builds the page script that stands in for window.external and reads back the messages it posts.
 * HostObjectScript fills kScript's markers with the secret, a method table from MethodTable and
 * two error texts, each escaped by JsonString, and inserts the post function's text as given. On
 * the page, each call through the proxy is checked against its table entry. It is then posted as
 * {k, name, args}, with every argument tagged by its type. ReadHostScriptMessage parses such a
 * message with JsonReader and refuses it unless its key equals the secret. It turns each tagged
 * argument into a ScriptValue through ReadArgument.
 */
#include "platform/win/host_script.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/win/ascii_case.h"
#include "platform/win/text_encoding.h"

namespace win {
namespace {

// A page may not pass more arguments than any host method takes; this only bounds the work.
constexpr std::size_t kMaxArguments = 64;

// A JSON string literal; everything outside plain ASCII is escaped so the script stays valid
// wherever it is embedded.
std::string JsonString(std::wstring_view text) {
    std::string out = "\"";
    auto unit = [&out](unsigned u) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", u & 0xFFFF);
        out += buf;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto cp = static_cast<uint32_t>(text[i]);
        // Quote and backslash must be escaped in JSON. '@' is escaped too, so no substituted value
        // holds a marker that a later ReplaceMarker could find.
        if (cp >= 0x20 && cp < 0x7F && cp != '"' && cp != '\\' && cp != '<' && cp != '>' &&
            cp != '@') {
            out += static_cast<char>(cp);
        } else if (cp > 0xFFFF && cp <= 0x10FFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            // Control characters and non-ASCII UTF-16 units each become one escape. Values past
            // U+10FFFF become U+FFFD.
            unit(cp > 0x10FFFF ? 0xFFFD : cp);
        }
    }
    return out + "\"";
}

std::string JsonString(std::string_view utf8) {
    // UTF-8 text is widened first, so both overloads escape alike.
    return JsonString(FromUtf8(utf8));
}

// The method table the script looks names up in: lower-case name -> [name, count, address
// argument, address prefixes in lower case].
std::string MethodTable(const std::vector<ExternalMethod>& methods) {
    std::string table = "{";
    for (const auto& m : methods) {
        // A comma goes before every entry but the first; the first is recognised by the table
        // still holding only its brace.
        if (table.size() > 1) table += ",";
        std::string prefixes = "[";
        for (const auto& p : m.addressPrefixes) {
            if (prefixes.size() > 1) prefixes += ',';
            prefixes += JsonString(AsciiLower(p));
        }
        // Keys are lower-cased so the script's fold() finds a method in any letter case, while the
        // original name travels in the posted message. A negative parameterCount becomes 0, so the
        // method then accepts no arguments. Example: name "Open", 1 parameter, address argument 0
        // and prefix "HTTP:" give "open":["Open",1,0,["http:"]].
        table += JsonString(AsciiLower(m.name)) + ":[" + JsonString(m.name) + "," +
                 std::to_string(m.parameterCount < 0 ? 0 : m.parameterCount) + "," +
                 std::to_string(m.addressArgument) + "," + prefixes + "]]";
    }
    return table + "}";
}

// The script's body; each marker is replaced once, by text that holds no '@'.
constexpr std::string_view kScript = R"JS((function (post) {
  'use strict';
  if (typeof post !== 'function') return;
  // The operator's own frames only: every frame from this one up to the top has the top page's
  // origin. A cross-origin window throws on reading its origin; a sandboxed frame's is "null".
  try {
    var top = window.top, origin = top.origin;
    for (var w = window; w !== top; w = w.parent)
      if (w.origin === 'null' || w.origin !== origin) return;
  } catch (e) {
    return;
  }
  var key = @KEY@;
  var table = Object.assign(Object.create(null), @TABLE@);
  var badCount = @BADCOUNT@, mismatch = @MISMATCH@;
  // Names match in any ASCII letter case, as the host matches them.
  function fold(name) {
    return name.replace(/[A-Z]+/g, function (s) { return s.toLowerCase(); });
  }
  // An address ends at its first NUL, as the host reads it.
  function isAddress(a, prefixes) {
    if (a === undefined) return true;
    if (typeof a !== 'string') return false;
    var cut = a.indexOf('\u0000');
    if (cut >= 0) a = a.slice(0, cut);
    if (a === '') return true;
    a = fold(a);
    for (var i = 0; i < prefixes.length; i++)
      if (a.slice(0, prefixes[i].length) === prefixes[i]) return true;
    return false;
  }
  function method(entry) {
    return function () {
      var n = arguments.length;
      if (n > entry[1]) throw new Error(badCount);
      if (n < entry[1]) throw new Error(mismatch);
      var args = [];
      for (var i = 0; i < n; i++) {
        var a = arguments[i], t = typeof a;
        if (i === entry[2] && !isAddress(a, entry[3])) throw new Error(mismatch);
        if (t === 'string') args[i] = {t: 's', v: a};
        else if (t === 'number') args[i] = {t: 'n', v: Object.is(a, -0) ? '-0' : String(a)};
        else if (t === 'boolean') args[i] = {t: 'b', v: a};
        else if (t === 'undefined') args[i] = {t: 'u'};
        else throw new Error(mismatch);
      }
      post({k: key, name: entry[0], args: args});
      return undefined;
    };
  }
  var external = new Proxy(Object.create(null), {
    get: function (target, name) {
      if (typeof name !== 'string') return undefined;
      var entry = table[fold(name)];
      return entry ? method(entry) : undefined;
    },
    has: function (target, name) {
      return typeof name === 'string' && (fold(name) in table);
    },
    set: function () { return true; }
  });
  try {
    Object.defineProperty(window, 'external', {value: external, configurable: true, writable: false});
  } catch (e) {}
})(@POST@);)JS";

void ReplaceMarker(std::string& text, std::string_view marker, const std::string& value) {
    // Only the first occurrence is replaced; a missing marker leaves the text unchanged.
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
}

// A small JSON reader, enough for the host script's messages (which a page can also forge, so
// nothing about them is trusted: depth and size are bounded, every error is a refusal).
struct Json {
    // Only the field matching `type` is filled: boolean, number, string, items for arrays or
    // members for objects.
    enum class Type { Null, Boolean, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::wstring string;
    std::vector<Json> items;
    // Members keep document order and any duplicate keys.
    std::vector<std::pair<std::wstring, Json>> members;

    const Json* Member(std::wstring_view name) const {
        // Linear search with exact case; the first equal key wins, and nullptr means absent.
        for (const auto& [key, value] : members)
            if (key == name) return &value;
        return nullptr;
    }
};

// Recursive-descent parser over a borrowed view, which must outlive the reader. Each step advances
// pos_, which only moves back when a surrogate pair fails to complete.
class JsonReader {
  public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    std::optional<Json> ReadDocument() {
        std::optional<Json> value = ReadValue(0);
        // Only whitespace may follow the value, so "{} x" is refused.
        SkipBlanks();
        if (pos_ != text_.size()) return std::nullopt;
        return value;
    }

  private:
    // The document is depth 0 and each container adds one; deeper values are refused, which bounds
    // the recursion.
    static constexpr int kMaxDepth = 8;

    void SkipBlanks() {
        // JSON's four whitespace characters only.
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }
    bool Take(char c) {
        // Blanks are skipped before c, not after it.
        SkipBlanks();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool TakeWord(std::string_view word) {
        // No check of what follows the word, so "truex" reads "true" and then fails at the missing
        // separator or the document's end.
        if (text_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    std::optional<Json> ReadValue(int depth) {
        if (depth > kMaxDepth) return std::nullopt;
        SkipBlanks();
        if (pos_ >= text_.size()) return std::nullopt;
        Json value;
        const char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            value.type = Json::Type::Object;
            // An empty object is accepted at once. A trailing comma fails, because the key read
            // after it fails.
            if (Take('}')) return value;
            do {
                // ReadString needs the quote exactly at pos_, hence the blanks skipped first.
                SkipBlanks();
                std::optional<std::wstring> key = ReadString();
                if (!key || !Take(':')) return std::nullopt;
                std::optional<Json> member = ReadValue(depth + 1);
                if (!member) return std::nullopt;
                value.members.emplace_back(std::move(*key), std::move(*member));
            } while (Take(','));
            if (!Take('}')) return std::nullopt;
        } else if (c == '[') {
            ++pos_;
            value.type = Json::Type::Array;
            // Same as objects: "[]" is accepted, "[1,]" fails on the value after the comma.
            if (Take(']')) return value;
            do {
                std::optional<Json> item = ReadValue(depth + 1);
                if (!item) return std::nullopt;
                value.items.push_back(std::move(*item));
            } while (Take(','));
            if (!Take(']')) return std::nullopt;
        } else if (c == '"') {
            std::optional<std::wstring> text = ReadString();
            if (!text) return std::nullopt;
            value.type = Json::Type::String;
            value.string = std::move(*text);
        } else if (TakeWord("true")) {
            value.type = Json::Type::Boolean;
            value.boolean = true;
        } else if (TakeWord("false")) {
            value.type = Json::Type::Boolean;
        } else if (TakeWord("null")) {
            value.type = Json::Type::Null;
        } else {
            const char* first = text_.data() + pos_;
            const char* last = text_.data() + text_.size();
            // Anything else must read as a double through std::from_chars, which takes the longest
            // numeric prefix. An out-of-range value reports an error and is refused.
            const auto [end, error] = std::from_chars(first, last, value.number);
            if (error != std::errc() || end == first) return std::nullopt;
            pos_ += static_cast<std::size_t>(end - first);
            value.type = Json::Type::Number;
        }
        return value;
    }

    std::optional<unsigned> ReadHex4() {
        // Refuses input too short for four characters.
        if (pos_ + 4 > text_.size()) return std::nullopt;
        unsigned u = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + pos_, text_.data() + pos_ + 4, u, 16);
        // The end check makes all four characters hex digits; "12G4" would otherwise read as 0x12.
        if (error != std::errc() || end != text_.data() + pos_ + 4) return std::nullopt;
        pos_ += 4;
        return u;
    }

    std::optional<std::wstring> ReadString() {
        // Starts at the opening quote and leaves pos_ past the closing one.
        if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
        ++pos_;
        std::wstring out;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            // Raw control characters must be escaped in JSON strings.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                // The loop does not advance pos_ here; DecodeUtf8At must move it past the
                // character.
                AppendWide(out, DecodeUtf8At(text_, pos_));
                continue;
            }
            // A backslash as the last byte fails; otherwise pos_ moves past the escape letter.
            if (++pos_ >= text_.size()) return std::nullopt;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out += L'"';
                    break;
                case '\\':
                    out += L'\\';
                    break;
                case '/':
                    out += L'/';
                    break;
                case 'b':
                    out += L'\b';
                    break;
                case 'f':
                    out += L'\f';
                    break;
                case 'n':
                    out += L'\n';
                    break;
                case 'r':
                    out += L'\r';
                    break;
                case 't':
                    out += L'\t';
                    break;
                case 'u': {
                    std::optional<unsigned> u = ReadHex4();
                    if (!u) return std::nullopt;
                    char32_t cp = *u;
                    // A surrogate pair is one character; a lone half becomes U+FFFD.
                    if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
                        const std::size_t back = pos_;
                        pos_ += 2;
                        std::optional<unsigned> low = ReadHex4();
                        if (low && *low >= 0xDC00 && *low < 0xE000)
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
                        else
                            pos_ = back;
                    }
                    AppendWide(out, cp);
                    break;
                }
                default:
                    // Unknown escape letters fail.
                    return std::nullopt;
            }
        }
        // The input ended before the closing quote.
        return std::nullopt;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// One argument as the host script tagged it; nullopt for anything else.
std::optional<ScriptValue> ReadArgument(const Json& arg) {
    // Each argument must be an object with a string "t"; other members are ignored, and a
    // duplicate key yields its first value.
    if (arg.type != Json::Type::Object) return std::nullopt;
    const Json* tag = arg.Member(L"t");
    const Json* v = arg.Member(L"v");
    if (!tag || tag->type != Json::Type::String) return std::nullopt;
    ScriptValue value;
    if (tag->string == L"s" && v && v->type == Json::Type::String) {
        value.kind = ScriptValue::Kind::String;
        value.string = v->string;
    } else if (tag->string == L"n" && v && v->type == Json::Type::String) {
        // Numbers travel as their text: JSON has no NaN, infinities or negative zero.
        const std::string text = ToUtf8(v->string);
        // The text must parse whole as a double, so "-0" restores negative zero and "1e400" is out
        // of range and refused. As with strtod, the script's "NaN" and "Infinity" texts also
        // parse.
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value.number);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        value.kind = ScriptValue::Kind::Number;
    } else if (tag->string == L"b" && v && v->type == Json::Type::Boolean) {
        value.kind = ScriptValue::Kind::Boolean;
        value.boolean = v->boolean;
    } else if (tag->string == L"u") {
        // No "v" is needed for undefined, and one given is ignored.
        value.kind = ScriptValue::Kind::Undefined;  // converts to empty text
    } else {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string HostObjectScript(const std::vector<ExternalMethod>& methods, std::string_view secret,
                             std::string_view postFunction) {
    // The page's thrown errors carry ScriptErrorText of DISP_E_BADPARAMCOUNT for too many
    // arguments and of DISP_E_TYPEMISMATCH for too few or wrongly typed ones. postFunction goes in
    // verbatim as a JavaScript expression; every other value passes through JsonString.
    std::string script(kScript);
    ReplaceMarker(script, "@KEY@", JsonString(secret));
    ReplaceMarker(script, "@TABLE@", MethodTable(methods));
    ReplaceMarker(script, "@BADCOUNT@", JsonString(ScriptErrorText(DISP_E_BADPARAMCOUNT)));
    ReplaceMarker(script, "@MISMATCH@", JsonString(ScriptErrorText(DISP_E_TYPEMISMATCH)));
    ReplaceMarker(script, "@POST@", std::string(postFunction));
    return script;
}

bool ReadHostScriptMessage(std::string_view json, std::string_view secret, std::wstring& name,
                           std::vector<ScriptValue>& args) {
    // An empty secret refuses every message before any parsing.
    if (secret.empty()) return false;
    std::optional<Json> message = JsonReader(json).ReadDocument();
    if (!message || message->type != Json::Type::Object) return false;
    // Anything but the host script is refused unread.
    const Json* key = message->Member(L"k");
    // The key must equal the widened secret exactly.
    if (!key || key->type != Json::Type::String || key->string != FromUtf8(secret)) return false;
    const Json* callName = message->Member(L"name");
    const Json* callArgs = message->Member(L"args");
    // The name must be a string and args an array of at most kMaxArguments entries.
    if (!callName || callName->type != Json::Type::String || !callArgs ||
        callArgs->type != Json::Type::Array || callArgs->items.size() > kMaxArguments)
        return false;
    // Values collect locally, so name and args are written only when the whole message is
    // accepted.
    std::vector<ScriptValue> values;
    for (const Json& arg : callArgs->items) {
        std::optional<ScriptValue> value = ReadArgument(arg);
        if (!value) return false;
        values.push_back(std::move(*value));
    }
    name = callName->string;
    args = std::move(values);
    return true;
}

}  // namespace win
