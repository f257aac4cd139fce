// GDAL's OGR, loaded only when a GeoPackage or KML export runs: linking GDAL into the programs
// would make each of them load about a hundred libraries at start-up (0.13 s a process) for a
// feature most runs never use. The programs reach this file through export/ogr_writer.cpp.
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "export/ogr_module.h"

namespace ov {

namespace {

// GDAL reports errors by printing unless told otherwise; core hands them back instead.
class QuietErrors {
public:
    // Pushes the quiet handler and clears the last error, so that last() reports only what GDAL
    // raised while this object is alive. The destructor pops the handler again, and copying is
    // deleted because a copy would pop it a second time.
    QuietErrors() {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    // Returns the last GDAL message as a ready-to-append ": message" suffix. It returns an empty
    // string when GDAL recorded nothing, so a failure text never ends in a bare colon.
    static std::string last() {
        const char* m = CPLGetLastErrorMsg();
        return m && *m ? std::string(": ") + m : std::string();
    }
};

// Any LayerGeometry value outside the listed cases falls through to wkbUnknown.
OGRwkbGeometryType ogrType(LayerGeometry g) {
    switch (g) {
    case LayerGeometry::Point:
        return wkbPoint;
    case LayerGeometry::PolyLine:
        return wkbLineString;
    case LayerGeometry::PolyLineZM:
        return wkbLineStringZM;
    case LayerGeometry::MultiPointZM:
        return wkbMultiPointZM;
    case LayerGeometry::PointM:
        return wkbPointM;
    }
    return wkbUnknown;
}

// Returns null when the feature has no points, and the feature is then written without a geometry.
// Point and PointM use only the first point. For each kind it builds, y (and z and m for the ZM
// kinds) must hold at least as many values as x. The caller owns the result.
std::unique_ptr<OGRGeometry> makeGeometry(LayerGeometry g, const Feature& f) {
    const std::size_t n = f.x.size();
    if (n == 0) return nullptr;
    switch (g) {
    case LayerGeometry::Point:
        return std::make_unique<OGRPoint>(f.x[0], f.y[0]);
    case LayerGeometry::PointM: {
        auto p = std::make_unique<OGRPoint>(f.x[0], f.y[0]);
        p->setM(f.m[0]);
        return p;
    }
    case LayerGeometry::PolyLine: {
        auto line = std::make_unique<OGRLineString>();
        line->setNumPoints(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) line->setPoint(static_cast<int>(i), f.x[i], f.y[i]);
        return line;
    }
    case LayerGeometry::PolyLineZM: {
        auto line = std::make_unique<OGRLineString>();
        line->setNumPoints(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i)
            line->setPoint(static_cast<int>(i), f.x[i], f.y[i], f.z[i], f.m[i]);
        return line;
    }
    case LayerGeometry::MultiPointZM: {
        auto multi = std::make_unique<OGRMultiPoint>();
        for (std::size_t i = 0; i < n; ++i)
            multi->addGeometryDirectly(new OGRPoint(f.x[i], f.y[i], f.z[i], f.m[i]));
        return multi;
    }
    }
    return nullptr;
}

// Builds the whole dataset at temp. Messages name path, the name the user knows. Every exit after
// Create closes the dataset. The first failure stops the remaining layers and features, and it is
// the one returned.
Status writeLayers(const std::vector<Layer>& layers, const std::string& temp,
                   const std::string& path, ExportFormat format, int epsg) {
    // GDALAllRegister runs once per process, even when several threads export at once.
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    QuietErrors quiet;
    // Every format other than Kml is written as GeoPackage.
    const char* driverName = format == ExportFormat::Kml ? "KML" : "GPKG";
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName);
    if (!driver) return Status::failure(std::string("GDAL has no ") + driverName + " driver");
    // Zero size, zero bands and GDT_Unknown ask for a vector-only dataset.
    GDALDataset* ds = driver->Create(temp.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) return Status::failure("Cannot create " + path + QuietErrors::last());

    OGRSpatialReference srs;
    // An EPSG code of 0 means the layers are created without a coordinate system.
    if (epsg != 0) {
        if (srs.importFromEPSG(epsg) != OGRERR_NONE) {
            GDALClose(ds);
            return Status::failure("Unknown coordinate system EPSG:" + std::to_string(epsg));
        }
        // Traditional GIS order keeps x (longitude or easting) first, whatever axis order the EPSG
        // definition declares.
        srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    }

    std::string failure;
    for (const Layer& layer : layers) {
        OGRLayer* out = ds->CreateLayer(layer.baseName.c_str(), epsg != 0 ? &srs : nullptr,
                                        ogrType(layer.geometry), nullptr);
        if (!out) {
            failure = "Cannot create the layer " + layer.baseName + QuietErrors::last();
            break;
        }
        // A table cannot hold two columns of one name (the untimed sections have two
        // "Unused"); the second gets a number.
        std::set<std::string> names;
        for (const FieldDescription& field : layer.fields) {
            std::string name = field.name;
            // Tries the plain name first, then suffixes from _2 upward until the set accepts one.
            // For example, two "Unused" fields become "Unused" and "Unused_2", and a third becomes
            // "Unused_3".
            for (int k = 2; !names.insert(name).second; ++k)
                name = field.name + "_" + std::to_string(k);
            // 'C' fields become strings. Other fields become reals when they have decimals and
            // integers otherwise, so width 8 with 0 decimals gives an OFTInteger.
            const OGRFieldType type = field.type == 'C'    ? OFTString
                                      : field.decimals > 0 ? OFTReal
                                                           : OFTInteger;
            OGRFieldDefn def(name.c_str(), type);
            def.SetWidth(field.width);
            def.SetPrecision(field.decimals);
            if (out->CreateField(&def) != OGRERR_NONE) {
                failure = "Cannot add the field " + name + " to " + layer.baseName;
                break;
            }
        }
        if (!failure.empty()) break;
        // One transaction per layer: GeoPackage writes it in one go; other drivers ignore it.
        if (out->StartTransaction() != OGRERR_NONE) {
            failure = "Cannot write the layer " + layer.baseName + QuietErrors::last();
            break;
        }
        for (const Feature& f : layer.features) {
            OGRFeature* feature = OGRFeature::CreateFeature(out->GetLayerDefn());
            // Attributes beyond the field list are dropped, and fields without an attribute stay
            // unset. A non-string attribute must hold a double, because std::get throws otherwise.
            // An integer field truncates it, so 3.9 is stored as 3.
            for (std::size_t i = 0; i < f.attributes.size() && i < layer.fields.size(); ++i) {
                const int fi = static_cast<int>(i);
                if (const auto* text = std::get_if<std::string>(&f.attributes[i]))
                    feature->SetField(fi, text->c_str());
                else if (layer.fields[i].decimals > 0)
                    feature->SetField(fi, std::get<double>(f.attributes[i]));
                else feature->SetField(fi, static_cast<int>(std::get<double>(f.attributes[i])));
            }
            // The feature takes ownership of the released geometry, so DestroyFeature frees both.
            if (auto g = makeGeometry(layer.geometry, f)) feature->SetGeometryDirectly(g.release());
            const OGRErr err = out->CreateFeature(feature);
            OGRFeature::DestroyFeature(feature);
            if (err != OGRERR_NONE) {
                failure = "Cannot write a feature of " + layer.baseName + QuietErrors::last();
                break;
            }
        }
        // The transaction is committed even after a feature failed, so that it is closed before
        // the dataset. A failed commit counts only for GeoPackage, and only when nothing failed
        // before it.
        if (out->CommitTransaction() != OGRERR_NONE && failure.empty() &&
            format == ExportFormat::GeoPackage)
            failure = "Cannot finish the layer " + layer.baseName + QuietErrors::last();
        if (!failure.empty()) break;
    }
    // The error is reset before closing, so the check below sees only errors from GDALClose, which
    // is where the dataset is finished on disk.
    CPLErrorReset();
    GDALClose(ds);
    if (CPLGetLastErrorType() >= CE_Failure && failure.empty())
        failure = "Cannot finish " + path + QuietErrors::last();
    if (!failure.empty()) return Status::failure(failure);
    return {};
}

}  // namespace

// Unmangled entry point, found by name when the module is loaded. It hands out writeLayers as the
// OgrLayersWriter.
extern "C" OgrLayersWriter ordovikOgrLayersWriter() { return &writeLayers; }

}  // namespace ov
