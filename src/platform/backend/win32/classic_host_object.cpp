// The classic control's host object: names and calls from its pages, with their arguments
// converted for the core.
#include "platform/backend/win32/classic_host_object.h"

#include "platform/backend/win32/web_host.h"

namespace w32 {
namespace {

// A page's value, converted as the host receives it; a status for a refused one.
Status PageValueFromVariant(const VARIANT& in, PageValue* out) {
    const VARIANT* v = &in;
    // Script engines may pass references to their variables.
    if (V_VT(v) == (VT_BYREF | VT_VARIANT)) {
        if (!V_VARIANTREF(v)) return kTypeMismatch;
        v = V_VARIANTREF(v);
    }
    *out = PageValue{};
    switch (V_VT(v)) {
        case VT_EMPTY:
            out->kind = PageValue::Kind::Undefined;
            return kOk;
        case VT_NULL:
            out->kind = PageValue::Kind::Null;
            return kOk;
        case VT_BOOL:
            out->kind = PageValue::Kind::Boolean;
            out->boolean = V_BOOL(v) != VARIANT_FALSE;
            return kOk;
        case VT_BSTR:
            out->kind = PageValue::Kind::String;
            // A BSTR carries its length: NUL characters inside stay (the host cuts at them).
            if (V_BSTR(v)) out->string.assign(V_BSTR(v), SysStringLen(V_BSTR(v)));
            return kOk;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            out->kind = PageValue::Kind::Object;
            return kOk;
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_R8:
        case VT_DECIMAL:
        case VT_CY: {
            VARIANT number;
            VariantInit(&number);
            if (FAILED(VariantChangeType(&number, const_cast<VARIANT*>(v), 0, VT_R8)))
                return kTypeMismatch;
            out->kind = PageValue::Kind::Number;
            out->number = V_R8(&number);
            return kOk;
        }
        default:
            // Dates, arrays, errors and references of other kinds have no page meaning here.
            return kTypeMismatch;
    }
}

}  // namespace

HRESULT STDMETHODCALLTYPE ClassicHostObject::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ClassicHostObject::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE ClassicHostObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ClassicHostObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE ClassicHostObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count,
                                                           LCID, DISPID* ids) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!view_ || !names[0]) return DISP_E_UNKNOWNNAME;
    std::int32_t id = 0;
    const Status status = Events().PageLookup(view_, names[0], &id);
    if (status != kOk) return status;
    ids[0] = id;
    // The methods take no named arguments.
    return count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

HRESULT STDMETHODCALLTYPE ClassicHostObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags,
                                                    DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                                                    UINT* argError) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (result) VariantInit(result);
    // Only calls: reading a method as a property or assigning to it is refused.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{};
    if (!params) params = &none;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    // Arguments arrive last first; the host takes them in call order.
    std::vector<PageValue> args(params->cArgs);
    for (UINT i = 0; i < params->cArgs; ++i) {
        const UINT from = params->cArgs - 1 - i;
        const Status status = PageValueFromVariant(params->rgvarg[from], &args[i]);
        if (status != kOk) {
            if (argError) *argError = from;
            return status;
        }
    }
    if (!view_) return S_OK;  // the view is gone: nobody answers, nothing happens
    // Keep this object alive across the call: the call may close the view.
    AddRef();
    Status status;
    {
        PageCallScope scope;
        status = Events().PageInvoke(view_, id, args);
    }
    Release();
    return status;
}

}  // namespace w32
