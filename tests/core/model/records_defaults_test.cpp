/*
 * Checks the defaults set by the SegyContents, BinaryTrace and horizonpick constructors, and keeps
 * BinaryTrace within 300 bytes.
 */
#include <gtest/gtest.h>

#include "model/horizon_records.h"
#include "model/jpeg2000_segy.h"

namespace ov {

TEST(Records, ConstructorsSetTheDocumentedDefaults) {
    SegyContents s;
    EXPECT_EQ(s.envelope_exponent, 1);
    EXPECT_EQ(s.horizontal_time_line_separation_msec, 250);
    EXPECT_EQ(s.vertical_time_line_separation_sec, 600);
    BinaryTrace t;
    EXPECT_FALSE(t.tx_xSpecified);
    EXPECT_FALSE(t.is_reference_header);
    horizonpick p;
    EXPECT_FALSE(p.line_break);
}

TEST(Records, TraceHeaderStaysCompact) {
    // 100,000 of these are held for a long line.
    EXPECT_LE(sizeof(BinaryTrace), 300u);
}

}  // namespace ov
