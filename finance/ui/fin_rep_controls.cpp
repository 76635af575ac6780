#include "fin_rep_controls.h"
#include "conventions.h"
#include "grid_editors.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace finrep {

TDateTime dateOf(const GridDateEdit *Edit)
{
    bool ok = false;
    const QVariant v = Edit->value(&ok);
    return ok && !v.isNull() ? dt::fromDate(v.toDate()) : 0;
}

GridButtonEdit *picker(QWidget *Parent, const char *Name)
{
    auto *e = new GridButtonEdit(1, Parent);
    e->setObjectName(QString::fromUtf8(Name));
    e->lineEdit()->setReadOnly(true);
    return e;
}

void chosenPair(const QVariant &Value, TObjectID &ID, QString &Text)
{
    const QVariantList v = Value.toList();
    ID = (v.isEmpty() ? Value : v.value(0)).toLongLong();
    Text = v.value(1).toString();
}

QWidget *periodRow(QWidget *Parent, GridDateEdit *&From, GridDateEdit *&To, const QString &ToLabel)
{
    auto *period = new QWidget(Parent);
    auto *pl = new QHBoxLayout(period);
    pl->setContentsMargins(0, 0, 0, 0);
    From = new GridDateEdit(GridEditorKind::Date, false, period);
    From->setObjectName(QStringLiteral("edDatBeg"));
    To = new GridDateEdit(GridEditorKind::Date, false, period);
    To->setObjectName(QStringLiteral("edDatEnd"));
    pl->addWidget(From);
    pl->addWidget(new QLabel(ToLabel, period));
    pl->addWidget(To);
    pl->addStretch(1);
    return period;
}

} // namespace finrep
