/*
 * Writes one layer as a Shapefile set through shapelib into staged temporaries, then commits them.
 * All five names are staged first, so shapelib's base name is the shared temporary stem. Fields
 * are declared from the layer's field list. Each feature then becomes one shape and one dBASE
 * record with the same index. The .prj is written directly. Both shapelib handles are closed
 * before that write and the commit, so the files are complete when commit flushes and renames
 * them.
 */
#include "export/shapefile_writer.h"

#include <fstream>
#include <memory>

#include <shapefil.h>

#include "export/attribute_text.h"
#include "export/staged_files.h"

namespace ov {

namespace {

// Deleters for unique_ptr, so that every early return also closes the shapelib handles.
struct ShpCloser {
    void operator()(SHPInfo* h) const { SHPClose(h); }
};
struct DbfCloser {
    void operator()(DBFInfo* h) const { DBFClose(h); }
};

// dBASE field names hold ten characters.
constexpr std::size_t dbfNameLength = 10;

// Builds the shapelib object for one feature, and a feature without vertices becomes a null shape.
// The geometry enum's value is passed as shapelib's shape type, so the two numberings must agree.
SHPObject* makeShape(const Layer& layer, Feature& f) {
    const int n = static_cast<int>(f.x.size());
    if (n == 0) return SHPCreateSimpleObject(SHPT_NULL, 0, nullptr, nullptr, nullptr);
    const int type = static_cast<int>(layer.geometry);
    switch (layer.geometry) {
    case LayerGeometry::Point:
    case LayerGeometry::PolyLine:
        // These two types need only X and Y.
        return SHPCreateSimpleObject(type, n, f.x.data(), f.y.data(), nullptr);
    case LayerGeometry::PointM:
        // Shape id -1 with no part arrays. The M types also read f.m, so it must have as many
        // values as f.x.
        return SHPCreateObject(type, -1, 0, nullptr, nullptr, n, f.x.data(), f.y.data(), nullptr,
                               f.m.data());
    case LayerGeometry::PolyLineZM:
    case LayerGeometry::MultiPointZM:
        // Z and M types read f.z and f.m alongside X and Y, each with n values.
        return SHPCreateObject(type, -1, 0, nullptr, nullptr, n, f.x.data(), f.y.data(), f.z.data(),
                               f.m.data());
    }
    // Reached only for a geometry value outside the cases. The caller reports it as a shape that
    // cannot be made.
    return nullptr;
}

}  // namespace

Result<std::vector<std::string>> writeShapefile(const Layer& layer,
                                                const std::filesystem::path& directory,
                                                const std::string& projection) {
    using R = Result<std::vector<std::string>>;
    // The set is written under temporary names and renamed into place once whole.
    StagedFiles staged(directory);
    std::filesystem::path base;
    // All five names are staged so that commit moves the whole set. replace_extension leaves the
    // shared temporary stem, and shapelib appends its own extensions to it.
    for (const char* ext : {".shp", ".shx", ".dbf", ".cpg", ".prj"})
        base = staged.stage(layer.baseName + ext).replace_extension();
    const std::string b = base.string();
    // Messages name the files the user will look for, not the temporaries.
    const std::string shown = (directory / layer.baseName).string();
    std::unique_ptr<SHPInfo, ShpCloser> shp(SHPCreate(b.c_str(), static_cast<int>(layer.geometry)));
    if (!shp) return R::failure("Cannot create " + shown + ".shp");
    std::unique_ptr<DBFInfo, DbfCloser> dbf(DBFCreateEx(b.c_str(), "UTF-8"));
    if (!dbf) return R::failure("Cannot create " + shown + ".dbf");

    for (const FieldDescription& field : layer.fields) {
        // 'C' fields are text. Other fields become doubles when they have decimals, and integers
        // otherwise.
        const DBFFieldType type = field.type == 'C'    ? FTString
                                  : field.decimals > 0 ? FTDouble
                                                       : FTInteger;
        // dBASE names are cut to ten characters, so "StartTime_Long" would become "StartTime_".
        const std::string name = field.name.substr(0, dbfNameLength);
        if (DBFAddField(dbf.get(), name.c_str(), type, field.width, field.decimals) < 0)
            return R::failure("Cannot add the field " + field.name + " to " + shown + ".dbf");
    }

    int record = 0;
    for (const Feature& constFeature : layer.features) {
        // shapelib takes non-const arrays though it only reads them.
        Feature f = constFeature;
        SHPObject* shape = makeShape(layer, f);
        if (!shape)
            return R::failure("Cannot make shape " + std::to_string(record) + " of " + shown);
        const int written = SHPWriteObject(shp.get(), -1, shape);
        SHPDestroyObject(shape);
        if (written < 0)
            return R::failure("Cannot write shape " + std::to_string(record) + " into " + shown +
                              ".shp");
        // Only as many values are written as both the fields and the attributes allow. Extra
        // attributes are dropped, and missing ones are left unwritten.
        for (std::size_t i = 0; i < layer.fields.size() && i < f.attributes.size(); ++i) {
            const FieldDescription& field = layer.fields[i];
            const int fi = static_cast<int>(i);
            if (const auto* text = std::get_if<std::string>(&f.attributes[i])) {
                const std::string cut = cutUtf8(*text, static_cast<std::size_t>(field.width));
                DBFWriteStringAttribute(dbf.get(), record, fi, cut.c_str());
            } else if (field.decimals > 0) {
                DBFWriteDoubleAttribute(dbf.get(), record, fi, std::get<double>(f.attributes[i]));
            } else {
                // The cast truncates toward zero, so 3.9 is written as 3 and -3.9 as -3.
                DBFWriteIntegerAttribute(dbf.get(), record, fi,
                                         static_cast<int>(std::get<double>(f.attributes[i])));
            }
        }
        ++record;
    }
    // Closing both files here makes shapelib finish the .shp, .shx and .dbf before commit flushes
    // them to disk.
    shp.reset();
    dbf.reset();

    std::ofstream prj(b + ".prj", std::ios::binary | std::ios::trunc);
    prj << projection;
    prj.close();
    // close() flushes the stream, and a failed write or close leaves it in the failed state that
    // is tested here.
    if (!prj) return R::failure("Cannot write " + shown + ".prj");
    // On every earlier return, the destructor of staged removes the temporaries instead.
    return staged.commit();
}

}  // namespace ov
