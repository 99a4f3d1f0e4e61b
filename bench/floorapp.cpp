// The least a Qt program can do for each thing kesu_appbench measures, driven
// and watched the same way, so each figure of Kesu stands beside its floor
// from the same run:
//   kesu_floor label FILE         reads the file, shows its size in a label
//   kesu_floor stack              a column of buttons switching a QStackedWidget
//   kesu_floor write FILE TARGET  on each key press writes FILE's bytes to
//                                 TARGET through the journal's atomic writer
#include "platform/fileio.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class Writer : public QLabel
{
public:
    Writer(QByteArray bytes, QString target)
        : QLabel(QStringLiteral("Press a key to write %1 bytes").arg(bytes.size()))
        , m_bytes(std::move(bytes))
        , m_target(std::move(target))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->isAutoRepeat())
            return;
        QString description;
        if (!kesu::writeFileAtomically(m_target, m_bytes, &description))
            std::fprintf(stderr, "%s\n", qPrintable(description));
    }

private:
    QByteArray m_bytes;
    QString m_target;
};

QWidget *stack()
{
    auto *window = new QWidget;
    auto *row = new QHBoxLayout(window);
    row->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget;
    column->setFixedWidth(210);
    // Button i is centred 15 + 40 i pixels from the top: the benchmark clicks there.
    auto *buttons = new QVBoxLayout(column);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    auto *pages = new QStackedWidget;
    const QStringList names = {QStringLiteral("Your day"), QStringLiteral("Your week"), QStringLiteral("Fetch"),
                               QStringLiteral("Tasks"),    QStringLiteral("Ideas"),     QStringLiteral("Projects"),
                               QStringLiteral("History"),  QStringLiteral("Archive")};
    for (const QString &name : names) {
        auto *button = new QPushButton(name);
        button->setFixedHeight(30);
        buttons->addWidget(button);
        auto *page = new QWidget;
        auto *lines = new QVBoxLayout(page);
        for (int i = 0; i < 12; ++i)
            lines->addWidget(new QLabel(QStringLiteral("%1 · line %2 of a page that shows some text").arg(name).arg(i)));
        const int index = pages->addWidget(page);
        QObject::connect(button, &QPushButton::clicked, pages, [pages, index] { pages->setCurrentIndex(index); });
    }
    buttons->addStretch(1);
    row->addWidget(column);
    row->addWidget(pages, 1);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget *window = nullptr;
    if (mode == QLatin1String("label") && argc > 2) {
        window = new QLabel(QStringLiteral("%1 bytes").arg(contents(QString::fromLocal8Bit(argv[2])).size()));
    } else if (mode == QLatin1String("stack")) {
        window = stack();
    } else if (mode == QLatin1String("write") && argc > 3) {
        window = new Writer(contents(QString::fromLocal8Bit(argv[2])), QString::fromLocal8Bit(argv[3]));
    } else {
        std::fputs("usage: kesu_floor label FILE | stack | write FILE TARGET\n", stderr);
        return 2;
    }
    window->resize(1150, 800);
    window->show();
    const int status = app.exec();
    delete window;
    return status;
}
