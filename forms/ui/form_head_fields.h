#pragma once
// The head of a document dialog laid out as a form: an editor of class T
// bound to a field in a row with its caption, and a captioned group of rows.
#include "form_base_db.h"
#include <QFormLayout>
#include <QGroupBox>

template <class T> T *headField(TFormBaseDB *Form, QFormLayout *Lay, const char *Name, const QString &Caption,
                                const QString &Field)
{
    auto *e = new T(Lay->parentWidget());
    e->setObjectName(QString::fromLatin1(Name));
    Lay->addRow(Caption, e);
    Form->Bind(e, Field);
    return e;
}

inline QFormLayout *headGroup(QFormLayout *Head, const QString &Caption, const char *Name)
{
    auto *box = new QGroupBox(Caption, Head->parentWidget());
    box->setObjectName(QString::fromLatin1(Name));
    auto *lay = new QFormLayout(box);
    Head->addRow(box);
    return lay;
}
