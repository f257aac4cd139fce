#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include "support/ordovik_file_builder.h"
#include "support/test_data.h"

namespace {

// Runs the built `ordovik` command; its render step starts the Qt-linked renderer beside it.
int ordovik(const QStringList& args, QString* err = nullptr) {
    QProcess p;
    p.start(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik"), args);
    if (!p.waitForFinished(120000)) return -1;
    if (err) *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace

TEST(RenderCommand, RendersAViewAtTheRequestedSizeAndRefusesBadRequests) {
    if (!QFileInfo::exists(QStringLiteral(ORDOVIK_BINARY_DIR "/src/cli/ordovik-render")))
        GTEST_SKIP() << "ordovik-render is not built";
    const std::string dir = ov::test::makeTempDir("ordovik-render-");
    const QString line = QString::fromStdString(dir + "/line.jp2");
    ov::test::OrdovikFileParams p;
    p.image.width = 300;
    p.image.height = 200;
    ov::test::buildOrdovikFile(line.toStdString(), p);

    const QString out = QString::fromStdString(dir + "/view.png");
    QString err;
    ASSERT_EQ(ordovik({"render", line, out, "--traces", "20", "120", "--twt", "1", "8", "--size",
                       "800x300"},
                      &err),
              0)
        << err.toStdString();
    const QImage shot(out);
    EXPECT_EQ(shot.size(), QSize(800, 300));
    // Not blank: the section's greys are there.
    int dark = 0;
    for (int x = 100; x < 700; x += 7) dark += qGray(shot.pixel(x, 150)) < 128;
    EXPECT_GT(dark, 3);

    EXPECT_EQ(ordovik({"render", line}, &err), 2);
    EXPECT_TRUE(err.contains("Usage")) << err.toStdString();
    EXPECT_EQ(ordovik({"render", line, out, "--twt", "5000", "6000"}, &err), 1);
    EXPECT_TRUE(err.contains("outside the section")) << err.toStdString();
    EXPECT_EQ(ordovik({"render", QString::fromStdString(dir + "/missing.jp2"), out}, &err), 1);
    EXPECT_EQ(ordovik({"render", "--help"}), 0);
}
