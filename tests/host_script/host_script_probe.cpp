// The core's host script for a small dispatch map, and its message reader, for the node test.
//   host_script_probe script SECRET POST   prints the script (POST: the post function's expression)
//   host_script_probe read SECRET          reads one message per line (JSON) from stdin and prints
//                                          one JSON line per message: null when refused, else
//                                          {"name": ..., "args": [[kind, value], ...]}
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/afx/cmdtarget.h"
#include "platform/core/host_script.h"
#include "platform/core/text_encoding.h"

namespace {

const wchar_t* const kAddressPrefixes[] = {L"http://", L"https://", nullptr};

class ProbeObject : public CCmdTarget {
  public:
    ProbeObject() { EnableAutomation(); }
    void OutLink(const VARIANT&, const VARIANT&) {}
    void Raise(const VARIANT&, const VARIANT&) {}
    DECLARE_DISPATCH_MAP()
};

BEGIN_DISPATCH_MAP(ProbeObject, CCmdTarget)
DISP_FUNCTION_2VARIANTS_ADDRESS(outLink, OutLink, 1, kAddressPrefixes)
DISP_FUNCTION_2VARIANTS(Raise, Raise)
END_DISPATCH_MAP()

std::string Quoted(const std::wstring& text) {
    std::string out = "\"";
    for (wchar_t c : text) {
        if (c == L'"' || c == L'\\' || c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            out += buf;
        } else {
            out += win::ToUtf8(std::wstring(1, c));
        }
    }
    return out + "\"";
}

std::string Described(const win::ScriptValue& v) {
    char number[40];
    switch (v.kind) {
        case win::ScriptValue::Kind::String:
            return "[\"s\"," + Quoted(v.string) + "]";
        case win::ScriptValue::Kind::Number:
            // As text, so NaN, infinities and negative zero survive the trip to the test.
            std::snprintf(number, sizeof number, "%.17g", v.number);
            return std::string("[\"n\",\"") + number + "\"]";
        case win::ScriptValue::Kind::Boolean:
            return std::string("[\"b\",") + (v.boolean ? "true" : "false") + "]";
        case win::ScriptValue::Kind::Undefined:
            return "[\"u\",null]";
        default:
            return "[\"?\",null]";
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "script" && argc == 4) {
        ProbeObject object;
        std::cout << win::HostObjectScript(object.GetIDispatch(FALSE)->Describe(), argv[2],
                                           argv[3]);
        return 0;
    }
    if (mode == "relay" && argc == 4) {
        std::cout << win::HostRelayScript(argv[2], argv[3]);
        return 0;
    }
    if (mode == "sender" && argc == 3) {
        std::cout << win::HostRelaySender(argv[2]);
        return 0;
    }
    if (mode == "read" && argc == 3) {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::wstring name;
            std::vector<win::ScriptValue> args;
            if (!win::ReadHostScriptMessage(line, argv[2], name, args)) {
                std::cout << "null\n";
                continue;
            }
            std::string out = "{\"name\":" + Quoted(name) + ",\"args\":[";
            for (std::size_t i = 0; i < args.size(); ++i) {
                if (i) out += ',';
                out += Described(args[i]);
            }
            std::cout << out << "]}\n";
        }
        return 0;
    }
    std::cerr << "usage: host_script_probe script SECRET POST | relay EVENT POST | sender EVENT"
                 " | read SECRET\n";
    return 2;
}
