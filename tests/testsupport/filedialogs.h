#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

// Driving the real file dialogs, which run their own modal loop.
namespace testsupport {

// Acts on the modal file dialog once it is up, from inside its own loop.
inline void whenShown(std::function<void(QFileDialog *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// The field a name is typed into.
inline QLineEdit *nameField(QFileDialog *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Types a name as the user does (replacing what is there) and presses
// Return; true when that closed the dialog.
inline bool typeAndReturn(QFileDialog *dialog, const QString &name)
{
    QLineEdit *field = nameField(dialog);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, name);
    QTest::keyClick(field, Qt::Key_Return);
    return !dialog->isVisible();
}

// Cancels a dialog the test expected to have closed, so a fault fails the
// test instead of leaving it waiting; true when it was still open.
inline bool cancelIfOpen(QFileDialog *dialog)
{
    if (!dialog->isVisible())
        return false;
    dialog->reject();
    return true;
}

} // namespace testsupport
