/*
 * Installs one accessibility factory that answers only for top-level widgets whose class name has
 * been registered, and leaves other objects to Qt.
 */
#include "window_accessible.h"

#include <QAccessibleWidget>
#include <QSet>
#include <QString>
#include <QWidget>

namespace {

QSet<QString>& WindowClasses() {
    static QSet<QString> classes;
    return classes;
}

QAccessibleInterface* CreateAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->isWindow() || !WindowClasses().contains(className)) {
        return nullptr;
    }
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void ReadAsWindow(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(&CreateAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // During a constructor metaObject() names the class being constructed, not one derived from
    // it.
    WindowClasses().insert(QString::fromLatin1(window->metaObject()->className()));
}
