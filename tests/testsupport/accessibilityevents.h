#pragma once

// Records accessibility events as a screen reader's bridge receives them.
// Tests that include it link Qt6::GuiPrivate: Qt sends no event until the
// platform's accessibility is on, which only its private interface turns on.
#include <QAccessible>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <private/qguiapplication_p.h>

namespace testsupport {

// Records the accessibility events the application sends while it lives, as
// a screen reader's bridge receives them.
class AccessibleEventSpy
{
public:
    struct Event
    {
        QAccessible::Event type;
        QPointer<QObject> object;
        QString objectName;        // the object's, kept for one deleted since
        QString name;              // the object's accessible name when sent
        QAccessible::State changed; // for state changes
        QString value;             // for value changes; the text inserted for text changes
        QPointer<QObject> parent;  // the object of the interface's parent
    };

    AccessibleEventSpy()
    {
        instance() = this;
        m_previous = QAccessible::installUpdateHandler(&AccessibleEventSpy::record);
        m_platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (m_platform) {
            m_wasActive = m_platform->isActive();
            m_platform->setActive(true);
        }
    }
    ~AccessibleEventSpy()
    {
        if (m_platform)
            m_platform->setActive(m_wasActive);
        QAccessible::installUpdateHandler(m_previous);
        instance() = nullptr;
    }
    AccessibleEventSpy(const AccessibleEventSpy &) = delete;
    AccessibleEventSpy &operator=(const AccessibleEventSpy &) = delete;

    QList<Event> events;

    QList<Event> of(QAccessible::Event type, const QObject *object = nullptr) const
    {
        QList<Event> found;
        for (const Event &e : events)
            if (e.type == type && (!object || e.object == object))
                found.append(e);
        return found;
    }

private:
    static AccessibleEventSpy *&instance()
    {
        static AccessibleEventSpy *spy = nullptr;
        return spy;
    }

    static void record(QAccessibleEvent *event)
    {
        AccessibleEventSpy *spy = instance();
        if (!spy)
            return;
        Event e{event->type(), event->object(), event->object() ? event->object()->objectName() : QString(), {}, {}, {}, {}};
        if (QAccessibleInterface *iface = event->accessibleInterface()) {
            e.name = iface->text(QAccessible::Name);
            if (QAccessibleInterface *parent = iface->parent())
                e.parent = parent->object();
        }
        if (event->type() == QAccessible::StateChanged)
            e.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        if (event->type() == QAccessible::ValueChanged)
            e.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
        if (event->type() == QAccessible::TextUpdated)
            e.value = static_cast<QAccessibleTextUpdateEvent *>(event)->textInserted();
        if (event->type() == QAccessible::TextInserted)
            e.value = static_cast<QAccessibleTextInsertEvent *>(event)->textInserted();
        spy->events.append(e);
    }

    QAccessible::UpdateHandler m_previous = nullptr;
    QPlatformAccessibility *m_platform = nullptr;
    bool m_wasActive = false;
};

} // namespace testsupport
