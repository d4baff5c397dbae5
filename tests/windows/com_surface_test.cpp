// The web view's COM surface in process, as the browser control meets it: the UI handler's
// host information, Silent, and the host object a page reaches as window.external (names in
// any letter case, argument counts, conversions and refusals as status codes).
#include <gtest/gtest.h>

#include "com_fixture.h"
#include "platform/backend/win32/native_internal.h"

namespace {

class ComSurface : public ::testing::Test {
  protected:
    void SetUp() override {
        views_ = comfixture::Start();
        ASSERT_NE(views_.withHost, 0u) << "the desktop or the dialogs could not start";
        host_ = Host(views_.withHost);
        ASSERT_NE(host_, nullptr) << "the browser control could not be created";
        ASSERT_EQ(w32::WebHostUiHandler(host_)->GetExternal(&external_), S_OK);
        ASSERT_NE(external_, nullptr);
    }
    void TearDown() override {
        if (external_) external_->Release();
        comfixture::Stop();
    }

    static w32::WebHost* Host(std::uintptr_t view) {
        w32::NativeWindow* n = w32::FindNative(static_cast<w32::CoreHandle>(view));
        return n ? n->web : nullptr;
    }

    HRESULT Lookup(const wchar_t* name, DISPID* id) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        return external_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, id);
    }

    // Calls a method with arguments given in call order; they are passed last first.
    HRESULT Call(const wchar_t* name, std::vector<VARIANT> args, WORD flags = DISPATCH_METHOD,
                 UINT* argError = nullptr) {
        DISPID id = DISPID_UNKNOWN;
        HRESULT hr = Lookup(name, &id);
        if (FAILED(hr)) return hr;
        std::reverse(args.begin(), args.end());
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        VARIANT result;
        VariantInit(&result);
        UINT error = 0;
        hr = external_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, &result, nullptr,
                               &error);
        if (argError) *argError = error;
        for (VARIANT& v : args) VariantClear(&v);
        return hr;
    }

    comfixture::Views views_;
    w32::WebHost* host_ = nullptr;
    IDispatch* external_ = nullptr;
};

VARIANT Text(const wchar_t* s, UINT length = 0) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = length ? SysAllocStringLen(s, length) : SysAllocString(s);
    return v;
}
VARIANT Of(VARTYPE type) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = type;
    return v;
}
VARIANT Int(LONG n) {
    VARIANT v = Of(VT_I4);
    V_I4(&v) = n;
    return v;
}
VARIANT Real(double d) {
    VARIANT v = Of(VT_R8);
    V_R8(&v) = d;
    return v;
}
VARIANT Bool(bool b) {
    VARIANT v = Of(VT_BOOL);
    V_BOOL(&v) = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

using Calls = std::vector<std::pair<std::wstring, std::wstring>>;

TEST_F(ComSurface, HostInfoAsksForNoOuterScrollBarsAndNoBorder) {
    DOCHOSTUIINFO info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(w32::WebHostUiHandler(host_)->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_NO3DBORDER));
    // A structure too small for the answer is refused rather than overrun.
    DOCHOSTUIINFO small{};
    small.cbSize = sizeof small - 4;
    EXPECT_EQ(w32::WebHostUiHandler(host_)->GetHostInfo(&small), E_INVALIDARG);
}

TEST_F(ComSurface, NamesMatchInAnyLetterCase) {
    DISPID expected = DISPID_UNKNOWN;
    ASSERT_EQ(Lookup(L"outLink", &expected), S_OK);
    for (const wchar_t* name : {L"outlink", L"OUTLINK", L"OutLink"}) {
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(Lookup(name, &id), S_OK) << name;
        EXPECT_EQ(id, expected) << name;
    }
    for (const wchar_t* name : {L"outLinks", L"outLin", L"", L"toString", L"out\u0130ink"}) {
        DISPID id = 0;
        EXPECT_EQ(Lookup(name, &id), DISP_E_UNKNOWNNAME) << name;
        EXPECT_EQ(id, DISPID_UNKNOWN) << name;
    }
    // Only the default interface, and no named arguments.
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"outLink"), const_cast<LPOLESTR>(L"title")};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(external_->GetIDsOfNames(IID_IDispatch, names, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(external_->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], expected);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(ComSurface, ArgumentsConvertToTheTextTheHostReads) {
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        std::pair<std::wstring, std::wstring> received;
    };
    VARIANT byRef = Of(VT_BYREF | VT_VARIANT);
    VARIANT target = Text(L"by reference");
    V_VARIANTREF(&byRef) = &target;
    std::vector<Case> cases;
    cases.push_back({"text",
                     {Text(L"\u661f\u8fb0 1"), Text(L"http://game.test/?a=1&b=\U0001F600")},
                     {L"\u661f\u8fb0 1", L"http://game.test/?a=1&b=\U0001F600"}});
    cases.push_back({"numbers", {Int(42), Real(1.5)}, {L"42", L"1.5"}});
    cases.push_back({"whole double", {Real(3.0), Real(-0.0)}, {L"3", L"0"}});
    cases.push_back({"booleans", {Bool(true), Bool(false)}, {L"-1", L"0"}});
    cases.push_back({"undefined", {Of(VT_EMPTY), Text(L"x")}, {L"", L"x"}});
    cases.push_back({"cut at NUL", {Text(L"ab\0cd", 5), Text(L"x")}, {L"ab", L"x"}});
    cases.push_back({"reference", {byRef, Text(L"x")}, {L"by reference", L"x"}});
    for (Case& c : cases) {
        EXPECT_EQ(Call(L"outLink", c.args), S_OK) << c.what;
        EXPECT_EQ(comfixture::TakeCalls(), Calls{c.received}) << c.what;
    }
    VariantClear(&target);
}

TEST_F(ComSurface, RefusalsComeBackAsStatusCodesAndChangeNothing) {
    IDispatch* object = external_;
    struct Case {
        const char* what;
        std::vector<VARIANT> args;
        HRESULT status;
    };
    VARIANT dispatch = Of(VT_DISPATCH);
    V_DISPATCH(&dispatch) = object;
    object->AddRef();
    std::vector<Case> cases;
    cases.push_back({"too many", {Text(L"a"), Text(L"b"), Text(L"c")}, DISP_E_BADPARAMCOUNT});
    cases.push_back({"too few", {Text(L"a")}, DISP_E_TYPEMISMATCH});
    cases.push_back({"none", {}, DISP_E_TYPEMISMATCH});
    cases.push_back({"null", {Of(VT_NULL), Text(L"b")}, DISP_E_TYPEMISMATCH});
    cases.push_back({"object", {Text(L"a"), dispatch}, DISP_E_TYPEMISMATCH});
    cases.push_back({"date", {Of(VT_DATE), Text(L"b")}, DISP_E_TYPEMISMATCH});
    for (Case& c : cases) {
        EXPECT_EQ(Call(L"outLink", c.args), c.status) << c.what;
        EXPECT_TRUE(comfixture::TakeCalls().empty()) << c.what;
    }
    // The argument the engine could not pass is named (counted last first).
    UINT argError = 99;
    EXPECT_EQ(Call(L"outLink", {Of(VT_DATE), Text(L"b")}, DISPATCH_METHOD, &argError),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argError, 1u);

    // Reading or assigning the method, named arguments, unknown identifiers.
    EXPECT_EQ(Call(L"outLink", {Text(L"a"), Text(L"b")}, DISPATCH_PROPERTYGET),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(L"outLink", {Text(L"a"), Text(L"b")}, DISPATCH_PROPERTYPUT),
              DISP_E_MEMBERNOTFOUND);
    VARIANT args[2] = {Text(L"b"), Text(L"a")};
    DISPID named = 0;
    DISPPARAMS withNames{args, &named, 2, 1};
    DISPID id = DISPID_UNKNOWN;
    ASSERT_EQ(Lookup(L"outLink", &id), S_OK);
    EXPECT_EQ(
        external_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr),
        DISP_E_NONAMEDARGS);
    DISPPARAMS plain{args, nullptr, 2, 0};
    EXPECT_EQ(
        external_->Invoke(777, IID_NULL, 0, DISPATCH_METHOD, &plain, nullptr, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    for (VARIANT& v : args) VariantClear(&v);
    EXPECT_TRUE(comfixture::TakeCalls().empty());

    // A script's call form (method or property get) still calls.
    EXPECT_EQ(Call(L"OUTLINK", {Text(L"a"), Text(L"b")}, DISPATCH_METHOD | DISPATCH_PROPERTYGET),
              S_OK);
    EXPECT_EQ(comfixture::TakeCalls(), (Calls{{L"a", L"b"}}));
}

TEST_F(ComSurface, ACallThatClosesItsViewReturnsAndTheControlGoesAfterwards) {
    const HWND container = w32::FindNative(views_.withHost)->hwnd;
    EXPECT_EQ(Call(L"closeView", {Text(L"a"), Text(L"b")}), S_OK);
    EXPECT_EQ(comfixture::TakeCalls(), (Calls{{L"closed", L""}}));
    EXPECT_EQ(w32::FindNative(views_.withHost), nullptr);
    // Kept while the call ran; released once it has returned.
    EXPECT_TRUE(IsWindow(container));
    w32::ReleaseDeferredWebHosts();
    EXPECT_FALSE(IsWindow(container));
    // The page's object outlives the view; a late call reaches nobody and changes nothing.
    DISPID id = 0;
    EXPECT_EQ(Lookup(L"outLink", &id), DISP_E_UNKNOWNNAME);
    VARIANT args[2] = {Text(L"b"), Text(L"a")};
    DISPPARAMS params{args, nullptr, 2, 0};
    EXPECT_EQ(
        external_->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    for (VARIANT& v : args) VariantClear(&v);
    EXPECT_TRUE(comfixture::TakeCalls().empty());
}

TEST_F(ComSurface, AClosedDialogsPageReachesNobody) {
    comfixture::CloseHostDialog();
    DISPID id = 0;
    EXPECT_EQ(Lookup(L"outLink", &id), DISP_E_UNKNOWNNAME);
    EXPECT_TRUE(comfixture::TakeCalls().empty());
}

}  // namespace
