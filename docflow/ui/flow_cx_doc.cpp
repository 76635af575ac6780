/*
 * Builds the document lists of the newer grid family, along with setup functions that give a list
 * form its columns, actions, menus and tool buttons; a family argument selects the older or newer
 * variant. Construction goes in layers: TFormFlowcxDoc adds the status columns and the postings
 * actions, then TFormFlowcxDoc2 reroutes the standard record actions and adds conditions, printing
 * and logs. Most actions end in a method of the form's TFlowDocCommands, called through
 * RunGuarded. FormShow hides what the user's role does not cover, and ApplyLangResource renames
 * things by their object names.
 */
#include "flow_cx_doc.h"
#include "flow_pd_doc.h"
#include "flow_pd_processes.h"
#include "form_group_tree.h"
#include "form_services.h"
#include "fw_res_strings.h"
#include "grid_view.h"
#include "qdl_button.h"
#include "sys_functions.h"
#include "sys_tree.h"
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

namespace {

// A round mark of one colour: the pictures of the process statuses.
QIcon statusMark(const QColor &Colour)
{
    QPixmap p(16, 16);
    // A new pixmap has undefined contents, so it must be cleared before the circle is drawn.
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Colour.darker(140));
    painter.setBrush(Colour);
    // The circle is centred in the 16 by 16 picture: 3.5 + 9 / 2 = 8 both ways.
    painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
    return QIcon(p);
}

QAction *newAction(QWidget *Form, const char *Name, const QString &Text, const QKeySequence &Key = QKeySequence())
{
    auto *a = new QAction(Text, Form);
    // The object name is what ApplyFlowDocLangResource searches by, so a renamed action would
    // silently keep its built-in caption.
    a->setObjectName(QLatin1String(Name));
    if (!Key.isEmpty()) {
        a->setShortcut(Key);
        // The shortcut works only while the focus is in the form or one of its children, so
        // several open lists can use the same keys. It needs the addAction below, which ties the
        // action to the form.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Form->addAction(a);
    return a;
}

template <class F> void onTriggered(QAction *Action, QObject *Context, F Command)
{
    // The command is copied into the connection, so whatever it points to must live as long as the
    // form's actions. Context is the receiver: the connection ends with it, and a disconnect
    // naming the same receiver removes it.
    QObject::connect(Action, &QAction::triggered, Context, [Command] { RunGuarded(Command); });
}

} // namespace

void AddFlowDocColumn(GridView *Grid, const QString &Field, const QString &Caption, int Width, bool Visible, int Tag)
{
    GridColumn col;
    // Name and field are the same string, which lets the caption code look a column up by its
    // field.
    col.name = col.fieldName = Field;
    col.caption = Caption;
    col.width = Width;
    col.visible = Visible;
    // Tag 1 makes the column read-only; another tag leaves it editable. The tag is also kept on
    // the column.
    col.readOnly = Tag == 1;
    col.tag = Tag;
    Grid->columns()->addColumn(col);
}

void AddFlowDocColumns(TFormBaseCxGrid *Form)
{
    AddFlowDocColumn(Form->Grid, QStringLiteral("ID"), QStringLiteral("ID"), 60, false, 1);
    // Image 0 is the imported status, images 1 to 5 the statuses 1 to 4 and 6.
    Form->Grid->setImages({statusMark(QColor(0x4a, 0x90, 0xd9)), statusMark(QColor(0xf0, 0xc0, 0x30)),
                           statusMark(QColor(0x5c, 0xb8, 0x5c)), statusMark(QColor(0xa0, 0x80, 0xd0)),
                           statusMark(QColor(0x80, 0x80, 0x80)), statusMark(QColor(0x2e, 0x7d, 0x32))});
    GridColumn status;
    status.name = status.fieldName = QStringLiteral("ProcessStatusID");
    status.caption = QStringLiteral("Ст.");
    status.width = 21;
    status.minWidth = 16;
    status.readOnly = true;
    status.tag = 1;
    status.editorKind = GridEditorKind::Image;
    // Each item pairs a status with an image index and a text. The two numbers agree only for 1 to
    // 4: status 5 uses image 0 and status 6 uses image 5, so a new picture must not shift the list
    // above.
    status.imageItems = {GridImageItem{1, 1, QStringLiteral("В работе")},
                         GridImageItem{2, 2, QStringLiteral("Обработан")},
                         GridImageItem{3, 3, QStringLiteral("В очереди на экспорт")},
                         GridImageItem{4, 4, QStringLiteral("Экспортирован")},
                         GridImageItem{5, 0, QStringLiteral("Импортирован")},
                         GridImageItem{6, 5, QStringLiteral("Проведен")}};
    Form->Grid->columns()->addColumn(status);
    AddFlowDocColumn(Form->Grid, QStringLiteral("FlowProcessName"), QStringLiteral("Процесс"), 50, true, 1);
}

// Serves forms with and without the extra commands. An action, button or column the form does not
// have is skipped, so a plain TFormFlowcxDoc passes through with only part of the tables applied.
void ApplyFlowDocLangResource(TFormBaseCxGrid *Form)
{
    struct Texts
    {
        const char *object, *caption, *hint;
    };
    static const Texts actions[] = {
        {"ActCloseDoc", "sFlowDocCloseDoc", nullptr},
        {"ActOpenDoc", "sFlowDocOpenDoc", nullptr},
        {"qdlCondition", "sqdlConditionCaption", "sqdlConditionHint"},
        {"qdlDetail", "sqdlDetailCaption", "sqdlDetailHint"},
        {"btLog", "sFlowDocLog", nullptr},
        {"btLogPrint", "sFlowDocLogPrint", nullptr},
        {"btPrintReport", "sFlowDocPrintDoc", nullptr},
    };
    for (const Texts &t : actions) {
        auto *a = Form->findChild<QAction *>(QLatin1String(t.object));
        if (!a)
            continue;
        a->setText(ResString(t.caption, a->text()));
        // A null hint in the table means the tooltip is left as it is.
        if (t.hint)
            a->setToolTip(ResString(t.hint, a->toolTip()));
    }
    // A renamed tool button as wide as its new caption.
    for (const char *name : {"qdlCondition", "qdlDetail"})
        if (auto *b = Form->findChild<TqdlButton *>(QLatin1String(name)))
            b->setMinimumWidth(qMax(56, b->fontMetrics().horizontalAdvance(b->text()) + 12));

    static const std::pair<const char *, const char *> columns[] = {
        {"ProcessStatusID", "sDBGridProcessStatusName"},
        {"FlowProcessName", "sDBGridFlowProcessName"},
        {"ConditionName", "sDBGridCondition"},
    };
    GridColumnSet *set = Form->Grid->columns();
    for (const auto &[column, caption] : columns) {
        const int i = set->indexOf(QLatin1String(column));
        if (i >= 0)
            set->setCaption(i, ResString(caption, set->at(i).caption));
    }
}

void AddFlowDocToolButton(TFormBaseCxGrid *Form, const char *Name, QAction *Action, QStyle::StandardPixmap Picture)
{
    auto *panel = Form->findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"));
    auto *row = panel ? qobject_cast<QHBoxLayout *>(panel->layout()) : nullptr;
    // A form without the panel, or with a panel laid out in another way, simply gets no button;
    // the action itself stays usable.
    if (!row)
        return;
    auto *b = new TqdlButton(panel);
    b->setObjectName(QLatin1String(Name));
    auto *images = new TImageList(QSize(16, 16), b);
    images->Add(QApplication::style()->standardPixmap(Picture));
    b->SetNormal(images);
    b->SetImageIndex(0);
    b->SetAction(Action);
    b->setFixedHeight(42);
    b->setMinimumWidth(qMax(56, b->fontMetrics().horizontalAdvance(Action->text()) + 12));
    // After the last button, before the stretch that closes the row.
    int at = 0;
    // The last match wins, so at ends one past the last button: with buttons at 0 and 1 and a
    // stretch at 2 it is 2. A stretch has no widget and is passed over, and a row without buttons
    // gives 0.
    for (int i = 0; i < row->count(); ++i)
        if (qobject_cast<TqdlButton *>(row->itemAt(i)->widget()))
            at = i + 1;
    row->insertWidget(at, b);
}

// Creates the actions that both document forms share and stores them in A. It must run before
// SetupFlowDocCommands, which reads the close and reopen actions from there. The lambdas keep only
// the address of Commands, so that object has to outlast the use of the actions.
void SetupFlowDocBase(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, TFlowDocBaseActions &A, TGridFamily Family)
{
    TFlowDocCommands *c = &Commands;
    A.aFormPostings = newAction(Form, "btFormPostings", QStringLiteral("Сформировать проводки"));
    A.aDeletePostings = newAction(Form, "btDeletePostings", QStringLiteral("Удалить проводки"));
    A.aShowPostings = newAction(Form, "btShowPostings", QStringLiteral("Показать проводки"),
                                QKeySequence(Qt::ControlModifier | Qt::Key_F12));
    // This action and ActOpenDoc get no command here; SetupFlowDocCommands connects them. The
    // keypad modifier asks for the plus and minus of the numeric keypad.
    A.ActCloseDoc = newAction(Form, "ActCloseDoc", QStringLiteral("Завершить работу с документом"),
                              QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    A.ActOpenDoc = newAction(Form, "ActOpenDoc", QStringLiteral("Возобновить работу с документом"),
                             QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    Form->pmMainMenu->addActions({A.aFormPostings, A.aDeletePostings, A.aShowPostings});
    Form->pmMainMenu->addSeparator();
    Form->pmMainMenu->addActions({A.ActCloseDoc, A.ActOpenDoc});
    Form->pmMainMenu->addSeparator();
    onTriggered(A.aFormPostings, Form, [c] { c->FormPostings(); });
    onTriggered(A.aDeletePostings, Form, [c] { c->DeletePostings(); });
    onTriggered(A.aShowPostings, Form, [c] { c->ShowPostings(); });

    A.aRunOpen = newAction(Form, "btRunOpen", QStringLiteral("Запустить Open"));
    A.aRunExport = newAction(Form, "btRunExport", Family == TGridFamily::Older ? QStringLiteral("Запустить Export ")
                                                                               : QStringLiteral("Запустить Export"));
    A.aRunClose = newAction(Form, "btRunClose", QStringLiteral("Запустить Close"));
    Form->btAdmin->addActions({A.aRunOpen, A.aRunExport, A.aRunClose});
    onTriggered(A.aRunOpen, Form, [c] { c->RunProcessEntry(ekOpen); });
    onTriggered(A.aRunExport, Form, [c] { c->RunProcessEntry(ekExport); });
    onTriggered(A.aRunClose, Form, [c] { c->RunProcessEntry(ekClose); });
}

void SetupFlowDocCommands(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, const TFlowDocBaseActions &Base,
                          TFlowDocActions &A, TGridFamily Family)
{
    TFlowDocCommands *c = &Commands;
    const QList<QPair<QAction *, int>> routed = {{Form->aInsert, foInsert}, {Form->aEdit, foEdit},
                                                  {Form->aForm, foView},     {Form->aCopy, foCopy},
                                                  {Form->aDelete, foDelete}, {Base.ActCloseDoc, foClose},
                                                  {Base.ActOpenDoc, foReopen}};
    for (const auto &[action, op] : routed) {
        // Drops the handlers the form itself had on this action; otherwise one click would run
        // both the old handler and the document operation. The disconnect has to come before the
        // new connection, which has the same form as receiver and would be removed with the rest.
        QObject::disconnect(action, &QAction::triggered, Form, nullptr);
        // op = op makes a copy of the loop's value, so each action keeps its own operation after
        // the loop has ended.
        onTriggered(action, Form, [c, op = op] { c->RunOperation(op, false); });
    }
    Form->aCopy->setEnabled(true);

    // The save action is reused as the status switch: its old handlers are removed and it now
    // calls StatusToggle, which receives the close and reopen actions.
    Form->aSave->setText(QStringLiteral("Статус"));
    Form->aSave->setToolTip(QStringLiteral("Изменить статус документа"));
    QObject::disconnect(Form->aSave, &QAction::triggered, Form, nullptr);
    QAction *close = Base.ActCloseDoc, *open = Base.ActOpenDoc;
    onTriggered(Form->aSave, Form, [c, close, open] { c->StatusToggle(close, open); });

    AddFlowDocColumn(Form->Grid, QStringLiteral("ConditionName"), QStringLiteral("Состояние"), 100, true, 1);

    A.aCondition = newAction(Form, "qdlCondition", QStringLiteral("Состояние"));
    A.aCondition->setToolTip(QStringLiteral("Изменить состояние"));
    onTriggered(A.aCondition, Form, [c] { c->ChangeCondition(); });
    AddFlowDocToolButton(Form, "qdlCondition", A.aCondition, QStyle::SP_FileDialogInfoView);
    A.aChangeProcess = newAction(Form, "btChangeProcess", QStringLiteral("Изменить Б/П"));
    onTriggered(A.aChangeProcess, Form, [c] { c->ChangeProcess(); });
    (Family == TGridFamily::Newer ? Form->btTreeAdmin : Form->btAdmin)->addAction(A.aChangeProcess);
    Form->pmMainMenu->addAction(A.aCondition);

    // The list's own print is "Печать списка"; "Печать" prints documents.
    Form->aPrint->setText(QStringLiteral("Печать списка"));
    // The list print leaves the grid list menu and is added to the main menu further down, where
    // the document print gets its own entry.
    Form->pmGridList->removeAction(Form->aPrint);
    A.aPrintDoc = Family == TGridFamily::Newer
                      ? newAction(Form, "btPrintReport", QStringLiteral("Печать"),
                                  QKeySequence(Qt::ControlModifier | Qt::Key_F9))
                      : newAction(Form, "btPrintReport", QStringLiteral("Печать документа"),
                                  QKeySequence(Qt::ControlModifier | Qt::Key_F9));
    A.aPrintDoc->setToolTip(QStringLiteral("Печать таблицы"));
    onTriggered(A.aPrintDoc, Form, [c] { c->PrintDocument(false, 0, false); });
    A.aExportPdf = Form->findChild<QAction *>(QStringLiteral("aExportPdf"));
    A.aExportPdf->setText(QStringLiteral("в PDF"));
    A.aExportPdf->setVisible(true);
    // The renamed buttons as wide as their new captions.
    for (const auto &[name, action] : {std::pair{"bExportPdf", A.aExportPdf}, std::pair{"qdlPrint", Form->aPrint}})
        if (auto *b = Form->findChild<TqdlButton *>(QLatin1String(name)))
            b->setMinimumWidth(qMax(56, b->fontMetrics().horizontalAdvance(action->text()) + 12));
    onTriggered(A.aExportPdf, Form, [c] { c->PrintDocument(true, 1, false); });

    A.aLog = newAction(Form, "btLog", QStringLiteral("Лог"), QKeySequence(Qt::ShiftModifier | Qt::Key_L));
    A.aLogPrint = newAction(Form, "btLogPrint", QStringLiteral("Лог печатных форм"));
    onTriggered(A.aLog, Form, [c] { c->ShowLog(); });
    onTriggered(A.aLogPrint, Form, [c] { c->ShowPrintLog(); });
    // Only the older family has an action for clearing the log. For the newer one aClearLog is not
    // assigned here, so code using it must check the family first.
    if (Family == TGridFamily::Older) {
        A.aClearLog = newAction(Form, "pmCleareLog", QStringLiteral("Очистить лог"));
        onTriggered(A.aClearLog, Form, [c] { c->ClearLog(); });
        Form->btTreeAdmin->addAction(A.aClearLog);
    }
    Form->pmMainMenu->addAction(Form->aPrint);
    Form->pmMainMenu->addSeparator();
    Form->pmMainMenu->addActions({A.aLog, A.aLogPrint});
    Form->pmMainMenu->addSeparator();
    Form->pmMainMenu->addAction(A.aPrintDoc);

    // The business processes of the node.
    A.aProcessEdit = newAction(Form, "aProcessEdit", QStringLiteral("Бизнес-процессы"),
                               QKeySequence(Qt::ShiftModifier | Qt::Key_F4));
    onTriggered(A.aProcessEdit, Form, [Form] {
        QVariant picked;
        // The tree node is read when the command runs, not when the form is set up, so the choice
        // follows the current node. Without a node the list receives 0 and an empty name. The
        // picked value is not used afterwards.
        TpdTree *node = Form->Tree;
        ChooseFromRefBook(QStringLiteral("ID"), picked, 6032, 16,
                          QVariantList{node ? node->GetID() : 0, node ? node->Name() : QString()}, false, false,
                          QString(), true);
    });
}

// Applies the user's role to the actions: postings for accountants, logs for administrators. A
// null Actions means the form has only the base set, and the function stops after the postings.
void ShowFlowDocItems(const TFlowDocBaseActions &Base, const TFlowDocActions *Actions)
{
    const bool accountant = IsAccountant();
    for (QAction *a : {Base.aFormPostings, Base.aDeletePostings, Base.aShowPostings})
        a->setVisible(accountant);
    if (!Actions)
        return;
    const bool admin = IsAdministrator();
    Actions->aLog->setVisible(admin);
    Actions->aLog->setEnabled(admin);
    Actions->aLogPrint->setVisible(admin);
}

// ---- the newer grid

TFormFlowcxDoc::TFormFlowcxDoc(QWidget *AOwner, const QString &Section)
    : TFormBaseCxGrid(AOwner, Section), Commands(this, nullptr, TGridFamily::Newer)
{
    setWindowTitle(QStringLiteral("Документ"));
    AddFlowDocColumns(this);
    SetupFlowDocBase(this, Commands, *this, TGridFamily::Newer);
}

void TFormFlowcxDoc::FormShow()
{
    TFormBaseCxGrid::FormShow();
    ShowFlowDocItems(*this, nullptr);
}

void TFormFlowcxDoc::ApplyLangResource()
{
    TFormBaseCxGrid::ApplyLangResource();
    ApplyFlowDocLangResource(this);
}

TFormFlowcxDoc2::TFormFlowcxDoc2(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документы"));
    // The base constructor has already run, so the base actions exist and the hooks can now be
    // set. The condition column added next therefore follows the process name column.
    Commands.SetHooks(this);
    SetupFlowDocCommands(this, Commands, *this, *this, TGridFamily::Newer);
}

void TFormFlowcxDoc2::FormShow()
{
    // The inherited call has already set the postings actions; the call below sets them again to
    // the same state and adds the log actions.
    TFormFlowcxDoc::FormShow();
    ShowFlowDocItems(*this, this);
}

void TFormFlowcxDoc2::TableView1CellDblClick()
{
    // Hands over the edit and view actions, which by now lead to RunOperation with foEdit and
    // foView, so a double click takes the same path as the menu.
    RunGuarded([this] { Commands.OpenByStatus(aEdit, aForm); });
}

std::unique_ptr<TProcOperationsBase> TFormFlowcxDoc2::CreateOperations()
{
    // Each call makes a new object, and the caller owns it.
    return std::make_unique<TProcOperationsDoc>(TGridFamily::Newer);
}
