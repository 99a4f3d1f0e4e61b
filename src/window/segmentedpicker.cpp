/*
 * Draws a row of checkable tool buttons as one segmented control whose chosen value is a string.
 * Each segment is paired with a value through the parallel lists m_segments and m_values, which
 * addSegment grows together. A click stores that segment's value, rechecks the segments through
 * showValue and emits picked. setValue rechecks without emitting, so code can mirror outside state
 * without echoing it back.
 */
#include "window/segmentedpicker.h"

#include "ui/look.h"
#include "ui/symbols.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace kesu {

SegmentedPicker::SegmentedPicker(const QString &accessibleName, QWidget *parent)
    : QWidget(parent)
{
    setAccessibleName(accessibleName);
    // A plain QWidget subclass needs WA_StyledBackground to paint the style sheet's background and
    // rounded corners.
    setAttribute(Qt::WA_StyledBackground);
    // Styled by class, so callers may name the picker as they like.
    setStyleSheet(
        QStringLiteral(
            "kesu--SegmentedPicker { background: rgba(0, 0, 0, 16); border-radius: 7px; }"
            "kesu--SegmentedPicker QToolButton { border: 1px solid transparent; border-radius: 5px;"
            " background: transparent; padding: 2px 8px; }"
            "kesu--SegmentedPicker QToolButton:checked { background: white; border: 1px solid rgba(0, 0, 0, 38); }"
            "kesu--SegmentedPicker QToolButton:focus { border: 1px solid %1; }")
            .arg(Palette::accent().name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QToolButton *SegmentedPicker::addSegment(const QString &value, const QString &text, const QString &symbol)
{
    auto *segment = new QToolButton(this);
    segment->setCheckable(true);
    segment->setFocusPolicy(Qt::StrongFocus);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // An empty text selects the icon-only form. The symbol name then also serves as the accessible
    // name and is kept in the symbolName property.
    if (text.isEmpty()) {
        segment->setIcon(Symbols::icon(symbol, Palette::ink()));
        segment->setIconSize(QSize(16, 16));
        segment->setToolButtonStyle(Qt::ToolButtonIconOnly);
        segment->setAccessibleName(symbol);
        segment->setProperty("symbolName", symbol);
    } else {
        segment->setText(escapeMnemonic(text));
        segment->setAccessibleName(text);
    }
    layout()->addWidget(segment);
    m_segments.append(segment);
    m_values.append(value);
    // The value is captured by copy, so each segment's click reports its own value however many
    // segments follow.
    connect(segment, &QToolButton::clicked, this, [this, value] {
        m_value = value;
        showValue();
        Q_EMIT picked(value);
    });
    // Rechecking after each addition means a value set before its segment existed shows as chosen
    // once that segment is added.
    showValue();
    return segment;
}

void SegmentedPicker::setSegmentText(int index, const QString &text)
{
    // Only the label changes; the segment keeps its value, so the current choice is unaffected.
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
    // Checks each segment whose value equals m_value and unchecks the rest, so an unmatched value
    // leaves all unchecked.
    for (qsizetype i = 0; i < m_segments.size(); ++i)
        m_segments.at(i)->setChecked(m_values.at(i) == m_value);
}

} // namespace kesu
