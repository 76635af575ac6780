/*
 * Builds the grid of the chart of accounts and keeps its editing, deleting and list choice
 * consistent. The constructor puts its handlers around the dataset events the folder base has
 * already set, so a post passes the duplicate-code question and the ledger check before the base
 * sees it. The list comes from CreateListForMode, which takes its identifiers from the mode value
 * and leaves the remaining modes to the filter. UpdateKRTabOrder follows the current row and is
 * called again from scrolling, editing, focus changes and showing the window.
 */
#include "fin_balance_article.h"
#include "form_group_tree.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "sprstd_grid_helpers.h"
#include "sprstd_small_lists.h"
#include "tree_list.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

QString TFormBalanceArticle::GetRevision()
{
    // The text removed afterwards is only the keyword and the dollar signs, so this class adds 1.0
    // behind whatever number the base reports.
    QString r = TFormBaseSpr::GetRevision() + S("$Revision:1.0$");
    r.remove(S("Revision:"), Qt::CaseInsensitive);
    r.remove(QLatin1Char('$'));
    return r;
}

TFormBalanceArticle::TFormBalanceArticle(QWidget *AOwner, const QString &Section) : TFormBaseSpr(AOwner, Section)
{
    setWindowTitle(S("План счетов"));
    // The folder base's own columns are named in upper case: their types come from the properties.
    FDataset->AddField(QStringLiteral("TypeZap"), FieldType::Integer);
    FDataset->AddField(QStringLiteral("ChangeTime"), FieldType::DateTime);
    Book = new TSmallBook(this, {{"Kod", "№", 70},
                                 {"ShortName", "Код", 70, false, false},
                                 {"TypeBalName", "Тип", 110, false, true, 0, 0, nullptr, -100, {},
                                  [] { return TpdBalanceArticle::TypeBalNames(); }},
                                 {"Curency", "Вал.", 40},
                                 {"GlBookAcc", "Счет гл.книги", 80},
                                 {"AccountsOwner", "Род.сч. гл. кгиги", 80},
                                 {"AccountInID", "Счет импорта", 80, false, false},
                                 {"ID", "ИД", 60, true},
                                 {"KRDebetAcc", "Д-т", 60},
                                 {"KRKreditAcc", "К-т", 60}});
    FDataset->AddField(S("ParentId"), FieldType::LargeInt);
    GridColumnSet *cols = Grid->columns();
    // Returns the index of the new band, which the column loop stores in bandIndex; bands 0 and 1
    // already exist when this is called.
    const auto band = [cols](const char *Caption) {
        GridBand b;
        b.caption = S(Caption);
        return cols->addBand(b);
    };
    // The folder base's two bands become "Счет" and "Описание".
    cols->editBand(0).caption = S("Счет");
    cols->editBand(1).caption = S("Описание");
    const int other = band("Прочее"), kr = band("Дооценка");
    // Names are compared in upper case because the base's columns and the ones added here differ
    // in case. The comparison is exact except for the KR prefix: OWNER goes to the band of other
    // data, while ACCOUNTSOWNER matches nothing and falls through to band 1. A new column lands in
    // band 1 too unless it is named here.
    for (int i = 0; i < cols->count(); ++i) {
        GridColumn &c = cols->edit(i);
        const QString f = c.fieldName.toUpper();
        if (f.isEmpty() || f == QLatin1String("KOD") || f == QLatin1String("SHORTNAME") || f == QLatin1String("NAME") ||
            f == QLatin1String("TYPEZAP"))
            c.bandIndex = 0;
        else if (f == QLatin1String("OWNER") || f == QLatin1String("CHANGETIME") || f == QLatin1String("ID") ||
                 f == QLatin1String("ACCOUNTINID"))
            c.bandIndex = other;
        else if (f.startsWith(QLatin1String("KR")))
            c.bandIndex = kr;
        else
            c.bandIndex = 1;
        if (f == QLatin1String("ACCOUNTINID"))
            c.tabStop = false;
        // The field holds the letters T and F, not a boolean, so the check box has to be told
        // which text stands for each state.
        if (f == QLatin1String("CURENCY")) {
            c.editorKind = GridEditorKind::Check;
            c.checkedValue = S("T");
            c.uncheckedValue = S("F");
        }
    }
    cols->setShowBands(true);
    cols->changed();

    // Before an account is stored: the question on a code another account
    // has, then the account's own check of its general-ledger account. The
    // grid keeps the list's order: a sort of its own would move a new row
    // away from the cursor, which posts it before it is filled in.
    const auto post = FDataset->BeforePost;
    // Throwing EAbort leaves the handler before the base's own one runs, so a declined question
    // stops the post. The account's own identifier is passed to KodExists along with its code, as
    // the record may already be stored under that code.
    FDataset->BeforePost = [this, post](TDataSet *D) {
        if (TpdBalanceArticle *a = current()) {
            if (TpdBalanceArticle::KodExists(GetSession(), a->Kod(), a->GetID())) {
                UiQuestion q;
                q.text = S("Данная запись уже сожержится в справочнике. Сохранить её?");
                q.caption = S("Подтверждение");
                if (Ui().ask(q) != UiButton::Yes)
                    throw EAbort();
            }
            // A folder groups accounts and belongs to no general-ledger account.
            if (a->TypeZap() == 0)
                a->CheckGlBookAcc();
        }
        if (post)
            post(D);
    };
    ShowPostRefusals(this);
    // Connections with this window as receiver are dropped first; otherwise a base handler would
    // delete the record as well, without asking about the accounts that name it.
    disconnect(aDelete, &QAction::triggered, this, nullptr);
    connect(aDelete, &QAction::triggered, this, [this] { RunGuarded([this] { DeleteAccount(); }); });
    connect(Grid, &GridView::focusedRowChanged, this, [this] { UpdateKRTabOrder(); });
    // The capture copies the old handler before the new one is assigned over it, so the base's
    // work still runs first and the tab order is set on the row it leaves current.
    for (TDataSet::TDataSetEvent *e : {&FDataset->AfterEdit, &FDataset->AfterInsert, &FDataset->AfterScroll})
        *e = [this, inherited = *e](TDataSet *D) {
            if (inherited)
                inherited(D);
            UpdateKRTabOrder();
        };
    const auto changed = FDataset->OnFieldChange;
    FDataset->OnFieldChange = [this, changed](TField *Field) {
        if (changed)
            changed(Field);
        if (Field->FieldName().compare(S("Curency"), Qt::CaseInsensitive) == 0)
            UpdateKRTabOrder();
    };
    resize(900, 460);
}

TpdBalanceArticle *TFormBalanceArticle::current() const
{
    // Gives null when the dataset has no current object or one of another class, so callers test
    // the result.
    return qobject_cast<TpdBalanceArticle *>(FDataset->CurrentObject());
}

void TFormBalanceArticle::FormShow()
{
    Book->FillPickLists();
    if (ListMode == 2 || ListMode == 7) {
        // A flat list of accounts to choose from.
        pmTreeMode->setChecked(false);
        // The tree is switched off before the base's FormShow runs, so the base already finds the
        // flat mode.
        TreeMode = false;
        dxDBTree->hide();
        btnOk->setDefault(true);
    }
    TFormBaseSpr::FormShow();
    UpdateKRTabOrder();
}

void TFormBalanceArticle::UpdateKRTabOrder()
{
    TpdBalanceArticle *a = current();
    if (!a)
        return;
    // Only the exact text T counts as a currency account; an empty value is treated like F.
    const bool currency = a->Curency() == QLatin1String("T");
    GridColumnSet *cols = Grid->columns();
    for (const char *f : {"KRDebetAcc", "KRKreditAcc"}) {
        const int i = cols->indexOfField(S(f));
        // This runs on every scroll, so columns are touched and the grid notified only when the
        // state really flips. Moving between two currency accounts changes nothing; moving from
        // one to an ordinary account clears the tab stop and gives both columns the tooltip
        // background.
        if (i >= 0 && cols->at(i).tabStop != currency) {
            cols->edit(i).tabStop = currency;
            cols->edit(i).color = currency ? QColor() : QApplication::palette().color(QPalette::ToolTipBase);
            cols->changed(false);
        }
    }
}

QList<TObjectID> TFormBalanceArticle::idsOfModeValue() const
{
    // Only the whole numbers of the text count: nothing of it reaches the SQL as text.
    QList<TObjectID> ids;
    const QString text = GetParams() ? GetParams()->ModeValue.toString() : QString();
    // Any separator will do: "12, 15;30" gives 12, 15 and 30, and a text without digits gives an
    // empty list. A minus sign is not part of the match.
    static const QRegularExpression number(S("\\d+"));
    for (auto it = number.globalMatch(text); it.hasNext();)
        ids << it.next().captured().toLongLong();
    return ids;
}

void TFormBalanceArticle::CreateListForMode()
{
    TDMSession *s = GetSession();
    const QMetaObject *cls = FormClass()->GetPDClass();
    const QVariant value = GetParams() ? GetParams()->ModeValue : QVariant();
    // Mode 12 has no case of its own: its condition is added in GetFilterSQL.
    switch (ListMode) {
    case 1:
        List = TpdBalanceArticleList::CreateNotInFilter(s, idsOfModeValue());
        return;
    case 2:
        List = TpdBalanceArticleList::CreateNotInIds(s, cls, idsOfModeValue());
        return;
    case 7:
        List = TpdBalanceArticleList::CreateNotInIdsWithKR(s, cls, idsOfModeValue());
        return;
    case 3:
        List = TpdBalanceArticleList::CreateByBankAcc(s, cls, value.toLongLong(), 0);
        return;
    case 5:
        List = TpdBalanceArticleList::CreateByFinArticle(s, cls, value.toLongLong(), 0);
        return;
    case 6:
        // The subquery only tests membership, so an account named by several bank_service rows is
        // still listed once.
        List = TPDList::CreateWhere(FormClass()->GetPDListClass(), s, cls,
                                    S("balance_article_id in (select balance_article_id from bank_service where type_zap = 1)"));
        return;
    default:
        CreateListByFilter();
    }
}

QString TFormBalanceArticle::GetFilterSQL()
{
    const QString sql = TFormBaseSpr::GetFilterSQL();
    const QString condition = GetParams() ? GetParams()->ModeValue.toString().trimmed() : QString();
    // A blank condition leaves the base filter as it is, and a blank base filter must not leave a
    // leading "and": with "a = 1" and "b = 2" the result is "a = 1 and b = 2", with an empty base
    // just "b = 2".
    if (ListMode != 12 || condition.isEmpty())
        return sql;
    return sql.trimmed().isEmpty() ? condition : sql + S(" and ") + condition;
}

void TFormBalanceArticle::DeleteAccount()
{
    TpdBalanceArticle *a = current();
    // A row still being edited is not deleted; the command simply does nothing until it is posted
    // or cancelled.
    if (ReadOnly() || FDataset->Editing() || !a)
        return;
    std::unique_ptr<TpdBalanceArticleList> named(TPDListCreate<TpdBalanceArticleList>::Opened<IDMBalanceArticle>(
        GetSession(), "IDMBalanceArticle", [&](IDMBalanceArticle *dm) { dm->SelectByGlBookAcc(a->Kod()); },
        FormClass()->GetPDClass()));
    // An account may name itself as its ledger account, which needs no question. One match with
    // the same identifier deletes straight away; one match with another identifier, or two
    // matches, asks.
    const bool onlyItself = named->Count() == 0 || (named->Count() == 1 && named->Items(0)->GetID() == a->GetID());
    if (!onlyItself) {
        UiQuestion q;
        q.text = S("Заменить ли счета главной книги у иных счетов на собственные коды?");
        q.caption = S("Предупреждение");
        // Declining cancels the whole deletion, not just the replacement.
        if (Ui().ask(q) != UiButton::Yes)
            return;
        // The others are saved before the delete, so none of them still names the code when its
        // account goes. The account itself is skipped, as it is about to disappear.
        for (int i = 0; i < named->Count(); ++i) {
            TpdBalanceArticle *o = named->Items(i);
            if (o->GetID() == a->GetID())
                continue;
            o->SetGlBookAcc(o->Kod());
            o->Save();
        }
    }
    TFormBaseSpr::DeleteRecord();
    // The replaced codes were written through the objects of the separate list, so the rows on
    // screen have to be read again.
    if (!onlyItself)
        RefreshExecute(true);
}
