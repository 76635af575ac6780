/*
 * Builds the bank statement screens: a list of statements with the current one's lines, import log
 * and postings in tabs below it, and a separate list of lines opened with parameters. When the
 * detail reloads, the adapter takes the current row's ID, passes it to the form through
 * OnStatement so that the log and postings follow, and hands a newly loaded line list to the
 * frame. Work on lines comes back the other way: the frame exports or undoes, commits, and calls
 * OnChanged, which makes the adapter reload. The adapter must therefore set the frame's Session
 * and OnChanged before a line action runs. Menu actions go through RunGuarded.
 */
#include "bank_money_doc_forms.h"
#include "bank_bps_xml_import.h"
#include "bank_prior_txt_import.h"
#include "bank_ui_columns.h"
#include "bank_upload.h"
#include "bank_wire_frame.h"
#include "conventions.h"
#include "flow_service.h"
#include "ini_file.h"
#include "flow_pd_processes.h"
#include "flow_proc_factory.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sys_functions.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>

namespace {
// The captions are Cyrillic literals, so they are decoded as UTF-8 explicitly; Latin-1 would
// garble them.
QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- the lines frame

TFrameBankMoneyLine::TFrameBankMoneyLine(QWidget *AOwner) : TFrameBasecxGrid(AOwner)
{
    setObjectName(S("FrameBankMoneyLine"));
    AddBankFrameColumns(DBGrid, FDataset,
               {{"Num", "№", FieldType::String, nullptr, true},
                {"DocDat", "Дата", FieldType::DateTime, nullptr, false},
                {"DocName", "Документ", FieldType::String, nullptr, true},
                {"BankAccOrg.Bank.Kod", "Код банка", FieldType::String, nullptr, true},
                {"Org.Name", "Организация", FieldType::String, nullptr, true},
                {"BankAccOrg.BankAcc", "Счет", FieldType::String, nullptr, true},
                {"DocFoundation", "Основание", FieldType::String, nullptr, false},
                {"PsumObDt", "Дебет", FieldType::Float, ",0.######", true},
                {"PsumObKt", "Кредит", FieldType::Float, ",0.######", true},
                {"KodExp", "Код эксп.", FieldType::String, nullptr, false},
                {"IsExported", "Эксп.", FieldType::Integer, nullptr, true},
                {"Rem", "Назначение", FieldType::String, nullptr, true},
                {"ID", "ID", FieldType::LargeInt, nullptr, true}});
    // Looked up by name, so the right column stays hidden when columns are added or moved in the
    // list above.
    const int idCol = DBGrid->columns()->indexOf(S("ID"));
    DBGrid->columns()->edit(idCol).visible = false;
    DBGrid->columns()->changed();
    // These inherited actions are not offered on statement lines here. A pointer may be null,
    // hence the test before it is used.
    for (QAction *a : {aInsert, aDelete, aCopy})
        if (a) {
            a->setVisible(false);
            a->setEnabled(false);
        }
    SetMultiSelect(true);
    // Run is captured by value because the connection outlives this call; a reference would dangle
    // by the time the action is triggered. The action is added to the frame as well as to the
    // menu, so it is among the frame's own actions too.
    const auto item = [this](const char *Name, const char *Caption, std::function<void()> Run) {
        auto *a = new QAction(S(Caption), this);
        a->setObjectName(S(Name));
        connect(a, &QAction::triggered, this, [Run] { RunGuarded(Run); });
        pmMainMenu->addAction(a);
        addAction(a);
        return a;
    };
    pmMainMenu->addSeparator();
    pmRunExportToMoneyDoc = item("pmRunExportToMoneyDoc", "Экспортировать", [this] { pmRunExportToMoneyDocClick(); });
    pmRunExportToMoneyDocAll = item("pmRunExportToMoneyDocAll", "Экспортировать все", [this] { pmRunExportToMoneyDocAllClick(); });
    pmRunUnExportToMoneyDoc = item("pmRunUnExportToMoneyDoc", "Отменить экспорт", [this] { pmRunUnExportToMoneyDocClick(); });
    pmRunUnExportToMoneyDocAll = item("pmRunUnExportToMoneyDocAll", "Откатить все", [this] { pmRunUnExportToMoneyDocAllClick(); });
}

// Returns the selected lines, or the current line alone when the selection yields none, so a
// command works without an explicit selection. The row numbers index the data set's list, hence
// source rows and not positions on the screen. The pointers still belong to that list and go stale
// once it is reloaded.
QList<TpdBankMoneyLine *> TFrameBankMoneyLine::SelectedLines() const
{
    QList<TpdBankMoneyLine *> out;
    TPDList *list = FDataset->PDList();
    if (!list)
        return out;
    for (int row : DBGrid->controller()->selectedSourceRows())
        if (auto *l = qobject_cast<TpdBankMoneyLine *>(list->Items(row)))
            out << l;
    if (out.isEmpty())
        if (auto *l = qobject_cast<TpdBankMoneyLine *>(CurrentObject()))
            out << l;
    return out;
}

// Runs one operation over the lines and commits once at the end. If the third of five lines
// throws, the last two are not touched and the commit here is not reached, yet the grid is still
// reloaded by Restore. The reload must stay out of the loop, because Lines holds pointers into the
// list it replaces.
void TFrameBankMoneyLine::walk(const QList<TpdBankMoneyLine *> &Lines, bool Export, bool SaveEach)
{
    if (Lines.isEmpty())
        return;
    // The ID is kept and not the pointer, since the object is gone after the reload; 0 stands for
    // no current line.
    const TObjectID current = CurrentObject() ? CurrentObject()->GetID() : 0;
    // The grid shows the lines again, on the line it stood on, also after a failure.
    struct Restore
    {
        TFrameBankMoneyLine *f;
        TObjectID id;
        // Runs on a normal return and during an exception alike. OnChanged comes first because it
        // replaces the list; only then is the new list fetched and searched for the remembered ID.
        // If that line is no longer there, the position stays where the reload left it.
        ~Restore()
        {
            if (f->OnChanged)
                f->OnChanged();
            TPDList *list = f->FDataset->PDList();
            for (int i = 0; list && i < list->Count(); ++i)
                if (list->Items(i)->GetID() == id)
                    f->FDataset->SetCurrentIndex(i);
        }
    } restore{this, current};
    for (TpdBankMoneyLine *l : Lines) {
        if (Export)
            l->ExportByRoutes();
        else
            l->UndoExport();
        if (SaveEach)
            l->Save();
    }
    // Comes before Restore is destroyed, so on success the lines are read again after the commit.
    Session->Commit();
}

// The flags are Export, then SaveEach. The commands on selected lines leave SaveEach off, so walk
// itself adds no Save after a line and only commits at the end.
void TFrameBankMoneyLine::pmRunExportToMoneyDocClick() { walk(SelectedLines(), true, false); }
void TFrameBankMoneyLine::pmRunUnExportToMoneyDocClick() { walk(SelectedLines(), false, false); }

namespace {
// Collects the lines before the work starts. A null list gives an empty result, on which walk
// returns at once with neither commit nor reload.
QList<TpdBankMoneyLine *> allLines(TPDList *List)
{
    QList<TpdBankMoneyLine *> out;
    for (int i = 0; List && i < List->Count(); ++i)
        if (auto *l = qobject_cast<TpdBankMoneyLine *>(List->Items(i)))
            out << l;
    return out;
}
} // namespace

// Only the lines a route really took are marked: a line no route holds for
// stays unexported and visible to the next unload.
void TFrameBankMoneyLine::pmRunExportToMoneyDocAllClick() { walk(allLines(FDataset->PDList()), true, true); }
void TFrameBankMoneyLine::pmRunUnExportToMoneyDocAllClick() { walk(allLines(FDataset->PDList()), false, false); }

// ---- the adapter

TFormFrameAdapterMoneyLine::TFormFrameAdapterMoneyLine(TFormBaseCxGrid *AListForm)
    : TFormCxFrameAdapter(AListForm, new TFrameBankMoneyLine(AListForm), false)
{
    // Must be the list form's session: GetDetailList loads the lines through it, and walk commits
    // on it.
    Lines()->Session = AListForm->GetSession();
    // The callback holds the adapter's pointer, so the adapter has to be alive whenever the frame
    // runs a line action.
    Lines()->OnChanged = [this] { RefreshDetail(); };
}

TFormFrameAdapterMoneyLine::~TFormFrameAdapterMoneyLine() = default;

// Loads the lines of the current statement; for ID 57 the condition is fin_money_bank_doc_id = 57.
// Ordering by line ID keeps the sequence the same from one reload to the next. OnStatement is
// called before the test for 0, so that with no current row the log and postings are cleared too.
TPDList *TFormFrameAdapterMoneyLine::GetDetailList()
{
    const TObjectID id = ListForm->CurrentRowID();
    if (OnStatement)
        OnStatement(id);
    if (id == 0)
        return nullptr;
    // A list of its own, as stored now: the adapter frees it on the next reload.
    std::unique_ptr<TPDList> copy(TPDList::CreateWhere(&TpdBankMoneyLineList::staticMetaObject, ListForm->GetSession(),
                                                       &TpdBankMoneyLine::staticMetaObject,
                                                       QStringLiteral("fin_money_bank_doc_id = %1 order by fin_money_bank_line_id").arg(id)));
    // Ownership passes to the adapter here; the unique_ptr only holds the list until then.
    return copy.release();
}

// ---- the statement list

TFormBankMoneyDoc::TFormBankMoneyDoc(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(S("Выписка банка"));
    AddBankColumns(this, {{"Dat", "Дата", 80},
                          {"NumStr", "№", 60},
                          {"BankAcc.BankAcc", "Счет", 140},
                          {"BankAcc.Bank.Name", "Банк", 140},
                          {"BalArt.Kod", "учет.", 60},
                          {"PsumOstIn", "Вх.остаток", 90, ",0.##"},
                          {"PsumObDt", "Приход", 90, ",0.##"},
                          {"PsumObKt", "Расход", 90, ",0.##"},
                          {"PsumOstOut", "Исх.остаток", 90, ",0.##"},
                          {"IsExported", "Эксп.", 40}});

    // Like the helper in the lines frame, but the menu is a parameter, as the items go to the grid
    // menu, the import submenu and the administration menu.
    const auto item = [this](QMenu *Menu, const char *Name, const char *Caption, std::function<void()> Run) {
        QAction *a = Menu->addAction(S(Caption));
        a->setObjectName(S(Name));
        connect(a, &QAction::triggered, this, [Run] { RunGuarded(Run); });
        addAction(a);
        return a;
    };
    pmGridList->addSeparator();
    pmUnload = item(pmGridList, "pmUnload", "Выгрузить выписку", [this] { pmUnloadClick(); });
    QMenu *import = pmGridList->addMenu(S("Импорт"));
    XML1 = item(import, "XML1", "БПС банк (xml)", [this] { XML1Click(); });
    pmPrior = item(import, "pmPrior", "Приорбанк/Белинвест (txt)", [this] { pmPriorClick(); });
    pmReclc = item(btAdmin, "pmReclc", "Пересчитать остатки", [this] { pmReclcClick(); });
    qdlServerSession = new QAction(S("Сеанс связи"), this);
    qdlServerSession->setObjectName(S("qdlServerSession"));
    connect(qdlServerSession, &QAction::triggered, this, [this] { RunGuarded([this] { qdlServerSessionClick(); }); });
    AddFlowDocToolButton(this, "qdlServerSession", qdlServerSession, QStyle::SP_DriveNetIcon);
}

TFormBankMoneyDoc::~TFormBankMoneyDoc() = default;

void TFormBankMoneyDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // The lower part is built at the first show only; later shows keep the same tabs and adapter.
    if (!Detail) {
        Detail = new TFormFrameAdapterMoneyLine(this);
        // The lines are always shown: the switch that hides them goes.
        Detail->ShowItem->setChecked(false);
        // Unchecking first makes the trigger flip the switch to on whatever state it was in.
        // trigger() also emits triggered, which setChecked() alone does not.
        Detail->ShowItem->trigger();
        Detail->ShowItem->setVisible(false);
        // The lines and the import log share the place below the statements.
        QSplitter *outer = Detail->OuterPanel;
        PageControl = new QTabWidget(outer);
        PageControl->setObjectName(S("PageControl"));
        // The tabs take the frame's place in the splitter. The index has to be read while the
        // frame is still there: addTab below moves the frame into the tabs, after which indexOf
        // would give -1.
        outer->insertWidget(outer->indexOf(Detail->Frame), PageControl);
        PageControl->addTab(Detail->Frame, S("Линии выписки"));
        mImpLog = new QPlainTextEdit(PageControl);
        mImpLog->setObjectName(S("mImpLog"));
        mImpLog->setReadOnly(true);
        PageControl->addTab(mImpLog, S("Лог импорта"));
        // Created for every user, with only the tab hidden from those who are not accountants, so
        // OnStatement can fill it without a null check.
        Postings = new TFrameWireSpravkaLine(PageControl);
        Postings->Session = GetSession();
        Postings->SetReadOnly(true);
        PageControl->addTab(Postings, S("Проводки"));
        // The postings are the accountants' business.
        PageControl->setTabVisible(PageControl->indexOf(Postings), IsAccountant());
        outer->setStretchFactor(1, 1);
        // Set only after the log and the postings exist, because it writes to both. An ID of 0
        // leaves the text empty and the process 0, which wipes what the previous statement showed.
        Detail->OnStatement = [this](TObjectID Id) {
            QString log;
            TObjectID process = 0;
            if (Id != 0) {
                std::unique_ptr<TpdBankMoneyDoc> d(TPDObject::CreateById<TpdBankMoneyDoc>(GetSession(), Id));
                // Only the start of a long log is shown: of 5000 characters, the first 2000.
                log = d->ImpLog().left(2000);
                process = d->FlowProcessInID();
            }
            mImpLog->setPlainText(log);
            Postings->SetDocument(process, Id);
            Postings->RefreshPostings();
        };
        // The first load comes last, so that it already finds OnStatement assigned and fills all
        // the tabs.
        Detail->RefreshDetail();
    }
}

// Runs the export routes of the statement's process, then its closing routes if the statement
// counts as exported. A statement without a process, or whose process has ID 0, is left alone.
// Nothing is committed here; pmUnloadClick does that after the last statement.
void TFormBankMoneyDoc::RunUnload(TpdBankMoneyDoc *Doc)
{
    TpdProcessIn *process = Doc->FlowProcessIn();
    if (!process || process->GetID() == 0)
        return;
    TpdProcessOutList *routes = process->ProcessOutList();
    // The outer loop is over the names, so the order is fixed: with routes stored as Out, In, Out,
    // the In route runs first and the two Out routes follow. Every enabled route with a matching
    // name runs, not just the first.
    for (const char *name : {"ExportBankToMoneyDoc2In", "ExportBankToMoneyDoc2Out"})
        for (int i = 0; i < routes->Count(); ++i) {
            auto *r = static_cast<TpdProcessOut *>(routes->Items(i));
            if (r->ProcExport() != QLatin1String(name) || r->Disable() == 1)
                continue;
            Doc->RunExportRoute(r);
        }
    // Asked only after the routes have run, since they may have changed the answer. Moving the
    // test up would judge the statement by its state before the unload.
    if (Doc->IsExported() != 1)
        return;
    TpdProcessOutList *closes = process->ProcessCloseList();
    // Closing routes sit in a list of their own; only enabled ones named CloseToWire are acted on
    // here, others are passed over.
    for (int i = 0; i < closes->Count(); ++i) {
        auto *r = static_cast<TpdProcessOut *>(closes->Items(i));
        if (r->ProcExport() != QLatin1String("CloseToWire") || r->Disable() == 1)
            continue;
        TFlowCloseArgs a;
        a.Doc = Doc;
        a.ProcessInID = Doc->FlowProcessInID();
        TFlowCloseFactory::Instance()->RunProc(S("CloseToWire"), a);
    }
}

void TFormBankMoneyDoc::pmUnloadClick()
{
    ForEachSelected(QVariant(), true, true, [this](TPDObject *Obj, const QVariant &) {
        if (auto *d = qobject_cast<TpdBankMoneyDoc *>(Obj))
            RunUnload(d);
    });
    // One commit covers all selected statements; an exception that leaves the loop skips it.
    GetSession()->Commit();
    // Detail is null until the form has first been shown. Refreshing it renews the lines and,
    // through OnStatement, the log and postings.
    if (Detail)
        Detail->RefreshDetail();
}

// The common path of both imports, which differ only in the reader and in the user constant that
// allows deleting the file. Cancelling the file choice changes nothing. If the reader throws, the
// file is kept and the list is not refreshed.
void TFormBankMoneyDoc::importStatement(const TImport &Import, const QString &DeleteConstant)
{
    const QString file = Ui().chooseOpenFile(QString(), QString(), S("*.* (*)"));
    if (file.isEmpty())
        return;
    // Handed to the reader as the current statement: loaded when a row is current, otherwise a
    // blank object. It lives on the stack, so the reader must not keep the pointer after it
    // returns.
    TpdBankMoneyDoc current(GetSession());
    if (const TObjectID id = CurrentRowID())
        current.Load(id);
    bool loaded = false;
    Import(GetSession(), file, &current, loaded);
    // The file goes only if the reader reported success and the user's constant permits it; loaded
    // starts as false, so a reader that leaves it alone keeps the file.
    if (loaded && GetUserConstBool(DeleteConstant))
        QFile::remove(file);
    RefreshExecute(true);
}

void TFormBankMoneyDoc::XML1Click() { importStatement(ImportBpsStatement, S("BANK_IMP_BPS_DEL_FILE")); }
void TFormBankMoneyDoc::pmPriorClick() { importStatement(ImportPriorStatement, S("BANK_IMP_PRIOR_DEL_FILE")); }

void TFormBankMoneyDoc::pmReclcClick()
{
    if (CurrentRowID() == 0)
        return;
    // The return inside the lambda skips one statement, not the whole run. A date or account of 0
    // means it is not filled in, and such a statement is left unchanged.
    ForEachSelected(QVariant(), false, false, [](TPDObject *Obj, const QVariant &) {
        auto *d = qobject_cast<TpdBankMoneyDoc *>(Obj);
        if (!d || d->Dat() == 0 || d->BankAccId() == 0)
            return;
        // The opening balance is renewed before the sums are calculated, and Save follows once all
        // three steps are done.
        d->RecalcOstIn();
        d->RecalcDatPrev();
        d->CalcSums();
        d->Save();
        Ui().trayBalloon(S("Пересчет сальдо"), S("Док-т №") + d->NumStr() + S(" от ") + DateToStr(d->Dat()),
                         BalloonKind::Info);
    });
    GetSession()->Commit();
    RefreshExecute(true);
}

// The folder and address are checked before the wait window appears, so a missing setting raises
// its message with nothing to clean up.
void TFormBankMoneyDoc::qdlServerSessionClick()
{
    const QString folder = GetUserConstValueOrCommon(S("XML_ARHIV"));
    if (folder.isEmpty())
        throw EVeltraError(S("Не установлена константа \"Архив XML\""));
    if (!QDir(folder).exists())
        throw EVeltraError(S("Директория ") + folder + S(" не существует"));
    const QString url = GetUserConstValueOrCommon(S("BANK_WEBSERVICE_URL"));
    if (url.isEmpty())
        throw EVeltraError(S("Не установлена константа \"BANK_WEBSERVICE_URL\""));
    const QString ns = WebServiceNamespace();
    Ui().showWait(S("Отправка выписки банка"));
    // Hides the wait window and refreshes the list on every way out, exceptions included. The
    // refresh runs inside RunGuarded because an exception leaving a destructor would end the
    // program.
    struct Done
    {
        TFormBankMoneyDoc *w;
        ~Done()
        {
            Ui().hideWait();
            RunGuarded([this] { w->RefreshExecute(true); });
        }
    } done{this};
    // Only EAbort stops here; other exceptions pass on to the RunGuarded around the action, after
    // Done has hidden the wait window.
    try {
        SendBankStatements(GetSession(), url, folder,
                           [](const QString &Text, int, int) { Ui().showWait(Text); }, ns);
    } catch (const EAbort &) {
        // Reported to the user as a message already.
    }
}

// ---- the plain list of lines

TFormBankMoneyLine::TFormBankMoneyLine(QWidget *AOwner, const QString &Section) : TFormBaseCxGrid(AOwner, Section)
{
    setWindowTitle(S("Линии банковской выписки"));
    // The bands are added before the columns, which refer to them by position: 0 is the document
    // band, 1 the other one. Inserting a band in front would shift the columns to the wrong
    // headings.
    GridColumnSet *cols = Grid->columns();
    GridBand doc;
    doc.caption = S("Документ");
    cols->addBand(doc);
    GridBand other;
    other.caption = S("Прочее");
    cols->addBand(other);
    const auto add = [cols](const char *Field, const char *Caption, int Width, int Band, bool Visible = true) {
        GridColumn c = BookColumn(Field, Caption, Width, true, Visible);
        c.bandIndex = Band;
        cols->addColumn(c);
    };
    add("Num", "Номер", 60, 0);
    add("DocDat", "Дата", 80, 0);
    add("Org.Name", "Организация", 160, 0);
    add("BankAccOrg.BankAcc", "Р/с", 140, 0);
    add("PsumObDt", "Сумма Дт", 90, 0);
    add("PsumObKt", "Сумма Кт", 90, 0);
    add("DocFoundation", "Основание", 120, 0);
    add("DocName", "Наименование", 120, 0);
    add("Owner", "Владелец", 80, 1);
    add("ChangeTime", "Время изменения", 110, 1);
    cols->changed();
    declareColumnFields(this);
}

// ModeValue is a list read by position: currency, date, balance article, bank account. The caller
// must keep that order. Missing entries, or no parameters at all, become 0: a list of 3 and 45000
// gives CurrencyId 3, Dat 45000, and 0 for the other two.
void TFormBankMoneyLine::CreateListForMode()
{
    const QVariantList v = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    List = CreateListByBoundScript(&TpdBankMoneyLineList::staticMetaObject, GetSession(),
                                   &TpdBankMoneyLine::staticMetaObject, S("CreateByCurrencyIdExport"),
                                   {S("CurrencyId"), S("Dat"), S("BalanceArticle"), S("BankAcc")},
                                   {QVariant::fromValue<qint64>(v.value(0).toLongLong()), v.value(1).toDouble(),
                                    QVariant::fromValue<qint64>(v.value(2).toLongLong()),
                                    QVariant::fromValue<qint64>(v.value(3).toLongLong())});
}

void registerBankMoneyDocForms()
{
    RegisterFormClass(TFormClassOf<TFormBankMoneyDoc>(), QString());
    RegisterFormClass(TFormClassOf<TFormBankMoneyLine>(), S("Линии банковской выписки"));
}
