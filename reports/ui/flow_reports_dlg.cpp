/*
 * Builds a form of six text edits, each bound to a field of the report row, and marks the edited
 * object as modified once the base has set up the dialog.
 */
#include "flow_reports_dlg.h"
#include "flow_pd_reports.h"
#include "qdl_controls.h"
#include <QFormLayout>

TFormFlowReportsDlg::TFormFlowReportsDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setObjectName(QStringLiteral("FormFlowReportsDlg"));
    setWindowTitle(QStringLiteral("Отчет"));
    auto *form = new QFormLayout(ClientArea);
    // One call makes a whole row of the form: the edit, its caption and its binding. The limit of
    // 100 characters holds for the six fields alike.
    const auto edit = [&](const char *Name, const QString &Caption, const QString &Field) {
        auto *e = new TqdlDBEdit(ClientArea);
        e->setObjectName(QLatin1String(Name));
        e->setMaxLength(100);
        form->addRow(Caption, e);
        Bind(e, Field);
        return e;
    };
    edName = edit("edName", QStringLiteral("Название"), QStringLiteral("Name"));
    edInfo1 = edit("edInfo1", QStringLiteral("Описание 1"), QStringLiteral("Info1"));
    edInfo2 = edit("edInfo2", QStringLiteral("Описание 2"), QStringLiteral("Info2"));
    edInfo3 = edit("edInfo3", QStringLiteral("Описание 3"), QStringLiteral("Info3"));
    edFileName = edit("edFileName", QStringLiteral("Файл"), QStringLiteral("FileName"));
    edFilters = edit("edFilters", QStringLiteral("Фильтр"), QStringLiteral("Filters"));
    resize(460, 260);
}

const QMetaObject *TFormFlowReportsDlg::GetPDClass() { return &TpdReports::staticMetaObject; }

void TFormFlowReportsDlg::InitDialog()
{
    // The base runs first, so that the modified flag is set after its setup and holds even when
    // the user has typed nothing.
    TFormBaseDB::InitDialog();
    // The runner clears the flag again in edit and view modes.
    if (EditObject)
        EditObject->SetModified(true);
}
