/*
 * Turns the text of a currency bulletin into stored rates for one date and rate type.
 * PrepareKursText or SetLines has to supply the lines before an import starts. run then scans the
 * rows for the base currency, and goes through them again to match each currency and add or
 * overwrite its rate. What the user answers about unknown currencies is kept in m_state and
 * m_zaps, which findCurrency and run share. LoadKursByLoader takes the text from an external
 * program and sends it along the same path.
 */
#include "sprstd_kurs_import.h"
#include "form_registry.h"
#include "form_services.h"
#include "form_utils.h"
#include "fw_dm_object.h"
#include "refbooks_constants.h"
#include "sprstd_pd_currency.h"
#include "sprstd_pd_currency_kurs.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <memory>

namespace {
const QString kCaption = QStringLiteral("Сообщение");
const QString kBadDate = QStringLiteral("Плохой формат даты в файле");
} // namespace

namespace kursbulletin {

// Reads a date with a written month. " 05 Января 2024 г." gives day "05", month "Января" and year
// "2024", and is parsed as "05.01.2024". The day is taken from fixed positions, the month and year
// by the blanks after them.
bool ReadDailyDate(const QString &Line, TDateTime &Date)
{
    const QString day = Line.mid(1, 3).trimmed();
    const QString r = Line.mid(4).trimmed();
    const int b = r.indexOf(QLatin1Char(' '));
    QString month = r.left(b + 1).trimmed();
    const QString rest = r.mid(b + 1);
    // The year counts only when a blank follows it.
    const QString year = rest.left(rest.indexOf(QLatin1Char(' ')) + 1).trimmed();
    // Only the first three letters count, with their case. May is listed twice because its
    // genitive differs within those letters, so both arrays need 13 entries in the same order.
    static const char *const names[] = {"Янв", "Фев", "Мар", "Апр", "Май", "Мая", "Июн",
                                        "Июл", "Авг", "Сен", "Окт", "Ноя", "Дек"};
    static const int numbers[] = {1, 2, 3, 4, 5, 5, 6, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 13; ++i)
        if (month.left(3) == QString::fromUtf8(names[i])) {
            month = QStringLiteral("%1").arg(numbers[i], 2, 10, QLatin1Char('0'));
            break;
        }
    return dt::tryStrToDate(day + QLatin1Char('.') + month + QLatin1Char('.') + year, Date);
}

// The date is the ten characters from the third one on, the length of dd.mm.yyyy.
bool ReadMonthlyDate(const QString &Line, TDateTime &Date) { return dt::tryStrToDate(Line.mid(2, 10), Date); }

// Accepts a decimal comma and blanks between thousands: "1 234,50" gives 1234.5. Text that is no
// number gives 0, without an error.
double ReadRate(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s.remove(QLatin1Char(' '));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : 0;
}

// The name starts at the seventh character and ends at a double blank; the three-letter key and
// the rate follow. If "Доллар  USD 92,50" stands there after a single blank, p is 8, the name has
// 8 - 2 = 6 letters, the key is "USD" and the rate 92.5. Without a double blank p is 0 and the
// name stays empty.
Line ReadDailyLine(const QString &Text)
{
    Line l;
    const int p = Text.mid(5).indexOf(QStringLiteral("  ")) + 1;
    if (p > 2)
        l.Name = Text.mid(6, p - 2);
    const QString r = Text.mid(p + 5).trimmed();
    l.Key = r.left(3);
    l.Rate = ReadRate(r.mid(4, 15).trimmed());
    return l;
}

// The name lies between the first blank and the first double blank, and is also the key, as these
// rows are matched by name. In "01 Доллар США  92,50" b is 3 and d is 14, so the name takes 14 - 1
// - 3 = 10 characters and the rate is 92.5. Without a double blank the name is empty and the rate
// 0.
Line ReadMonthlyLine(const QString &Text)
{
    Line l;
    const int b = Text.indexOf(QLatin1Char(' ')) + 1;
    const int d = Text.indexOf(QStringLiteral("  ")) + 1;
    if (d - 1 - b > 0)
        l.Name = Text.mid(b, d - 1 - b);
    l.Key = l.Name;
    l.Rate = ReadRate(Text.mid(d > 0 ? d - 1 : Text.size()).trimmed());
    return l;
}

QStringList DecodeOem(const QByteArray &Data)
{
    QStringDecoder oem("CP866");
    QString text = oem.decode(Data);
    text.remove(QLatin1Char('\r'));
    // A tab becomes two blanks because the line readers recognise the end of a name by a double
    // blank.
    text.replace(QLatin1Char('\t'), QStringLiteral("  "));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one empty piece after split, which is no line of the text.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace kursbulletin

TFormKursImportChoose::TFormKursImportChoose(const QString &Message, QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(kCaption);
    auto *v = new QVBoxLayout(this);
    m_label = new QLabel(Message, this);
    m_label->setObjectName(QStringLiteral("lblMessage"));
    v->addWidget(m_label);
    auto *h = new QHBoxLayout;
    const QStringList captions{QStringLiteral("Пропустить"), QStringLiteral("Пропустить все"),
                               QStringLiteral("Справочник"), QStringLiteral("Завести новый"),
                               QStringLiteral("Отменить импорт")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QPushButton(captions[i], this);
        b->setObjectName(QStringLiteral("btnN%1").arg(i));
        connect(b, &QPushButton::clicked, this, [this, i] {
            // The button's position is the answer, so changing the order of the captions changes
            // what each button means to findCurrency.
            m_answer = i;
            accept();
        });
        h->addWidget(b);
    }
    v->addLayout(h);
}

TKursImport::TKursImport(TDMSession *Session) : m_session(Session) {}
TKursImport::~TKursImport() = default;

// New lines start with no remembered answers: a skip or a chosen currency holds only for the text
// it was given for.
void TKursImport::SetLines(const QStringList &Lines)
{
    m_lines = Lines;
    m_zaps.clear();
    m_state = NoAnswer;
}

// Normalises the text as DecodeOem does, but from text already decoded. Fewer than three lines are
// refused with a message, and the lines are emptied so that nothing of the refused text can be
// imported.
bool TKursImport::PrepareKursText(const QString &Text)
{
    QString t = Text;
    t.remove(QLatin1Char('\r'));
    t.replace(QLatin1Char('\t'), QStringLiteral("  "));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetLines(lines);
    if (m_lines.size() < 3) {
        Ui().message(kBadDate, UiMessageKind::Warning, kCaption);
        m_lines.clear();
        return false;
    }
    return true;
}

bool TKursImport::ImportKursDaily(int KursTypeKod, bool AddNew, TDateTime Date) { return run(true, KursTypeKod, AddNew, Date); }

bool TKursImport::ImportKursMonthly(int KursTypeKod, bool AddNew, TDateTime Date)
{
    return run(false, KursTypeKod, AddNew, Date);
}

// Tells where the daily rows end. With LoaderStop a line shorter than 7 characters after trimming
// ends them too; otherwise only a blank one does.
bool TKursImport::isStop(const QString &Line) const
{
    const int n = Line.trimmed().size();
    return LoaderStop ? n < 7 : n == 0;
}

// The pointer leads into m_zaps, so it must not be kept across an append.
const TKursImport::TZap *TKursImport::zap(const QString &Key) const
{
    for (const TZap &z : m_zaps)
        if (z.Key == Key)
            return &z;
    return nullptr;
}

// Returns 0 both when the book cannot be found and when nothing is chosen; findCurrency then
// leaves the row without a currency.
TObjectID TKursImport::chooseCurrency()
{
    TpdTree *node = FindTreeNode(6009);
    if (!node || !GetTreeNodeFormClass(node)) {
        Ui().message(QStringLiteral("Не могу найти справочник Валюты - 6009"), UiMessageKind::Information, kCaption);
        return 0;
    }
    QVariant value;
    if (!ChooseFromRefBookNode(QStringLiteral("id;kod"), value, node, -100, QVariant(), false, false, QString(), false,
                               nullptr, QString()))
        return 0;
    // Two fields were asked for, so the answer can be a list, with the identifier first.
    if (value.typeId() == QMetaType::QVariantList)
        value = value.toList().value(0);
    return value.toLongLong();
}

// Daily rows are looked up by code, monthly ones by name. An unknown currency is settled by a
// remembered answer, by the user when AddNew is set, or else not at all; a result of 0 makes run
// pass over the row. Known tells only whether the lookup itself succeeded.
TObjectID TKursImport::findCurrency(bool Daily, const kursbulletin::Line &L, bool AddNew, bool &Known)
{
    std::unique_ptr<TpdCurrency> c(Daily ? TpdCurrency::CreateByKod(m_session, L.Key)
                                         : TpdCurrency::CreateByName(m_session, L.Key));
    TObjectID id = c->GetID();
    Known = id != 0;
    // Once everything is to be skipped, unknown currencies return 0 here without another question.
    if (id != 0 || m_state == SkipAll)
        return id;
    if (zap(L.Key))
        m_state = FromBook;
    else if (AddNew) {
        const QString text = Daily ? QStringLiteral("В справочнике валют не найдена валюта с кодом ") + L.Key
                                   : QStringLiteral("В справочнике валют не найдена валюта с наименованием ") + L.Name;
        TFormKursImportChoose dlg(text, DialogParent);
        dlg.exec();
        m_state = dlg.Answer();
        if (m_state == Skip) {
            // A skip is remembered as identifier "0", so the same key later in the text is passed
            // over without asking.
            m_zaps.append({L.Key, QStringLiteral("0")});
            m_state = NoAnswer;
        }
    } else
        m_state = FromBook;
    if (m_state == FromBook) {
        if (const TZap *z = zap(L.Key))
            id = z->ID.toLongLong();
        else if (AddNew) {
            id = chooseCurrency();
            // Only a real choice is remembered. If the book is closed without one, the same key is
            // asked about again.
            if (id != 0)
                m_zaps.append({L.Key, QString::number(id)});
        }
        // Single answers are cleared after use, while SkipAll and CancelImport stay set for the
        // rows after this one and for run.
        m_state = NoAnswer;
    } else if (m_state == AddCurrency) {
        TpdCurrency added(m_session);
        if (Daily)
            added.SetKod(L.Key);
        added.SetName(L.Name);
        // The identifier is read after Save, when the new currency has been stored. It is
        // committed only with the rest of the run.
        added.Save();
        id = added.GetID();
        m_state = NoAnswer;
    }
    return id;
}

double TKursImport::calcKursBase(TDateTime Date, double RatePerUnit)
{
    std::unique_ptr<TpdCurrency> base(TPDObject::CreateById<TpdCurrency>(m_session, GetBaseCurrencyID()));
    std::unique_ptr<TpdCurrencyKursList> rates(TpdCurrencyKursList::CreateLastByDat(m_session, base.get(), Date));
    const double perUnit = rates->Count() > 0 ? rates->Items(0)->CurrencyKursNDEonItem() : 0;
    return perUnit != 0 ? roundTo(RatePerUnit / perUnit, 5) : 0;
}

// Returns true only after the commit. Rows whose currency stays unresolved are passed over without
// failing the run.
bool TKursImport::run(bool Daily, int KursTypeKod, bool AddNew, TDateTime Date)
{
    // Rows without a date would be found by no query.
    if (Date <= 0) {
        Ui().message(QStringLiteral("Не указана дата курсов"), UiMessageKind::Warning, kCaption);
        return false;
    }
    // A cancel ends the run that received it; the next run starts afresh.
    if (m_state == CancelImport)
        m_state = NoAnswer;
    const auto read = [Daily](const QString &s) {
        return Daily ? kursbulletin::ReadDailyLine(s) : kursbulletin::ReadMonthlyLine(s);
    };
    // The rows start at the fifth line of a daily bulletin and at the ninth of a monthly one; the
    // lines above are not read here.
    const int first = Daily ? 4 : 8;
    // The bound is tested first, so no line past the end is read. LoaderStop matters to daily rows
    // only: monthly ones always end at a blank line.
    const auto stop = [&](int i) { return i >= m_lines.size() || (Daily ? isStop(m_lines[i]) : m_lines[i].trimmed().isEmpty()); };

    // The base currency's own line, when the bulletin has one.
    const TObjectID baseID = GetBaseCurrencyID();
    // The base rate is looked up before any row is written, because its line may stand below the
    // rows that need it.
    bool baseInBulletin = false;
    double basePerUnit = 0;
    for (int i = first; baseID != 0 && !stop(i); ++i) {
        const kursbulletin::Line l = read(m_lines[i]);
        std::unique_ptr<TpdCurrency> c(Daily ? TpdCurrency::CreateByKod(m_session, l.Key)
                                             : TpdCurrency::CreateByName(m_session, l.Key));
        if (c->GetID() == baseID) {
            baseInBulletin = true;
            if (c->Koef() != 0)
                basePerUnit = l.Rate / c->Koef();
            break;
        }
    }

    // Each run saves the rows it added; a cancelled run leaves none behind for the next.
    std::unique_ptr<TpdCurrencyKursList> added(new TpdCurrencyKursList(m_session));
    bool overwriteAll = false;
    for (int i = first; !stop(i); ++i) {
        const kursbulletin::Line l = read(m_lines[i]);
        bool known = false;
        const TObjectID id = findCurrency(Daily, l, AddNew, known);
        // The rollback also takes back the currencies added and the rates overwritten earlier in
        // this run.
        if (m_state == CancelImport) {
            m_session->Rollback();
            return false;
        }
        if (id == 0)
            continue;
        // The currency is loaded by its identifier, since it may have been chosen or just added
        // rather than found by the row's key.
        std::unique_ptr<TpdCurrency> cur(TPDObject::CreateById<TpdCurrency>(m_session, id));
        const int koef = cur->Koef();
        bool setBase = true;
        double kursBase = 0;
        // The base currency is worth 1 of itself. For another one with rate 185 for 10 units and a
        // base rate of 92.5 per unit, the result is 185 / 10 / 92.5 = 0.2. A coefficient of 0 sets
        // no base rate, which avoids dividing by it.
        if (id == baseID)
            kursBase = 1;
        else if (koef != 0 && baseInBulletin) {
            // A base line without a usable rate per unit gives no base rate.
            setBase = basePerUnit != 0;
            if (setBase)
                kursBase = l.Rate / koef / basePerUnit;
        } else if (koef != 0)
            kursBase = calcKursBase(Date, l.Rate / koef);
        else
            setBase = false;
        // New and overwritten rates are filled alike. KursBase is left untouched when none could
        // be worked out.
        const auto fill = [&](TpdCurrencyKurs *r) {
            r->SetCurrencyID(id);
            r->SetKursTypeKod(KursTypeKod);
            r->SetDat(Date);
            r->SetKurs(l.Rate);
            r->SetKoef(koef);
            if (setBase)
                r->SetKursBase(kursBase);
        };

        TObjectID stored = 0;
        const bool exists = TpdCurrencyKurs(m_session).DuplicateExists(KursTypeKod, stored, Date, id);
        if (!exists) {
            // The new row is created in added and waits there until added is saved after the loop.
            fill(new TpdCurrencyKurs(added.get()));
            continue;
        }
        if (!overwriteAll) {
            UiQuestion q;
            q.text = QStringLiteral("Курс по валюте %1 на %2 уже есть в базе, обновить?").arg(l.Name, dt::dateToStr(Date));
            q.withCancel = true;
            q.withYesToAll = Daily;
            const UiButton b = Ui().ask(q);
            if (b == UiButton::Cancel)
                return false;
            // "No" keeps the stored rate and goes on with the next row.
            if (b == UiButton::No)
                continue;
            // After "yes to all" the remaining stored rates of this run are overwritten without
            // asking; the next run asks again.
            overwriteAll = b == UiButton::YesToAll;
        }
        std::unique_ptr<TpdCurrencyKurs> r(TPDObject::CreateById<TpdCurrencyKurs>(m_session, stored));
        fill(r.get());
        r->Save();
    }
    // The collected new rows are saved before the commit, so they are stored in one transaction
    // with the overwritten ones.
    added->Save();
    m_session->Commit();
    Ui().message(QStringLiteral("Импорт курсов завершён успешно"), UiMessageKind::Information, kCaption);
    return true;
}

// A path from the user's or common settings comes first; an empty or blank one falls back to the
// program's place under the application folder.
QString KursLoaderPath(bool Monthly)
{
    const QString path = GetUserConstValueOrCommon(Monthly ? QStringLiteral("LoaderKursMonthPath")
                                                           : QStringLiteral("LoaderKursDailyPath"))
                             .trimmed();
    if (!path.isEmpty())
        return path;
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(Monthly ? QStringLiteral("ExpKurs/kurs_month") : QStringLiteral("ExpKurs/kurs_daily"));
}

// Runs the loader for one date, puts its output into Log and imports from there. The last line
// added to Log tells the outcome, which is also the result.
bool LoadKursByLoader(TDMSession *Session, const QString &Program, bool Monthly, bool AddNew, TDateTime Date,
                      QString &Log)
{
    // The loader expects a two-digit year: 5 March 2024 is passed as "-date=05.03.24".
    const QString date = dt::toDate(Date).toString(QStringLiteral("dd.MM.yy"));
    QStringDecoder oem("CP866");
    const QString output = oem.decode(RunCapturedBytes(Program, {QStringLiteral("-date=") + date}));
    // The output takes the place of the log's first line; the earlier loads' lines stay below it.
    const int eol = Log.indexOf(QLatin1Char('\n'));
    // With Log "a\nb" and output "x" the new log is "x\nb". The line break is added only if the
    // output lacks one, so the older lines never run into its last line.
    Log = eol < 0 ? output
                  : output + (output.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n")) + Log.mid(eol + 1);
    const QString kod = GetUserConstValueOrCommon(QStringLiteral("KursKod")).trimmed();
    TKursImport import(Session);
    import.LoaderStop = true;
    // An output too short to be a bulletin fails on its own, whatever the log still holds below it.
    bool ok = import.PrepareKursText(output) && import.PrepareKursText(Log);
    if (ok) {
        // Without a "KursKod" setting the rates are stored under type 1.
        const int typeKod = kod.isEmpty() ? 1 : kod.toInt();
        ok = Monthly ? import.ImportKursMonthly(typeKod, AddNew, Date) : import.ImportKursDaily(typeKod, AddNew, Date);
    }
    // The outcome gets a line of its own, even when the log does not end with a line break.
    if (!Log.endsWith(QLatin1Char('\n')) && !Log.isEmpty())
        Log += QLatin1Char('\n');
    Log += ok ? QStringLiteral("Курсы успешно загружены!") : QStringLiteral("Ошибка загрузки");
    return ok;
}
