#pragma once
#include <functional>
#include <optional>
#include <string>

namespace ov::test {

// Runs `body` in a child process that the file permissions bind: as root (who writes through
// them) the child first becomes the user nobody; as any other user it stays that user. The
// child's answer comes back as text. None when the privileges cannot be dropped; the test
// then skips with a message. Files the child must read need to be readable by nobody.
std::optional<std::string> inUnprivilegedChild(const std::function<std::string()>& body);

// Makes `file` read-only for such a child while it stays readable, in a folder the child may
// enter and write: the folder open to all, the file readable by all and writable by its owner
// only (as any other user than root, not even by the owner).
void makeReadOnlyForChild(const std::string& folder, const std::string& file);

}  // namespace ov::test
