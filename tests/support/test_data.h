#pragma once
#include <string>

namespace ov::test {

// Folder of outside test data (../shared/data); empty when it is absent, and tests then skip.
std::string sharedDataDir();
// A fresh temporary folder for one test, removed by the caller or at exit.
std::string makeTempDir(const std::string& prefix = "ordovik-test-");
// The whole file as bytes; empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace ov::test
