// The link over the system's own HID.DLL and SetupAPI. Under Wine these see no HID device, so
// nothing is found; on a real Windows a reader may be attached, and the tests skip.

#include "reader/CommandExchange.h"
#include "reader/HidLibrary.h"
#include "reader/ReaderConnection.h"
#include "reader/windows/HidEntryPoints.h"
#include "tests/support/ReaderPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <string>

namespace {

using reader::HidEntryPoints;

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::wstring lowered(std::wstring text) {
    std::ranges::transform(text, text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The folder of the module that holds address, in lower case.
std::wstring folderOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return {};
    }
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
    const std::wstring file(path, length);
    return lowered(file.substr(0, file.find_last_of(L'\\')));
}

std::wstring systemFolder() {
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    return lowered(std::wstring(path, length));
}

TEST(SystemHidDll, IsTakenFromTheSystemFolderThoughOneLiesBesideTheProgram) {
    if (!underWine()) {
        GTEST_SKIP() << "on a real Windows a reader may be attached";
    }
    {
        const reader::ScopedHidLibrary library;
        ASSERT_TRUE(library.loaded());
        EXPECT_EQ(folderOf(reinterpret_cast<const void*>(HidEntryPoints.HidD_GetHidGuid)),
                  systemFolder());
    }

    // The HID.DLL beside the program is what a plain load by name takes: the check above would
    // see it, were the link to load that way.
    const HMODULE planted = LoadLibraryW(L"HID.DLL");
    ASSERT_NE(planted, nullptr);
    EXPECT_NE(folderOf(reinterpret_cast<const void*>(GetProcAddress(planted, "HidD_GetHidGuid"))),
              systemFolder());
    FreeLibrary(planted);
}

TEST(SystemHidDll, BindsTheCalledNamesAndFindsNoReaderUnderWine) {
    if (!underWine()) {
        GTEST_SKIP() << "on a real Windows a reader may be attached";
    }
    const reader::ScopedHidLibrary library;
    ASSERT_TRUE(library.loaded());
    EXPECT_NE(HidEntryPoints.HidD_GetHidGuid, nullptr);
    EXPECT_NE(HidEntryPoints.HidD_GetAttributes, nullptr);
    EXPECT_NE(HidEntryPoints.HidD_GetPreparsedData, nullptr);
    EXPECT_NE(HidEntryPoints.HidD_FreePreparsedData, nullptr);
    EXPECT_NE(HidEntryPoints.HidP_GetCaps, nullptr);
    EXPECT_NE(HidEntryPoints.HidD_SetFeature, nullptr);
    EXPECT_NE(HidEntryPoints.HidD_GetFeature, nullptr);

    EXPECT_TRUE(reader::ListReaders().empty());
    reader::FindReader();
    EXPECT_FALSE(reader::ReaderIsOpen());
    EXPECT_EQ(reader::EraseConfig(0), reader::CommandResult::NotSent);
}

} // namespace
