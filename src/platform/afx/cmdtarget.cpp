/*
 * Automation for command targets. EnableAutomation attaches a Dispatch that serves the class's
 * dispatch map and then each base map, following the base links. Name lookup and id lookup both
 * count entries from 1 along that chain, so an id depends on entry order, and Describe lists
 * methods in the same order. Invoke turns reversed arguments back into call order, marks missing
 * ones, and converts the method's exceptions into failure codes. The owner deletes its Dispatch
 * when it is destroyed.
 */
#include "platform/afx/cmdtarget.h"

#include <new>

#include "platform/core/ascii_case.h"

void AfxThrowOleException(HRESULT sc) {
    throw COleException{sc};
}
void AfxThrowMemoryException() {
    throw CMemoryException{};
}

// The automation interface built from the owner's dispatch map: identifiers are positions in
// the map counted from 1, names match without regard to case.
class CCmdTarget::Dispatch final : public IDispatch {
  public:
    explicit Dispatch(CCmdTarget& owner) : owner_(owner) {}

    // The first match along the chain wins, so a name repeated in a base map is never reached. A
    // null id only tests that the name exists.
    HRESULT GetIDsOfNames(const std::wstring& name, DISPID* id) override {
        DISPID next = 1;
        for (const AFX_DISPMAP* map = owner_.GetDispatchMap(); map;
             map = map->base ? map->base() : nullptr)
            for (const AFX_DISPMAP_ENTRY* e = map->entries; e->name; ++e, ++next)
                if (win::SameAsciiName(name, e->name)) {
                    if (id) *id = next;
                    return 0;
                }
        return DISP_E_UNKNOWNNAME;
    }

    HRESULT Invoke(DISPID id, DISPPARAMS* params, VARIANT* result) override {
        const AFX_DISPMAP_ENTRY* entry = Find(id);
        if (!entry) return DISP_E_MEMBERNOTFOUND;
        DISPPARAMS none;
        if (!params) params = &none;
        if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
        // For example, two parameters called with one argument gives args[0] = that argument and
        // args[1] = the missing marker. Three arguments are refused.
        if (params->cArgs > static_cast<UINT>(entry->parameterCount)) return DISP_E_BADPARAMCOUNT;
        // Arguments in call order; those the caller left out arrive as the missing marker.
        std::vector<VARIANT> args(static_cast<std::size_t>(entry->parameterCount));
        for (UINT i = 0; i < args.size(); ++i) {
            if (i < params->cArgs) {
                // With cArgs 2, i = 0 reads rgvarg[1], which is the first argument in call order.
                args[i] = params->rgvarg[params->cArgs - 1 - i];
            } else {
                args[i].vt = VT_ERROR;
                args[i].scode = DISP_E_PARAMNOTFOUND;
            }
        }
        // Only these three exception types become codes; any other exception leaves Invoke.
        try {
            entry->call(owner_, args.data());
        } catch (const COleException& e) {
            return e.m_sc;
        } catch (const CMemoryException&) {
            return DISP_E_EXCEPTION;
        } catch (const std::bad_alloc&) {
            return DISP_E_EXCEPTION;
        }
        // Mapped methods return nothing, so a successful call leaves the caller an emptied result.
        if (result) VariantClear(result);
        return 0;
    }

    std::vector<win::ExternalMethod> Describe() override {
        std::vector<win::ExternalMethod> methods;
        for (const AFX_DISPMAP* map = owner_.GetDispatchMap(); map;
             map = map->base ? map->base() : nullptr)
            for (const AFX_DISPMAP_ENTRY* e = map->entries; e->name; ++e) {
                win::ExternalMethod& m = methods.emplace_back();
                m.name = e->name;
                m.parameterCount = e->parameterCount;
                m.addressArgument = e->addressArgument;
                // Prefixes are copied up to the null that ends the list. A null list gives none.
                for (auto p = e->addressPrefixes; p && *p; ++p) m.addressPrefixes.emplace_back(*p);
            }
        return methods;
    }

  private:
    const AFX_DISPMAP_ENTRY* Find(DISPID id) {
        DISPID next = 1;
        for (const AFX_DISPMAP* map = owner_.GetDispatchMap(); map;
             map = map->base ? map->base() : nullptr)
            for (const AFX_DISPMAP_ENTRY* e = map->entries; e->name; ++e, ++next)
                if (next == id) return e;
        return nullptr;
    }
    CCmdTarget& owner_;
};

CCmdTarget::CCmdTarget() = default;

// The Dispatch object lives exactly as long as its owner.
CCmdTarget::~CCmdTarget() {
    delete m_pDispatch;
}

// A second call keeps the existing object.
void CCmdTarget::EnableAutomation() {
    if (!m_pDispatch) m_pDispatch = new Dispatch(*this);
}

// addRef is ignored, because there is no reference counting.
IDispatch* CCmdTarget::GetIDispatch(BOOL) {
    return m_pDispatch;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, entries};
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
    return GetThisMessageMap();
}

const AFX_DISPMAP* CCmdTarget::GetThisDispatchMap() {
    // The base map has no entries and no base, so it contributes no methods and ends every chain.
    static const AFX_DISPMAP_ENTRY entries[] = {{nullptr, 0, nullptr, -1, nullptr}};
    static const AFX_DISPMAP map = {nullptr, entries};
    return &map;
}

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const {
    return GetThisDispatchMap();
}
