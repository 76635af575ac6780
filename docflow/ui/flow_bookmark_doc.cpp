/*
 * Sorts documents into status tabs and gives the matching SQL condition; both methods must use the
 * same two statuses.
 */
#include "flow_bookmark_doc.h"
#include "flow_pd_doc.h"

void TFlowDocBookmark::FillDefault(QStringList &Names)
{
    Names = {QStringLiteral("В обработке"), QStringLiteral("Обработанные"), QStringLiteral("Все")};
}

int TFlowDocBookmark::IndexOfObject(TPDObject *Obj)
{
    auto *doc = qobject_cast<TpdFlowDoc *>(Obj);
    // No document, or one of another class, counts as status 0 and so lands in the second tab.
    const qint64 status = doc ? doc->ProcessStatusID() : 0;
    return status == TpdFlowDoc::psInWork || status == TpdFlowDoc::psImported ? 0 : 1;
}

void TFlowDocBookmark::GetFilterSQL(QString &SQL)
{
    const int work = TpdFlowDoc::psInWork, imported = TpdFlowDoc::psImported;
    // Each condition starts with " and" because it extends an existing WHERE clause.
    if (Current == 0)
        SQL = QStringLiteral(" and (status = %1 or status = %2)").arg(work).arg(imported);
    else if (Current == 1)
        SQL = QStringLiteral(" and (status <> %1 and status <> %2)").arg(work).arg(imported);
    else
        SQL.clear();
}
