#pragma once
// The small makers the money dialogs build their heads with.
#include "form_group_tree.h"
#include "form_services.h"
#include "flow_pd_doc.h"
#include "fw_dm_object.h"
#include "sys_functions.h"
#include "sprstd_pd_pdr.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include "qdl_controls.h"
#include <QVariant>
#include <cmath>

namespace finui {

inline QString S(const char *Text) { return QString::fromUtf8(Text); }

// The money dialogs compare sums at five decimals.
inline double round5(double Value) { return std::round(Value * 100000.0) / 100000.0; }

// What the lines leave of the document's sum, counted from the lines as
// they stand (the document answers its stored rest while it is unchanged).
template <class Doc> double freeSum(Doc *D)
{
    const bool modified = D->GetModified();
    D->SetModified(true);
    const double rest = D->GetPsumFree();
    D->SetModified(modified);
    return rest;
}

// The accounting of a closed document is completed by the node's
// administrators only, and never once postings are formed (status 6 on).
template <class Doc> bool closedAccountingEditable(Doc *D, TpdTree *Tree)
{
    const qint64 status = D->ProcessStatusID();
    return status != TpdFlowDoc::psInWork && status < 6 && IsTreeAdmin(Tree);
}

// The first of the chosen values (a chooser may give an array).
inline QVariant firstChosen(const QVariant &Value)
{
    return Value.typeId() == QMetaType::QVariantList ? Value.toList().value(0) : Value;
}

inline TqdlDBButtonEdit *chooser(QWidget *Parent, const char *Name, const char *IdField, int Book, int ListMode = 0)
{
    auto *e = new TqdlDBButtonEdit(Parent);
    e->setObjectName(S(Name));
    e->SelectFieldID = S(IdField);
    e->SelectTreeNum = Book;
    e->SelectPDListNum = ListMode;
    return e;
}

inline TqdlDBEdit *edit(QWidget *Parent, const char *Name, bool ReadOnly = false)
{
    auto *e = new TqdlDBEdit(Parent);
    e->setObjectName(S(Name));
    if (ReadOnly)
        e->SetReadOnly(true);
    return e;
}

// The button does what the dialog says instead of the plain chooser.
template <class F> void onButton(TqdlDBButtonEdit *Edit, QObject *Context, F &&Handler)
{
    QObject::disconnect(Edit, &GridButtonEdit::buttonClicked, Edit, nullptr);
    QObject::connect(Edit, &GridButtonEdit::buttonClicked, Context, [Handler](int) { RunGuarded(Handler); });
}

// A name typed into a chooser's box: an empty text clears the record, one
// match (named query "CreateLikeName" with the text in upper case) is
// taken, several are offered in Book in ListMode with the text, and none is
// handed to OnNone. Set receives the identifier.
template <class F, class G>
void resolveTypedNameOr(TFWObject *Session, const QString &Text, const QMetaObject *ListClass, const QMetaObject *Class,
                        int Book, int ListMode, F &&Set, G &&OnNone)
{
    if (Text.trimmed().isEmpty()) {
        Set(0);
        return;
    }
    std::unique_ptr<TPDList> found(CreateListByBoundScript(ListClass, Session, Class, S("CreateLikeName"), {S("aName")},
                                                           {Text.toUpper()}));
    if (found->Count() == 0) {
        OnNone();
    } else if (found->Count() == 1) {
        Set(found->Items(0)->GetID());
    } else {
        QVariant id;
        if (ChooseFromRefBook(S("ID"), id, Book, ListMode, Text))
            Set(firstChosen(id).toLongLong());
    }
}

// The same, none being the warning NotFound with nothing changed.
template <class F>
void resolveTypedName(TFWObject *Session, const QString &Text, const QMetaObject *ListClass,
                      const QMetaObject *Class, const QString &NotFound, int Book, int ListMode, F &&Set)
{
    resolveTypedNameOr(Session, Text, ListClass, Class, Book, ListMode, std::forward<F>(Set),
                       [&NotFound] { Ui().message(NotFound, UiMessageKind::Warning); });
}

} // namespace finui

namespace finui {

// The department chosen in the main window's box, 0 when none; one that no
// longer exists raises its load error.
inline TObjectID selectedPdrID(TDMSession *Session)
{
    const TObjectID selected = CurrentPdrID();
    if (selected == 0)
        return 0;
    std::unique_ptr<TPDObject> p(TPDObject::CreateById<TpdPdr>(Session, selected));
    return p->GetID();
}

} // namespace finui
