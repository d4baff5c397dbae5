#pragma once
// A page's call to window.external. The desktop sends it as WM_HOST_SCRIPTCALL to the dialog
// that hosts the web view, and gets the answer back from that one send: the member's lookup,
// the argument-count and conversion errors and the result, as the platform's status codes.
// A desktop whose engine asks in two steps (IDispatch::GetIDsOfNames, then Invoke) sends a
// lookup first and then the call by the member's identifier; one whose engine just posts a
// message sends the call by name.
#include <string>
#include <vector>

#include "platform/core/constants.h"
#include "platform/core/types.h"
#include "platform/core/variant.h"

// Sent to the dialog that hosts the view; lParam: HostCall*. The message's result is nonzero
// when the call was answered. A dialog whose object let go of its window gets default
// processing, which answers nothing: a late call from an old page is ignored.
constexpr UINT WM_HOST_SCRIPTCALL = WM_APP + 0x100;
// Sent to the dialog that hosts the view when its page asks to enter (wParam 1) or leave (0)
// full screen; the dialog decides what that means for its window.
constexpr UINT WM_HOST_FULLSCREEN = WM_APP + 0x101;

namespace win {

struct HostCall {
    // The request.
    std::wstring name;          // the member as the page names it; any ASCII letter case
    DISPID member = 0;          // when nonzero, the member of an earlier lookup; `name` is unused
    bool lookupOnly = false;    // answer the lookup only (GetIDsOfNames)
    std::vector<VARIANT> args;  // in call order

    // The answer.
    bool answered = false;
    HRESULT status = E_FAIL;  // S_OK, or DISP_E_UNKNOWNNAME, DISP_E_BADPARAMCOUNT,
                              // DISP_E_TYPEMISMATCH, DISP_E_EXCEPTION, E_NOTIMPL (no object), ...
    VARIANT result;           // the member's return value, VT_EMPTY for none
};

// Sends `call` to the dialog that hosts `view`. True when it was answered (then see `status`).
bool CallHostObject(HWND view, HostCall& call);
// Tells the dialog that hosts `view` that its page asks to enter or leave full screen.
void RequestPageFullScreen(HWND view, bool enter);

// A value as a script engine hands it over, before conversion.
struct ScriptValue {
    enum class Kind { Undefined, Null, Boolean, Number, String, Object } kind = Kind::Undefined;
    bool boolean = false;
    double number = 0;
    std::wstring string;
};

// A page's value as the host object receives it: whole numbers in range as VT_I4, other
// numbers as VT_R8, undefined as VT_EMPTY; objects arrive as VT_DISPATCH without a text value.
VARIANT ScriptValueToVariant(const ScriptValue& value);
// A call by name with a script engine's values.
HostCall MakeHostCall(std::wstring name, const std::vector<ScriptValue>& args);

// The message a page's script gets for a failed call.
std::string ScriptErrorText(HRESULT status);

}  // namespace win
