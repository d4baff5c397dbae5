#include "platform/core/host_script.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "platform/core/ascii_case.h"
#include "platform/core/json.h"
#include "platform/core/text_encoding.h"

namespace win {
namespace {

// A page may not pass more arguments than any host method takes; this only bounds the work.
constexpr std::size_t kMaxArguments = 64;

// The method table the script looks names up in: lower-case name -> [name, count, address
// argument, address prefixes in lower case].
std::string MethodTable(const std::vector<ExternalMethod>& methods) {
    std::string table = "{";
    for (const auto& m : methods) {
        if (table.size() > 1) table += ",";
        std::string prefixes = "[";
        for (const auto& p : m.addressPrefixes) {
            if (prefixes.size() > 1) prefixes += ',';
            prefixes += JsonString(AsciiLower(p));
        }
        table += JsonString(AsciiLower(m.name)) + ":[" + JsonString(m.name) + "," +
                 std::to_string(m.parameterCount < 0 ? 0 : m.parameterCount) + "," +
                 std::to_string(m.addressArgument) + "," + prefixes + "]]";
    }
    return table + "}";
}

// The frames a host object is for, as a statement that returns from the enclosing function in
// any other frame.
constexpr std::string_view kFrameRule = R"JS(
  // The operator's own frames only: every frame from this one up to the top has the top page's
  // origin. A cross-origin window throws on reading its origin; a sandboxed frame's is "null".
  try {
    var top = window.top, origin = top.origin;
    for (var w = window; w !== top; w = w.parent)
      if (w.origin === 'null' || w.origin !== origin) return;
  } catch (e) {
    return;
  }
)JS";

// The script's body; each marker is replaced once, by text that holds no '@'.
constexpr std::string_view kScript = R"JS((function (post) {
  'use strict';
  if (typeof post !== 'function') return;
@FRAMES@  var key = @KEY@;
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

// The relay, in a script world of its own: it passes on the message texts of its own frame's
// page, and only in the frames the host object is for.
constexpr std::string_view kRelay = R"JS((function (post) {
  'use strict';
  if (typeof post !== 'function') return;
@FRAMES@  var limit = @LIMIT@;
  document.addEventListener(@EVENT@, function (e) {
    var text = e.detail;
    if (typeof text === 'string' && text.length <= limit) post(text);
  }, true);
})(@POST@);)JS";

void ReplaceMarker(std::string& text, std::string_view marker, std::string_view value) {
    const std::size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), value);
}

// One argument as the host script tagged it; nullopt for anything else.
std::optional<ScriptValue> ReadArgument(const Json& arg) {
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
        const auto [end, error] =
            std::from_chars(text.data(), text.data() + text.size(), value.number);
        if (error != std::errc() || end != text.data() + text.size() || text.empty())
            return std::nullopt;
        value.kind = ScriptValue::Kind::Number;
    } else if (tag->string == L"b" && v && v->type == Json::Type::Boolean) {
        value.kind = ScriptValue::Kind::Boolean;
        value.boolean = v->boolean;
    } else if (tag->string == L"u") {
        value.kind = ScriptValue::Kind::Undefined;  // converts to empty text
    } else {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string HostObjectScript(const std::vector<ExternalMethod>& methods, std::string_view secret,
                             std::string_view postFunction) {
    std::string script(kScript);
    ReplaceMarker(script, "@FRAMES@", kFrameRule);
    ReplaceMarker(script, "@KEY@", JsonString(secret));
    ReplaceMarker(script, "@TABLE@", MethodTable(methods));
    ReplaceMarker(script, "@BADCOUNT@", JsonString(ScriptErrorText(DISP_E_BADPARAMCOUNT)));
    ReplaceMarker(script, "@MISMATCH@", JsonString(ScriptErrorText(DISP_E_TYPEMISMATCH)));
    ReplaceMarker(script, "@POST@", std::string(postFunction));
    return script;
}

std::string HostRelayScript(std::string_view eventName, std::string_view postFunction) {
    std::string script(kRelay);
    ReplaceMarker(script, "@FRAMES@", kFrameRule);
    ReplaceMarker(script, "@LIMIT@", std::to_string(kMaxHostMessageLength));
    ReplaceMarker(script, "@EVENT@", JsonString(eventName));
    ReplaceMarker(script, "@POST@", postFunction);
    return script;
}

std::string HostRelaySender(std::string_view eventName) {
    // What it uses is taken before any of the page's own script runs.
    return "(function () { var d = document, E = CustomEvent, text = JSON.stringify,"
           " send = EventTarget.prototype.dispatchEvent; return function (m) {"
           " send.call(d, new E(" +
           JsonString(eventName) + ", {detail: text(m)})); }; })()";
}

bool ReadHostScriptMessage(std::string_view json, std::string_view secret, std::wstring& name,
                           std::vector<ScriptValue>& args) {
    // Bounded before it is read: a message of any size costs the host nothing.
    if (secret.empty() || json.size() > kMaxHostMessageBytes) return false;
    std::optional<Json> message = ParseJson(json);
    if (!message || message->type != Json::Type::Object) return false;
    // Anything but the host script is refused unread.
    const Json* key = message->Member(L"k");
    if (!key || key->type != Json::Type::String || key->string != FromUtf8(secret)) return false;
    const Json* callName = message->Member(L"name");
    const Json* callArgs = message->Member(L"args");
    if (!callName || callName->type != Json::Type::String || !callArgs ||
        callArgs->type != Json::Type::Array || callArgs->items.size() > kMaxArguments)
        return false;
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
