/*
 * Turns the identifiers of a print call into a filled document list and gives a print form its
 * built-in template. CreatePrintList lets PrintCallIds decide which identifiers count in the start
 * mode, then loads them one by one into a new list that the caller receives.
 * LoadShippedPrintTemplate acts only while the report has no pages.
 */
#include "report_print_ids.h"
#include "fw_dm_object.h"
#include <memory>

QVariantList PrintCallIds(int RunMode, const QVariant &DocIds)
{
    if (RunMode == 99)
        return DocIds.toList();
    // A single value is wrapped: 15 becomes {15}, while the list {15, 16} passes through as it is.
    if (RunMode == 1)
        return DocIds.typeId() == QMetaType::QVariantList ? DocIds.toList() : QVariantList{DocIds};
    return {};
}

TPDList *CreatePrintList(TDMSession *Session, const QMetaObject *ListClass, const QMetaObject *DocClass, int RunMode,
                         const QVariant &DocIds)
{
    std::unique_ptr<TPDList> list(TPDList::CreateFor(ListClass, Session, DocClass, nullptr));
    for (const QVariant &id : PrintCallIds(RunMode, DocIds))
        TPDObject::CreateById(DocClass, list.get(), id.toLongLong());
    return list.release();
}

#include "form_base_report.h"
#include "frx_report.h"
#include "fw_bin.h"
#include <QBuffer>

void LoadShippedPrintTemplate(TFormBaseReportBase *Form, TfrxReport *Report)
{
    if (!Report->pages().isEmpty())
        return;
    const QString name = QLatin1String(Form->metaObject()->className()) + QStringLiteral(".frf");
    QByteArray data = VeltraStore().GetBytes(QStringLiteral("DocReports\\") + name);
    if (data.isEmpty())
        return;
    QBuffer in(&data);
    in.open(QIODevice::ReadOnly);
    Report->load(in);
    Form->BindReport(Report);
}
