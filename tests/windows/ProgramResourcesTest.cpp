// The resources of the Windows programs as shipped (stripped, in the zip and the installer), and
// of this program, which carries a manifest, read the way Windows reads them: the version through
// the version library, the icons and the manifest through the resource functions of a module
// loaded as data.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct CheckedProgram {
    const wchar_t* name;        // without .exe
    const wchar_t* path;        // the program as shipped
    const wchar_t* description; // what the build gave it as FileDescription
    const wchar_t* manifest;    // the manifest file it was given, or null
};

// One row per program, written by the build.
const CheckedProgram checkedPrograms[] = {
#include "CheckedPrograms.inc"
};

// Resource types by number: the named ones follow the UNICODE switch, the W calls do not.
const LPCWSTR iconImageType = MAKEINTRESOURCEW(3);
const LPCWSTR iconGroupType = MAKEINTRESOURCEW(14);
const LPCWSTR manifestType = MAKEINTRESOURCEW(24);

std::string narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

void PrintTo(const CheckedProgram& program, std::ostream* out) {
    *out << narrow(program.name);
}

class ProgramResources : public ::testing::TestWithParam<CheckedProgram> {};

// --- The version resource ----------------------------------------------------------------------

class VersionInfo {
public:
    explicit VersionInfo(const wchar_t* path) {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
        if (size == 0) {
            return;
        }
        data_.resize(size);
        if (!GetFileVersionInfoW(path, 0, size, data_.data())) {
            data_.clear();
        }
    }

    bool found() const { return !data_.empty(); }

    const VS_FIXEDFILEINFO* fixed() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\", &value, &length) ||
            length < sizeof(VS_FIXEDFILEINFO)) {
            return nullptr;
        }
        return static_cast<const VS_FIXEDFILEINFO*>(value);
    }

    std::vector<WORD> translation() const {
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), L"\\VarFileInfo\\Translation", &value, &length)) {
            return {};
        }
        const WORD* words = static_cast<const WORD*>(value);
        return std::vector<WORD>(words, words + length / sizeof(WORD));
    }

    // A value of the US English Unicode string table; "(missing)" when it has none.
    std::wstring text(const std::wstring& key) const {
        const std::wstring query = L"\\StringFileInfo\\040904B0\\" + key;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data_.data(), query.c_str(), &value, &length)) {
            return L"(missing)";
        }
        return static_cast<const wchar_t*>(value);
    }

private:
    std::vector<BYTE> data_;
};

TEST_P(ProgramResources, VersionResourceNamesTheProgramAndTheProjectVersion) {
    const CheckedProgram& program = GetParam();
    const VersionInfo info(program.path);
    ASSERT_TRUE(info.found()) << "no version resource in " << narrow(program.path);

    const VS_FIXEDFILEINFO* fixed = info.fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    const DWORD versionHigh = MAKELONG(EXPECTED_VERSION_MINOR, EXPECTED_VERSION_MAJOR);
    const DWORD versionLow = MAKELONG(0, EXPECTED_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, versionLow);
    EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, versionLow);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "marked debug or pre-release";

    // The string table Explorer reads is the one the translation names.
    EXPECT_EQ(info.translation(), (std::vector<WORD>{0x0409, 1200}));

    const std::wstring name = program.name;
    // clang-format off
    const std::vector<std::pair<std::wstring, std::wstring>> expected{
        {L"CompanyName",      EXPECTED_VENDOR},
        {L"FileDescription",  program.description},
        {L"FileVersion",      EXPECTED_VERSION},
        {L"InternalName",     name},
        {L"OriginalFilename", name + L".exe"},
        {L"ProductName",      L"Veltrane"},
        {L"ProductVersion",   EXPECTED_VERSION},
    };
    // clang-format on
    for (const auto& [key, value] : expected) {
        EXPECT_EQ(narrow(info.text(key)), narrow(value)) << narrow(key);
    }
    EXPECT_EQ(info.text(L"LegalCopyright").rfind(L"Copyright ", 0), 0u);
}

// --- Icons and manifest ------------------------------------------------------------------------

struct ModuleDeleter {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

Module loadAsData(const wchar_t* path) {
    return Module(
        LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
}

std::string resourceBytes(HMODULE module, HRSRC resource) {
    const HGLOBAL loaded = LoadResource(module, resource);
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    return std::string(bytes, SizeofResource(module, resource));
}

// One image of an icon group as the group directory lists it (GRPICONDIRENTRY: 14 bytes, packed).
struct IconEntry {
    int size;
    int bitsPerPixel;
    std::uint32_t bytes;
    int id;
};

std::vector<IconEntry> iconGroup(const std::string& directory) {
    const auto byte = [&](std::size_t at) {
        return static_cast<std::uint8_t>(directory.at(at));
    };
    const auto word = [&](std::size_t at) {
        return byte(at) | byte(at + 1) << 8;
    };
    std::vector<IconEntry> entries;
    const int count = word(4);
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 6 + 14 * static_cast<std::size_t>(i);
        const int width = byte(at);
        entries.push_back({width == 0 ? 256 : width, word(at + 6),
                           static_cast<std::uint32_t>(word(at + 8) | word(at + 10) << 16),
                           word(at + 12)});
    }
    return entries;
}

TEST_P(ProgramResources, FirstIconGroupHoldsTheApplicationIconInEverySize) {
    const CheckedProgram& program = GetParam();
    const Module module = loadAsData(program.path);
    ASSERT_TRUE(module) << "cannot load " << narrow(program.path);

    // Explorer and the task bar show the group with the lowest number.
    const HRSRC group = FindResourceW(module.get(), MAKEINTRESOURCEW(1), iconGroupType);
    ASSERT_NE(group, nullptr) << "no icon group 1";
    std::set<int> sizes;
    for (const IconEntry& entry : iconGroup(resourceBytes(module.get(), group))) {
        sizes.insert(entry.size);
        EXPECT_EQ(entry.bitsPerPixel, 32) << entry.size << " pixels";
        // Each image the directory lists is there, whole.
        const HRSRC image = FindResourceW(module.get(), MAKEINTRESOURCEW(entry.id), iconImageType);
        ASSERT_NE(image, nullptr) << "icon image " << entry.id;
        EXPECT_EQ(SizeofResource(module.get(), image), entry.bytes) << "icon image " << entry.id;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 32, 48, 256}));
}

TEST_P(ProgramResources, CarriesItsManifestExactlyWhenItHasOne) {
    const CheckedProgram& program = GetParam();
    const Module module = loadAsData(program.path);
    ASSERT_TRUE(module) << "cannot load " << narrow(program.path);

    const HRSRC manifest = FindResourceW(module.get(), MAKEINTRESOURCEW(1), manifestType);
    if (program.manifest == nullptr) {
        EXPECT_EQ(manifest, nullptr) << "a manifest that the program was not given";
        return;
    }
    ASSERT_NE(manifest, nullptr) << "no manifest";
    std::ifstream file(std::filesystem::path(program.manifest), std::ios::binary);
    ASSERT_TRUE(file) << "cannot read " << narrow(program.manifest);
    const std::string given{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(resourceBytes(module.get(), manifest), given);
}

INSTANTIATE_TEST_SUITE_P(WindowsPrograms, ProgramResources, ::testing::ValuesIn(checkedPrograms),
                         [](const auto& info) { return narrow(info.param.name); });

} // namespace
