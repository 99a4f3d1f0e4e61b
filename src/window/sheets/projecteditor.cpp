/*
 * Builds a sheet that creates a project, or edits the one it was given, and writes it only through
 * the store. Typing a name fills the shortcut field with a suggestion until the user edits that
 * field. Each edit of the name or shortcuts, and each change to the store's projects, runs
 * refresh. refresh shows which other projects clash and enables the confirming button only for a
 * non-blank name. The sheet holds the chosen colour index and symbol in its own fields until save.
 * save accepts the sheet only when the store reports success; store errors appear in the error
 * label as they change.
 */
#include "window/sheets/projecteditor.h"

#include "journal/projectmatcher.h"
#include "journal/store.h"
#include "ui/accessibility.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/radiogroup.h"
#include "ui/segmentedpicker.h"
#include "ui/sheetparts.h"
#include "window/model/projectkeys.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesu {

namespace {

// What the four project colours look like, to name their swatches.
const QStringList &colorNames()
{
    // Entry i is the spoken name of swatch i, read with at(), so the list needs an entry for every
    // index the constructor's loop over projectColors makes.
    static const QStringList names = {QStringLiteral("Green colour"), QStringLiteral("Terracotta colour"),
                                      QStringLiteral("Blue colour"), QStringLiteral("Plum colour")};
    return names;
}

// The picker's symbols by what they show.
const QStringList &symbolNames()
{
    // Parallel to ProjectEditor::symbols(): entry i names symbol i for the picker's segments.
    static const QStringList names = {QStringLiteral("Leaf"),       QStringLiteral("Sparkles"),
                                      QStringLiteral("Pencil tip"), QStringLiteral("Laptop"),
                                      QStringLiteral("Camera"),     QStringLiteral("Book")};
    return names;
}

// A project colour as a filled circle; the chosen one wears a ring.
class ColorSwatch : public QAbstractButton
{
public:
    // color is the swatch's index, used both for its fill and to look up its accessible name.
    ColorSwatch(qint64 color, QWidget *parent)
        : QAbstractButton(parent)
        , m_color(color)
    {
        // 38 px holds the outermost ring: a focus ring of radius 18.5 is 37 across, centred in the
        // button.
        setFixedSize(38, 38);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(colorNames().at(color));
    }

protected:
    // Drawn in layers from the centre: a fill of radius 14, a 2 px ink ring at 17 when checked,
    // and a dotted accent ring at 18.5 when focused, so focus and selection can show together.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::project(m_color));
        painter.drawEllipse(centre, 14, 14);
        if (isChecked()) {
            painter.setPen(QPen(Palette::ink(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 17, 17);
        }
        if (hasFocus()) {
            painter.setPen(QPen(Palette::accent(), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 18.5, 18.5);
        }
    }

private:
    qint64 m_color;
};

// Wrapping secondary caption text used for the hints and the conflict line.
PlainLabel *caption(const QString &text, QWidget *parent)
{
    auto *label = new PlainLabel(text, textFont(TextStyle::caption), Palette::secondary(), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Symbol values a project stores, also used as the picker's segment values; the order must match
// symbolNames().
const QStringList &ProjectEditor::symbols()
{
    static const QStringList names = {QStringLiteral("leaf"),       QStringLiteral("sparkles"),
                                      QStringLiteral("pencil.tip"), QStringLiteral("laptopcomputer"),
                                      QStringLiteral("camera"),     QStringLiteral("book")};
    return names;
}

// m_aliasesEdited starts true for an existing project, so its saved shortcuts are never replaced
// by a suggestion; a new project starts at colour 0 and "leaf".
ProjectEditor::ProjectEditor(Store &store, std::optional<Project> project, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_project(std::move(project))
    , m_aliasesEdited(m_project.has_value())
    , m_color(m_project ? m_project->color : 0)
    , m_symbol(m_project ? m_project->symbol : QStringLiteral("leaf"))
{
    setObjectName(QStringLiteral("projectEditor"));

    // 460 wide with its insets; the fixed size the layout sets follows the
    // content's height, and the strut holds it to this width (a fixed width
    // on the sheet alone would be overridden).
    constexpr int sheetWidth = 460;
    constexpr int inset = 30;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(18);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // With a 30 px inset the strut keeps the content 460 − 2·30 = 400 px wide.
    column->addStrut(sheetWidth - 2 * inset);

    auto *title = new PlainLabel(m_project ? QStringLiteral("Your project, your words.")
                                           : QStringLiteral("Make space for a project."),
                                 serifFont(26), Palette::ink(), this);
    // The sheet's title names it for assistive technology.
    setWindowTitle(title->text());
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);

    m_name = new QLineEdit(m_project ? m_project->name : QString(), this);
    m_name->setObjectName(QStringLiteral("name"));
    m_name->setPlaceholderText(QStringLiteral("Project name"));
    m_name->setAccessibleName(QStringLiteral("Project name"));
    column->addWidget(m_name);
    column->addWidget(caption(QStringLiteral("The project name is recognized automatically."), this));

    // Saved shortcuts are joined for editing, e.g. {"et", "edustaja"} becomes "et, edustaja";
    // parsedAliases splits the text again on save.
    m_aliases = new QLineEdit(
        m_project ? m_project->aliases.value_or(QStringList()).join(QStringLiteral(", ")) : QString(), this);
    m_aliases->setObjectName(QStringLiteral("aliases"));
    m_aliases->setPlaceholderText(QStringLiteral("Shortcuts, e.g. et, edustaja"));
    m_aliases->setAccessibleName(QStringLiteral("Shortcuts"));
    column->addWidget(m_aliases);
    auto *aliasesHint = caption(QStringLiteral("Separate shortcuts with commas, e.g. et, edustaja. The project name "
                                               "is recognized automatically."),
                                this);
    // Read out, it would say its last sentence twice with the hint above.
    aliasesHint->setAccessibleName(QStringLiteral("Separate shortcuts with commas, e.g. et, edustaja."));
    column->addWidget(aliasesHint);

    // Starts empty; refresh fills it and shows it only while there is a conflict to name.
    m_conflicts = caption(QString(), this);
    m_conflicts->setObjectName(QStringLiteral("conflicts"));
    m_conflicts->setTextColor(Palette::warning());
    column->addWidget(m_conflicts);

    // One colour of four: read as radio buttons of a group named "Colour",
    // which holds them alone, one Tab stop.
    auto *colorRow = new QWidget(this);
    colorRow->setObjectName(QStringLiteral("colors"));
    colorRow->setAccessibleName(QStringLiteral("Colour"));
    setAccessibleRole(colorRow, QAccessible::Grouping);
    auto *colors = new QHBoxLayout(colorRow);
    colors->setContentsMargins(5, 5, 5, 5);
    auto *colorGroup = new RadioGroup(this);
    for (qint64 i = 0; i < qint64(projectColors.size()); ++i) {
        auto *swatch = new ColorSwatch(i, colorRow);
        colorGroup->addButton(swatch);
        swatch->setObjectName(QStringLiteral("color%1").arg(i));
        colors->addWidget(swatch);
        m_swatches.append(swatch);
    }
    colors->addStretch();
    column->addWidget(colorRow);
    // Checks the starting swatch before the toggled handlers below are connected.
    pickColor(m_color);
    for (qint64 i = 0; i < qint64(m_swatches.size()); ++i) {
        // An accessibility action toggles without a click; a click on the
        // chosen swatch still sets its index.
        connect(m_swatches.at(i), &QAbstractButton::toggled, this, [this, i](bool on) {
            if (on)
                pickColor(i);
        });
        // Also connected to clicked, because clicking the swatch that is already checked emits no
        // toggle.
        connect(m_swatches.at(i), &QAbstractButton::clicked, this, [this, i] { pickColor(i); });
    }

    auto *symbolRow = new QHBoxLayout;
    auto *symbolLabel = new PlainLabel(QStringLiteral("Symbol"), this);
    m_symbolPicker = new SegmentedPicker(QStringLiteral("Symbol"), this);
    m_symbolPicker->setObjectName(QStringLiteral("symbol"));
    // Each segment takes its value and icon from symbols() and its spoken name from symbolNames()
    // at the same index.
    for (qsizetype i = 0; i < symbols().size(); ++i)
        m_symbolPicker->addSegment(symbols().at(i), symbolNames().at(i), symbols().at(i));
    // A symbol from a hand-edited file stays as it is unless one is picked.
    m_symbolPicker->setValue(m_symbol);
    // m_symbol changes only on a pick, which keeps an unknown stored symbol intact when the picker
    // cannot show it.
    connect(m_symbolPicker, &SegmentedPicker::picked, this, [this](const QString &value) { m_symbol = value; });
    symbolLabel->setBuddy(m_symbolPicker);
    symbolRow->addWidget(symbolLabel);
    symbolRow->addWidget(m_symbolPicker, 1);
    column->addLayout(symbolRow);

    m_confirm = addSheetButtons(*this, column, m_project ? QStringLiteral("Save") : QStringLiteral("Create")).confirm;
    // Enter reaches save through keyPressEvent as well; both paths end in the same store call.
    connect(m_confirm, &QPushButton::clicked, this, &ProjectEditor::save);

    m_error = new PlainLabel(QString(), textFont(TextStyle::caption), Palette::error(), this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    // Connected after the fields are filled, so construction does not trigger a suggestion;
    // refresh is called explicitly at the end instead.
    connect(m_name, &QLineEdit::textChanged, this, &ProjectEditor::nameChanged);
    // textEdited: only the user's own typing (or clearing) takes the field over.
    connect(m_aliases, &QLineEdit::textEdited, this, [this] {
        m_aliasesEdited = true;
        refresh();
    });
    // Another project gaining or losing a shortcut can add or remove a conflict while the sheet is
    // open.
    connect(&m_store, &Store::projectsChanged, this, &ProjectEditor::refresh);
    connect(&m_store, &Store::errorChanged, this, &ProjectEditor::showError);

    setTabOrder(m_name, m_aliases);
    // Sets the conflict line and the button state for the pre-filled fields, then shows any error
    // the store already holds.
    refresh();
    showError();
}

QStringList ProjectEditor::parsedAliases() const
{
    // Parsed afresh on every call, so conflicts and saves always use the field's current text.
    return ProjectMatcher::parseAliasInput(m_aliases->text());
}

void ProjectEditor::nameChanged(const QString &name)
{
    // setText emits textChanged but not textEdited, so a suggestion does not mark the shortcuts as
    // the user's own.
    if (!m_aliasesEdited)
        m_aliases->setText(ProjectMatcher::suggestedAlias(name));
    refresh();
}

void ProjectEditor::refresh()
{
    // The edited project's own id is passed so that its current name and shortcuts do not count as
    // a clash.
    const QString line =
        conflictLine(conflictingProjects(m_name->text(), parsedAliases(), m_store.projects(),
                                         m_project ? std::optional<QUuid>(m_project->id) : std::nullopt));
    m_conflicts->setText(line);
    m_conflicts->setVisible(!line.isEmpty());
    // Only a non-blank name enables saving: "  " trims to empty and leaves the button disabled.
    m_confirm->setEnabled(!m_name->text().trimmed().isEmpty());
}

void ProjectEditor::showError()
{
    const auto &error = m_store.error();
    showAnnounced(m_error, error);
}

// m_color keeps the value as given, while the swatch at projectColorIndex(color) is checked and
// every other swatch is unchecked.
void ProjectEditor::pickColor(qint64 color)
{
    m_color = color;
    for (qsizetype i = 0; i < m_swatches.size(); ++i)
        m_swatches.at(i)->setChecked(std::size_t(i) == projectColorIndex(color));
}

void ProjectEditor::save()
{
    // Repeats refresh's rule, because save is public and can be called while the button is
    // disabled.
    if (m_name->text().trimmed().isEmpty())
        return;
    bool saved;
    if (m_project)
        saved = m_store.updateProject(*m_project, m_name->text(), m_color, m_symbol, parsedAliases());
    else
        saved = m_store.addProject(m_name->text(), m_color, m_symbol, parsedAliases()).has_value();
    // A refused or failed save leaves the sheet open with its fields as typed; the store's error
    // shows through showError.
    if (saved)
        accept();
}

void ProjectEditor::keyPressEvent(QKeyEvent *event)
{
    // Return is the confirming button's key and nothing else's.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        // The key is consumed even when saving is disabled, so QDialog never handles Return
        // itself.
        if (m_confirm->isEnabled())
            save();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kesu
