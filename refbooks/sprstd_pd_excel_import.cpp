/*
 * Creates objects from the rows of an Excel sheet or the records of a DBF table, guided by a
 * template whose lines tie a column or field to a property path. Both imports share one run
 * object, which finds the class, looks up keys, stores objects and reports progress. Begin sets a
 * savepoint before the first row and Finish closes it; leaving in between by an exception undoes
 * the whole import. A row whose key already exists is skipped, not updated. Nothing here commits,
 * so the imported rows stay part of the session's transaction.
 */
#include "sprstd_pd_excel_import.h"
#include "dbf_table.h"
#include "fw_dm_object.h"
#include "fw_sd_session.h"
#include "path_resolver.h"
#include "sheet_reader.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QPointer>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <memory>

// ---- templates

TpdExcelImportLine::TpdExcelImportLine(TFWObject *AOwner) : TPDObject(AOwner) {}

TpdExcelImportLine::~TpdExcelImportLine() = default;

void TpdExcelImportLine::SetExcelImportId(qint64 v) { SetLinkedID(m_excelImportId, m_excelImport.Ptr(), v); }

TpdExcelImport *TpdExcelImportLine::ExcelImport() { return GetLinkedObject(m_excelImport.Ptr(), m_excelImportId); }

TpdExcelImportLineList *TpdExcelImport::Lines()
{
    // The list is loaded once and kept. A template that has no ID yet gets an empty list instead
    // of a query for lines with ExcelImportId 0.
    if (!m_lines) {
        m_lines = GetID() == 0 ? TPDListCreate<TpdExcelImportLineList>::Empty(this)
                               : TPDListCreate<TpdExcelImportLineList>::ByFilterValues(
                                     this, QStringLiteral("ExcelImportId"), QVariant(qint64(GetID())));
    }
    return m_lines;
}

void TpdExcelImport::Delete()
{
    // Lines go first, while the template they refer to still exists.
    Lines()->DeleteAll();
    TPDObject::Delete();
}

TpdExcelImportList *TpdExcelImportList::CreateByName(TFWObject *AOwner, const QString &Name)
{
    // The lambda holds Name by reference, so it has to run before this call returns.
    return TPDListCreate<TpdExcelImportList>::Opened<IDMExcelImport>(AOwner, "IDMExcelImport",
                                                                    [&](IDMExcelImport *q) { q->SelectByName(Name); });
}

// ---- values

namespace {

bool isEmptyValue(const QVariant &v)
{
    // Text made only of spaces counts as empty, but the number 0 and the value false do not.
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

bool isNumber(const QVariant &v)
{
    // Judges by the stored type alone: text made of digits is not a number here, and neither is a
    // Bool.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

QString textOf(const QVariant &v)
{
    switch (v.typeId()) {
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives "0.3", and a whole
    // 123.0 gives "123". From 1e15 up the text takes the exponent form, "1e+15".
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v.toString().trimmed();
    }
}

double numberOf(const QVariant &v)
{
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    // Ordinary and no-break spaces are dropped as digit group marks and a comma becomes a point,
    // so "1 234,50" is read as 1234.5. Text such as "1,234.50" ends up with two points and is
    // refused, as is empty text.
    QString s = v.toString().trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok)
        raiseError(QStringLiteral("'%1' не является допустимым числом").arg(v.toString()));
    return d;
}

TDateTime daysOf(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return dt::fromDate(v.toDate());
    case QMetaType::QDateTime: return dt::fromDateTime(v.toDateTime());
    case QMetaType::QTime: {
        const QTime t = v.toTime();
        return dt::encodeTime(t.hour(), t.minute(), t.second(), t.msec());
    }
    default: break;
    }
    // A plain number is taken as a day count unchanged; what is left is parsed as date text, and a
    // failure raises an error.
    if (isNumber(v))
        return v.toDouble();
    TDateTime d = 0;
    if (!dt::tryStrToDate(v.toString().trimmed(), d))
        raiseError(QStringLiteral("'%1' не является допустимой датой").arg(v.toString()));
    return d;
}

} // namespace

void SetImportedValue(TPDObject *Obj, const QString &Path, const QVariant &Value)
{
    // Reads and writes below go through holder rather than Obj, since a path can lead to a
    // property of another object.
    QObject *holder = Obj;
    const QMetaProperty p = ResolvePropPathProperty(holder, Path);
    if (!p.isValid())
        raiseError(QStringLiteral("Свойство %1 для %2 не найдено.").arg(Path, QLatin1String(Obj->metaObject()->className())));
    QVariant out;
    if (p.isEnumType()) {
        // A fraction is rounded for an enum, 1.6 to 2, whereas the integer kinds below refuse it.
        out = int(std::lround(numberOf(Value)));
    } else {
        switch (p.metaType().id()) {
        case QMetaType::QString: {
            // Several columns may fill one text: the earlier ones stay.
            const QString before = p.read(holder).toString();
            // Columns holding "Bolt" and "M8" give "Bolt M8". Text that InitNew put there also
            // stays in front.
            out = before.isEmpty() ? textOf(Value) : before + QLatin1Char(' ') + textOf(Value);
            break;
        }
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UInt:
        case QMetaType::UShort: {
            const double d = numberOf(Value);
            // Refuses 12.5 and also NaN, which is unequal to its own floor. The limit applies to
            // both signs and to the unsigned kinds, so 3000000000 is refused for a UInt too.
            if (d != std::floor(d) || std::fabs(d) > 2147483647.0)
                raiseError(QStringLiteral("'%1' не является допустимым целым числом").arg(textOf(Value)));
            out = int(d);
            break;
        }
        case QMetaType::LongLong:
        case QMetaType::ULongLong: {
            const double d = numberOf(Value);
            if (d != std::floor(d))
                raiseError(QStringLiteral("'%1' не является допустимым целым числом").arg(textOf(Value)));
            bool ok = false;
            // A double cannot hold every integer above 2^53: "9007199254740993" would become
            // ...992, so the text is tried first. Where the text is not a plain integer, as with
            // "1 234" or "1e+15", the double is used.
            const qint64 n = textOf(Value).toLongLong(&ok); // all the digits of a long text
            out = ok ? n : qint64(d);
            break;
        }
        case QMetaType::Bool: {
            const QString t = textOf(Value).toLower();
            // The known words are tested before numberOf, which would raise an error on them.
            // Empty text is false, "2" is true, and an unknown word is an error.
            out = Value.typeId() == QMetaType::Bool ? Value.toBool()
                                                     : (t == QLatin1String("true") || t == QLatin1String("да") ||
                                                        (!t.isEmpty() && t != QLatin1String("false") &&
                                                         t != QLatin1String("нет") && numberOf(Value) != 0));
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            // Dates are doubles declared with a date kind; other doubles are numbers.
            const QString kind = PropTypeName(p.enclosingMetaObject(), p);
            const bool date = kind == QLatin1String("TDate") || kind == QLatin1String("TDateTime") ||
                              kind == QLatin1String("TTime");
            // The kind decides how text is read: "01.02.2024" goes to the date parser for a date
            // property, but is refused as a number for an ordinary double.
            out = date ? daysOf(Value) : numberOf(Value);
            break;
        }
        // Other types go in as they are; if the property cannot take the value, the write below
        // fails and raises the error.
        default: out = Value; break;
        }
    }
    if (!p.isWritable() || !p.write(holder, out))
        raiseError(QStringLiteral("Не могу установить значение свойства %1").arg(Path));
}

// ---- the engines

namespace {

// One import: the objects it made, the unit of work that undoes them, the
// progress display.
class TImportRun
{
public:
    TImportRun(TpdExcelImport *Template, TFWObject *Owner, const QVariant &Param, const QString &ProgressText)
        : m_owner(Owner), m_param(Param), m_text(ProgressText)
    {
        // An unknown class is reported here, before any savepoint is set.
        m_class = FindPDClass(Template->PdName());
        if (!m_class)
            raiseError(QStringLiteral("Класс %1 не зарегистрирован").arg(Template->PdName()));
        m_session = Template->Session();
        TpdExcelImportLineList *l = Template->Lines();
        for (int i = 0; i < l->Count(); ++i)
            m_lines << l->Items(i);
        // The ID order is the order in which properties are set, and so the order of the parts
        // when several columns fill one text.
        std::sort(m_lines.begin(), m_lines.end(),
                  [](TpdExcelImportLine *a, TpdExcelImportLine *b) { return a->GetID() < b->GetID(); });
        // The key line is the first in the list's order, not in the sorted one.
        for (int i = 0; i < l->Count() && !m_key; ++i)
            if (l->Items(i)->MainProp() == 1)
                m_key = l->Items(i);
    }

    ~TImportRun()
    {
        // Covers each exit by exception after Begin, including a cancel. After Finish or Undo the
        // flag is down and nothing happens.
        if (m_open)
            Undo();
    }

    const QList<TpdExcelImportLine *> &Lines() const { return m_lines; }
    TpdExcelImportLine *Key() const { return m_key; }

    void Begin()
    {
        savepoint(QStringLiteral("SAVEPOINT VELTRA_IMPORT"), QStringLiteral("SAVE TRANSACTION VELTRA_IMPORT"));
        // Raised only once the savepoint exists; if setting it fails, there is nothing to roll
        // back to.
        m_open = true;
    }

    void Finish()
    {
        // MS SQL has no statement to release a savepoint, so it is left to end with the
        // transaction. The flag drops after the release, so a failed release still leads to Undo.
        if (auto *sd = qobject_cast<TSDSession *>(m_session); sd && sd->Kind() != TSqlDbKind::MSSql)
            execData(QStringLiteral("RELEASE SAVEPOINT VELTRA_IMPORT"));
        m_open = false;
        endProgress();
    }

    // Everything the import wrote goes: the rows, the cached copies, the
    // objects it left with the owner.
    void Undo()
    {
        // Cleared first, so that the destructor does not start a second undo if a step below
        // throws.
        m_open = false;
        try {
            savepoint(QStringLiteral("ROLLBACK TO SAVEPOINT VELTRA_IMPORT"),
                      QStringLiteral("ROLLBACK TRANSACTION VELTRA_IMPORT"));
        } catch (...) {
            // This also discards what the caller did earlier in the same transaction.
            m_session->Rollback(); // the unit cannot be undone alone: the transaction goes
        }
        m_session->ClearCache();
        // A QPointer becomes null when its object is destroyed elsewhere, so an object the owner
        // has already deleted is not deleted twice.
        for (const QPointer<TPDObject> &o : m_kept)
            delete o.data();
        m_kept.clear();
        endProgress();
    }

    bool KeyExists(const QVariant &Key)
    {
        // The lookup loads into a temporary object that is dropped on return, so it never joins
        // the objects kept for the owner.
        std::unique_ptr<TPDObject> probe(TPDObject::Create(m_class, m_session));
        return probe->LoadByKodValue(Key);
    }

    std::unique_ptr<TPDObject> NewObject()
    {
        std::unique_ptr<TPDObject> o(TPDObject::Create(m_class, m_owner ? m_owner : m_session));
        // Defaults are set before the imported values, so a filled cell overrides them and an
        // empty one leaves them.
        o->InitNew(m_param);
        return o;
    }

    void Store(std::unique_ptr<TPDObject> Obj)
    {
        Obj->BeforeSave(QVariant(0));
        // Marks the object as changed even if no column supplied a value.
        Obj->SetModified(true);
        Obj->Save();
        // Without an owner the object is destroyed on return and only its row remains. If Save
        // throws, the object is destroyed in either case.
        if (m_owner)
            m_kept << Obj.release(); // the owner keeps it
    }

    void Progress(int Position, int Total)
    {
        bool cancel = false;
        // Position 2 of 3 gives 67; a total of 0 gives 0 instead of a division by zero.
        const int percent = Total > 0 ? int(std::lround(Position * 100.0 / Total)) : 0;
        m_session->DoProgress(m_text, Position, percent, cancel);
        // The exception leaves the import through the destructor of the run, so a cancel also
        // removes the rows already stored.
        if (cancel)
            throw EAbort();
    }

private:
    void execData(const QString &SQL)
    {
        auto *sd = qobject_cast<TSDSession *>(m_session);
        // For a session that is not a TSDSession the savepoint statements are silently skipped, so
        // Undo then only clears the cache and deletes the kept objects.
        if (!sd)
            return;
        // A savepoint needs an open transaction, so this comes before the statement.
        sd->CheckTransaction();
        QSqlQuery *q = sd->CreateQuery();
        try {
            sd->ExecSQL(q, SQL, nullptr, nullptr);
        } catch (...) {
            // The query goes back to the session on failure as well as on success.
            sd->ReleaseQuery(q);
            throw;
        }
        sd->ReleaseQuery(q);
    }

    void savepoint(const QString &Standard, const QString &MSSql)
    {
        auto *sd = qobject_cast<TSDSession *>(m_session);
        if (sd)
            execData(sd->Kind() == TSqlDbKind::MSSql ? MSSql : Standard);
    }

    void endProgress()
    {
        bool cancel = false;
        // An empty text with zeros closes the display; a cancel answered here is ignored, as the
        // import is already over.
        m_session->DoProgress(QString(), 0, 0, cancel);
    }

    TFWObject *m_owner;
    QVariant m_param;
    QString m_text;
    const QMetaObject *m_class = nullptr;
    TDMSession *m_session = nullptr;
    // Borrowed from the template's list, so the template must outlive the run.
    QList<TpdExcelImportLine *> m_lines;
    TpdExcelImportLine *m_key = nullptr;
    QList<QPointer<TPDObject>> m_kept;
    bool m_open = false;
};

} // namespace

void TpdExcelImport::ImportFromExcel(const QString &FileName, TFWObject *Owner, const QVariant &Param)
{
    TImportRun run(this, Owner, Param, QStringLiteral("Загрузка из Excel"));
    const std::unique_ptr<TSheet> sheet = TSheet::Open(FileName);
    // IgnoreFirst is the number of the row where reading starts, not a count of rows to skip: 3
    // starts at row 3, and 0 or less starts at row 1.
    const int first = qMax(1, IgnoreFirst());
    auto rowText = [&](int row) {
        QString text;
        // Only the template's columns count, so a row filled solely in other columns is empty and
        // ends the import.
        for (TpdExcelImportLine *l : run.Lines()) {
            const QString cell = sheet->CellText(row, l->NumColumn());
            if (!cell.isEmpty())
                text += QLatin1Char(' ') + cell;
        }
        return text;
    };
    // The rows up to the first empty one, for the progress.
    int total = 0;
    // The key rules below can stop the import sooner. With ten rows, the last of them totals,
    // progress ends at 9 of 10.
    while (!rowText(first + total).isEmpty())
        ++total;
    run.Begin();
    int position = 0;
    for (int row = first;; ++row) {
        if (rowText(row).isEmpty())
            break;
        if (TpdExcelImportLine *key = run.Key()) {
            const QVariant value = sheet->Cell(row, key->NumColumn());
            // An empty key ends the import even if other cells of the row are filled.
            if (isEmptyValue(value))
                break;
            // The last filled row is a totals row.
            if (IgnoreLast() == 1 && isEmptyValue(sheet->Cell(row + 1, key->NumColumn())))
                break;
            if (run.KeyExists(value)) {
                run.Progress(++position, total);
                continue;
            }
        }
        std::unique_ptr<TPDObject> o = run.NewObject();
        for (TpdExcelImportLine *l : run.Lines()) {
            const QVariant value = sheet->Cell(row, l->NumColumn());
            if (!isEmptyValue(value))
                SetImportedValue(o.get(), l->PropName(), value);
        }
        run.Store(std::move(o));
        run.Progress(++position, total);
    }
    run.Finish();
}

void TpdExcelImport::ImportFromDbf(const QString &FileName, TFWObject *Owner, QStringList *Log, const QVariant &Param)
{
    const int slash = qMax(FileName.lastIndexOf(QLatin1Char('\\')), FileName.lastIndexOf(QLatin1Char('/')));
    // A folder is required: a bare file name, or a path ending in a separator, is refused. Either
    // kind of slash is accepted.
    if (slash < 0 || slash == FileName.size() - 1)
        raiseError(QStringLiteral("Некорректный путь к файлу."));
    const QString folder = FileName.left(slash + 1);
    const QString file = FileName.mid(slash + 1);
    TImportRun run(this, Owner, Param, QStringLiteral("Загрузка из ДБФ"));
    const TDbfTable table(resolveFile(folder + file));
    if (run.Lines().isEmpty())
        return;
    // A line without a field name reads nothing; a field the table lacks is an error.
    QList<int> fields;
    for (TpdExcelImportLine *l : run.Lines()) {
        // Each line adds one entry, with -1 for a blank name, so fields and run.Lines() share the
        // same index.
        const int f = l->NameColumn().trimmed().isEmpty() ? -1 : table.FieldIndex(l->NameColumn());
        if (f < 0 && !l->NameColumn().trimmed().isEmpty())
            raiseError(QStringLiteral("В файле %1 нет поля %2").arg(file, l->NameColumn()));
        fields << f;
    }
    // With -1 the key check is off and every record not marked deleted is tried.
    const int keyField = run.Key() ? table.FieldIndex(run.Key()->NameColumn()) : -1;
    const int total = table.RecordCount();
    run.Begin();
    for (int rec = 0; rec < total; ++rec) {
        if (table.IsDeleted(rec)) {
            run.Progress(rec + 1, total);
            continue;
        }
        if (keyField >= 0) {
            const QVariant key = table.Value(rec, keyField);
            // As in the Excel import, an empty key ends the reading instead of skipping one
            // record.
            if (isEmptyValue(key))
                break;
            if (run.KeyExists(key)) {
                run.Progress(rec + 1, total);
                continue;
            }
        }
        std::unique_ptr<TPDObject> o = run.NewObject();
        QString error;
        for (int i = 0; i < run.Lines().size() && error.isEmpty(); ++i) {
            const QVariant value = table.Value(rec, fields.at(i));
            if (fields.at(i) < 0 || value.isNull())
                continue; // an empty field leaves the property as it is
            try {
                SetImportedValue(o.get(), run.Lines().at(i)->PropName(), value);
            } catch (const EAbort &) {
                // Passed on ahead of the handler below, so that an abort is not recorded as a bad
                // value.
                throw;
            } catch (const EVeltraError &e) {
                error = e.message();
            }
        }
        if (!error.isEmpty()) {
            QString values;
            // The message lists the text of all mapped fields, not just the failed one, so the
            // user can find the record.
            for (int f : fields) {
                const QString t = f < 0 ? QString() : table.Text(rec, f);
                if (!t.isEmpty())
                    values += QLatin1Char(' ') + t;
            }
            const QString text = QStringLiteral("Запись \n") + error + QLatin1Char('\n') + values +
                                 QStringLiteral("\n не может быть загружена.");
            // The record is not imported; the others go on.
            o.reset();
            // With a log the import never stops to ask; the caller learns of refused records from
            // the list.
            if (Log) {
                Log->append(text);
            } else {
                UiQuestion q;
                q.text = text.chopped(1) + QStringLiteral(". Продолжить?");
                q.caption = QStringLiteral("Вопрос");
                // Any answer but Yes removes the records stored earlier too, and the method then
                // returns without an exception.
                if (Ui().ask(q) != UiButton::Yes) {
                    run.Undo();
                    return;
                }
            }
            run.Progress(rec + 1, total);
            continue;
        }
        // Outside the try block above: a failed save is not counted as a bad record but undoes the
        // whole import.
        run.Store(std::move(o));
        run.Progress(rec + 1, total);
    }
    run.Finish();
}
