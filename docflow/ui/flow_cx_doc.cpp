#include "flow_cx_doc.h"
#include "form_group_tree.h"
#include "grid_view.h"
#include <QAction>
#include <QMenu>

namespace {

void addColumn(GridView *Grid, const QString &Field, const QString &Caption, int Width, bool Visible = true)
{
    GridColumn col;
    col.name = col.fieldName = Field;
    col.caption = Caption;
    col.width = Width;
    col.visible = Visible;
    col.readOnly = true;
    col.tag = 1;
    Grid->columns()->addColumn(col);
}

} // namespace

void AddFlowDocColumns(TFormBaseCxGrid *Form)
{
    addColumn(Form->Grid, QStringLiteral("ID"), QStringLiteral("ID"), 60, false);
    addColumn(Form->Grid, QStringLiteral("ProcessStatusID"), QStringLiteral("Ст."), 21);
    addColumn(Form->Grid, QStringLiteral("FlowProcessName"), QStringLiteral("Процесс"), 50);
}

void CreateCloseOpenActions(TFormBaseCxGrid *Form, QAction *&CloseAction, QAction *&OpenAction)
{
    CloseAction = new QAction(QStringLiteral("Завершить работу с документом"), Form);
    CloseAction->setObjectName(QStringLiteral("ActCloseDoc"));
    CloseAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Plus));
    OpenAction = new QAction(QStringLiteral("Возобновить работу с документом"), Form);
    OpenAction->setObjectName(QStringLiteral("ActOpenDoc"));
    OpenAction->setShortcut(QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Minus));
    for (QAction *a : {CloseAction, OpenAction}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Form->addAction(a);
    }
    Form->pmMainMenu->addSeparator();
    Form->pmMainMenu->addActions({CloseAction, OpenAction});
    Form->pmMainMenu->addSeparator();
}

void SetupFlowDocCommands(TFormBaseCxGrid *Form, TFlowDocCommands &Commands, QAction *CloseAction,
                          QAction *OpenAction, QAction *&ConditionAction, QAction *&ProcessAction)
{
    TFlowDocCommands *c = &Commands;
    const QList<QPair<QAction *, int>> routed = {{Form->aInsert, foInsert}, {Form->aEdit, foEdit},
                                                  {Form->aForm, foView},     {Form->aCopy, foCopy},
                                                  {Form->aDelete, foDelete}, {CloseAction, foClose},
                                                  {OpenAction, foReopen}};
    for (const auto &[action, op] : routed) {
        QObject::disconnect(action, &QAction::triggered, Form, nullptr);
        QObject::connect(action, &QAction::triggered, Form, [c, op = op] { RunGuarded([&] { c->RunOperation(op, false); }); });
    }
    Form->aCopy->setEnabled(true);

    Form->aSave->setText(QStringLiteral("Статус"));
    Form->aSave->setToolTip(QStringLiteral("Изменить статус документа"));
    QObject::disconnect(Form->aSave, &QAction::triggered, Form, nullptr);
    QObject::connect(Form->aSave, &QAction::triggered, Form,
                     [c, CloseAction, OpenAction] { RunGuarded([&] { c->StatusToggle(CloseAction, OpenAction); }); });

    addColumn(Form->Grid, QStringLiteral("ConditionName"), QStringLiteral("Состояние"), 100);

    ConditionAction = new QAction(QStringLiteral("Состояние"), Form);
    ConditionAction->setObjectName(QStringLiteral("qdlCondition"));
    ConditionAction->setToolTip(QStringLiteral("Изменить состояние"));
    QObject::connect(ConditionAction, &QAction::triggered, Form, [c] { RunGuarded([c] { c->ChangeCondition(); }); });
    ProcessAction = new QAction(QStringLiteral("Изменить Б/П"), Form);
    ProcessAction->setObjectName(QStringLiteral("btChangeProcess"));
    QObject::connect(ProcessAction, &QAction::triggered, Form, [c] { RunGuarded([c] { c->ChangeProcess(); }); });
    Form->addActions({ConditionAction, ProcessAction});
    Form->pmMainMenu->addAction(ConditionAction);
}

// ---- the newer grid

TFormFlowcxDoc::TFormFlowcxDoc(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Документ"));
    AddFlowDocColumns(this);
    CreateCloseOpenActions(this, ActCloseDoc, ActOpenDoc);
}

TFormFlowcxDoc2::TFormFlowcxDoc2(QWidget *AOwner, const QString &Section)
    : TFormFlowcxDoc(AOwner, Section), Commands(this, this, TGridFamily::Newer)
{
    setWindowTitle(QStringLiteral("Документы"));
    SetupFlowDocCommands(this, Commands, ActCloseDoc, ActOpenDoc, aCondition, aChangeProcess);
    btTreeAdmin->addAction(aChangeProcess);
}

std::unique_ptr<TProcOperationsBase> TFormFlowcxDoc2::CreateOperations()
{
    return std::make_unique<TProcOperationsDoc>(TGridFamily::Newer);
}
