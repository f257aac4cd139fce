#include "export/ogr_writer.h"

#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "export/ogr_module.h"
#include "export/staged_files.h"

namespace ov {

namespace {

struct LoadedModule {
    OgrLayersWriter write = nullptr;
    std::string error;
};

// The module lies where the install puts it beside the program (../lib/ordovik), or in this
// build's own output folder. Only these two places are tried, never the working directory or a
// path from the environment: loading a module runs its code.
LoadedModule loadModule() {
    std::vector<std::filesystem::path> places;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back(self.parent_path() / "../lib/ordovik" / kOgrModuleName);
#ifdef ORDOVIK_MODULE_DIR
    places.push_back(std::filesystem::path(ORDOVIK_MODULE_DIR) / kOgrModuleName);
#endif
    LoadedModule loaded;
    for (const auto& place : places) {
        if (!std::filesystem::exists(place, ec)) continue;
        void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            loaded.error = "cannot load " + place.string() + ": " + (why ? why : "unknown error");
            return loaded;
        }
        // Never closed: GDAL keeps its drivers registered for the process's life.
        auto entry = reinterpret_cast<OgrLayersWriter (*)()>(dlsym(handle, kOgrModuleEntry));
        if (!entry) {
            loaded.error = place.string() + " is not ordovik's GDAL module";
            return loaded;
        }
        loaded.write = entry();
        return loaded;
    }
    loaded.error = std::string("ordovik's GDAL module (") + kOgrModuleName + ") is not installed";
    return loaded;
}

}  // namespace

Result<std::string> writeOgrDataset(const std::vector<Layer>& layers,
                                    const std::filesystem::path& file, ExportFormat format,
                                    int epsg) {
    using R = Result<std::string>;
    const std::string path = file.string();
    if (format == ExportFormat::Kml && epsg == 0)
        return R::failure("KML needs a known coordinate system: set the UTM zone first");
    static const LoadedModule module = loadModule();
    if (!module.write)
        return R::failure("GeoPackage and KML export are not available: " + module.error);

    // Written beside the file and renamed over it once whole: an older export stays intact
    // until then, and an interrupted one leaves nothing under the file's name.
    StagedFiles staged(file.parent_path().empty() ? "." : file.parent_path());
    const std::string temp = staged.stage(file.filename().string()).string();
    if (auto written = module.write(layers, temp, path, format, epsg); !written)
        return R::failure(written.error());
    auto committed = staged.commit();
    if (!committed) return R::failure(committed.error());
    return path;
}

}  // namespace ov
