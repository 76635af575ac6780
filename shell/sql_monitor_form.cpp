/*
 * Lists the SQL statements that reach the program's single monitor hook, with their parameter
 * values. FormShow hooks this window in, and logToMonitor passes each statement to LogStatement,
 * which turns it into text at once and keeps that text in a row of Log. Selecting a row, by hand
 * or by a new statement, shows its text in Memo. FormClose and the destructor empty the hook, so
 * that it does not keep pointing at a window that is gone.
 */
#include "sql_monitor_form.h"
#include "fw_object.h"
#include "fw_pd_object.h"
#include "fw_sql_object.h"
#include "sys_functions.h"
#include "veltra_error.h"
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// The detail lines lie in the row itself under this role, apart from the text the row displays.
constexpr int kDetailsRole = Qt::UserRole + 1;

// The hook holds a plain function and an owner, so the window is recovered by a cast; an owner
// that is no TFormMonitor drops the statement.
void logToMonitor(QObject *Owner, QObject *Subject, const QString &Text, const QString &Name, const TSQLParams *Params,
                  TPDObject *Obj)
{
    if (auto *m = qobject_cast<TFormMonitor *>(Owner))
        m->LogStatement(Subject, Text, Name, Params, Obj);
}

QString paramText(const TSQLParam &p)
{
    // Passwords are not shown, in whatever form they are stored.
    // A flag such as can_change_pass is no password and shows.
    if (p.Private)
        return QStringLiteral("*");
    // The name test leans towards hiding: a text parameter "UserPassword" shows as "*", but so
    // does "Passport". It stands before the null test, so the log does not reveal whether a
    // password is empty.
    if ((p.DataType == ftString || p.DataType == ftMemo) &&
        (p.Name.contains(QLatin1String("pass"), Qt::CaseInsensitive) || p.Name.contains(QLatin1String("pw"), Qt::CaseInsensitive)))
        return QStringLiteral("*");
    if (p.Value.isNull())
        return QString();
    switch (p.DataType) {
    // Dates and times are held as floating-point day numbers and would be unreadable if shown as
    // stored.
    case ftDate:
        return dt::dateToStr(p.Value.toDouble());
    case ftTime:
    case ftDateTime:
        return dt::dateTimeToStr(p.Value.toDouble());
    default:
        return p.Value.toString();
    }
}
} // namespace

TFormMonitor::TFormMonitor(QWidget *AOwner, const QString &Section) : TFormBaseMDI(AOwner, Section)
{
    // Statements carry every user's data: the monitor is for administrators and developers.
    if (!IsAdministrator() && !DeveloperMode())
        raiseError(QStringLiteral("Монитор запросов доступен только администраторам."));
    setWindowTitle(QStringLiteral("Монитор запросов к базе"));
    btStartStop = new QPushButton(QStringLiteral("Старт/стоп мониторинг"), this);
    btStartStop->setCheckable(true);
    btStartStop->setChecked(true);
    btClear = new QPushButton(QStringLiteral("Очистить"), this);
    lbCaret = new QLabel(QStringLiteral("Строка: 0,  столбец: 0"), this);
    Log = new QTreeWidget(this);
    Log->setRootIsDecorated(false);
    Log->setHeaderLabels({QStringLiteral("Сообщение"), QStringLiteral("Сессия")});
    Log->header()->resizeSection(0, 600);
    Log->header()->resizeSection(1, 250);
    Memo = new QPlainTextEdit(this);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Keys arrive at the edit itself and mouse clicks at its viewport, so the filter that follows
    // the caret is needed on both.
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);

    auto *top = new QHBoxLayout;
    top->addWidget(btStartStop);
    top->addWidget(btClear);
    top->addStretch();
    top->addWidget(lbCaret);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(Log);
    split->addWidget(Memo);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(split, 1);
    resize(900, 500);

    connect(btClear, &QPushButton::clicked, this, &TFormMonitor::Clear);
    // This also fires when LogStatement selects its new row, so Memo follows the newest statement.
    connect(Log, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *Item) { showDetails(Item); });
}

// Covers a window destroyed without FormClose having run.
TFormMonitor::~TFormMonitor() { unhook(); }

void TFormMonitor::FormShow()
{
    TFormBaseMDI::FormShow();
    // A second monitor takes the hook over.
    SetSQLMonitor(this, &logToMonitor);
}

void TFormMonitor::FormClose()
{
    Clear();
    unhook();
    TFormBaseMDI::FormClose();
}

void TFormMonitor::unhook()
{
    // Closing either monitor empties the hook.
    if (SQLMonitorInstalled())
        SetSQLMonitor(nullptr, nullptr);
}

void TFormMonitor::Clear()
{
    // Repainting is held off while the rows go, so a long log disappears in one redraw.
    Log->setUpdatesEnabled(false);
    Log->clear();
    Log->setUpdatesEnabled(true);
    Memo->clear();
}

// Copies everything into strings, so a row keeps no pointer to the parameters or the object, which
// belong to the caller. Either of them may be null, and its lines are then left out.
QStringList TFormMonitor::DetailLines(const QString &Text, const QString &FileName, const TSQLParams *Params,
                                      TPDObject *Object)
{
    QStringList lines;
    if (Object) {
        lines << QStringLiteral("ID =") + QString::number(Object->GetID())
              << QStringLiteral("Changetime =") + dt::dateTimeToStr(Object->GetChangeTime())
              << QStringLiteral("Owner =") + Object->GetOwner() << QStringLiteral("FileName =") + FileName;
    }
    for (int i = 0; Params && i < Params->Count(); ++i) {
        const TSQLParam *p = Params->Items(i);
        // Only parameters the statement names are listed. The word boundary keeps ":ID" from
        // matching ":ID_ORG", case is ignored, and escaping makes special characters in a name
        // count literally.
        const QRegularExpression named(QStringLiteral(":") + QRegularExpression::escape(p->Name) + QStringLiteral("\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
        if (!Text.contains(named))
            continue;
        // Other types, such as ftMemo, get no line.
        switch (p->DataType) {
        case ftInteger:
        case ftFloat:
        case ftString:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftBoolean:
            lines << p->Name + QStringLiteral(" = ") + paramText(*p);
            break;
        default:
            break;
        }
    }
    return lines;
}

void TFormMonitor::LogStatement(QObject *Session, const QString &Text, const QString &FileName,
                                const TSQLParams *Params, TPDObject *Object)
{
    // Stopping leaves the hook in place; statements are just dropped here.
    if (!btStartStop->isChecked())
        return;
    // The position among the parent's children tells sessions of one class apart. Without a
    // parent, or when the session is not found (-1), it is 0.
    int number = 0;
    if (auto *s = dynamic_cast<TFWObject *>(Session))
        if (TFWObject *owner = s->Parent())
            number = qMax(0, int(owner->ChildList().indexOf(s)));
    // Raising orders a widget only among its siblings, so the window around the form is raised as
    // well.
    if (QWidget *w = parentWidget())
        w->raise();
    raise();
    auto *item = new QTreeWidgetItem(Log, {Text, QLatin1String(Session ? Session->metaObject()->className() : "") +
                                                     QLatin1Char(' ') + QString::number(number)});
    // Must be stored before the row becomes current, because setCurrentItem runs showDetails at
    // once and that reads it.
    item->setData(0, kDetailsRole, DetailLines(Text, FileName, Params, Object));
    Log->setCurrentItem(item);
}

void TFormMonitor::showDetails(QTreeWidgetItem *Item)
{
    Memo->clear();
    if (!Item)
        return;
    // The empty string leaves a blank line between the statement and its details.
    QStringList lines{Item->text(0), QString()};
    lines += Item->data(0, kDetailsRole).toStringList();
    Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TFormMonitor::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Memo || Watched == Memo->viewport()) {
        if (Event->type() == QEvent::MouseButtonRelease || Event->type() == QEvent::KeyPress) {
            const QTextCursor c = Memo->textCursor();
            // Blocks and positions count from 0, so the very start shows as 1 and 1, while 0 and 0
            // stands for a memo without the focus.
            lbCaret->setText(QStringLiteral("Строка: %1,  столбец: %2").arg(c.blockNumber() + 1).arg(c.positionInBlock() + 1));
        } else if (Event->type() == QEvent::FocusOut) {
            lbCaret->setText(QStringLiteral("Строка: 0,  столбец: 0"));
        }
    }
    // The event is only watched here: it goes on to the base class, whose answer decides whether
    // Memo gets it.
    return TFormBaseMDI::eventFilter(Watched, Event);
}
