#pragma once
// The conversion wizard shown offscreen on a real installation whose localities lie in a group, with
// the steps its tests share: writing a VK3 file, entering it in the file box, reading the counters and
// the observer pairs, and correcting a locality from the error list.
#include "entry/import/Import22ErrorList.h"
#include "entry/import/Import22FormU.h"
#include "entry/lookup/OpslagLokFrm.h"
#include "platform/settings/IniFile.h"
#include "platform/ui/DBGrid.h"
#include "tests/entry/WindowDriver.h"
#include "tests/exchange/LocalInstallation.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace entrytest {

class Import22FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        vak::IniFile(m_local.iniFile())
            .WriteString(QStringLiteral("SYSTEM"), QStringLiteral("PRIMARY_AREA"), QStringLiteral("-1"));
        // The locality lookup lists localities of a group.
        vak::Database& db = m_local.dm().LocalDatabase;
        db.exec(QStringLiteral("INSERT INTO LOKGRPTYPE (id, navn) VALUES (5, 'Kommuner')"));
        db.exec(QStringLiteral("INSERT INTO LOKGRP (id, navn, grptype, refkode) VALUES (31, 'København', 5, 'K101')"));
        db.exec(QStringLiteral("INSERT INTO LOKGRPLINK (id, grpid, loknr) VALUES (1, 31, 101001), (2, 31, 101002)"));
        m_local.dm().LoadLocalityMemTable();
        m_form = new TImport22Form(m_local.dm());
        m_form->show();
        m_prompts.asked.clear();
    }
    void TearDown() override { delete m_form.data(); }

    QString vk3File(const QString& name, const QStringList& lines) {
        const QString path = m_files.file(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write((QStringList{";VK3"} + lines + QStringList{";VK3SLUT"}).join(QLatin1Char('\n')).toUtf8());
        return path;
    }
    // Types the name into the file box and leaves it with Enter.
    void enterFile(const QString& path) {
        m_form->edtFileName->selectAll();
        typeText(m_form->edtFileName, path);
        key(m_form->edtFileName, Qt::Key_Return);
    }
    QStringList counters() {
        return {m_form->edtObservations->text(), m_form->edtSpecies->text(), m_form->edtObservers->text()};
    }
    int staged() { return m_local.value(QStringLiteral("SELECT COUNT(*) FROM Import22")).toInt(); }
    QStringList mapping() {
        QStringList rows;
        for (int i = 0; i < m_form->lvObservers->topLevelItemCount(); ++i)
            rows << m_form->lvObservers->topLevelItem(i)->text(0) + QLatin1Char('=') +
                        m_form->lvObservers->topLevelItem(i)->text(1);
        return rows;
    }
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Clicks the number in the error list and chooses Kalvebod Fælled in the locality lookup.
    void correctLocality(const QString& number) {
        whileModal([] {
            auto* lookup = vak::FindForm<TLookupLokForm>();
            ASSERT_NE(lookup, nullptr);
            typeText(lookup->Grid, QStringLiteral("Kalv"));
            key(lookup->Grid, Qt::Key_Return);
        });
        clickInErrorList(number);
    }
    // Clicks the middle of the text in the error list with the mouse.
    void clickInErrorList(const QString& text) {
        TImport22ErrorList* list = m_form->ErrorList;
        const QTextCursor found = list->document()->find(text);
        ASSERT_FALSE(found.isNull()) << list->toPlainText().toStdString();
        QTextCursor inside(list->document());
        inside.setPosition((found.selectionStart() + found.selectionEnd()) / 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cursorRect(inside).center());
    }

    vaktest::ScriptedPrompts m_prompts;
    exchangetest::LocalInstallation m_local;
    vaktest::ScratchDir m_files;
    QPointer<TImport22Form> m_form;
};

} // namespace entrytest
