/*
 * Turns the text of a card statement into new lines of a card-check document and into messages for
 * the user. Both loaders split the text, read the first line as a header and compare it with the
 * document before adding anything, so a refused file leaves no new lines behind. Each accepted
 * record then becomes a line, and its sum is added to the document's Psum; loading the same text
 * twice therefore counts it twice. Blank text returns an empty result without an error.
 */
#include "fin_cr_check_statement.h"
#include "fin_pd_money_doc2.h"
#include "fin_pd_money_doc2_kinds.h"
#include "fw_dm_object.h"
#include "fw_types.h"
#include "sprstd_pd_currency.h"
#include "sprstd_script_lists.h"
#include "veltra_error.h"
#include <QDate>
#include <cmath>
#include <memory>

namespace {

QString S(const char *Text) { return QString::fromUtf8(Text); }

// Sums of the files: "." as the decimal point, 0 when not a number.
double sum(const QString &Text)
{
    // An unreadable amount does not stop the load: "12,50" with a comma, or an empty field, gives
    // 0 and the record still becomes a line.
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

QStringList linesOf(const QString &Text)
{
    // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty tail, and ends as "a", "b". Dropping the
    // tail keeps the record count right; a blank line in the middle stays and is counted as read.
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        l.remove(QLatin1Char('\r'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines;
}

QString dayText(double Day) { return dt::toDate(Day).toString(QStringLiteral("dd.MM.yyyy")); }

// A field counted from 0; empty past the end of the line.
QString field(const QStringList &Fields, int N) { return N < Fields.size() ? Fields.at(N) : QString(); }

} // namespace

TCrCheckLoad LoadCrCheckBps(TpdFinMoneyDoc2CrCheck *Doc, const QString &Text, const QString &FileName)
{
    TCrCheckLoad r;
    const QStringList lines = linesOf(Text);
    if (lines.isEmpty())
        return r;
    const QString &head = lines.first();
    // The date sits at positions 2 to 9 as yyyyMMdd: "..20240315" gives 2024, 03 and 15. Parts
    // that are not digits convert to 0, which makes the date invalid, so a damaged header is
    // refused like one of another day.
    const QString year = head.mid(2, 4), month = head.mid(6, 2), day = head.mid(8, 2);
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid() || dt::fromDate(date) != std::floor(Doc->Dat()))
        throw EVeltraError(S("Дата док-та не совпадает с датой выписки ") + day + QLatin1Char('.') + month +
                           QLatin1Char('.') + year);
    r.Caption = S("Загрузка выписки из файла ") + FileName;
    const QString docCurrency = Doc->Currency()->Kod();
    int read = 0, loaded = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QString &l = lines.at(i);
        ++read;
        // Columns are counted from 0 and have fixed widths: number 2-5, amount 6-20, currency
        // 21-23, authorisation code 24-29. A line cut short before column 21 has an empty
        // currency, which does not match a document with a currency code.
        const QString currency = l.mid(21, 3).trimmed();
        if (currency.compare(docCurrency, Qt::CaseInsensitive) != 0)
            continue;
        const QString number = l.mid(2, 4).trimmed(), amount = l.mid(6, 15).trimmed(), auth = l.mid(24, 6).trimmed();
        TpdFinMoneyLine2Org *line = Doc->NewLine();
        line->SetDat(Doc->Dat());
        line->SetCurrencyId(Doc->CurrencyId());
        line->SetInfo(number);
        line->SetPsumIn(sum(amount));
        line->SetAddInfo(auth);
        Doc->SetPsum(Doc->Psum() + line->PsumIn());
        ++loaded;
        r.Messages << S("Номер-") + number + S(" Cумма- ") + amount + S(" Валюта- ") + currency + S(" код автор.- ") + auth;
    }
    r.Messages << QStringLiteral("Всего записей в файле %1. Загружено записей %2").arg(read).arg(loaded);
    // Must come after the loop, when Psum and the lines are complete. Passing through 0 makes the
    // second call a real change of a non-zero rate, and it leaves the rate as it was.
    const double rate = Doc->BankCom();
    Doc->SetBankCom(0);
    Doc->SetBankCom(rate);
    return r;
}

TCrCheckLoad LoadCrCheckErip(TpdFinMoneyDoc2CrCheck *Doc, const QString &Text)
{
    TCrCheckLoad r;
    const QStringList lines = linesOf(Text);
    if (lines.isEmpty())
        return r;
    const QStringList head = lines.first().split(QLatin1Char('^'));
    const QDate wire = QDate::fromString(field(head, 10).trimmed(), QStringLiteral("yyyyMMdd"));
    // A missing or malformed transfer date falls back to the document's own day, so DatWire is set
    // before the lines copy it.
    Doc->SetDatWire(wire.isValid() ? dt::fromDate(wire) : Doc->Dat());
    const QString digital = field(head, 11).trimmed();
    bool numeric = false;
    const qint64 code = digital.toLongLong(&numeric);
    // A code that is not a number skips the lookup and ends in the same "not found" refusal as an
    // unknown one. Leading zeros do not matter: "036" is searched as 36. The list is kept until
    // the function returns because currency, taken from it, is used up to the last message.
    std::unique_ptr<TPDList> found(numeric ? CreateListByBoundScript(&TpdCurrencyList::staticMetaObject, Doc->Session(),
                                                                     &TpdCurrency::staticMetaObject, S("CreateByDigitalKod"),
                                                                     {S("DIGKOD")}, {QVariant(code)})
                                           : nullptr);
    if (!found || found->Count() == 0)
        throw EVeltraError(S("Валюта с цифровым кодом ") + digital + S(" не найдена!"));
    auto *currency = static_cast<TpdCurrency *>(found->Items(0));
    if (currency->GetID() != Doc->CurrencyId())
        throw EVeltraError(S("Валюта документа ") + Doc->Currency()->Kod() + S("не совпадает с валютой выписки ") +
                           currency->Kod());
    // Records are chosen by the document's day, compared as text, but the lines made from them are
    // dated with DatWire.
    const QString today = dt::toDate(Doc->Dat()).toString(QStringLiteral("yyyyMMdd"));
    int loaded = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines.at(i).split(QLatin1Char('^'));
        if (field(f, 9).trimmed() != today)
            continue;
        const QString number = field(f, 2).trimmed();
        TpdFinMoneyLine2Org *line = Doc->NewLine();
        line->SetDat(Doc->DatWire());
        line->SetCurrencyId(currency->GetID());
        line->SetInfo(number);
        line->SetPsumIn(sum(field(f, 6)));
        line->SetPSumOst(sum(field(f, 8)));
        // What was withheld is the difference between the gross sum in field 6 and the remainder
        // in field 8: 100.00 and 98.50 give 1.50. Both sums must be set on the line first, as they
        // are read back from it here.
        line->SetPsumBankPercent(line->PsumIn() - line->PSumOst());
        Doc->SetPsum(Doc->Psum() + line->PsumIn());
        ++loaded;
        r.Messages << S("Номер-") + number + S(" Cумма- ") + field(f, 8).trimmed() + S(" Валюта- ") + currency->Kod();
    }
    r.Messages << QStringLiteral("Всего записей в файле %1. Загружено записей %1").arg(loaded)
               << S("Дата совершения операций ") + dayText(Doc->Dat())
               << S("Дата перечисления средств ") + dayText(Doc->DatWire());
    r.Caption = S("Загрузка выписки из файла");
    return r;
}
