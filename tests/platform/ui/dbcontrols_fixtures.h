#pragma once
// What the data-aware control tests share: a small observation table in memory, a window to put
// controls in, and keys typed the way a user types them (into whatever has the focus).
#include "platform/db/DataSetError.h"
#include "platform/db/MemTable.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace uitest {

// OBSNR, ARTNR (required), ANTAL (must be above 0), DATO, HEMMELIG, NOTER.
inline std::unique_ptr<vak::MemTable> observations(int rows = 3) {
    using vak::FieldType;
    auto t = std::make_unique<vak::MemTable>();
    t->setObjectName(QStringLiteral("tblObs"));
    t->addFieldDef(QStringLiteral("OBSNR"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("ARTNR"), FieldType::String, 5, true);
    t->addFieldDef(QStringLiteral("ANTAL"), FieldType::Integer);
    t->addFieldDef(QStringLiteral("DATO"), FieldType::Date);
    t->addFieldDef(QStringLiteral("HEMMELIG"), FieldType::Boolean);
    t->addFieldDef(QStringLiteral("NOTER"), FieldType::String, 40);
    t->createTable();
    t->open();
    const QStringList species = {QStringLiteral("00120"), QStringLiteral("00010"), QStringLiteral("01840"),
                                 QStringLiteral("02690")};
    for (int i = 0; i < rows; ++i) {
        t->append();
        t->fieldByName(QStringLiteral("OBSNR"))->setAsInteger(i + 1);
        t->fieldByName(QStringLiteral("ARTNR"))->setAsString(species[i % species.size()]);
        t->fieldByName(QStringLiteral("ANTAL"))->setAsInteger(5 * (i + 1));
        t->fieldByName(QStringLiteral("DATO"))->setAsDate(QDate(2024, 5, 1 + i % 28));
        t->fieldByName(QStringLiteral("HEMMELIG"))->setAsBoolean(i % 2 == 1);
        t->fieldByName(QStringLiteral("NOTER"))->setAsString(QStringLiteral("Note %1").arg(i + 1));
        t->post();
    }
    t->first();
    t->fieldByName(QStringLiteral("ANTAL"))->onValidate = [](vak::Field& f) {
        if (!f.isNull() && f.asInteger() <= 0)
            throw vak::DataSetError(QStringLiteral("Antal skal være større end 0"));
    };
    return t;
}

// A shown, active window holding the controls under test and a plain edit to move the focus to.
struct Window {
    QWidget widget;
    QVBoxLayout* layout = new QVBoxLayout(&widget);
    QLineEdit* elsewhere = new QLineEdit(&widget);

    Window() { layout->addWidget(elsewhere); }

    void add(QWidget* control) { layout->insertWidget(layout->count() - 1, control); }

    void show(int width = 700, int height = 400) {
        widget.resize(width, height);
        widget.show();
        QApplication::setActiveWindow(&widget);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    }
};

inline QWidget* focused() {
    return QApplication::focusWidget();
}

// Lets queued work (refusal messages, focus given back, deleted editors) happen.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = focused();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
    settle();
}

inline void type(const QString& text) {
    for (const QChar c : text) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr);
        QTest::keyClicks(target, QString(c));
    }
    settle();
}

} // namespace uitest
