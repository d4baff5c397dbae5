#pragma once
// The WebView2 SDK's handler interfaces (one Invoke each) as objects around a function, so the
// host can hand the engine a lambda. mingw-w64 gives the SDK's interfaces no __uuidof: the
// interface's id is named from the SDK's own IID_ constant instead.
#include <functional>
#include <utility>

#include "platform/backend/win32/native_internal.h"
// After <windows.h>:
#include <WebView2.h>

namespace w32::wv2 {

template <typename Interface, const IID& kIid, typename... Args>
class Callback final : public Interface {
  public:
    using Function = std::function<HRESULT(Args...)>;
    explicit Callback(Function f) : f_(std::move(f)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, kIid)) return E_NOINTERFACE;
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return f_(args...); }

  private:
    ~Callback() = default;
    ULONG refs_ = 1;
    Function f_;
};

// Owns one reference of a COM object.
template <typename T>
class Ref {
  public:
    Ref() = default;
    explicit Ref(T* adopted) : p_(adopted) {}
    Ref(const Ref& o) : p_(o.p_) {
        if (p_) p_->AddRef();
    }
    Ref& operator=(Ref o) {
        std::swap(p_, o.p_);
        return *this;
    }
    ~Ref() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** put() {
        *this = Ref();
        return &p_;
    }
    static Ref Share(T* p) {
        if (p) p->AddRef();
        return Ref(p);
    }
    template <typename U>
    Ref<U> As(const IID& iid) const {
        Ref<U> out;
        if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.put()));
        return out;
    }

  private:
    T* p_ = nullptr;
};

}  // namespace w32::wv2
