/*
 * Provides a test fixture that owns a temporary installation, scripted message boxes and a guarded
 * pointer to one reference window made by Registry::createWindow. Tests call open first, and the
 * other helpers find named controls in that window and drive them with real QTest key and mouse
 * events. Database checks read single values back through inst.scalar. TearDown deletes a window
 * that is still alive, then runs pending deferred deletes so nothing outlives the fixture.
 */
#pragma once

#include "Registry.h"
#include "ScriptedMessages.h"
#include "TestInstallation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

// Readable failure output for texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A temporary installation, scripted message boxes and one open reference
// window, driven through its real controls.
class RefdataTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The QPointer clears itself when a window deletes itself after closing, so only a window
        // that is still alive is deleted here.
        if (window)
            delete window.data();
        flushDeletes();
    }

    QWidget* open(const QString& name)
    {
        window = Registry::createWindow(name, nullptr);
        EXPECT_NE(window, nullptr) << name.toStdString();
        window->show();
        return window;
    }

    template <class T> T* child(const QString& name) const
    {
        // With no open window, or no child of that name and type, this records a non-fatal failure
        // naming the control and returns null.
        T* found = window ? window->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    QLineEdit* box(const QString& name) const { return child<QLineEdit>(name); }
    QComboBox* list(const QString& name) const { return child<QComboBox>(name); }

    void type(const QString& name, const QString& text) const
    {
        QLineEdit* edit = box(name);
        // Clearing first makes the typed text replace the old contents instead of being added to
        // them.
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    void choose(const QString& name, const QString& text) const
    {
        QComboBox* combo = list(name);
        const int index = combo->findText(text);
        // A fatal assertion in a void helper ends only this helper, not the calling test.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
    void click(const QString& name) const
    {
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
    }
    void clickRow(const QString& listView, int row) const
    {
        auto* view = child<QTreeView>(listView);
        // The row is scrolled into view first, because a row outside the viewport has a visual
        // rect the click would miss.
        view->scrollTo(view->model()->index(row, 0));
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    int rows(const QString& listView) const
    {
        return child<QTreeView>(listView)->model()->rowCount();
    }
    QWidget* focused() const { return window ? window->focusWidget() : nullptr; }

    // Windows delete themselves after closing; let that happen.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    bool closed()
    {
        flushDeletes();
        // This is true once the window has been deleted, which clears the QPointer, or when it is
        // only hidden.
        return window.isNull() || !window->isVisible();
    }

    QString cell(const QString& sql, const QVariantList& params = {}) const
    {
        return inst.scalar(sql, params).toString();
    }
    int count(const QString& table) const
    {
        return inst.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    TestInstallation inst;
    ScriptedMessages boxes;
    QPointer<QWidget> window;
};
