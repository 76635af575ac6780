/*
 * Lists the import templates and runs the chosen one on a file. The list holds either the
 * templates of one class, when a reference book opens the form in mode 1, or those of the form's
 * filter. Insert, copy, edit and view all go to one operations object, made at first use, which
 * works on the form's dataset with the template dialog. LoadFileExecute reads the template again
 * from storage, asks for a file of the matching kind, imports it and commits if the form commits
 * by itself.
 */
#include "sprstd_excel_import.h"
#include "form_base_cx_operations_dlg.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_excel_import_dlg.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

TFormImportExcel::TFormImportExcel(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Загрузка из Excel"));
    GridColumnSet *cols = Grid->columns();
    cols->addColumn(BookColumn("Name", "Название", 180, true));
    cols->addColumn(BookColumn("PdName", "ПД класс", 140, true));
    cols->addColumn(BookColumn("Info", "Примечание", 180, true));
    cols->addColumn(BookColumn("IgnoreFirst", "Начинать загрузку со строки №", 170, true));
    for (const auto &[field, caption, width] :
         {std::tuple{"IgnoreLast", "Не учитывать посл. строку", 150}, std::tuple{"IsDbf", "Из ДБФ", 60}}) {
        cols->addColumn(CheckColumn(field, caption, width, true));
    }
    cols->addColumn(BookColumn("Owner", "Пользователь", 80, true, false));
    cols->addColumn(BookColumn("ChangeTime", "Время изменения", 120, true, false));
    cols->addColumn(BookColumn("ID", "ID", 60, true, false));

    // A template is edited in its dialog, with its lines.
    const QList<std::pair<QAction *, std::function<void()>>> commands = {
        {aInsert, [this] { Operations().InsertRecord(); }},
        {aCopy, [this] { Operations().CopyRecord(); }},
        {aEdit, [this] { Operations().EditRecord(); }}};
    // The function is copied into the handler because the list of commands is local and gone by
    // the time an action fires. The base form's handler is removed first, or both would run.
    for (const auto &[action, run] : commands) {
        disconnect(action, &QAction::triggered, this, nullptr);
        connect(action, &QAction::triggered, this, [run = run] { RunGuarded(run); });
    }
    OnForm = [this] { RunGuarded([this] { Operations().ViewRecord(); }); };

    aLoadFile = new QAction(QStringLiteral("Загрузить файл"), this);
    aLoadFile->setObjectName(QStringLiteral("aLoadFile"));
    aLoadFile->setToolTip(QStringLiteral("Загрузить файл по шаблону"));
    aLoadFile->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    addAction(aLoadFile);
    pmMainMenu->addAction(aLoadFile);
    pmGridList->addAction(aLoadFile);
    // The button needs a panel of this name on the form; without one the command is still in both
    // menus.
    if (auto *tools = findChild<QFrame *>(QStringLiteral("ToolButtonsPanel"))) {
        auto *button = new QToolButton(tools);
        button->setObjectName(QStringLiteral("btLoadFile"));
        button->setDefaultAction(aLoadFile);
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setFixedHeight(42);
        // Beside the other commands, before the panel's closing stretch.
        auto *row = static_cast<QHBoxLayout *>(tools->layout());
        // The index is that of the last item, so the button goes in front of it: with five items
        // it is 4. qMax keeps it at 0 for an empty row.
        row->insertWidget(qMax(0, row->count() - 1), button);
    }
    connect(aLoadFile, &QAction::triggered, this, [this] { RunGuarded([this] { LoadFileExecute(); }); });
    resize(760, 400);
}

// Defaulted here, where TOperationsDlg is a complete type, which the unique_ptr needs in order to
// delete it.
TFormImportExcel::~TFormImportExcel() = default;

void TFormImportExcel::CreateListForMode()
{
    // A reference book offers only its own templates.
    if (ListMode == 1 && GetParams()) {
        // The mode value is matched with PdName. Mode 1 without parameters has no class to match
        // and takes the filtered list below.
        List = TPDListCreate<TpdExcelImportList>::ByFilterValues(GetSession(), QStringLiteral("PdName"),
                                                                 GetParams()->ModeValue.toString());
        return;
    }
    CreateListByFilter();
}

TOperationsDlg &TFormImportExcel::Operations()
{
    // Built once and kept, so the commit setting and the tree are those in force at the first
    // command.
    if (!m_operations) {
        m_operations = std::make_unique<TOperationsDlg>();
        m_operations->Dataset = FDataset;
        m_operations->AutoCommit = AutoCommit();
        m_operations->DialogClass = TFormClassOf<TFormExcelImportDlg>();
        m_operations->Tree = Tree;
        m_operations->SetListForm(this);
    }
    return *m_operations;
}

void TFormImportExcel::LoadFileExecute()
{
    // A template not stored yet has identifier 0 and couldn't be read back below, so the command
    // ends here.
    auto *current = qobject_cast<TpdExcelImport *>(CurrentObject());
    if (!current || current->GetID() == 0)
        return;
    // As stored: the row's own copy may hold lines read before the template was edited.
    std::unique_ptr<TpdExcelImport> t(TPDObject::CreateById<TpdExcelImport>(GetSession(), current->GetID()));
    // One flag decides both the file filter and the import routine, so the two can't disagree.
    const bool dbf = t->IsDbf() == 1;
    // Both kinds of workbook are read, whatever their extension says.
    const QString file = Ui().chooseOpenFile(QStringLiteral("Загрузить файл"), QString(),
                                             dbf ? QStringLiteral("*.dbf") : QStringLiteral("*.xls *.xlsx"));
    if (file.isEmpty())
        return;
    if (dbf)
        t->ImportFromDbf(file, nullptr, nullptr, QVariant());
    else
        t->ImportFromExcel(file, nullptr, QVariant());
    // If the form doesn't commit by itself, the import stays uncommitted here and the decision is
    // left to whoever controls the session.
    if (AutoCommit())
        GetSession()->Commit();
}
