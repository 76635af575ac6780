/*
 * Settles which process a new document follows. A rights filter taken from a tree node is joined
 * with the caller's condition, the candidates are collected according to the list mode, and their
 * number decides between a message, a direct answer and a window. The window receives the same
 * filter and mode as the list, so the two must be changed together.
 */
#include "flow_choose_process.h"
#include "flow_pd_processes.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_main_session.h"
#include "sys_helpers.h"
#include "sys_login.h"
#include "sys_rights.h"
#include "sys_tree.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <memory>

namespace {
const int kProcessesOfDocuments = 6032; // the node whose rights govern the processes offered
const int kProcessesBook = 1021;        // the processes' list window
} // namespace

// Gives a bare SQL condition with no leading "and". The null test is spelled out because in SQL
// is_auto<>1 is not true for a null flag, and such rows would drop out.
QString ProcessInNodeFilter(TpdTree *Node)
{
    // A process whose flag was never set does not run by itself.
    return QStringLiteral(" tree_id in ( ") + (Node ? Node->GetPathIDs() : QStringLiteral("0")) + QStringLiteral(" )")
           + QStringLiteral(" and (is_auto is null or is_auto<>1)");
}

bool ChooseProcessIn(TObjectID &ID, const QVariant &ModeValue, int ListMode, TDMSession *Session, TpdTree *Tree,
                     const QString &Filter)
{
    TDMSession *session = Session ? Session : MainSession();
    TpdTree *own = FindTreeNode(kProcessesOfDocuments);
    TpdTree *node = own ? own : Tree;
    QString filter = node ? GetOwnerFilter(node) : QString();
    // The brackets keep an "or" inside Filter from loosening the rights condition: "a" with "b or
    // c" becomes "a and (b or c)".
    if (!Filter.trimmed().isEmpty())
        filter += (filter.trimmed().isEmpty() ? QString() : QStringLiteral(" and ")) + QLatin1Char('(') + Filter +
                  QLatin1Char(')');

    QList<TObjectID> found;
    if (ListMode == 2) {
        TpdProcessIn p(session);
        p.Load(ModeValue.toLongLong());
        // An identifier that loads nothing leaves the list empty and ends in the message below.
        if (p.HasID())
            found << p.GetID();
    } else {
        std::unique_ptr<TpdProcessInList> list;
        if (ListMode == 1) {
            // The services' condition goes on with the filter.
            const QVariantList v = ModeValue.toList();
            // A ModeValue with fewer than four entries is tolerated: value() gives an empty
            // variant for a missing one, which turns into 0.
            list.reset(TpdProcessInList::CreateForBlankOperation(
                session, filter.isEmpty() ? QString() : QStringLiteral(" and ") + filter, v.value(0).toLongLong(),
                v.value(1).toInt(), v.value(2).toLongLong(), v.value(3).toLongLong()));
        } else {
            list.reset(TPDListCreate<TpdProcessInList>::Where(session, filter, &TpdProcessIn::staticMetaObject));
        }
        for (int i = 0; i < list->Count(); ++i)
            found << list->Items(i)->GetID();
    }
    if (found.isEmpty()) {
        const QString user = LoginContext().User ? LoginContext().User->Name() : session->UserName;
        Ui().message(QStringLiteral("Для пользователя ") + user
                         + QStringLiteral(" процессы на данный узел дерева не зарегистрированы."),
                     UiMessageKind::Information);
        return false;
    }
    // ID is overwritten here whatever it held before, since there is nothing to choose from.
    if (found.size() == 1) {
        ID = found.first();
        return true;
    }
    // The processes' window of the program, else the one of the processes' book.
    const TFormClass *window = FindFormClass(QStringLiteral("TFormProcessIn"));
    if (!window) {
        TpdTree *book = FindRefBookNode(kProcessesBook);
        window = book ? GetTreeNodeFormClass(book) : nullptr;
    }
    if (!window)
        throw EVeltraError(QStringLiteral("Класс TFormProcessIn не найден"));
    // The current ID goes in as the starting value. Cancelling leaves the caller's ID untouched,
    // while accepting without a process sets it to 0 and returns false.
    QVariant value = ID;
    if (!ChooseFromFormClass(window, QStringLiteral("id"), value, Tree, ListMode, ModeValue, QString(), false, false,
                             filter, session, false, nullptr))
        return false;
    ID = value.toLongLong();
    return ID != 0;
}
