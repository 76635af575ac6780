/*
 * Forms and deletes a document's postings through procedures found by name in the flow factories,
 * and tests text conditions against object properties. Forming goes through deletion first, which
 * also saves the document. TestDocCondition lets ReadDocCondition split a condition into the
 * property's value and the expected list, then compares them.
 */
#include "flow_tools.h"
#include "flow_pd_doc.h"
#include "flow_proc_factory.h"
#include "ui_service.h"

void TpdFlowTools::FormDocPostings(TpdFlowDoc *Doc, const QString &Info)
{
    const qint64 status = Doc->ProcessStatusID();
    if (status == TpdFlowDoc::psInWork || status == TpdFlowDoc::psImported)
        throw EVeltraError(QStringLiteral("С документом не завершена работа.Невозможно сформировать проводки"));
    // Comes after the status check, so a refused document is left unchanged.
    DeleteDocPostings(Doc);
    TFlowExportArgs args;
    args.Session = Doc->Session();
    args.Info = Info;
    args.Doc = Doc;
    args.DocID = Doc->GetID();
    args.TargetID = Doc->FlowProcessInID();
    TFlowExportFactory::Instance()->RunProc(QStringLiteral("ExportNew"), args);
    ShowTrayBalloon(QStringLiteral("Формирование проводок"), QStringLiteral("Проводки успешно сформированы"),
                    BalloonKind::Info);
}

void TpdFlowTools::DeleteDocPostings(TpdFlowDoc *Doc)
{
    // Only a posted document goes back to closed; Save below stores the new status.
    if (Doc->ProcessStatusID() == TpdFlowDoc::psPosted)
        Doc->SetProcessStatusID(TpdFlowDoc::psClosed);
    TFlowOpenArgs args;
    args.Doc = Doc;
    args.ProcessInID = Doc->FlowProcessInID();
    TFlowOpenFactory::Instance()->RunProc(QStringLiteral("OpenForWire"), args);
    Doc->Save();
    ShowTrayBalloon(QStringLiteral("Удаление проводок"), QStringLiteral("Проводки успешно удалены"), BalloonKind::Info);
}

// "[Owner.Kind]!=5" reads the property Owner.Kind into Text, sets List to "5" and returns true,
// meaning negated.
bool TpdFlowTools::ReadDocCondition(const QString &Condition, QObject *Obj, QString &Text, QString &List)
{
    const int open = Condition.indexOf(QLatin1Char('[')), close = Condition.indexOf(QLatin1Char(']'));
    const QString path = Condition.mid(open + 1, close - open - 1);
    QVariant value;
    if (!GetPropPathValue(Obj, path, value))
        throw EVeltraError(QStringLiteral("Свойство %1 для %2 не найдено.")
                               .arg(path, QLatin1String(Obj->metaObject()->className())));
    Text = value.toString();
    const int notEqual = Condition.indexOf(QStringLiteral("!="));
    List = notEqual >= 0 ? Condition.mid(notEqual + 2) : Condition.mid(Condition.indexOf(QLatin1Char('=')) + 1);
    return notEqual >= 0;
}

bool TpdFlowTools::TestDocCondition(const QString &Condition, QObject *Obj)
{
    if (Condition.isEmpty())
        return true;
    QString text, list;
    const bool negate = ReadDocCondition(Condition, Obj, text, list);
    bool result = false;
    // An empty list matches only an empty value: "[Name]=" holds when Name is empty, "[Name]!="
    // when it is filled.
    if (list.isEmpty()) {
        result = text == list;
    } else {
        QStringList items;
        ExtractFieldNames(list, items);
        for (const QString &item : std::as_const(items)) {
            // "AB*" matches "xABy" too; whatever follows the star is ignored.
            const int star = item.indexOf(QLatin1Char('*'));
            // The part before the star must be found; a lone star has none.
            const bool match = star < 0 ? item == text : (star > 0 && text.contains(item.left(star)));
            if (match) {
                result = true;
                break;
            }
        }
    }
    // Negation applies to the whole list: "!=" holds only when no item matched.
    return negate ? !result : result;
}
