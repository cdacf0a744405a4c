#pragma once
// The library's registration records: the type library, the control class and its
// property page, written to (or removed from) a registry store file.
#include <cstdint>
#include <filesystem>

namespace kernel::control {

// kSOk, kSelfRegTypeLibFailed when the type library's record cannot be written (then no
// class is registered), kSelfRegClassFailed when a class's record cannot be written.
// `libraryFile` is recorded as the path the classes are loaded from.
int32_t RegisterServer(const std::filesystem::path& store, const std::filesystem::path& libraryFile);
int32_t UnregisterServer(const std::filesystem::path& store);

// The file this library was loaded from (empty when unknown).
std::filesystem::path ThisLibraryFile();

} // namespace kernel::control
