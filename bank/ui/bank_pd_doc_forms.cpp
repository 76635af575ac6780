/*
 * Fills the payment document lists, shows the full purpose of the current order under the grid and
 * writes chosen orders into client-bank text files. An export command gives exportTo a name
 * prefix, a directory constant, its messages and a writer; exportTo collects the identifiers,
 * checks them, asks for a file name, then loads and writes the orders one by one. The session is
 * committed once after the last order, or rolled back with the file removed when writing fails.
 * The order list and, through it, the request list inherit all this and add the period filter and
 * a check before printing.
 */
#include "bank_pd_doc_forms.h"
#include "bank_bps_file.h"
#include "bank_dm_sql_doc.h"
#include "bank_prior_file.h"
#include "bank_ui_columns.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "fw_dm_object.h"
#include "fw_functions.h"
#include "grid_view.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_script_lists.h"
#include "ui_service.h"
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QVBoxLayout>

namespace {
QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// Joins nothing between the pieces it is given: a base text of 1.2 followed by $Revision:1.0$
// comes out as 1.21.0.
QString BankStripRevision(QString Text)
{
    Text.remove(QRegularExpression(QStringLiteral("revision:"), QRegularExpression::CaseInsensitiveOption));
    Text.remove(QLatin1Char('$'));
    return Text;
}

// ---- all payment documents

TFormBankPdDoc::TFormBankPdDoc(QWidget *AOwner, const QString &Section) : TFormFlowcxDoc2(AOwner, Section)
{
    setWindowTitle(S("Платежные документы"));
    AddBankColumns(this, {{"Dat", "Дата", 80},
                          {"Num", "Номер", 60},
                          {"Currency.Kod", "Вал.", 40},
                          {"Summa", "Сумма", 90, ",0.00"},
                          {"Org.Name", "Получатель", 180},
                          {"BankTgt.BankAcc", "Счет получателя", 140},
                          {"Description", "Назначение платежа", 220}});
    GridColumnSet *cols = Grid->columns();
    // The index is negative when the base form has made no such column, and then there is nothing
    // to hide.
    const int pp = cols->indexOf(S("ColumnPP"));
    if (pp >= 0)
        cols->edit(pp).visible = false;
    cols->changed();
    // The field has no column; showCurrentDescription reads it by name from the dataset.
    FDataset->AddField(S("DescriptionFull"), FieldType::String);

    // The whole purpose of the current order below the list.
    auto *lay = static_cast<QVBoxLayout *>(ClientArea->layout());
    auto *split = new QSplitter(Qt::Vertical, ClientArea);
    split->setObjectName(S("Splitter1"));
    // The place is handed over while Splitter is still in the layout. Adding Splitter to the new
    // splitter first would reparent it out of the layout, and replaceWidget would no longer find
    // it.
    lay->replaceWidget(Splitter, split);
    split->addWidget(Splitter);
    auto *bottom = new QWidget(split);
    bottom->setObjectName(S("PanelBottom"));
    auto *bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(0, 0, 0, 0);
    mDescriptionFull = new QPlainTextEdit(bottom);
    mDescriptionFull->setObjectName(S("mDescriptionFull"));
    mDescriptionFull->setReadOnly(true);
    bl->addWidget(mDescriptionFull, 1);
    auto *box = new QGroupBox(S("Прошло по банку"), bottom);
    auto *boxLay = new QVBoxLayout(box);
    edBankDat = new QDateEdit(box);
    edBankDat->setObjectName(S("edBankDat"));
    edBankDat->setReadOnly(true);
    edBankDat->setSpecialValueText(S(" "));
    boxLay->addWidget(edBankDat);
    bl->addWidget(box);
    split->addWidget(bottom);
    // Favours the list when the window grows. Qt weighs the factors by the initial sizes, so 4 to
    // 1 is not the exact ratio.
    split->setStretchFactor(0, 4);
    split->setStretchFactor(1, 1);
    // The row number is ignored because the text comes from the dataset's current record.
    connect(Grid, &GridView::focusedRowChanged, this, [this](int) { showCurrentDescription(); });

    auto *menu = new QMenu(S("Экспортировать для клиент-банк"), this);
    menu->setObjectName(S("pmClientBank"));
    // Run is held by value in the connection, since the constructor has long returned when the
    // command is chosen.
    const auto item = [this](QMenu *Menu, const char *Name, const char *Caption, std::function<void()> Run) {
        QAction *a = Menu->addAction(S(Caption));
        a->setObjectName(S(Name));
        connect(a, &QAction::triggered, this, [Run] { RunGuarded(Run); });
        return a;
    };
    pmBpsExp = item(menu, "pmBpsExp", "БПС-банк", [this] { pmBpsExpClick(); });
    pmPriorExp = item(menu, "pmPriorExp", "Приорбанк", [this] { ExportPrior(0); });
    QMenu *types = menu->addMenu(S("Приорбанк по типам"));
    N181 = item(types, "N181", "Тип 9 (BYR)", [this] { ExportPrior(9); });
    N182 = item(types, "N182", "Тип 18 (РБ)", [this] { ExportPrior(18); });
    N183 = item(types, "N183", "Тип 48 (МТ101)", [this] { ExportPrior(48); });
    N491011 = item(types, "N491011", "Тип 49 (МТ101 в Россию)", [this] { ExportPrior(49); });
    N621 = item(types, "N621", "Тип 62", [this] { ExportPrior(62); });
    pmGridList->addSeparator();
    pmGridList->addMenu(menu);
    for (QAction *a : {pmBpsExp, pmPriorExp, N181, N182, N183, N491011, N621})
        addAction(a);
}

// Mode 1 passes [account, "1"] on as NumAccount and NumTr; without parameters, or with a shorter
// list, the missing values become empty strings. FormClass() supplies the list and object types,
// so a derived form gets its own kind of rows from this inherited method.
void TFormBankPdDoc::CreateListForMode()
{
    const QVariantList value = GetParams() ? GetParams()->ModeValue.toList() : QVariantList();
    // The rows are payment documents: the script lives with their table.
    List = CreateListByBoundScript(FormClass()->GetPDListClass(), GetSession(), FormClass()->GetPDClass(),
                                   S("CreateForReestr"), {S("NumAccount"), S("NumTr")},
                                   {value.value(0).toString(), value.value(1).toString()});
}

void TFormBankPdDoc::FormShow()
{
    TFormFlowcxDoc2::FormShow();
    // Hidden after the base has done its own showing, so that its work there cannot bring them
    // back. An action may be null.
    for (QAction *a : {aFormPostings, aDeletePostings, aShowPostings})
        if (a)
            a->setVisible(false);
    // Fills the text for the row that is already current, without waiting for a focus change.
    showCurrentDescription();
}

void TFormBankPdDoc::showCurrentDescription()
{
    // A closed or empty dataset gives an invalid value, whose empty string clears the text of the
    // previous row.
    const QVariant text = FDataset->Active() && !FDataset->IsEmpty()
                              ? FDataset->FieldByName(S("DescriptionFull"))->Value()
                              : QVariant();
    mDescriptionFull->setPlainText(text.toString());
}

QList<TObjectID> TFormBankPdDoc::exportIds() const
{
    QList<TObjectID> ids;
    if (GetMultiSelect())
        for (const QVariant &v : SelectedKeys(S("ID")))
            ids << v.toLongLong();
    // Reached with multiple selection off or nothing selected. Without a current row the result
    // stays empty, and exportTo then returns silently.
    if (ids.isEmpty())
        if (TPDObject *o = CurrentObject())
            ids << o->GetID();
    return ids;
}

// Loads each order anew, so the status tested is the stored one and not what the grid shows. The
// first unsuitable order throws, before a file name is asked for or a file is created.
void TFormBankPdDoc::checkReady(const QList<TObjectID> &Ids)
{
    for (TObjectID id : Ids) {
        TpdBankPdDocCur doc(GetSession());
        doc.Load(id);
        const qint64 status = doc.ProcessStatusID();
        if (status == TpdFlowDoc::psInWork || status == 6)
            throw EVeltraError(S("Документы не могут быть экспортированы. \r\nРабота с док-том не завершена либо "
                                 "док-т включен в выписку!"));
    }
}

void TFormBankPdDoc::exportTo(const QString &Prefix, const QString &DirConstant, const QString &ProgressText,
                              const QString &BalloonText, const TWriter &Writer)
{
    const QList<TObjectID> ids = exportIds();
    if (ids.isEmpty())
        return;
    checkReady(ids);
    // The user name and the time to the second keep successive exports from being proposed under
    // one name.
    const QString proposed = Prefix + GetSession()->UserName + QLatin1Char('_') +
                             QDateTime::currentDateTime().toString(S("yyyy_MM_dd_hh_mm_ss")) + S(".txt");
    const QString dir = GetUserConstValue(DirConstant);
    // With no directory set for the user, the bare file name is proposed.
    const QString fileName =
        Ui().chooseSaveFile(QString(), dir.isEmpty() ? proposed : QDir(dir).filePath(proposed), S("*.txt (*.txt)"));
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // Opened outside the try block: a failure here leaves no wait window to hide and nothing to
    // roll back. An existing file of that name is emptied.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EVeltraError(S("Не удалось создать файл ") + fileName);
    Ui().showWait(ProgressText + QString::number(ids.size()));
    try {
        for (int i = 0; i < ids.size(); ++i) {
            TpdBankPdDocCur doc(GetSession());
            // A row deleted meanwhile is skipped; the count still includes it.
            doc.Load(ids.at(i));
            if (!doc.HasID())
                continue;
            // The index is the position in ids, not a count of written orders: of three orders
            // with the second deleted, the writer gets 0 and 2.
            Writer(&doc, &file, i);
        }
        file.close();
    } catch (...) {
        // A file that stops half way must not reach the bank, nor the orders
        // written so far be marked exported.
        file.close();
        file.remove();
        GetSession()->Rollback();
        Ui().hideWait();
        Ui().trayBalloon(S("Veltra3"), S("Файл не сохранён: ") + fileName, BalloonKind::Error);
        // Shows the orders as they are after the rollback; the exception then goes on to
        // RunGuarded, which ran the command.
        RefreshExecute(false);
        throw;
    }
    Ui().hideWait();
    // Comes after the file is closed, so the orders' changes are not kept for a file still being
    // written.
    GetSession()->Commit();
    Ui().trayBalloon(S("Veltra3"), BalloonText + fileName, BalloonKind::Info);
    RefreshExecute(false);
}

void TFormBankPdDoc::pmBpsExpClick()
{
    exportTo(S("BPS_"), S("BANK_EXP_BPS_DIR"), S("Экспорт платежных поручений (БПС банк) "), S("Сохранено в "),
             [this](TpdBankPdDocCur *Order, QIODevice *Stream, int Index) {
                 BpsExportPayDoc(GetSession(), Order, Stream, Index);
             });
}

// The type reaches only the writer. The proposed name, the directory and the messages are the same
// for 0, 9 or 62.
void TFormBankPdDoc::ExportPrior(int DocumentType)
{
    exportTo(S("Prior_"), S("BANK_EXP_PRIOR_DIR"), S("Экспорт платежных поручений (Приорбанк) "),
             S("Экспорт платежных поручений (Приорбанк) \r\nСохранено в "),
             [this, DocumentType](TpdBankPdDocCur *Order, QIODevice *Stream, int Index) {
                 PriorExportPayDoc(GetSession(), Order, Stream, DocumentType, Index);
             });
}

// ---- payment orders

TFormBankDocPP::TFormBankDocPP(QWidget *AOwner, const QString &Section) : TFormBankPdDoc(AOwner, Section)
{
    setWindowTitle(S("Платежные поручения"));
    // Both fields are without columns; GetOperationParam reads them by name.
    FDataset->AddField(S("BalanceArticleId"), FieldType::LargeInt);
    FDataset->AddField(S("PerevodZaShet"), FieldType::Float);
    // Without this the base's own connection would stay and one click would print twice.
    disconnect(aPrint, &QAction::triggered, this, nullptr);
    connect(aPrint, &QAction::triggered, this, [this] { RunGuarded([this] { PrintExecute(); }); });
}

// A stored order is loaded into a separate object and checked there; an unsaved one is checked in
// place. An exception from CheckAll ends the method before the base prints. With no current row
// the base is called at once.
void TFormBankDocPP::PrintExecute()
{
    if (TPDObject *o = CurrentObject()) {
        if (o->HasID()) {
            TpdBankPdDocCur order(GetSession());
            order.Load(o->GetID());
            order.CheckAll();
        } else if (auto *doc = qobject_cast<TpdFlowDoc *>(o)) {
            doc->CheckAll();
        }
    }
    TFormBankPdDoc::PrintExecute();
}

QString TFormBankDocPP::GetFilterSQL()
{
    // Taken before the base call, so the decision holds even if building the base filter clears
    // the search text. A quick search is therefore not limited to the period.
    const bool quickSearch = !Core.LikeFilter.isEmpty();
    QString sql = TFormBankPdDoc::GetFilterSQL();
    if (quickSearch)
        return sql;
    // The mapper is that of TpdBankPdDoc, also for the lists of derived documents. If it is of
    // another type, the base filter is used without a period.
    auto *mapper = dynamic_cast<TdmBankPdDoc *>(GetSession()->GetDMObject(&TpdBankPdDoc::staticMetaObject));
    if (!mapper)
        return sql;
    // A base filter "a = 1" becomes "a = 1 and" plus the period; a blank one gives the period
    // alone, as a leading "and" would break the SQL.
    return (sql.trimmed().isEmpty() ? QString() : sql + S(" and ")) + mapper->PeriodFilter();
}

QVariant TFormBankDocPP::GetOperationParam()
{
    if (!FDataset->Active() || FDataset->IsEmpty())
        return QVariant();
    // The order is fixed: the receiver finds the article at index 0 and the costs at index 1.
    return QVariantList{FDataset->FieldByName(S("BalanceArticleId"))->Value(),
                        FDataset->FieldByName(S("PerevodZaShet"))->Value()};
}

// ---- payment requests

TFormBankPdDocPT::TFormBankPdDocPT(QWidget *AOwner, const QString &Section) : TFormBankDocPP(AOwner, Section)
{
    // Only the caption and the classes differ; export, period filter and the check before printing
    // come from the order list.
    setWindowTitle(S("Платежные требования"));
}

void registerBankPdDocForms()
{
    // A derived form needs its own registration, as each has its own tree number: 46000, 46003 and
    // 46004.
    RegisterFormClass(TFormClassOf<TFormBankPdDoc>(), QString());
    RegisterFormClass(TFormClassOf<TFormBankDocPP>(), QString());
    RegisterFormClass(TFormClassOf<TFormBankPdDocPT>(), QString());
}
