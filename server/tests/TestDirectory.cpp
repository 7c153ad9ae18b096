/*
 * Creates a uniquely named folder with mkdtemp, which fills in the X's in place, and removes it on
 * destruction without throwing on failure.
 */
#include "TestDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

TestDirectory::TestDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cascade-server-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TestDirectory::~TestDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
