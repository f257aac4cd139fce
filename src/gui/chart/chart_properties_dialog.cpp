/*
 * Builds a form holding the chart's header and, for the bottom and left axes, a title, limit spin
 * boxes and two checkboxes, all filled from the chart's current values. apply writes them back and
 * refreshes the chart. Ok applies and then closes, Apply applies and keeps the dialog open, and
 * Cancel closes without writing; edits applied earlier stay on the chart.
 */
#include "gui/chart/chart_properties_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "gui/chart/chart.h"

namespace ov {

ChartPropertiesDialog::ChartPropertiesDialog(Chart& chart, QWidget* parent)
    : QDialog(parent), chart_(chart) {
    setWindowTitle(tr("Chart Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    header_ = new QLineEdit(chart.headerText());
    top->addRow(tr("Header"), header_);
    layout->addLayout(top);

    // The order here sets the meaning of axes_: apply uses the same order, so index 0 is the
    // bottom axis and index 1 the left axis.
    const AxisPosition which[2] = {AxisPosition::Bottom, AxisPosition::Left};
    const char* names[2] = {"Bottom axis", "Left axis"};
    for (int i = 0; i < 2; ++i) {
        ChartAxis& a = chart.axis(which[i]);
        auto* box = new QGroupBox(tr(names[i]));
        auto* form = new QFormLayout(box);
        AxisControls& c = axes_[i];
        c.title = new QLineEdit(a.title());
        auto spin = [](double v) {
            auto* s = new QDoubleSpinBox;
            // The range spans every finite double so no axis limit is clamped. With three decimals
            // a spin box rounds its value, so a manual limit of 0.0004 is shown and written back
            // as 0.
            s->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            s->setDecimals(3);
            s->setValue(v);
            return s;
        };
        c.min = spin(a.minimum());
        c.max = spin(a.maximum());
        c.automatic = new QCheckBox(tr("Automatic limits"));
        c.automatic->setChecked(a.automatic());
        c.inverted = new QCheckBox(tr("Inverted"));
        c.inverted->setChecked(a.inverted());
        form->addRow(tr("Title"), c.title);
        form->addRow(tr("Minimum"), c.min);
        form->addRow(tr("Maximum"), c.max);
        form->addRow(c.automatic);
        form->addRow(c.inverted);
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply |
                                         QDialogButtonBox::Cancel);
    // accepted comes from Ok; apply runs first so the dialog closes only after the chart has been
    // updated.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            [this] { apply(); });
    layout->addWidget(buttons);
}

void ChartPropertiesDialog::apply() {
    chart_.setHeaderText(header_->text());
    const AxisPosition which[2] = {AxisPosition::Bottom, AxisPosition::Left};
    for (int i = 0; i < 2; ++i) {
        ChartAxis& a = chart_.axis(which[i]);
        const AxisControls& c = axes_[i];
        a.setTitle(c.title->text());
        // Direction is written whatever the limit choice below.
        a.setInverted(c.inverted->isChecked());
        // With automatic unchecked, limits are written only when min is strictly below max; for
        // example min 5 and max 5 make no setMinMax call, so the axis keeps the limits it had.
        if (c.automatic->isChecked()) a.setAutomatic(true);
        else if (c.min->value() < c.max->value()) a.setMinMax(c.min->value(), c.max->value());
    }
    // A single refresh after the header and both axes are set.
    chart_.refresh();
}

}  // namespace ov
