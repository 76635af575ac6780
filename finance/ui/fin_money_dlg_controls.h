#pragma once
// The small makers the money dialogs build their heads with.
#include "form_group_tree.h"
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

} // namespace finui
