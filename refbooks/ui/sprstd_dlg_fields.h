#pragma once
// What the books' edit dialogs share: a named editor bound to a field on a
// row of a form layout, and a tab page holding such a layout.
#include "form_base_db.h"
#include <QFormLayout>
#include <QTabWidget>

template <class E>
E *AddBoundField(TFormBaseDB *Dlg, QFormLayout *Form, const char *Name, const QString &Caption, const QString &Field)
{
    auto *e = new E(Dlg->ClientArea);
    e->setObjectName(QLatin1String(Name));
    Form->addRow(Caption, e);
    Dlg->Bind(e, Field);
    return e;
}

inline QFormLayout *AddFormPage(QTabWidget *Pages, const QString &Caption)
{
    auto *w = new QWidget(Pages);
    Pages->addTab(w, Caption);
    return new QFormLayout(w);
}
