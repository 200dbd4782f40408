#pragma once

// Binding a library at run time, the same on every platform: the library is loaded, and each
// entry of a table of its functions is looked up by its own name.

#include "reader/HidLibrary.h"

#include <memory>
#include <type_traits>

namespace reader {

// Loads the library in file and fills table from it. Table::forEachEntry(visit) hands each
// entry to visit(name, entry), in the order the names are to be looked up. The table is emptied
// first; when the file cannot be loaded it stays empty and the result is null. A name the
// library lacks leaves its entry null.
template <typename Table>
std::unique_ptr<SharedLibrary> loadLibrary(const char* file, Table& table) {
    table = {};
    std::unique_ptr<SharedLibrary> library = SharedLibrary::open(file);
    if (!library) {
        return nullptr;
    }
    table.forEachEntry([&library](const char* name, auto& entry) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library->symbol(name));
    });
    return library;
}

} // namespace reader
