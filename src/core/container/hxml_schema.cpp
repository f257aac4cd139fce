// Field tables of the interpretation record (the hxml document) and its codec entry points.
#include "container/xml_document.h"
#include "model/horizon_records.h"

namespace ov {
namespace xml {

template <>
struct DocumentRoot<horizontoplevel> {
    static constexpr const char* name = "horizon_x0020_top_x0020_level";
    static constexpr std::string_view ns = horizonsNamespace;
};

template <>
const RecordTable& tableOf<horizontoplevel>();
template <>
const RecordTable& tableOf<horizongroup>();
template <>
const RecordTable& tableOf<horizon>();
template <>
const RecordTable& tableOf<horizonpick>();
template <>
const RecordTable& tableOf<horizongroupPointmarkers>();
template <>
const RecordTable& tableOf<horizongroupPointmarkersMarker>();
template <>
const RecordTable& tableOf<horizongroupFramedescription>();
template <>
const RecordTable& tableOf<tieLines>();
template <>
const RecordTable& tableOf<tieLinesIntersectinglines>();
template <>
const RecordTable& tableOf<tieLinesIntersectinglinesLineintercepts>();
template <>
const RecordTable& tableOf<markers0>();
template <>
const RecordTable& tableOf<tieLinesCoincidentlines>();
template <>
const RecordTable& tableOf<tieLinesCoincidentlinesHorizons>();
template <>
const RecordTable& tableOf<tieLinesCoincidentlinesHorizonsVertices>();

template <>
const RecordTable& tableOf<horizontoplevel>() {
    using R = horizontoplevel;
    static const auto t = makeTable({records<&R::group>("group")});
    return t;
}

template <>
const RecordTable& tableOf<horizongroup>() {
    using R = horizongroup;
    static const auto t = makeTable({
        record<&R::tieline>("tieline"),
        text<&R::version>("version"),
        records<&R::framedescription>("frame_x0020_description"),
        records<&R::pointmarkers>("point_x0020_markers"),
        text<&R::groupname>("group_x0020_name"),
        records<&R::horizons>("horizons"),
        text<&R::sourceordovikfile>("source_x0020_ordovik_x0020_file"),
    });
    return t;
}

template <>
const RecordTable& tableOf<horizon>() {
    using R = horizon;
    static const auto t = makeTable({
        text<&R::mapper>("mapper"),
        value<&R::datemodified>("date_x0020_modified"),
        optionalValue<&R::datecreated>("date_x0020_created", OV_SPECIFIED(R, datecreated)),
        records<&R::picks>("picks"),
        text<&R::color>("color"),
        text<&R::description>("description"),
        text<&R::horizon_name>("horizon_name"),
    });
    return t;
}

template <>
const RecordTable& tableOf<horizonpick>() {
    using R = horizonpick;
    static const auto t = makeTable({
        valueWithDefault<&R::line_break>("line_break", 0),
        value<&R::y>("y"),
        value<&R::x>("x"),
    });
    return t;
}

template <>
const RecordTable& tableOf<horizongroupPointmarkers>() {
    using R = horizongroupPointmarkers;
    static const auto t = makeTable({
        optionalValue<&R::lon>("lon", OV_SPECIFIED(R, lon)),
        optionalValue<&R::lat>("lat", OV_SPECIFIED(R, lat)),
        record<&R::marker>("marker"),
        text<&R::comment>("comment"),
        value<&R::tracenumber>("trace_x0020_number"),
        value<&R::ytime>("y_x0020_time"),
        value<&R::xtime>("x_x0020_time"),
    });
    return t;
}

template <>
const RecordTable& tableOf<horizongroupPointmarkersMarker>() {
    using R = horizongroupPointmarkersMarker;
    static const auto t = makeTable({
        text<&R::type>("type"),
        value<&R::color>("color"),
        value<&R::size>("size"),
    });
    return t;
}

template <>
const RecordTable& tableOf<horizongroupFramedescription>() {
    using R = horizongroupFramedescription;
    static const auto t = makeTable({
        text<&R::description>("description"),
        text<&R::lastauthor>("last_x0020_author"),
        value<&R::lastdatemodified>("last_x0020_date_x0020_modified"),
        text<&R::orginalauthor>("orginal_x0020_author"),
        value<&R::datecreated>("date_x0020_created"),
        value<&R::ytimemax>("y_x0020_time_x0020_max"),
        value<&R::ytimemin>("y_x0020_time_x0020_min"),
        value<&R::xtimemax>("x_x0020_time_x0020_max"),
        value<&R::xtimemin>("x_x0020_time_x0020_min"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLines>() {
    using R = tieLines;
    static const auto t = makeTable({
        text<&R::filename>("filename"),
        records<&R::intersectinglines>("intersecting_x0020_lines"),
        records<&R::coincidentlines>("coincident_x0020_lines"),
        value<&R::static_correctionmsec>("static_correctionmsec"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLinesIntersectinglines>() {
    using R = tieLinesIntersectinglines;
    static const auto t = makeTable({
        records<&R::lineintercepts>("line_x0020_intercepts"),
        text<&R::filename>("filename"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLinesIntersectinglinesLineintercepts>() {
    using R = tieLinesIntersectinglinesLineintercepts;
    static const auto t = makeTable({
        value<&R::y>("y"),
        value<&R::x>("x"),
        value<&R::tracenumberline>("trace_x0020_number_x0020_line"),
        records<&R::horizonIntercepts>("horizonIntercepts"),
        value<&R::tracenumberreference>("trace_x0020_number_x0020_reference"),
    });
    return t;
}

template <>
const RecordTable& tableOf<markers0>() {
    using R = markers0;
    static const auto t = makeTable({
        value<&R::showsymbol>("show_x0020_symbol"),
        text<&R::symbolcolor>("symbol_x0020_color"),
        text<&R::symbolsize>("symbol_x0020_size"),
        text<&R::symbol>("symbol"),
        value<&R::twt>("twt_x0020_"),
        text<&R::label>("label"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLinesCoincidentlines>() {
    using R = tieLinesCoincidentlines;
    static const auto t = makeTable({
        records<&R::horizons>("horizons"),
        text<&R::filename>("filename"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLinesCoincidentlinesHorizons>() {
    using R = tieLinesCoincidentlinesHorizons;
    static const auto t = makeTable({
        records<&R::vertices>("vertices"),
        text<&R::label>("label"),
    });
    return t;
}

template <>
const RecordTable& tableOf<tieLinesCoincidentlinesHorizonsVertices>() {
    using R = tieLinesCoincidentlinesHorizonsVertices;
    static const auto t = makeTable({
        value<&R::y>("y"),
        value<&R::x>("x"),
    });
    return t;
}

}  // namespace xml

OV_XML_DOCUMENT(horizontoplevel)

}  // namespace ov
