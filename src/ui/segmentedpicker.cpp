#include "ui/segmentedpicker.h"

#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/radiogroup.h"
#include "ui/symbols.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopedValueRollback>

namespace kesu {

SegmentedPicker::SegmentedPicker(const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
    , m_group(new RadioGroup(this))
{
    // The group a screen reader names with each segment, and counts its place in.
    setAccessibleName(accessibleName);
    setAccessibleRole(this, QAccessible::Grouping);
    setAttribute(Qt::WA_StyledBackground);
    // Styled by class, so callers may name the picker as they like.
    setStyleSheet(
        QStringLiteral(
            "kesu--SegmentedPicker { background: rgba(0, 0, 0, 16); border-radius: 7px; }"
            "kesu--SegmentedPicker QPushButton { border: 1px solid transparent; border-radius: 5px;"
            " background: transparent; padding: 2px 8px; }"
            "kesu--SegmentedPicker QPushButton:checked { background: white; border: 1px solid rgba(0, 0, 0, 38); }"
            "kesu--SegmentedPicker QPushButton:focus { border: 1px solid %1; }")
            .arg(Palette::accent().name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QAbstractButton *SegmentedPicker::addSegment(const QString &value, const QString &text, const QString &symbol)
{
    // A push button that is auto-exclusive is what assistive technology
    // reads as a radio button; the group makes the row one Tab stop.
    auto *segment = new QPushButton(this);
    segment->setAutoDefault(false);
    m_group->addButton(segment);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (!symbol.isEmpty()) {
        segment->setIcon(Symbols::icon(symbol, Palette::ink()));
        segment->setIconSize(QSize(16, 16));
        segment->setProperty("symbolName", symbol);
    } else {
        segment->setText(escapeMnemonic(text));
    }
    segment->setAccessibleName(text);
    layout()->addWidget(segment);
    m_segments.append(segment);
    m_values.append(value);
    // Toggled, not clicked: an accessibility action toggles without a click.
    connect(segment, &QPushButton::toggled, this, [this, value](bool checked) {
        if (!checked || m_showing)
            return;
        m_value = value;
        Q_EMIT picked(value);
    });
    showValue();
    return segment;
}

void SegmentedPicker::setSegmentText(int index, const QString &text)
{
    if (m_segments.at(index)->icon().isNull())
        m_segments.at(index)->setText(escapeMnemonic(text));
    m_segments.at(index)->setAccessibleName(text);
}

void SegmentedPicker::setValue(const QString &value)
{
    m_value = value;
    showValue();
}

void SegmentedPicker::showValue()
{
    const QScopedValueRollback showing(m_showing, true);
    const qsizetype chosen = m_values.indexOf(m_value);
    m_group->setChecked(chosen < 0 ? nullptr : m_segments.at(chosen));
}

} // namespace kesu
