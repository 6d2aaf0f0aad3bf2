#pragma once
// Helpers for tests of widgets: finding the dialogs a controller opened and answering them.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QWidget>
#include <chrono>

namespace airh::test {

// How long a test waits for a window or a queued action before it fails.
inline constexpr int kGuiDeadlineMs = 10000;

// Visible top-level or child dialogs of the given class, anywhere in the application.
template <typename T>
QList<T*> visibleDialogs() {
    QList<T*> found;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A dialog of a window that is itself a child window is both a top-level widget and a
        // child of the main window: counted once.
        if (auto* self = qobject_cast<T*>(top); self && self->isVisible() && !found.contains(self))
            found << self;
        for (T* child : top->findChildren<T*>())
            if (child->isVisible() && child->isWindow() && !found.contains(child)) found << child;
    }
    return found;
}

// Waits (bounded) for exactly one visible dialog of class T and returns it, else null.
template <typename T>
T* waitForDialog() {
    T* dialog = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const auto all = visibleDialogs<T>();
            dialog = all.size() == 1 ? all.front() : nullptr;
            return dialog != nullptr;
        },
        kGuiDeadlineMs);
    return dialog;
}

// Waits (bounded) for a visible file chooser of that object name that a window opened, and
// returns it, else null.
inline QFileDialog* waitForChooser(const QWidget* window, const char* objectName) {
    QFileDialog* chooser = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto* dialog : window->findChildren<QFileDialog*>(objectName))
                if (dialog->isVisible()) chooser = dialog;
            return chooser != nullptr;
        },
        kGuiDeadlineMs);
    return chooser;
}

// The button of a message box with the given text, else null.
inline QAbstractButton* buttonWithText(QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) return button;
    return nullptr;
}

// Lets the event loop deliver what is already queued (queued calls, posted events), without
// waiting for anything new.
inline void deliverQueued() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

}  // namespace airh::test
