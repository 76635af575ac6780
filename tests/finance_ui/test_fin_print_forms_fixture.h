#pragma once
// The finance print forms on the finance windows' database: the report
// modules, the organisations' parameters, a print form run for documents as
// the print entry runs it, and its PDF read back with pdftotext.
#include "frx_export.h"
#include "frx_report.h"
#include "mapper_tables.h"
#include "reports_register.h"
#include "reports_ui_register.h"
#include "sprstd_pd_org.h"
#include "test_fin_ref_windows_fixture.h"
#include <QProcess>
#include <QStandardPaths>

namespace finuifx {

class FinPrintTest : public FinWindowsTest
{
protected:
    static void SetUpTestSuite()
    {
        FinWindowsTest::SetUpTestSuite();
        registerReportsModule();
        registerReportsUiModule();
        std::unique_ptr<TSDSession> s(open());
        testfx::createMapperTables(s.get(), {&TpdOrgParams::staticMetaObject, &TpdOrgParamsValues::staticMetaObject},
                                   false);
        s->Commit();
        s->Disconnect();
    }
    void TearDown() override
    {
        shown.reset();
        FinWindowsTest::TearDown();
    }

    // The codes are kept in capitals, as the parameters' book writes them.
    void param(TObjectID Org, const QString &Kod, const QString &Value)
    {
        finfx::orgParam(session, Org, Kod.toUpper(), Value, Kod);
    }

    // The print form W run for the document ID, shown.
    template <class W> W *print(TObjectID ID)
    {
        TFormClassOf<W>()->RunReport(QVariant::fromValue<qint64>(ID), false, nullptr, QString(), 1, QVariant(),
                                     QString(), QString(), QString(), QString());
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<W *>(t); r && r->isVisible()) {
                r->setAttribute(Qt::WA_DeleteOnClose, false);
                shown.reset(r);
                return r;
            }
        return nullptr;
    }

    // The text of the window's prepared template as PDF, words joined by single blanks.
    QString pdfText(TFormBaseReport *W, const QString &Name)
    {
        EXPECT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "pdftotext is needed";
        const QString file = QDir(m_forms.path()).filePath(Name);
        frxExportPdf(W->frReport->prepared(), file);
        if (!qEnvironmentVariable("VELTRA_LOOKS").isEmpty())
            QFile::copy(file, QDir(qEnvironmentVariable("VELTRA_LOOKS")).filePath(Name));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    }

    std::unique_ptr<QWidget> shown;
};

} // namespace finuifx
