#pragma once
// The object a page of the classic browser control reaches as window.external: an automation
// interface whose name lookups and calls go to the core as page lookups and calls. Native half
// only: sees <windows.h>.
#include "platform/backend/win32/native_internal.h"

namespace w32 {

// It stays valid for the control while the view is gone; calls then do nothing, as a call into
// a closed host does.
class ClassicHostObject final : public IDispatch {
  public:
    explicit ClassicHostObject(CoreHandle view) : view_(view) {}
    void Detach() { view_ = 0; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO*, UINT* argError) override;

  private:
    ULONG refs_ = 1;
    CoreHandle view_;
};

}  // namespace w32
