// The posting tools on a real database: forming postings refused for a
// document in work or imported, removing them first and then running the
// postings module's procedures; and the conditions of process entries
// against a document's properties.
#include "flow_doc_fixture.h"
#include "flow_tools.h"
#include "ui_service.h"

using namespace flowfx;

namespace {

class FlowTools : public DocTest
{
};

// Follows one document through its statuses: refused while in work or imported, then accepted once
// closed. The postings module is played by Stubs, which records the calls it gets.
TEST_F(FlowTools, PostingsAreFormedForClosedDocumentsOnly)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("WIRE")));
    std::unique_ptr<TpdTestDoc> d(newDoc(p.get()));
    d->Save();
    session->Commit();
    for (qint64 status : {TpdFlowDoc::psInWork, TpdFlowDoc::psImported}) {
        // The status is changed on the object without saving, so the refusal depends on what the
        // object holds, not on its stored row.
        d->SetProcessStatusID(status);
        EXPECT_EQ(errorOf([&] { TpdFlowTools::FormDocPostings(d.get(), QStringLiteral("17")); }),
                  QStringLiteral("С документом не завершена работа.Невозможно сформировать проводки"));
    }
    // The refusals must come before any procedure of the postings module is called, including the
    // one that removes old postings.
    EXPECT_TRUE(Stubs::calls.isEmpty());

    d->SetProcessStatusID(TpdFlowDoc::psClosed);
    // Stands in for the export procedure and checks what it is handed: the caller's text arrives
    // as Info, the document's process as TargetID, and Route stays null.
    Stubs::exports[QStringLiteral("ExportNew")] = [&](TFlowExportArgs &A) {
        EXPECT_EQ(A.Session, session);
        EXPECT_EQ(A.Info, QStringLiteral("17"));
        EXPECT_EQ(A.Doc, d.get());
        EXPECT_EQ(A.DocID, d->GetID());
        EXPECT_EQ(A.TargetID, p->GetID());
        EXPECT_EQ(A.Route, nullptr);
        // The procedure itself marks the document as posted and saves it, so the second pass of
        // the loop starts from a posted document.
        A.Doc->SetProcessStatusID(TpdFlowDoc::psPosted);
        A.Doc->Save();
    };
    // Forming them twice removes the first ones before the second run.
    for (int run = 0; run < 2; ++run)
        TpdFlowTools::FormDocPostings(d.get(), QStringLiteral("17"));
    session->Commit();
    // Each run calls the removing procedure and then the export, so two runs give four calls. The
    // first run removes too, although nothing has been posted yet.
    EXPECT_EQ(Stubs::calls, (QStringList{QStringLiteral("open:OpenForWire"), QStringLiteral("export:ExportNew"),
                                         QStringLiteral("open:OpenForWire"), QStringLiteral("export:ExportNew")}));
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psPosted);
    QStringList balloons;
    for (const auto &r : std::as_const(ui.records))
        if (r.what == QLatin1String("balloon"))
            balloons << r.caption + QLatin1Char('|') + r.text;
    // The list may also hold balloons of other steps, so the exact text is counted: one success
    // message for each of the two runs.
    EXPECT_EQ(balloons.count(QStringLiteral("Формирование проводок|Проводки успешно сформированы")), 2);
}

TEST_F(FlowTools, RemovingPostingsPutsThePostedDocumentBackToClosed)
{
    ScriptedUi ui;
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("UNWIRE")));
    std::unique_ptr<TpdTestDoc> d(newDoc(p.get()));
    d->SetProcessStatusID(TpdFlowDoc::psPosted);
    d->Save();
    session->Commit();
    // The checks sit inside the procedure because the order matters: by the time it is called, the
    // document's status must already have gone from posted to closed.
    Stubs::open[QStringLiteral("OpenForWire")] = [&](TFlowOpenArgs &A) {
        EXPECT_EQ(A.Doc, d.get());
        EXPECT_EQ(A.ProcessInID, p->GetID());
        EXPECT_EQ(A.Doc->ProcessStatusID(), TpdFlowDoc::psClosed) << "the status is back before the procedure runs";
        A.Stop = true; // not looked at
    };
    TpdFlowTools::DeleteDocPostings(d.get());
    session->Commit();
    EXPECT_EQ(statusOf(d->GetID()), TpdFlowDoc::psClosed);
    // A closed document without postings stays closed, and the procedure still runs.
    Stubs::calls.clear();
    TpdFlowTools::DeleteDocPostings(d.get());
    EXPECT_EQ(Stubs::calls, QStringList{QStringLiteral("open:OpenForWire")});
    EXPECT_EQ(d->ProcessStatusID(), TpdFlowDoc::psClosed);
    // Stops the test here when nothing was recorded, since last() must not be called on an empty
    // list.
    ASSERT_FALSE(ui.records.isEmpty());
    EXPECT_EQ(ui.records.last().caption + QLatin1Char('|') + ui.records.last().text,
              QStringLiteral("Удаление проводок|Проводки успешно удалены"));
}

// Several values are split by a semicolon and one match is enough, with blanks around them
// ignored. A star turns the comparison into a search inside the text, so 2* matches 12, and !=
// reverses the result. Nothing after the equals sign matches only an empty property.
TEST_F(FlowTools, EntryConditionsTestADocumentsProperties)
{
    ScriptedUi ui; // the currencies have no rates
    std::unique_ptr<TpdProcessIn> p(process(QStringLiteral("COND")));
    const TObjectID usd = currency(QStringLiteral("USD")), eur = currency(QStringLiteral("EUR"));
    std::unique_ptr<TpdTestDoc> d(newDoc(p.get()));
    const struct
    {
        QString condition;
        TObjectID currency;
        QString numStr;
        bool result;
    } cases[] = {
        {QString(), eur, QString(), true},
        {QStringLiteral("[Currency.Kod]=EUR;USD"), eur, QString(), true},
        {QStringLiteral("[Currency.Kod]= USD ; EUR "), eur, QString(), true},
        {QStringLiteral("[Currency.Kod]=USD"), eur, QString(), false},
        {QStringLiteral("[Currency.Kod]!=US*"), usd, QString(), false},
        {QStringLiteral("[Currency.Kod]!=US*"), eur, QString(), true},
        {QStringLiteral("[Currency.Kod]=eur"), eur, QString(), false}, // letter case counts
        {QStringLiteral("[NumStr]="), eur, QString(), true},
        {QStringLiteral("[NumStr]="), eur, QStringLiteral("12"), false},
        {QStringLiteral("[NumStr]=2*"), eur, QStringLiteral("12"), true}, // found anywhere
        {QStringLiteral("[NumStr]=3*"), eur, QStringLiteral("12"), false},
        {QStringLiteral("[NumStr]=*"), eur, QStringLiteral("12"), false}, // a lone star matches nothing
    };
    for (const auto &c : cases) {
        // One document serves all rows, so both properties are set on each pass; otherwise a
        // number left by an earlier row would decide a later one.
        d->SetCurrencyId(c.currency);
        d->SetNumStr(c.numStr);
        EXPECT_EQ(TpdFlowTools::TestDocCondition(c.condition, d.get()), c.result) << c.condition.toStdString();
    }
    // A property the document does not have is an error naming the property and the class, not a
    // condition that simply fails.
    EXPECT_EQ(errorOf([&] { TpdFlowTools::TestDocCondition(QStringLiteral("[Nope]=1"), d.get()); }),
              QStringLiteral("Свойство Nope для TpdTestDoc не найдено."));
}

} // namespace
