#pragma once
#include <string>
#include <vector>

namespace dv::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not be started or was killed
    std::string output; // standard output and standard error together
};

// Runs a program (no shell, so arguments are never re-parsed) and waits for it.
ProcessResult runProcess(const std::vector<std::string>& argv);

// Source and build folders as CTest passes them (DV_SOURCE_DIR, DV_BINARY_DIR).
std::string sourceDir();
std::string binaryDir();

} // namespace dv::test
