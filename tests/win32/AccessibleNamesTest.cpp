// What a screen reader hears for each control that Tab can reach, read through MSAA as it reads
// it: the name form/ gives the control, or else its caption without the mnemonic's "&". Wine
// often makes no accessible object for a control (its CreateStdAccessibleObject fails with
// E_NOINTERFACE, for a control that answers WM_GETOBJECT itself and, in a process that made
// windows before, for others too): under Wine those are listed, not checked.
#include "WindowTestSupport.h"

#include "form/AccessibleNames.h"
#include "form/Layout.h"
#include "form/TabChain.h"

#include <gtest/gtest.h>

#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

std::string withoutMnemonic(std::string caption) {
    std::erase(caption, '&');
    return caption;
}

constexpr const char* NoObject = "(no accessible object)";

// Wine, which makes no accessible object for a control whose window procedure is replaced.
bool underWine() {
    HMODULE const ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string accessibleName(HWND control) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          IID_IAccessible, reinterpret_cast<void**>(&object)))) {
        return NoObject;
    }
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    const HRESULT result = object->get_accName(self, &name);
    object->Release();
    std::string said = SUCCEEDED(result) && name ? win32::utf8(name) : "(no name)";
    SysFreeString(name);
    return said;
}

TEST(WindowAccessibleNames, EveryControlInTheTabChainIsNamedAsTheLayoutNamesIt) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    win32::initCommonControls();
    {
        const win32::MainWindow window;
        std::map<std::size_t, std::string> given;
        for (const form::AccessibleName& named : form::accessibleNames()) {
            given[named.control] = named.name;
        }
        const auto& rows = form::formLayout();
        std::string unshown;
        int checked = 0;
        for (const std::size_t row : form::windowTabChain()) {
            SCOPED_TRACE(rows[row].name);
            const auto named = given.find(row);
            const std::string heard = accessibleName(window.control(row));
            if (heard == NoObject && underWine()) {
                unshown += " " + rows[row].name;
                continue;
            }
            EXPECT_EQ(heard,
                      named != given.end() ? named->second : withoutMnemonic(rows[row].caption));
            ++checked;
        }
        if (!underWine()) {
            EXPECT_EQ(unshown, "");
            EXPECT_GT(checked, 0);
        }
        if (!unshown.empty()) {
            std::printf("Wine made no accessible object for:%s\n", unshown.c_str());
        }
    }
    CoUninitialize();
}

} // namespace
