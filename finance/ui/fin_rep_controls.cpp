/*
 * Creates the period and picker widgets of the finance report windows and turns what the user
 * enters into dates, identifiers and text. A window builds its edits with periodRow and picker;
 * choosePair or chooseOwner later runs a chooser and writes the answer back. Periods are read
 * through dateOf, whose 0 for "no date" becomes an empty string in dateText. No state is kept
 * here: identifiers and widgets belong to the calling window. bindPrintSources serves printing
 * instead, joining a report to its template, datasets and variables.
 */
#include "fin_rep_controls.h"
#include "conventions.h"
#include "form_services.h"
#include "frx_dataset.h"
#include "frx_report.h"
#include "fw_dm_object.h"
#include "grid_editors.h"
#include "refbooks_constants.h"
#include "report_print_ids.h"
#include "sprstd_pd_currency.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace finrep {

TDateTime dateOf(const GridDateEdit *Edit)
{
    bool ok = false;
    // A failed read and a null value both end as 0, so callers need just one test.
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
    // A list answer (15, "USD") gives ID 15 and the text "USD". A plain number makes v empty, so
    // the value itself becomes the key and Text ends up empty.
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

QAction *hiddenTypeX(QWidget *Form, QFormLayout *Layout, QComboBox *&Combo, QLabel *&Label)
{
    // Layout must already be set on a widget, which becomes the parent of both controls.
    Combo = new QComboBox(Layout->parentWidget());
    Combo->setObjectName(QStringLiteral("cbTypeX"));
    Combo->addItems({QStringLiteral("Белые"), QStringLiteral("Серые"), QStringLiteral("Все")});
    Label = new QLabel(QStringLiteral("Записи"), Layout->parentWidget());
    Layout->addRow(Label, Combo);
    Label->setVisible(false);
    Combo->setVisible(false);
    auto *a = new QAction(Form);
    a->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    // The shortcut works while the focus is in Form or one of its children, which is why the
    // action is added to Form.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Form->addAction(a);
    // Combo and Label are references to the caller's variables; the lambda outlives this call, so
    // it captures copies of the pointers.
    QComboBox *c = Combo;
    QLabel *l = Label;
    QObject::connect(a, &QAction::triggered, Form, [c, l] {
        const bool show = !c->isVisible();
        l->setVisible(show);
        c->setVisible(show);
    });
    return a;
}

bool choosePair(const QString &Key, int Book, TObjectID &ID, GridButtonEdit *Edit)
{
    // value carries the current key in and the answer out; a cancelled choice returns before ID or
    // Edit is touched.
    QVariant value = QVariant::fromValue<qint64>(ID);
    if (!ChooseFromRefBook(Key, value, Book))
        return false;
    QString text;
    chosenPair(value, ID, text);
    Edit->lineEdit()->setText(text);
    return true;
}

TObjectID showWorkDefaults(TDMSession *Session, GridDateEdit *From, GridDateEdit *To, GridButtonEdit *Currency)
{
    if (GetDateWPeriodBegin() > 0)
        From->setValue(dt::toDate(GetDateWPeriodBegin()));
    if (GetDateWPeriodEnd() > 0)
        To->setValue(dt::toDate(GetDateWPeriodEnd()));
    // A nonzero result is returned after the code has been shown, so identifier and text agree; on
    // 0 the edit's text is left as it was.
    const TObjectID national = GetCurrencyID();
    if (!national)
        return 0;
    TpdCurrency c(Session);
    c.Load(national);
    if (!c.HasID())
        return 0;
    Currency->lineEdit()->setText(c.Kod());
    return national;
}

bool chooseOwner(GridButtonEdit *Edit)
{
    QVariant value = Edit->lineEdit()->text();
    if (!ChooseFromRefBook(QStringLiteral("Name"), value, 6060))
        return false;
    Edit->lineEdit()->setText(value.toString());
    return true;
}

QString dateText(const GridDateEdit *Edit)
{
    const TDateTime d = dateOf(Edit);
    return d > 0 ? DateToStr(d) : QString();
}

namespace {
// Sits on the line edit and swallows Delete after running the callback; other events take their
// usual way.
class DeleteKeyFilter : public QObject
{
public:
    DeleteKeyFilter(QObject *Parent, std::function<void()> Clear) : QObject(Parent), m_clear(std::move(Clear)) {}
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
            m_clear();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> m_clear;
};
} // namespace

void clearOnDelete(GridButtonEdit *Edit, std::function<void()> Clear)
{
    // Edit owns the filter, which therefore goes away with it. Each call adds one more filter, so
    // call this once per edit.
    Edit->lineEdit()->installEventFilter(new DeleteKeyFilter(Edit, std::move(Clear)));
}

void bindPrintSources(TFormBaseReportBase *Form, TfrxReport *Report, const std::shared_ptr<TfrxDataSource> &Master,
                      const std::shared_ptr<TfrxDataSource> &Detail,
                      std::function<bool(const QString &, QVariant &)> Resolve)
{
    // The template goes first, because the next test asks the report whether it already has a
    // source named like Master. Detail is added without such a test, so callers must bind a report
    // just once.
    LoadShippedPrintTemplate(Form, Report);
    if (!Report->dataSource(Master->name()))
        Report->addDataSource(Master);
    Report->addDataSource(Detail);
    ChainPrintResolver(Report, std::move(Resolve));
}

} // namespace finrep
