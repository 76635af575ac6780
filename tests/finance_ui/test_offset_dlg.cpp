// The mutual offset dialogs inside their insert operation: a debt closed by
// opposite records, the save that brings the debt side into balance and
// refuses once, and the debt line kept while closing lines exist.
#include "fin_offset_dlg.h"
#include "grid_view.h"
#include "money_dlg_fixture.h"
#include <QAction>

namespace {

using namespace finfx;
using OffsetForm = TFormFinMoneyDoc2VzDlg;

// Gives each test a debt of 500 and two credit records of 300 and 400 on one contract, with
// helpers that fill the dialog through its own buttons and dataset.
class OffsetDlg : public MoneyDlgTest
{
protected:
    void SetUp() override
    {
        // The base comes first, since the records below need its session. They are committed
        // before a dialog opens on them.
        MoneyDlgTest::SetUp();
        const TObjectID c = rubContract(S("З-1"));
        debt = invoiceDebt(c, 500);
        c300 = invoiceDebt(c, 300, tdkCredit);
        c400 = invoiceDebt(c, 400, tdkCredit);
        session->Commit();
        process = dialogProcess("TFormFinMoneyDoc2VzDlg", "TpdFinMoneyDoc2");
    }
    // A new line whose record is chosen with the button of "Тип, №, дата".
    static void addLine(OffsetForm &D, ScriptedUi &Ui, TObjectID Record)
    {
        D.aInsert->trigger();
        Ui.choices = {QVariant(qint64(Record))};
        const int col = D.Grid->columns()->indexOf(S("MoneyControlInfo"));
        emit D.Grid->editButtonClicked(D.FDataset->CurrentRow(), col, 0);
    }
    // The debt of 500 against the records of 300 and 400.
    void fill(OffsetForm &D, ScriptedUi &Ui)
    {
        // The order matters. The organisation comes first because the debt list is asked for its
        // records, and the debt must be the first line because the later ones are taken as closing
        // it.
        Ui.choices = {QVariant(qint64(buyer))};
        D.OrgName->click(0);
        addLine(D, Ui, debt);
        addLine(D, Ui, c300);
        addLine(D, Ui, c400);
    }
    static void setPsumCur(OffsetForm &D, int Row, double Sum)
    {
        // Row counts from 0 with the debt line as row 0, while SetRecNo counts from 1: Row 1, the
        // first closing line, is record 2.
        D.FDataset->SetRecNo(Row + 1);
        D.FDataset->Edit();
        D.FDataset->FieldByName(S("PsumCur"))->SetValue(Sum);
        D.FDataset->Post();
    }
    double stored(TObjectID Doc, const char *Column)
    {
        // Column becomes part of the statement's text, so it has to be a column name.
        return valueOf(S("select %1 from fin_money_doc where money_doc_id = %2").arg(S(Column)).arg(Doc)).toDouble();
    }
    TObjectID debt = 0, c300 = 0, c400 = 0, process = 0;
};

// The sums are filled in as the lines are added. The debt brings 500, the first credit record
// takes its whole 300, and the second holds 400 but takes only the 200 still open.
TEST_F(OffsetDlg, ADebtOf500ClosedBy300And400TakesOnly200OfTheSecondAndSaves)
{
    ScriptedUi ui;
    QList<double> cur, in, out;
    double psum = -1, ost = -1;
    int typeOpl = -1;
    QStringList types;
    TObjectID docID = 0;
    ASSERT_TRUE(insert<OffsetForm>(process, [&](OffsetForm &D) {
        typeOpl = D.MoneyDoc()->TypeOplIndex();
        fill(D, ui);
        cur = amounts(D.FDataset, "PsumCur");
        in = {D.DebtLine()->PsumIn(), D.DebtLine()->PsumOut()};
        // Starts at 1 because item 0 is the debt line, which has been read separately.
        for (int i = 1; i < D.MoneyDoc()->Lines()->Count(); ++i) {
            auto *l = qobject_cast<TpdFinMoneyLine2Org *>(D.MoneyDoc()->Lines()->Items(i));
            out << l->PsumOut() << l->PsumIn();
        }
        for (int row = 0; row < D.FDataset->RecordCount(); ++row)
            types << D.FDataset->FieldValue(row, D.FDataset->FieldByName(S("LineType"))).toString();
        psum = D.MoneyDoc()->Psum();
        ost = D.MoneyDoc()->PSumOst();
        docID = D.MoneyDoc()->GetID();
        // With the variable set, a picture of the filled dialog is written to that directory; none
        // of the checks depends on it.
        if (const QByteArray dir = qgetenv("VELTRA_GRAB_DIR"); !dir.isEmpty())
            D.grab().save(QString::fromLocal8Bit(dir) + S("/offset_dlg.png"));
        ui.clear();
        ok(D);
        EXPECT_TRUE(ui.messages().isEmpty()) << ui.messages().join(S("; ")).toStdString();
    }));
    EXPECT_EQ(typeOpl, int(TpdFinMoneyDoc2::toOffset)) << "the show sets the payment form to зачет";
    EXPECT_EQ(cur, (QList<double>{500, 300, 200}));
    EXPECT_EQ(in, (QList<double>{500, 0})) << "a debit record is taken in";
    EXPECT_EQ(out, (QList<double>{300, 0, 200, 0})) << "credit records are taken out";
    EXPECT_EQ(types, (QStringList{S("Задолженность"), S("Закрытие задолженности"), S("Закрытие задолженности")}));
    EXPECT_DOUBLE_EQ(psum, 500);
    EXPECT_DOUBLE_EQ(ost, 0);
    // What the debt list was asked for: the owner's debts, then the opposite
    // kind in the document's currency with the debt's sign.
    ASSERT_GE(ui.chooserCalls.size(), 4);
    const UiRefBookChoice &first = ui.chooserCalls.at(1), &closing = ui.chooserCalls.at(2);
    EXPECT_EQ(first.book, 12032);
    EXPECT_EQ(first.listMode, 5);
    // Behind the organisation there are only zeros: before the first line is chosen the document
    // has no currency, closing kind or debt sum to narrow the list by.
    EXPECT_EQ(first.modeValue.toList(), (QVariantList{qint64(buyer), 0, 0, 0, 0, 0}));
    EXPECT_EQ(closing.listMode, 5);
    EXPECT_EQ(closing.modeValue.toList(), (QVariantList{qint64(buyer), 0, qint64(rub), 2, 0, qint64(-500)}));
    EXPECT_DOUBLE_EQ(stored(docID, "psum"), 500);
    EXPECT_EQ(valueOf(S("select type_opl from fin_money_doc where money_doc_id = %1").arg(docID)).toInt(), 2);
    EXPECT_DOUBLE_EQ(rest(debt), 0);
    EXPECT_DOUBLE_EQ(rest(c300), 0);
    // The second record gave 200 of its 400. Credit records keep a positive rest, while a debt's
    // rest is negative until it reaches 0.
    EXPECT_DOUBLE_EQ(rest(c400), 200);
}

// Four OKs follow one another. 350 exceeds the record of 300; 300 + 300 exceeds the debt of 500;
// 300 + 150 is allowed but differs from the debt line, so that OK sets the document to 450 and
// still refuses; the fourth finds both sides equal and saves.
TEST_F(OffsetDlg, ClosingLinesChangedByHandBringTheDebtIntoLineAndTheSecondOkSaves)
{
    ScriptedUi ui;
    QList<bool> openAfter;
    QStringList said;
    double ostAfterEdit = -1, psumAfterRefusal = -1, debtLineAfterRefusal = -1;
    TObjectID docID = 0;
    // Clearing first means that only messages raised by OK itself are collected, not those from
    // editing the lines before it.
    auto okAndSee = [&](OffsetForm &D) {
        ui.clear();
        ok(D);
        openAfter << D.isVisible();
        said += ui.messages();
    };
    ASSERT_TRUE(insert<OffsetForm>(process, [&](OffsetForm &D) {
        fill(D, ui);
        docID = D.MoneyDoc()->GetID();
        // More than a record or the debt holds is refused and changes nothing.
        setPsumCur(D, 1, 350);
        // 350 + 100 stays under 500, so the only rule broken here is the limit of the single
        // record.
        setPsumCur(D, 2, 100);
        okAndSee(D);
        setPsumCur(D, 1, 300);
        setPsumCur(D, 2, 300);
        okAndSee(D);
        setPsumCur(D, 2, 150);
        // 500 - 300 - 150 leaves 50 open. This is read before OK, which then lowers the debt side.
        ostAfterEdit = D.MoneyDoc()->PSumOst();
        okAndSee(D);
        psumAfterRefusal = D.MoneyDoc()->Psum();
        debtLineAfterRefusal = D.DebtLine()->PsumIn();
        // Skipped if the third OK has already closed the dialog; openAfter would then have three
        // entries and fail its check.
        if (D.isVisible())
            okAndSee(D);
    }));
    EXPECT_DOUBLE_EQ(ostAfterEdit, 50);
    EXPECT_EQ(openAfter, (QList<bool>{true, true, true, false}));
    ASSERT_EQ(said.size(), 3);
    // Only the beginning of this message is compared. Taking it off the list leaves the other two
    // to be matched in full below.
    EXPECT_TRUE(said.takeFirst().startsWith(S("Сумма закрытия больше остатка записи"))) << "350 against a record of 300";
    EXPECT_EQ(said, (QStringList{S("Сумма закрытия задолженности больше остатка задолженности!"),
                                 S("Сумма задолженности не равна сумме закрытия задолженности!")}));
    EXPECT_DOUBLE_EQ(psumAfterRefusal, 450);
    EXPECT_DOUBLE_EQ(debtLineAfterRefusal, 450);
    EXPECT_DOUBLE_EQ(stored(docID, "psum"), 450);
    // Only 450 of the 500 was closed, so 50 of the debt stays open.
    EXPECT_DOUBLE_EQ(rest(debt), -50);
    EXPECT_DOUBLE_EQ(rest(c300), 0);
    EXPECT_DOUBLE_EQ(rest(c400), 250) << "the record is paid what its line shows";
}

// With a closing line present, both deleting and editing the debt line are refused with the same
// message. Once the closing line is gone, the debt line can be deleted as well.
TEST_F(OffsetDlg, TheDebtLineStaysWhileClosingLinesExist)
{
    ScriptedUi ui;
    QStringList said;
    QList<int> counts;
    double psumAfter = -1;
    insert<OffsetForm>(process, [&](OffsetForm &D) {
        ui.choices = {QVariant(qint64(buyer))};
        D.OrgName->click(0);
        addLine(D, ui, debt);
        addLine(D, ui, c300);
        ui.clear();
        // Both commands act on the current row, so the cursor has to be on the debt line first.
        D.FDataset->First();
        D.aDelete->trigger();
        D.aEdit->trigger();
        said = ui.messages();
        counts << D.FDataset->RecordCount() << int(D.FDataset->Editing());
        // One Yes for each of the two deletions that go through.
        ui.answers = {UiButton::Yes, UiButton::Yes};
        D.FDataset->Last();
        D.aDelete->trigger();
        D.FDataset->First();
        D.aDelete->trigger();
        counts << D.FDataset->RecordCount();
        psumAfter = D.MoneyDoc()->Psum();
        D.QDialog::done(mrCancel);
    });
    EXPECT_EQ(said, (QStringList{S("Удалите сначала линии закрытия задолженности!"),
                                 S("Удалите сначала линии закрытия задолженности!")}));
    // Two records and no edit mode after the refused commands, then no records after both
    // deletions.
    EXPECT_EQ(counts, (QList<int>{2, 0, 0}));
    EXPECT_DOUBLE_EQ(psumAfter, 0);
}

// Each kind asks the debt list for its owner's debts and for its closing kind.
TEST_F(OffsetDlg, EachKindChoosesItsOwnersDebtsAndItsClosingKind)
{
    struct Kind
    {
        const char *dialog;
        QString caption;
        qint64 owner;
        int closingKind;
    };
    // The last two numbers are what the debt list must be asked for. The transfer is the only kind
    // here that looks for the own organisation's debts instead of the buyer's.
    const Kind kinds[] = {{"TFormFinMoneyDoc2VzDlg", S("Взаимозачет"), buyer, 2},
                          {"TFormFinMoneyDoc2VzPrepayDlg", S("Разноска авансов"), buyer, 1},
                          {"TFormFinMoneyDoc2VzTransferDlg", S("Переброска денег"), own, 1}};
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.dialog);
        const TObjectID p = dialogProcess(k.dialog, "TpdFinMoneyDoc2");
        ScriptedUi ui;
        QString caption;
        int typeOpl = -1;
        insert<OffsetForm>(p, [&](OffsetForm &D) {
            caption = D.windowTitle();
            typeOpl = D.MoneyDoc()->TypeOplIndex();
            // Set before the lines are added, because the transfer takes the owner for its debt
            // list from this field.
            D.MoneyDoc()->SetOrgSobstvID(own);
            fill(D, ui);
            D.QDialog::done(mrCancel);
        });
        EXPECT_TRUE(caption.contains(k.caption + S(" - ") + S(k.dialog))) << caption.toStdString();
        EXPECT_EQ(typeOpl, int(TpdFinMoneyDoc2::toOffset));
        ASSERT_GE(ui.chooserCalls.size(), 3);
        // Call 1 chose the debt and call 2 the first closing line; call 0 was the organisation.
        // value() gives 0 for a list that is too short, so the check fails instead of crashing.
        EXPECT_EQ(ui.chooserCalls.at(1).modeValue.toList().value(0).toLongLong(), k.owner);
        EXPECT_EQ(ui.chooserCalls.at(2).modeValue.toList().value(3).toInt(), k.closingKind);
    }
}

} // namespace
