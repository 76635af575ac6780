#pragma once
// What the books' edit dialogs share: a named editor bound to a field on a
// row of a form layout, and a tab page holding such a layout.
#include "form_base_db.h"
#include <QFormLayout>
#include <QLineEdit>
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

// Letters show in upper case as the user types them.
inline void TypeInUpperCase(QLineEdit *Edit)
{
    QObject::connect(Edit, &QLineEdit::textEdited, Edit, [Edit](const QString &Text) {
        if (Text != Text.toUpper()) {
            const int pos = Edit->cursorPosition();
            Edit->setText(Text.toUpper());
            Edit->setCursorPosition(pos);
        }
    });
}
