#include "platform/core/host_call.h"

#include <cmath>
#include <cstdio>

#include "platform/core/api.h"

namespace win {

bool CallHostObject(HWND view, HostCall& call) {
    call.answered = false;
    HWND dialog = IsWindow(view) ? GetParent(view) : nullptr;
    if (!dialog) return false;
    // This may create or close windows (and views) re-entrantly.
    SendMessageW(dialog, WM_HOST_SCRIPTCALL, 0, reinterpret_cast<LPARAM>(&call));
    return call.answered;
}

void RequestPageFullScreen(HWND view, bool enter) {
    if (HWND dialog = IsWindow(view) ? GetParent(view) : nullptr)
        SendMessageW(dialog, WM_HOST_FULLSCREEN, enter ? 1 : 0, 0);
}

VARIANT ScriptValueToVariant(const ScriptValue& v) {
    VARIANT out;
    switch (v.kind) {
        case ScriptValue::Kind::Undefined:
            out.vt = VT_EMPTY;
            break;
        case ScriptValue::Kind::Null:
            out.vt = VT_NULL;
            break;
        case ScriptValue::Kind::Boolean:
            out.vt = VT_BOOL;
            out.boolVal = v.boolean ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case ScriptValue::Kind::Number:
            // Whole numbers in range travel as integers, the rest (NaN and infinities among
            // them, which fail the range test before any cast) as doubles.
            if (v.number >= -2147483648.0 && v.number <= 2147483647.0 &&
                v.number == std::trunc(v.number) && !(v.number == 0 && std::signbit(v.number))) {
                out.vt = VT_I4;
                out.lVal = static_cast<LONG>(v.number);
            } else {
                out.vt = VT_R8;
                out.dblVal = v.number;
            }
            break;
        case ScriptValue::Kind::String:
            out.vt = VT_BSTR;
            out.bstrVal = v.string;
            break;
        case ScriptValue::Kind::Object:
            // Page objects offer no text value to the host.
            out.vt = VT_DISPATCH;
            out.pdispVal = nullptr;
            break;
    }
    return out;
}

HostCall MakeHostCall(std::wstring name, const std::vector<ScriptValue>& args) {
    HostCall call;
    call.name = std::move(name);
    call.args.reserve(args.size());
    for (const ScriptValue& v : args) call.args.push_back(ScriptValueToVariant(v));
    return call;
}

std::string ScriptErrorText(HRESULT status) {
    switch (status) {
        case DISP_E_UNKNOWNNAME:
        case DISP_E_MEMBERNOTFOUND:
            return "Object doesn't support this property or method";
        case DISP_E_BADPARAMCOUNT:
            return "Wrong number of arguments or invalid property assignment";
        case DISP_E_NONAMEDARGS:
            return "Named arguments are not supported";
        case DISP_E_TYPEMISMATCH:
            return "Type mismatch";
        case DISP_E_EXCEPTION:
            return "Exception occurred";
        case E_NOTIMPL:
            return "Not implemented";
        default: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "Host call failed (0x%08X)",
                          static_cast<unsigned>(status));
            return buf;
        }
    }
}

}  // namespace win
