// Calculation types with their balance settings, and the finance business
// process that carries a type and an article through its definition texts,
// on a real database.
#include "codepage.h"
#include "conventions.h"
#include "fin_fixture.h"
#include "fin_pd_process_in.h"
#include "fin_pd_type_calc.h"
#include "flow_process_defs.h"
#include "sprstd_pd_sequences.h"
#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks how calculation types store their balance settings, and how a finance process carries a
// type and an article through a definition file. typeCalc() and column() serve the tests of the
// types, the second by reading the raw column, so that stored formulas can be told from the ones a
// property shows. FinanceProcess adds the file handling on top. A type is known outside its
// database by its number and an article by its code, which is what the import and the definition
// texts rely on.
class TypeCalc : public finfx::FinanceTest
{
protected:
    TObjectID typeCalc(double Kod, const QString &ShortName = QString())
    {
        TpdFinTypeCalc t(session);
        t.SetKod(Kod);
        t.SetName(QStringLiteral("Тип ") + FloatToStr(Kod));
        t.SetShortName(ShortName);
        t.Save();
        return t.GetID();
    }
    // The column name goes into the SQL as it is, so pass literals only.
    static QString column(const char *Column, TObjectID Row)
    {
        return valueOf(QStringLiteral("select %1 from fin_balance_setting where balance_setting_id = %2")
                           .arg(QLatin1String(Column))
                           .arg(Row))
            .toString();
    }
};

// A formula on the debit side alone makes the row a debit, one on the credit side alone a credit,
// and both together leave no side. The side is worked out when a formula is set, not when the row
// is read.
TEST_F(TypeCalc, FormulasAreStoredWithLatinSumNamesAndDecideTheSide)
{
    TpdFinTypeCalc t(session);
    t.SetKod(1);
    t.SetName(QStringLiteral("Оплата"));
    TpdBalanceSetting *debit = t.BalanceSettingList()->New();
    debit->SetFormulaSr(QStringLiteral("СумУч*0.2"));
    EXPECT_EQ(debit->TypeDK(), tdkDebet);
    TpdBalanceSetting *both = t.BalanceSettingList()->New();
    both->SetFormulaOb(QStringLiteral("Сумма+СумНДС"));
    EXPECT_EQ(both->TypeDK(), tdkCredit);
    both->SetFormulaSr(QStringLiteral("Сум"));
    EXPECT_EQ(both->TypeDK(), tdkNone) << "two formulas post no single side";
    t.Save();
    session->Commit();

    // In the column the Russian names of sums are replaced by Latin ones: СумУч becomes psumuch
    // and СумНДС becomes psumnds.
    EXPECT_EQ(column("formula_sr", debit->GetID()), QStringLiteral("psumuch*0.2"));
    // Сумма is not one of the names, but it begins with Сум, so that part alone is replaced and
    // the Cyrillic rest stays behind it.
    EXPECT_EQ(column("formula_ob", both->GetID()), QStringLiteral("psumма+psumnds"));
    EXPECT_EQ(column("type_dk", debit->GetID()).toInt(), 1);
    // The rows were added before the type was first saved, so its identifier has to reach them
    // during the save.
    EXPECT_EQ(column("type_calc_id", both->GetID()).toLongLong(), t.GetID()) << "the rows of a new type know it";

    // Read back as written; the stored side stands.
    exec(QStringLiteral("update fin_balance_setting set type_dk = 2 where balance_setting_id = %1").arg(debit->GetID()));
    session->Commit();
    std::unique_ptr<TpdFinTypeCalc> r(TPDObject::CreateById<TpdFinTypeCalc>(session, t.GetID()));
    ASSERT_EQ(r->BalanceSettingList()->Count(), 2);
    // The order of the rows after loading is not assumed: rd is found by identifier and rb is the
    // other of the two.
    TpdBalanceSetting *rd = r->BalanceSettingList()->Items(0)->GetID() == debit->GetID() ? r->BalanceSettingList()->Items(0)
                                                                                            : r->BalanceSettingList()->Items(1);
    TpdBalanceSetting *rb = rd == r->BalanceSettingList()->Items(0) ? r->BalanceSettingList()->Items(1)
                                                                   : r->BalanceSettingList()->Items(0);
    // Reading turns the Latin names back, and the mixed psumма also returns as Сумма.
    EXPECT_EQ(rd->FormulaSr(), QStringLiteral("СумУч*0.2"));
    EXPECT_EQ(rd->TypeDK(), tdkCredit);
    EXPECT_EQ(rb->FormulaOb(), QStringLiteral("Сумма+СумНДС"));
    EXPECT_EQ(rb->DocName(), QStringLiteral("Оплата"));
    EXPECT_DOUBLE_EQ(rb->DocKod(), 1);

    // Deleting the type takes its rows along.
    r->Delete();
    session->Commit();
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_setting")).toInt(), 0);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_type_calc")).toInt(), 0);
}

TEST_F(TypeCalc, RowAccountsAndLookUpByNumber)
{
    const TObjectID a60 = account(QStringLiteral("60")), a51 = account(QStringLiteral("51"));
    TpdBalanceSetting row(session);
    row.SetBalanceArticleSrID(a60);
    row.SetBalanceArticleObID(a51);
    EXPECT_EQ(row.BalanceArticleSrKod(), QStringLiteral("60"));
    EXPECT_EQ(row.BalanceArticleObKod(), QStringLiteral("51"));
    // Text that matches no account leaves the chosen one in place, while empty text clears it.
    row.SetBalanceArticleObShortName(QStringLiteral("что-то"));
    EXPECT_EQ(row.BalanceArticleObID(), a51) << "a text is no account";
    row.SetBalanceArticleObShortName(QString());
    EXPECT_EQ(row.BalanceArticleObID(), 0);

    const TObjectID t = typeCalc(2.5);
    TpdFinTypeCalc found(session);
    // The number may come as text with a decimal comma or as a double, and KodValue() gives it
    // back with the comma.
    EXPECT_TRUE(found.LoadByKodValue(QStringLiteral("2,5")));
    EXPECT_EQ(found.GetID(), t);
    EXPECT_EQ(found.KodValue().toString(), QStringLiteral("2,5"));
    EXPECT_TRUE(TpdFinTypeCalc(session).LoadByKodValue(2.5));
    EXPECT_FALSE(TpdFinTypeCalc(session).LoadByKodValue(QStringLiteral("abc"))) << "read as 0, no type 0";
}

TEST_F(TypeCalc, ImportedTypeGivesItsRowsTheLocalIdentifier)
{
    // The type comes from another database, where it has other identifiers.
    static int n = 0;
    const QString path = testfx::TempFirebird::shared().createFresh(QStringLiteral("fin_import%1.fdb").arg(++n));
    std::unique_ptr<TSDSession> other(static_cast<TSDSession *>(TSDIBObjectFactory::Instance()->CreateSession()));
    other->Params = {QStringLiteral("USER NAME=") + testfx::TempFirebird::user(),
                     QStringLiteral("PASSWORD=") + testfx::TempFirebird::password(),
                     QStringLiteral("REMOTE DATABASE=") + path};
    other->Connect();
    // The second database gets just the tables of accounts, types and settings.
    testfx::createMapperTables(other.get(), {&TpdBalanceArticle::staticMetaObject, &TpdFinTypeCalc::staticMetaObject,
                                             &TpdBalanceSetting::staticMetaObject});
    other->Commit();
    // Identifiers of that database lie beyond this one's.
    other->IncSequence(QStringLiteral("OBJECTID"), 0);
    // Moves the other sequence on by this database's value plus 1000000. No identifier given there
    // can then equal one used here, so a row that kept its foreign identifier would be noticed.
    other->IncSequence(QStringLiteral("OBJECTID"), session->IncSequence(QStringLiteral("OBJECTID"), 0) + 1000000);
    TpdFinTypeCalc source(other.get());
    source.SetKod(7);
    source.SetName(QStringLiteral("Пришедший"));
    for (const char *formula : {"СумУч", "СумНДС"})
        source.BalanceSettingList()->New()->SetFormulaSr(QString::fromUtf8(formula));
    source.Save();
    other->Commit();

    // Has the same number 7 as the incoming type but another identifier and name, and no settings.
    // The number is what matches the two.
    const TObjectID local = typeCalc(7);
    session->Commit();
    TpdFinTypeCalc target(session);
    target.DMObjectInstance()->SetImportMode(2); // the imported type replaces the local one
    target.CopyFrom(&source, true, false);
    // Import mode is a setting of the data object, so it is put back before anything else is
    // stored through it.
    target.DMObjectInstance()->SetImportMode(0);
    session->Commit();
    other->Disconnect();

    EXPECT_EQ(target.GetID(), local);
    EXPECT_EQ(valueOf(QStringLiteral("select name from fin_type_calc where type_calc_id = %1").arg(local)).toString(),
              QStringLiteral("Пришедший"));
    // Both rows must hang on the local identifier. The total of 2 that follows shows that none was
    // left under the foreign one.
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_setting where type_calc_id = %1").arg(local)).toInt(),
              2);
    EXPECT_EQ(valueOf(QStringLiteral("select count(*) from fin_balance_setting")).toInt(), 2);
}

// Adds a temporary folder, definition files and a lookup by code to the types' fixture. A test
// joins header() with its own last lines, writes the text through writeFile() and has it imported.
class FinanceProcess : public TypeCalc
{
protected:
    void SetUp() override
    {
        TypeCalc::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so nothing is written without
        // a folder.
        ASSERT_TRUE(m_dir.isValid());
    }
    // The part that processes share, ending before TypeCalc and Article so that a test can append
    // or leave out those lines. An empty line after them ends a definition.
    static QString header(const QString &Kod)
    {
        return QStringLiteral("Code=%1\r\nTree=0\r\nTreeName=\r\nName=Процесс %1\r\nLog=0\r\nNotClose=0\r\n"
                              "Sequence=\r\nSequenceType=\r\nPD=\r\nForm=\r\nProcCreate=\r\nProcImport=\r\n")
            .arg(Kod);
    }
    // Writes in Windows-1251 to a new name each time. The file is closed as f goes out of scope,
    // so its contents are on disk before the caller opens it.
    QString writeFile(const QString &Text)
    {
        const QString name = m_dir.filePath(QStringLiteral("defs%1.txt").arg(++m_files));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(toWin1251(Text));
        return name;
    }
    // The caller owns the result. An unknown code still gives an object, so check HasID() where
    // the process might be missing.
    TpdFinProcessIn *process(const QString &Kod)
    {
        auto *p = new TpdFinProcessIn(session);
        p->LoadByKodValue(Kod);
        return p;
    }
    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(FinanceProcess, DefinitionFileRoundTrip)
{
    const TObjectID type = typeCalc(1.5, QStringLiteral("ОПЛ")), art = article(QStringLiteral("01:02"));
    TpdFinProcessIn with(session), without(session);
    with.SetKod(QStringLiteral("FIN1"));
    with.SetName(QStringLiteral("Оплата"));
    with.SetTypeCalcId(type);
    with.SetArticleID(art);
    with.Save();
    without.SetKod(QStringLiteral("FIN2"));
    without.Save();
    session->Commit();
    // The type is written by its number with a decimal comma and the article by its code, not by
    // identifiers. A process without them gets 0 and an empty text.
    EXPECT_TRUE(WriteProcessText(&with, false).endsWith(QStringLiteral("ProcImport=\r\nTypeCalc=1,5\r\nArticle=01:02\r\n")));
    EXPECT_TRUE(WriteProcessText(&without, false).endsWith(QStringLiteral("ProcImport=\r\nTypeCalc=0\r\nArticle=\r\n")));

    std::unique_ptr<TpdFinProcessInList> list(TPDListCreate<TpdFinProcessInList>::All(session));
    ASSERT_EQ(list->Count(), 2);
    const QString file = m_dir.filePath(QStringLiteral("fin.txt"));
    WriteProcessDefFile(list.get(), file);
    list.reset();
    // Only the processes are deleted. The type and the article must stay, because the import looks
    // them up by number and code.
    exec(QStringLiteral("delete from flow_process_in"));
    session->Commit();

    EXPECT_EQ(ReadProcessDefFile(session, file, &TpdFinProcessIn::staticMetaObject), 2);
    session->Commit();
    // Looked up by code, since the imported rows are new ones.
    std::unique_ptr<TpdFinProcessIn> back(process(QStringLiteral("FIN1")));
    ASSERT_TRUE(back->HasID());
    EXPECT_EQ(back->Name(), QStringLiteral("Оплата"));
    EXPECT_EQ(back->TypeCalcId(), type);
    EXPECT_EQ(back->ArticleID(), art);
    EXPECT_EQ(back->TypeCalcShortName(), QStringLiteral("ОПЛ"));
    std::unique_ptr<TpdFinProcessIn> bare(process(QStringLiteral("FIN2")));
    // TypeCalc=0 and an empty article come back as no reference, not as an error.
    EXPECT_EQ(bare->TypeCalcId(), 0);
    EXPECT_EQ(bare->ArticleID(), 0);
}

TEST_F(FinanceProcess, ABadTypeOrArticleStopsTheImportAndWritesNothing)
{
    typeCalc(3);
    article(QStringLiteral("05"));
    // A sound definition stands before the bad one in each file, so the failure comes after a
    // process has already been read.
    const QString good = header(QStringLiteral("GOOD")) + QStringLiteral("TypeCalc=3\r\nArticle=05\r\n\r\n");
    struct Case
    {
        QString lines, message;
    };
    // In turn: a type that is no number, a number no type has, an unknown article, and no TypeCalc
    // line at all. The last is an error with an empty name in the message, whereas TypeCalc=0 is a
    // valid way to say none.
    const Case cases[] = {
        {QStringLiteral("TypeCalc=abc\r\nArticle=\r\n"), QStringLiteral("Тип расчета abc не найден")},
        {QStringLiteral("TypeCalc=4\r\nArticle=05\r\n"), QStringLiteral("Тип расчета 4 не найден")},
        {QStringLiteral("TypeCalc=3\r\nArticle=ZZ\r\n"), QStringLiteral("Статья ZZ не найден")},
        {QStringLiteral("Article=05\r\n"), QStringLiteral("Тип расчета  не найден")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(errorOf([&] {
                      ReadProcessDefFile(session, writeFile(good + header(QStringLiteral("BAD")) + c.lines),
                                         &TpdFinProcessIn::staticMetaObject);
                  }),
                  c.message);
        // Committing after the failure makes anything the import left pending permanent, so the
        // count of 0 shows that the first process was not kept either.
        session->Commit();
        EXPECT_EQ(valueOf(QStringLiteral("select count(*) from flow_process_in")).toInt(), 0) << c.message.toStdString();
    }

    // No type is "TypeCalc=0"; an empty article clears the process's own.
    TpdFinProcessIn p(session);
    p.SetKod(QStringLiteral("OLD"));
    p.SetArticleID(article(QStringLiteral("06")));
    // The type was made without a short name, so the text 3 can only find it by number.
    p.SetTypeCalcShortName(QStringLiteral("3"));
    EXPECT_NE(p.TypeCalcId(), 0) << "looked up by the type's number";
    p.Save();
    session->Commit();
    // The code already exists, so the import updates that process: it keeps its identifier and
    // loses both its type and its article.
    EXPECT_EQ(ReadProcessDefFile(session, writeFile(header(QStringLiteral("OLD")) + QStringLiteral("TypeCalc=0\r\nArticle=\r\n")),
                                 &TpdFinProcessIn::staticMetaObject),
              1);
    session->Commit();
    std::unique_ptr<TpdFinProcessIn> back(process(QStringLiteral("OLD")));
    EXPECT_EQ(back->GetID(), p.GetID());
    EXPECT_EQ(back->TypeCalcId(), 0);
    EXPECT_EQ(back->ArticleID(), 0);
}

} // namespace
