/*
 * Gives chosen controls an accessible name of the program's own by subclassing them: asked for its
 * client object, such a control builds the system's standard accessible object and wraps it in
 * NamedAccessible. The wrapper answers the control's own name from a table kept for the whole run
 * and forwards every other call to the system object.
 */
#include "win32/AccessibleNames.h"

#include "win32/WideText.h"

#include "form/AccessibleNames.h"

#include <oleacc.h>

#include <atomic>
#include <string>
#include <vector>

namespace win32 {
namespace {

// The system's accessible object of a control, with its own name in place of the system's.
// Everything else is the system's.
class NamedAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to standard and keeps only a reference to name, so the
    // string must outlive the object.
    NamedAccessible(IAccessible* standard, const std::wstring& name)
        : standard_(standard)
        , name_(name) {}

    // IUnknown. The object is the system's for every other interface it has.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) {
            return E_POINTER;
        }
        // Only these three are answered by this object; any other interface is handed out by the
        // system object, so a caller asking for one talks to it directly.
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        return standard_->QueryInterface(id, object);
    }
    // The count is atomic so AddRef and Release from different threads do not lose updates; it
    // starts at 1, the creator's reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            standard_->Release();
            delete this; // COM's own lifetime: the last reference goes
        }
        return left;
    }

    // The name of the control itself; its parts (a list's entries) keep theirs.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        // Only a VT_I4 CHILDID_SELF request gets the replacement; any other child id, or a VARIANT
        // of another type, goes to the system object.
        if (child.vt == VT_I4 && child.lVal == CHILDID_SELF) {
            if (!name) {
                return E_POINTER;
            }
            *name = SysAllocString(name_.c_str());
            // The caller owns the returned BSTR; SysAllocString yields null when it cannot
            // allocate, reported as E_OUTOFMEMORY.
            return *name ? S_OK : E_OUTOFMEMORY;
        }
        return standard_->get_accName(child, name);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                                 argumentError);
    }

    // IAccessible, but for the name
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        // Each of these forwards unchanged, so role, state, location, children and the rest are
        // the system's; put_accName goes there too and does not change the name this object
        // answers.
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return standard_->get_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return standard_->get_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so only Release can destroy it; it cannot live on the stack or be deleted directly.
    ~NamedAccessible() = default;

    IAccessible* const standard_; // one reference, let go with the last of this object's
    // Points into namesByRow()'s static vector, which lasts for the whole run.
    const std::wstring& name_;
    std::atomic<ULONG> references_{1};
};

// The names, by row, for as long as the program runs: a control's subclass refers to its own.
const std::vector<std::wstring>& namesByRow() {
    // Built once, on the first call, as a function-local static; rows with no accessible name keep
    // an empty string. Each named control must be a row index below formLayout().size().
    static const std::vector<std::wstring> names = [] {
        std::vector<std::wstring> byRow(form::formLayout().size());
        for (const form::AccessibleName& named : form::accessibleNames()) {
            byRow[named.control] = wide(named.name);
        }
        return byRow;
    }();
    return names;
}

// The last argument is the subclass's reference data: the address of this control's name in
// namesByRow().
LRESULT CALLBACK answeringWithName(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR, DWORD_PTR name) {
    // The OBJID values are negative 32-bit numbers, so lParam is compared through LONG; other
    // object ids, such as OBJID_WINDOW, get the default answer.
    if (message == WM_GETOBJECT && static_cast<LONG>(lParam) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(control, OBJID_CLIENT, IID_IAccessible,
                                                reinterpret_cast<void**>(&standard)))) {
            auto* const named =
                new NamedAccessible(standard, *reinterpret_cast<const std::wstring*>(name));
            const LRESULT result = LresultFromObject(IID_IAccessible, wParam, named);
            // Drops the creator's reference; LresultFromObject holds its own, so the object lives
            // on until the client that asked releases it.
            named->Release();
            return result;
        }
    }
    // Also reached when the system object cannot be made: the control then answers as it would
    // without the subclass.
    return DefSubclassProc(control, message, wParam, lParam);
}

} // namespace

// Each named control gets the same procedure with subclass id 1, so calling again only replaces
// its reference data; controls not named by accessibleNames() are left alone.
void nameControls(const FormControls& controls) {
    const std::vector<std::wstring>& names = namesByRow();
    for (const form::AccessibleName& named : form::accessibleNames()) {
        SetWindowSubclass(controls[named.control], answeringWithName, 1,
                          reinterpret_cast<DWORD_PTR>(&names[named.control]));
    }
}

} // namespace win32
