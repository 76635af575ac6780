/*
 * Turns the bank's text file into statements in two stages: parse first reads the whole file into
 * PriorFile, then importStatement writes one statement per section through TStatementImport.
 * Values are found by key from a given line onward, so the position handed to a lookup decides
 * which section or document it reads. One TStatementImport serves the whole file, so the lines it
 * has already matched stay taken across sections. The commit comes after the last section, and an
 * exception in one section rolls back the others too.
 */
#include "bank_prior_txt_import.h"
#include "bank_client_file.h"
#include "bank_statement_import.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QFile>

#define S QStringLiteral

namespace {

constexpr int kText = 250, kNazn = 2000;

int findKey(const QStringList &Lines, int From, const QString &Key)
{
    // The whole name before "=" has to match, so a search for Date passes over "^Date1=". A From
    // at or past the end finds nothing.
    const QString name = QLatin1Char('^') + Key;
    for (int i = From; i < Lines.size(); ++i) {
        const QString &l = Lines.at(i);
        const int eq = l.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(l).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Only the first "=" splits the line: "^Num=A=1^" gives "A=1".
QString valueOf(const QString &Line)
{
    QString v = Line.mid(Line.indexOf(QLatin1Char('=')) + 1);
    return v.remove(QLatin1Char('^'));
}

// DebQ and CreQ go to the line as amounts in the statement's currency, Deb and Cre as national
// ones. A type 3 file has one figure for both.
struct PriorDocument
{
    QString Num, Currency, Acc, Nazn;
    TDateTime Dat = 0;
    double DebQ = 0, Deb = 0, CreQ = 0, Cre = 0;
};

struct PriorStatement
{
    QString Currency;
    TStatementTotals Totals;
    QList<PriorDocument> Documents;
};

// After parse, Type is 3 or 5 and Dat is not 0; Statements may still be empty.
struct PriorFile
{
    int Type = 0;
    TDateTime Dat = 0;
    QString Account;
    QList<PriorStatement> Statements;
};

// Otherwise is what an unreadable text yields; callers pass 0 where they need to notice the
// failure.
TDateTime dateOr(const QString &Text, TDateTime Otherwise)
{
    TDateTime v = 0;
    return dt::tryStrToDate(Text.trimmed(), v) ? v : Otherwise;
}

// The file read whole, in the order the bank's layout gives: each statement
// looks from where the previous section's "^I1" line ended.
PriorFile parse(const QStringList &Lines)
{
    PriorFile f;
    const QString first = Lines.value(0);
    const int marker = first.indexOf(S("^Type="), 0, Qt::CaseInsensitive);
    // "^Type=" is six characters long, so "^Type=5^" gives "5". An empty file has an empty first
    // line and ends in the refusal below.
    const QString type = marker < 0 ? QString() : first.mid(marker + 6, 1);
    if (type != S("3") && type != S("5"))
        raiseError(S("загрузка типа выписки ") + type + S(" не поддерживается"));
    f.Type = type.toInt();
    const auto value = [&](int From, const char *Key, int Limit = kText) {
        return TStatementImport::Bounded(ReadPriorValue(Lines, From, QLatin1String(Key)), Limit, QLatin1String(Key));
    };
    QString date = value(0, "Date");
    if (date.isEmpty())
        date = value(0, "Date1");
    f.Dat = dateOr(date, 0);
    if (f.Dat == 0)
        raiseError(S("Неверная дата выписки: \"") + date + S("\". Выписка не загружена."));
    // The statement has a single date, so two different bounds are refused. With either bound
    // absent there is nothing to compare.
    const QString date1 = value(0, "Date1"), date2 = value(0, "Date2");
    if (!date1.isEmpty() && !date2.isEmpty() && dateOr(date1, dt::today()) != dateOr(date2, dt::today()))
        raiseError(S("Загрузка выписки за период не возможна.\r\nЗагрузка выписки возможна только за день"));
    f.Account = DigitsOnly(value(0, "Header4"));

    // Type 3 holds one statement. Type 5 holds one per "^I1" line, so a file without such a line
    // gives no statements and Loaded stays false.
    int count = 1;
    if (f.Type == 5) {
        count = 0;
        for (int i = findKey(Lines, 0, S("I1")); i >= 0; i = findKey(Lines, i + 1, S("I1")))
            ++count;
    }
    int start = 0;
    for (int n = 0; n < count; ++n) {
        PriorStatement st;
        const bool five = f.Type == 5;
        // The currency and balances are read before start moves on, because the "^I1" line itself
        // is among them.
        st.Currency = value(start, five ? "I1" : "Header7");
        st.Totals.OstIn = TStatementImport::Number(value(start, five ? "InCreQ" : "CrIn"));
        st.Totals.OstInNde = TStatementImport::Number(value(start, five ? "InCre" : "CrIn"));
        st.Totals.OstOut = TStatementImport::Number(value(start, five ? "InDebQ" : "DebIn"));
        st.Totals.OstOutNde = TStatementImport::Number(value(start, five ? "InDeb" : "DebIn"));
        // Steps past this section's "^I1" so that the next pass finds the following one: with such
        // lines at 10 and 20, start becomes 11, then 21.
        if (five)
            start = findKey(Lines, start, S("I1")) + 1;
        const int sectionStart = start;
        // The scan runs to the end of the file, not to the next section; the currency test at the
        // bottom picks out this statement's documents. In type 3 a document takes the statement's
        // currency, so it passes.
        for (int i = findKey(Lines, start, S("DocDate")); i >= 0; i = findKey(Lines, i, S("DocDate"))) {
            PriorDocument d;
            d.Dat = dateOr(valueOf(Lines.at(i)), 0);
            // The document's keys are looked for after its DocDate line. Without this step the
            // loop would find the same line again and never end.
            ++i;
            d.Num = value(i, "Num");
            const QString where = S("Документ №") + d.Num;
            d.Currency = five ? value(i, "I2") : st.Currency;
            if (five) {
                d.DebQ = TStatementImport::Number(value(i, "DebQ"));
                d.Deb = TStatementImport::Number(value(i, "Deb"));
                d.CreQ = TStatementImport::Number(value(i, "CreQ"));
                d.Cre = TStatementImport::Number(value(i, "Cre"));
            } else {
                d.DebQ = d.Deb = TStatementImport::Number(value(i, "Db"));
                d.CreQ = d.Cre = TStatementImport::Number(value(i, "Credit"));
            }
            d.Acc = TStatementImport::Bounded(ReadPriorValue(Lines, i, S("Acc")), kText, where + S(", Acc"));
            d.Nazn = TStatementImport::Bounded(ReadPriorText(Lines, i, S("Nazn")), kNazn, where + S(", Nazn"));
            if (d.Currency == st.Currency)
                st.Documents << d;
        }
        start = sectionStart;
        f.Statements << st;
    }
    return f;
}

// The order matters: the currency check and the account search read the currency from doc, and new
// lines copy both currency and account from it.
void importStatement(TStatementImport &Imp, const PriorFile &F, const PriorStatement &P, QString &Result)
{
    TDMSession *session = Imp.Session();
    std::unique_ptr<TpdBankMoneyDoc> doc(Imp.NewStatement());
    TpdCurrency currency(session);
    if (!currency.LoadByKod(P.Currency))
        raiseError(S("Не найдена валюта ") + P.Currency + S(". Выписка не загружена."));
    doc->SetCurrencyId(currency.GetID());
    Imp.CheckCurrency(doc.get());
    Imp.FindOwnAccount(doc.get(), F.Account);
    doc->SetDat(F.Dat);
    doc->Save();
    for (const PriorDocument &d : P.Documents) {
        TpdBankMoneyLine *line;
        const bool debit = d.DebQ != 0;
        // The search comes before a line is made, so a line already entered for this document is
        // used instead of a second one.
        if (auto found = Imp.ExistingLine(d.Num, d.Dat, doc->BankAccId(), debit ? 1 : -1, d.CreQ)) {
            line = Imp.Reuse(doc.get(), std::move(found));
        } else {
            line = Imp.NewLine(doc.get(), d.Num, d.Dat);
            line->SetRem(d.Nazn);
        }
        // The sides change names here: the file's credit goes in as Dt and its debit as Kt. A
        // document with CreQ 100 and DebQ 0 fills PsumObDt, not PsumObKt.
        TStatementImport::SetAmounts(doc.get(), line, d.CreQ, d.Cre, d.DebQ, d.Deb);
        // A reused line that already has a counterparty account keeps it.
        if (line->BankAccOrgId() == 0) {
            TpdOrgBankAcc acc(session);
            if (acc.LoadByBankAcc(d.Acc))
                TStatementImport::TakeAccount(line, acc.GetID());
        }
        Imp.Counterparty(doc.get(), line, d.Acc, QString(), QString(), QString(), QString());
        line->Save();
    }
    // The file's turnovers are not read, hence false. The save after it stores what the check
    // wrote to the log.
    Imp.Check(doc.get(), P.Totals, false);
    doc->Save();
    if (!Result.isEmpty())
        Result += S("\r\n");
    Result += S("Выписка Приорбанк успешно загружена\r\nДок №") + doc->NumStr() + S(" от ") + dt::dateToStr(doc->Dat()) +
              S(" счет ") + doc->BalArt()->Kod() + S("\r\n р/с ") + doc->BankAcc()->BankAcc();
}

} // namespace

QString ReadPriorValue(const QStringList &Lines, int From, const QString &Key)
{
    const int i = findKey(Lines, From, Key);
    return i < 0 ? QString() : valueOf(Lines.at(i));
}

QString ReadPriorText(const QStringList &Lines, int From, const QString &Key)
{
    int i = findKey(Lines, From, Key);
    if (i < 0)
        return QString();
    QString text = Lines.at(i).mid(Lines.at(i).indexOf(QLatin1Char('=')) + 1);
    // Pieces are joined with nothing between them: "^Nazn=abc" followed by "def^" gives "abcdef".
    while (!text.endsWith(QLatin1Char('^'))) {
        if (++i >= Lines.size())
            raiseError(S("Файл выписки обрезан: текст ") + Key + S(" не закончен. Выписка не загружена."));
        text += Lines.at(i);
    }
    return text.remove(QLatin1Char('^'));
}

QString DigitsOnly(const QString &Text)
{
    QString out;
    for (QChar c : Text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

void ImportPriorStatement(TDMSession *Session, const QString &FileName, TpdBankMoneyDoc *Current, bool &Loaded)
{
    Loaded = false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        raiseError(S("Не удалось открыть файл ") + FileName);
    const ClientCodePage page(GetUserConstBool(S("BANK_IMP_USE_WIN")));
    QStringList lines;
    for (QByteArray l : file.readAll().split('\n')) {
        if (l.endsWith('\r'))
            l.chop(1);
        lines << page.Decode(l);
    }
    // A file ending in a line break splits into one extra empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    TImportWait wait(S("Импорт выписки. "));
    // Parsing stands outside the try block: a file refused here has written nothing to roll back.
    const PriorFile f = parse(lines);
    QString result;
    try {
        TStatementImport imp(Session, Current, S("BANK_IMP_PRIOR_CHOOSE_BP"), S("не указан бизнес-процесс"),
                             QLatin1Char('.'));
        for (const PriorStatement &p : f.Statements)
            importStatement(imp, f, p, result);
        Session->Commit();
    } catch (...) {
        Session->Rollback();
        throw;
    }
    Loaded = !f.Statements.isEmpty();
    ShowTrayBalloon(S("Veltra3"), result, BalloonKind::Info);
}
