// `ordovik render`: one view of a section as the viewer shows it. Drawing the chart needs Qt,
// which the `ordovik` command does not link, so the work (the arguments included) is handed to
// `ordovik-render` (built with the viewer, installed beside this program), on Qt's offscreen
// platform.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command.h"
#include "viewer/render_request.h"

namespace {

std::filesystem::path renderer() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path() / "ordovik-render";
}

int runRender(const std::vector<std::string>& args) {
    if (ov::cli::wantsHelp(args)) {
        std::fputs(ov::renderUsage, stdout);
        return 0;
    }
    // The renderer reads the arguments and the file and says what is wrong with them.
    const auto exe = renderer();
    if (exe.empty() || access(exe.c_str(), X_OK) != 0) {
        std::fprintf(stderr,
                     "ordovik render: the renderer %s is missing (it is built with the viewer)\n",
                     exe.empty() ? "ordovik-render" : exe.c_str());
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<char*> argv;
    std::string name = "ordovik-render";
    argv.push_back(name.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    std::fprintf(stderr, "ordovik render: cannot start %s: %s\n", exe.c_str(),
                 std::strerror(errno));
    return 1;
}

ov::cli::Registration reg({"render", "render one view of a section as PNG, scales included",
                           &runRender});

}  // namespace
