#include "fin_money_lists.h"
#include "fin_export_procedures.h"
#include "fin_pd_money_doc2_kinds.h"
#include "flow_dialog_forms.h"
#include "flow_pd_processes.h"
#include "fw_dm_object.h"
#include "flow_proc_factory.h"
#include "form_base_db.h"
#include "ui_service.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include <QAction>
#include <QKeySequence>

TFormFinMoneyDocAll::TFormFinMoneyDocAll(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Денежные операции"));
    GridColumnSet *cols = Grid->columns();
    const auto add = [cols](const char *Field, const char *Caption, int Width, const char *Format = nullptr,
                            bool Visible = true) {
        GridColumn c = BookColumn(Field, Caption, Width, true, Visible);
        if (Format)
            c.displayFormat = QLatin1String(Format);
        return cols->addColumn(c);
    };
    add("Dat", "Дата", 80);
    add("Num", "№", 60);
    add("TypeOpl.Name", "Тип", 50);
    add("Currency.Kod", "Вал.", 40);
    add("Psum", "Сумма", 90, ",0.00");
    add("PsumDoc", "Сумма док.", 90, ",0.00", false);
    add("PSumOst", "Остаток", 90, ",0.00");
    add("PSumCurr", "Сумма в вал.", 90, ",0.00", false);
    add("ContrAgentName", "Контрагент", 180);
    add("OrgSobstv.Name", "Организация", 160);
    add("MolSrc.Name", "От кого", 120, nullptr, false);
    add("MolTgt.Name", "Кому", 120, nullptr, false);
    add("Rem", "Примечание", 150);
    add("Foundation", "Основание", 150, nullptr, false);
    add("FinBalance.Kod", "Счет", 60, nullptr, false);
    add("FinBalanceMol.Kod", "Счет кассира", 60, nullptr, false);
    add("FinAnalytics.Name", "Аналитика", 120, nullptr, false);
    add("FinArticle.ShortName", "Фин. статья", 120, nullptr, false);
    add("Owner", "Владелец", 80, nullptr, false);
    add("ChangeTime", "Время изменения", 110, nullptr, false);
    cols->changed();
    declareColumnFields(this);

    aX = new QAction(QStringLiteral("X"), this);
    aX->setObjectName(QStringLiteral("aX"));
    aX->setCheckable(true);
    aX->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
    aX->setShortcutContext(Qt::WindowShortcut);
    addAction(aX);
    connect(aX, &QAction::triggered, this, [this] { RunGuarded([this] { RefreshExecute(true); }); });

    aAnnul = new QAction(QStringLiteral("Аннулировать"), this);
    aAnnul->setObjectName(QStringLiteral("aAnnul"));
    pmMainMenu->addAction(aAnnul);
    addAction(aAnnul);
    connect(aAnnul, &QAction::triggered, this, [this] { RunGuarded([this] { AnnulExecute(); }); });
}

void TFormFinMoneyDocAll::AnnulExecute()
{
    TpdFlowDoc *doc = GetCurrentDoc();
    if (!doc)
        return;
    const QString proc = QStringLiteral("FinTransferMoneyControl");
    TDMSession *s = GetSession();
    std::unique_ptr<TpdProcessOutList> routes(TpdProcessOutList::CreateByProcess(s, ekExport, doc->FlowProcessInID(), true));
    for (int i = 0; i < routes->Count(); ++i) {
        TpdProcessOut *r = routes->Items(i);
        if (r->ProcExport().compare(proc, Qt::CaseInsensitive) != 0)
            continue;
        std::unique_ptr<TpdProcessIn> next(TpdProcessIn::CreateByKod(s, r->KodNextProcess()));
        TFlowExportArgs a;
        a.Session = s;
        a.Info = r->Info();
        a.Doc = doc;
        a.DocID = doc->GetID();
        a.TargetID = next->GetID();
        a.Route = r;
        TFlowExportFactory::Instance()->RunProc(proc, a);
        s->Commit();
    }
    RefreshExecute(true);
}

namespace {
// The transfer dialog on the new document, under the node of its process.
bool editTransfer(TDMSession *Session, TpdFinMoneyDoc2Transfer *Doc, TObjectID ProcessID)
{
    const TFormClass *dialog = FindDialogForm(QStringLiteral("TFormFinMoneyDoc2DlgTransfer"));
    if (!Ui().interactive() || !dialog)
        return false;
    std::unique_ptr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(Session, ProcessID));
    TParamsEdit params;
    params.Object = Doc;
    params.EditMode = emInsert;
    params.Session = Session;
    params.Tree = process->Tree();
    const int result = ShowEditDialog(dialog, &params);
    return result == mrOk || result == mrSavedCancel;
}
} // namespace

QString TFormFinMoneyDocAll::GetFilterSQL()
{
    QString sql = TFormFlowcxDoc2::GetFilterSQL();
    if (!aX->isChecked())
        sql += (sql.trimmed().isEmpty() ? QString() : QStringLiteral(" and")) + QStringLiteral(" ( x = 0 or x is null ) ");
    return sql;
}

void TFormFinMoneyDocAll::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    setWindowState(windowState() | Qt::WindowMaximized);
}

void registerFinMoneyListWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinMoneyDocAll>(), QStringLiteral("Денежные операции"));
    SetFinTransferEditor(editTransfer);
}
