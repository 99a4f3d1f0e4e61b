/*
 * Builds the welcome guide: a header with a language picker, a hero, feature cards, a box of first
 * steps, four collapsible sections and a footer, whose buttons run callbacks the caller passes in.
 * Each guide text is made as an empty label or button plus a closure in m_texts. retranslate runs
 * every closure, so a new guide language or shortcut rewrites all texts in place without
 * rebuilding any widget. GuideSection pairs a disclosure toggle with a body whose visibility
 * follows the toggle. Picking a language only writes the setting, and the Settings::changed
 * handler then rereads it and retranslates.
 */
#include "window/pages/welcomeview.h"

#include "fetch/fetchrules.h"
#include "platform/settings.h"
#include "ui/adaptivegrid.h"
#include "ui/dogmark.h"
#include "ui/look.h"
#include "ui/plainlabel.h"
#include "ui/segmentedpicker.h"
#include "ui/symbols.h"
#include "ui/symbolwidgets.h"
#include "ui/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kesu {

namespace {

QFont monospaceFont(int pixelSize, QFont::Weight weight)
{
    QFont font;
    // DejaVu Sans Mono is tried first, then the generic family; the style hint lets Qt fall back
    // to some fixed-width font when neither is found.
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// A sample command to read and copy: a Tab stop, selectable by keyboard,
// ringed while it has the focus.
void makeSample(QLabel *label)
{
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // StrongFocus makes the sample a Tab stop. The transparent 2-pixel border keeps room for the
    // focus ring, so the text does not shift when the ring appears.
    label->setFocusPolicy(Qt::StrongFocus);
    label->setStyleSheet(QStringLiteral("QLabel { border: 2px solid transparent; border-radius: 4px; }"
                                        "QLabel:focus { border-color: %1; }")
                             .arg(cssColor(Palette::focusRing())));
}

QFont withWeight(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// The hero's introduction wants 4 points between its lines, which only a
// text document can give a label; the text is ours, never the user's.
QString spacedText(const QString &text)
{
    // The label renders rich text, so the guide text is HTML-escaped to show exactly as written
    // inside the styled div.
    return QStringLiteral("<div style=\"line-height:121%\">") + text.toHtmlEscaped() + QStringLiteral("</div>");
}

// A step's number on a small accent disc.
class StepNumber : public QLabel
{
public:
    StepNumber(const QString &number, QWidget *parent)
        : QLabel(number, parent)
    {
        setTextFormat(Qt::PlainText);
        // A fixed square makes the ellipse drawn in paintEvent a circle.
        setFixedSize(27, 27);
        setAlignment(Qt::AlignCenter);
        setFont(systemFont(13, QFont::DemiBold));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(Palette::accent(), 0.12));
        painter.drawEllipse(QRectF(rect()));
        // The disc is drawn first and the painter ended before QLabel paints the number on top,
        // since a widget takes only one active painter at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins = {})
{
    auto *layout = new QVBoxLayout(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

} // namespace

// The toggle's openChanged drives setExpanded, which keeps the body's visibility in step; every
// section starts collapsed.
GuideSection::GuideSection(int spacing, int spaceAbove, QWidget *parent)
    : QWidget(parent)
    , m_toggle(new DisclosureButton(Palette::secondary(), 13, this))
    , m_body(new QWidget(this))
{
    m_toggle->setObjectName(QStringLiteral("sectionToggle"));
    m_toggle->setFont(textFont(TextStyle::body));
    styleButton(m_toggle, ButtonStyle::plain, Palette::ink());
    connect(m_toggle, &DisclosureButton::openChanged, this, &GuideSection::setExpanded);

    auto *layout = column(this, 0);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    layout->addWidget(m_body);
    // The body is indented 20 pixels and gets spaceAbove as its top margin below the toggle.
    m_content = column(m_body, spacing, QMargins(20, spaceAbove, 0, 0));
    setExpanded(false);
}

void GuideSection::setTitle(const QString &title)
{
    // Only the visible text is mnemonic-escaped; the accessible name keeps the raw title, and
    // title() returns it.
    m_toggle->setText(escapeMnemonic(title));
    m_toggle->setAccessibleName(title);
}

QString GuideSection::title() const
{
    return m_toggle->accessibleName();
}

bool GuideSection::isExpanded() const
{
    return m_toggle->isOpen();
}

// Reached both from the toggle's signal and directly from startAfresh and the constructor, so the
// body's visibility is set here for both routes.
void GuideSection::setExpanded(bool expanded)
{
    m_toggle->setOpen(expanded);
    m_body->setVisible(expanded);
}

QAbstractButton *GuideSection::toggle() const
{
    return m_toggle;
}

WelcomeView::WelcomeView(Settings &settings, QString shortcut, std::function<void()> onCapture,
                         std::function<void()> onProject, std::function<void()> onFetch, std::function<void()> onFinish,
                         std::optional<std::function<void()>> onTasks, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_shortcut(std::move(shortcut))
    , m_onCapture(std::move(onCapture))
    , m_onProject(std::move(onProject))
    , m_onFetch(std::move(onFetch))
    , m_onFinish(std::move(onFinish))
    , m_onTasks(std::move(onTasks))
{
    setObjectName(QStringLiteral("welcomeView"));
    // m_language is read from the settings before any text closure can run.
    readLanguage();

    auto *page = column(this, 26);
    page->addWidget(header());
    page->addWidget(hero());
    page->addWidget(cards());
    page->addWidget(stepsBox());
    // Sections are built in this order, and startAfresh opens only the first, the typing section.
    m_sections = {typingSection(), fetchSection(), tasksSection(), dataSection()};
    for (GuideSection *s : m_sections)
        page->addWidget(s);
    startAfresh();
    page->addWidget(footer());
    page->addStretch(1);

    // Other settings changes are ignored; only the guide language triggers a reread and a full
    // retranslate.
    connect(&m_settings, &Settings::changed, this, [this](const QString &key) {
        if (key != SettingKeys::guideLanguage.key)
            return;
        readLanguage();
        retranslate();
    });
    // The first fill of every registered text; until now each label and button is empty.
    retranslate();
}

WelcomeView::~WelcomeView() = default;

QList<GuideSection *> WelcomeView::sections() const
{
    return {m_sections.begin(), m_sections.end()};
}

void WelcomeView::startAfresh()
{
    // Collapses every section but the front one, whatever the user opened before.
    for (GuideSection *s : m_sections)
        s->setExpanded(s == m_sections.front());
}

void WelcomeView::setShortcut(const QString &shortcut)
{
    // An unchanged shortcut skips rerunning every text closure.
    if (shortcut == m_shortcut)
        return;
    m_shortcut = shortcut;
    retranslate();
}

void WelcomeView::readLanguage()
{
    m_language = guideLanguageFrom(m_settings.text(SettingKeys::guideLanguage));
}

void WelcomeView::retranslate()
{
    for (const auto &apply : std::as_const(m_texts))
        apply();
    // The picker is set to match the language read, including one set from elsewhere through the
    // settings.
    m_languagePicker->setValue(guideLanguageValue(m_language));
}

QLabel *WelcomeView::label(const GuideText &text, const QFont &font, const QColor &color, bool wraps)
{
    // The GuideText is copied into the closure and m_language is read when it runs, so each
    // retranslate picks the current language.
    return label([this, text] { return text.in(m_language); }, font, color, wraps);
}

QLabel *WelcomeView::label(std::function<QString()> text, const QFont &font, const QColor &color, bool wraps)
{
    auto *shown = new PlainLabel(QString(), font, color, this);
    shown->setWordWrap(wraps);
    // The label stays empty until retranslate runs this closure.
    m_texts.append([shown, text = std::move(text)] { shown->setText(text()); });
    return shown;
}

QAbstractButton *WelcomeView::button(const GuideText &text, bool prominent, const std::function<void()> &action,
                                     const QString &symbol)
{
    auto *pressed = new QPushButton(this);
    styleButton(pressed, prominent ? ButtonStyle::borderedProminent : ButtonStyle::bordered, Palette::accent(),
                ControlSize::large);
    if (!symbol.isEmpty()) {
        // The icon is white on the filled prominent button and in accent color on the bordered
        // one.
        pressed->setIcon(Symbols::icon(symbol, prominent ? QColor(Qt::white) : Palette::accent()));
        pressed->setIconSize(QSize(13, 13));
    }
    // The action is copied into the connection.
    connect(pressed, &QPushButton::clicked, this, [action] { action(); });
    // Both the visible text and the accessible name follow the language; only the visible text is
    // mnemonic-escaped.
    m_texts.append([this, pressed, text] {
        pressed->setText(escapeMnemonic(text.in(m_language)));
        pressed->setAccessibleName(text.in(m_language));
    });
    return pressed;
}

QWidget *WelcomeView::card(const GuideCard &texts)
{
    auto *box = new RoundedBox(this);
    box->setObjectName(QStringLiteral("featureCard"));
    box->setFill(withOpacity(Palette::accent(), 0.07));
    box->setRadius(15);
    box->setMinimumHeight(150);
    auto *layout = column(box, 10, QMargins(18, 18, 18, 18));
    auto *symbol = new SymbolView(QString::fromUtf16(texts.icon), pixelSize(TextStyle::title2) + 3, box);
    symbol->setColor(Palette::accent());
    layout->addWidget(symbol);
    layout->addWidget(label(texts.title, serifFont(20), Palette::ink()));
    layout->addWidget(label(texts.text, textFont(TextStyle::callout), Palette::secondary()));
    layout->addStretch(1);
    return box;
}

// Title and detail come from closures, not fixed texts, so a step can depend on the language and
// on the shortcut.
QWidget *WelcomeView::step(const QString &number, std::function<QString()> title, std::function<QString()> detail)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("step"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(new StepNumber(number, row), 0, Qt::AlignTop);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(6);
    lines->addWidget(label(std::move(title), withWeight(textFont(TextStyle::body), QFont::Medium), Palette::ink()));
    lines->addWidget(label(std::move(detail), textFont(TextStyle::callout), Palette::secondary()));
    layout->addLayout(lines, 1);
    return row;
}

QWidget *WelcomeView::step(const QString &number, const GuideStep &texts)
{
    // Turns a step's two guide texts into closures for the general step.
    return step(
        number, [this, t = texts.title] { return text(t); }, [this, d = texts.detail] { return text(d); });
}

QWidget *WelcomeView::syntax(const GuideSyntax &row)
{
    auto *box = new RoundedBox(this);
    box->setObjectName(QStringLiteral("syntaxRow"));
    box->setFill(QColor(255, 255, 255, 178));
    box->setRadius(8);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(16);
    auto *code = new PlainLabel(QString::fromUtf16(row.code),
                                monospaceFont(pixelSize(TextStyle::callout), QFont::DemiBold), Palette::ink(), box);
    // Text to read beside its meaning, no control: selectable by the pointer only.
    code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A fixed width lines up the meanings of all syntax rows in one column.
    code->setFixedWidth(34);
    code->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(code, 0, Qt::AlignTop);
    layout->addWidget(label(row.label, textFont(TextStyle::callout), Palette::ink()), 1, Qt::AlignTop);
    return box;
}

GuideSection *WelcomeView::section(const GuideText &title, int spacing, int spaceAbove)
{
    auto *s = new GuideSection(spacing, spaceAbove, this);
    // A section title is translated through m_texts like every other text.
    m_texts.append([this, s, title] { s->setTitle(title.in(m_language)); });
    return s;
}

QWidget *WelcomeView::header()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new SymbolLabel(QStringLiteral("book.closed"), QString(), TextStyle::caption, row);
    title->setColor(Palette::secondary());
    m_texts.append([this, title] { title->setText(text(guide::header)); });
    layout->addWidget(title);
    layout->addStretch(1);
    // The picker's own name holds both languages and is never retranslated.
    m_languagePicker = new SegmentedPicker(QStringLiteral("Language / Kieli"), row);
    m_languagePicker->setObjectName(QStringLiteral("languagePicker"));
    m_languagePicker->addSegment(QStringLiteral("en"), QStringLiteral("English"));
    m_languagePicker->addSegment(QStringLiteral("fi"), QStringLiteral("Suomi"));
    m_languagePicker->setFixedWidth(175);
    // Picking only writes the setting; the constructor's Settings::changed handler then applies
    // the language.
    connect(m_languagePicker, &SegmentedPicker::picked, this,
            [this](const QString &value) { m_settings.setText(SettingKeys::guideLanguage, value); });
    layout->addWidget(m_languagePicker);
    return row;
}

QWidget *WelcomeView::hero()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(24);
    layout->addWidget(new DogMark(76, row), 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(12);
    auto *title = label(guide::heroTitle, serifFont(35, QFont::Medium), Palette::ink());
    title->setObjectName(QStringLiteral("heroTitle"));
    texts->addWidget(title);
    // A plain QLabel with rich text, for the line spacing of spacedText; its palette's WindowText
    // sets the text color.
    auto *intro = new QLabel(row);
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setFont(systemFont(16));
    QPalette pal = intro->palette();
    pal.setColor(QPalette::WindowText, Palette::secondary());
    intro->setPalette(pal);
    m_texts.append([this, intro] { intro->setText(spacedText(text(guide::heroIntro))); });
    texts->addWidget(intro);
    layout->addLayout(texts, 1);
    return row;
}

QWidget *WelcomeView::cards()
{
    auto *grid = new QWidget(this);
    grid->setObjectName(QStringLiteral("featureCards"));
    auto *layout = new AdaptiveGridLayout(200, 14, grid);
    for (const GuideCard &c : guide::cards)
        layout->addWidget(card(c));
    return grid;
}

QWidget *WelcomeView::stepsBox()
{
    auto *box = new RoundedBox(this);
    box->setObjectName(QStringLiteral("stepsBox"));
    box->setFill(QColor(255, 255, 255, 191));
    box->setRadius(18);
    auto *layout = column(box, 18, QMargins(24, 24, 24, 24));
    layout->addWidget(label(guide::stepsHeading, serifFont(24), Palette::ink()));
    // Step 1's title includes m_shortcut at each retranslate, so setShortcut updates it.
    layout->addWidget(step(
        QStringLiteral("1"), [this] { return quickCaptureTitle(m_language, m_shortcut); },
        [this] { return text(guide::stepsCaptureDetail); }));
    layout->addWidget(step(QStringLiteral("2"), guide::laterSteps[0]));
    layout->addWidget(step(QStringLiteral("3"), guide::laterSteps[1]));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(button(guide::tryCapture, true, m_onCapture, QStringLiteral("plus")));
    buttons->addWidget(button(guide::createProject, false, m_onProject));
    buttons->addStretch(1);
    layout->addLayout(buttons);
    return box;
}

GuideSection *WelcomeView::typingSection()
{
    GuideSection *s = section(guide::typingTitle, 18, 14);
    QVBoxLayout *c = s->content();
    c->addWidget(label(guide::typingIntro, textFont(TextStyle::body), Palette::ink()));
    c->addWidget(step(QStringLiteral("1"), guide::typingShortcut));
    // The same create-project action as in the steps box, through m_onProject.
    c->addWidget(button(guide::createProject, false, m_onProject), 0, Qt::AlignLeft);
    c->addWidget(step(
        QStringLiteral("2"), [this] { return text(guide::typingWriteTitle); },
        [this] { return pressShortcutDetail(m_language, m_shortcut); }));

    auto *example = new RoundedBox(this);
    example->setObjectName(QStringLiteral("example"));
    example->setFill(withOpacity(Palette::accent(), 0.10));
    example->setRadius(10);
    auto *exampleLayout = column(example, 0, QMargins(16, 16, 16, 16));
    // The sample line depends on the language and goes through makeSample, so the keyboard can
    // reach and select it.
    QLabel *line = label([this] { return exampleLine(m_language); },
                         monospaceFont(pixelSize(TextStyle::title3), QFont::Normal), Palette::ink());
    makeSample(line);
    exampleLayout->addWidget(line);
    c->addWidget(example);

    auto *legend = new QVBoxLayout;
    legend->setSpacing(8);
    for (const GuideText &l : guide::legend)
        legend->addWidget(label(l, textFont(TextStyle::callout), Palette::ink()));
    c->addLayout(legend);
    c->addWidget(step(QStringLiteral("3"), guide::typingCheck));
    c->addWidget(label(guide::typeTableHeading, textFont(TextStyle::headline), Palette::ink()));
    for (const GuideSyntax &row : guide::typeRows)
        c->addWidget(syntax(row));
    c->addWidget(label(guide::typingClosing, textFont(TextStyle::callout), Palette::secondary()));
    return s;
}

GuideSection *WelcomeView::fetchSection()
{
    GuideSection *s = section(guide::fetchTitle, 16, 12);
    QVBoxLayout *c = s->content();
    c->addWidget(label(guide::fetchIntro, textFont(TextStyle::body), Palette::ink()));
    // Fetch steps are numbered from their index plus one: three steps get 1, 2 and 3.
    for (qsizetype i = 0; i < qsizetype(guide::fetchSteps.size()); ++i)
        c->addWidget(step(QString::number(i + 1), guide::fetchSteps[std::size_t(i)]));
    c->addWidget(button(guide::openFetch, false, m_onFetch), 0, Qt::AlignLeft);
    c->addWidget(label(
        [this] {
            QStringList hosts;
            // The host list is rebuilt from FetchRules::hosts at every retranslate; only the
            // second item of each pair is used.
            for (const auto &[source, host] : FetchRules::hosts())
                hosts.append(host);
            return browserNote(m_language, hosts);
        },
        textFont(TextStyle::caption), Palette::secondary()));
    return s;
}

GuideSection *WelcomeView::tasksSection()
{
    GuideSection *s = section(guide::tasksTitle, 12, 12);
    QVBoxLayout *c = s->content();
    for (const GuideText &t : guide::tasksTexts)
        c->addWidget(label(t, textFont(TextStyle::body), Palette::ink()));
    // Without an onTasks callback, the tasks section has texts but no button.
    if (m_onTasks)
        c->addWidget(button(guide::openTasks, false, *m_onTasks), 0, Qt::AlignLeft);
    return s;
}

GuideSection *WelcomeView::dataSection()
{
    GuideSection *s = section(guide::dataTitle, 12, 12);
    QVBoxLayout *c = s->content();
    for (const GuideText &t : guide::dataTexts)
        c->addWidget(label(t, textFont(TextStyle::body), Palette::ink()));
    c->addWidget(label(guide::testBuild, textFont(TextStyle::body), Palette::secondary()));
    return s;
}

QWidget *WelcomeView::footer()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // wraps is false here, so the footer text stays on one line beside the button.
    layout->addWidget(label(guide::footer, textFont(TextStyle::caption), Palette::secondary(), false));
    layout->addStretch(1);
    layout->addWidget(button(guide::goToDay, true, m_onFinish));
    return row;
}

} // namespace kesu
