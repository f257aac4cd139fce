#pragma once
#include <string>
#include <variant>
#include <vector>

namespace ov {

// One layer as every writer sees it: its fields and geometry are described once here, and the
// Shapefile, GeoPackage and KML writers all take the same description, so the three forms
// cannot drift apart. A feature carries its shape and its attributes together, so shape and
// attribute counts are equal by construction.

// dBASE field kinds: C is text, N a number (an integer when it has no decimals).
struct FieldDescription {
    std::string name;  // as the layer names it; the dBASE table keeps its first ten letters
    char type = 'C';
    int width = 0;
    int decimals = 0;
};

// Shape types of the Shapefile format, which also name the other formats' geometry.
enum class LayerGeometry {
    Point = 1,          // X, Y
    PolyLine = 3,       // X, Y, one part
    PolyLineZM = 13,    // X, Y, Z, M, one part
    MultiPointZM = 18,  // X, Y, Z, M
    PointM = 21,        // X, Y, M
};

using AttributeValue = std::variant<std::string, double>;

struct Feature {
    std::vector<double> x, y, z, m;          // z and m only for geometries that carry them
    std::vector<AttributeValue> attributes;  // one per field, text for C, number for N
};

struct Layer {
    std::string baseName;  // file name without extension, e.g. "line_2011_nav"
    std::string suffix;    // "_nav", "_mark", "_sections" or "_hor": the table name's tail
    LayerGeometry geometry = LayerGeometry::PolyLine;
    std::vector<FieldDescription> fields;
    std::vector<Feature> features;
};

}  // namespace ov
