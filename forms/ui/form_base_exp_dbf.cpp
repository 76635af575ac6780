#include "form_base_exp_dbf.h"
#include "fs_script.h"
#include "fw_main_session.h"
#include "codepage.h"
#include "fw_sd_session.h"
#include "path_resolver.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QTreeView>
#include <QUuid>
#include <QVBoxLayout>
#include <shapefil.h>

namespace {

// ---- the DBF tables written here (level 1, texts in the system's code page):
// a new table with given fields, or one whose rows are appended and filled
// field by field.
struct TDbfField
{
    QString Name;  // at most 10 characters are kept
    char Type = 'C'; // C text, N number, D date, L logical
    int Width = 0;
    int Decimals = 0;
};

class TDbfWriter
{
public:
    // Creates FileName (an existing file is replaced) with Fields.
    TDbfWriter(const QString &FileName, const QList<TDbfField> &Fields);
    // Opens the existing table FileName to append to it.
    explicit TDbfWriter(const QString &FileName);
    ~TDbfWriter();
    TDbfWriter(const TDbfWriter &) = delete;
    TDbfWriter &operator=(const TDbfWriter &) = delete;

    int FieldCount() const;
    // The fields as declared in the table.
    QList<TDbfField> Fields() const;
    QString FieldName(int Field) const;
    // Case-insensitive; -1 when there is no such field.
    int FieldIndex(const QString &Name) const;
    // A new empty record; its number.
    int AppendRecord();
    // A null value leaves the field empty; dates go as dates, date-times as
    // text "dd.mm.yyyy hh:mm:ss", numbers by the field's decimals.
    void SetValue(int Record, int Field, const QVariant &Value);

private:
    void *m_handle = nullptr;
    QString m_fileName;
};

DBFHandle h(void *p) { return static_cast<DBFHandle>(p); }

void check(int Ok, const QString &FileName)
{
    if (!Ok)
        raiseError(QStringLiteral("Ошибка записи в файл ") + FileName);
}

TDbfWriter::TDbfWriter(const QString &FileName, const QList<TDbfField> &Fields) : m_fileName(FileName)
{
    QFile::remove(FileName);
    // Language driver 201: Windows Cyrillic.
    m_handle = DBFCreateEx(QFile::encodeName(FileName).constData(), "LDID/201");
    if (!m_handle)
        raiseError(QStringLiteral("Не могу создать файл ") + FileName);
    for (const TDbfField &f : Fields) {
        const QByteArray name = toWin1251(f.Name.left(10).toUpper());
        check(DBFAddNativeFieldType(h(m_handle), name.constData(), f.Type, f.Width, f.Decimals) >= 0, FileName);
    }
}

TDbfWriter::TDbfWriter(const QString &FileName) : m_fileName(FileName)
{
    m_handle = DBFOpen(QFile::encodeName(FileName).constData(), "rb+");
    if (!m_handle)
        raiseError(QStringLiteral("Не могу открыть файл ") + FileName);
}

TDbfWriter::~TDbfWriter()
{
    if (m_handle)
        DBFClose(h(m_handle));
}

int TDbfWriter::FieldCount() const { return DBFGetFieldCount(h(m_handle)); }

QString TDbfWriter::FieldName(int Field) const
{
    char name[XBASE_FLDNAME_LEN_READ + 1] = {};
    DBFGetFieldInfo(h(m_handle), Field, name, nullptr, nullptr);
    return fromWin1251(QByteArray(name)).trimmed();
}

QList<TDbfField> TDbfWriter::Fields() const
{
    QList<TDbfField> fields;
    for (int i = 0; i < FieldCount(); ++i) {
        int width = 0, decimals = 0;
        DBFGetFieldInfo(h(m_handle), i, nullptr, &width, &decimals);
        fields << TDbfField{FieldName(i), DBFGetNativeFieldType(h(m_handle), i), width, decimals};
    }
    return fields;
}

int TDbfWriter::FieldIndex(const QString &Name) const
{
    for (int i = 0; i < FieldCount(); ++i)
        if (FieldName(i).compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDbfWriter::AppendRecord()
{
    const int record = DBFGetRecordCount(h(m_handle));
    for (int i = 0; i < FieldCount(); ++i)
        check(DBFWriteNULLAttribute(h(m_handle), record, i), m_fileName);
    return record;
}

void TDbfWriter::SetValue(int Record, int Field, const QVariant &Value)
{
    if (Value.isNull()) {
        check(DBFWriteNULLAttribute(h(m_handle), Record, Field), m_fileName);
        return;
    }
    int width = 0, decimals = 0;
    DBFGetFieldInfo(h(m_handle), Field, nullptr, &width, &decimals);
    QByteArray text;
    switch (DBFGetNativeFieldType(h(m_handle), Field)) {
    case 'D':
        text = Value.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        break;
    case 'L':
        text = Value.toBool() ? "T" : "F";
        break;
    case 'N':
    case 'F':
        text = QByteArray::number(Value.toDouble(), 'f', decimals).rightJustified(width, ' ');
        break;
    default:
        if (Value.typeId() == QMetaType::QDateTime)
            text = toWin1251(Value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
        else if (Value.typeId() == QMetaType::QDate)
            text = toWin1251(Value.toDate().toString(QStringLiteral("dd.MM.yyyy")));
        else
            text = toWin1251(Value.toString());
        text = text.left(width);
    }
    check(DBFWriteAttributeDirectly(h(m_handle), Record, Field, text.data()), m_fileName);
}

TDbfField DbfFieldFor(const QString &Name, int Type, int MaxTextLength)
{
    switch (Type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return {Name, 'N', 18, 0};
    case QMetaType::Double:
    case QMetaType::Float:
        return {Name, 'N', 20, 4};
    case QMetaType::QDate:
        return {Name, 'D', 8, 0};
    case QMetaType::Bool:
        return {Name, 'L', 1, 0};
    case QMetaType::QDateTime:
        return {Name, 'C', 19, 0};
    default:
        return {Name, 'C', qBound(1, MaxTextLength, 254), 0};
    }
}

const QDate kEmptyDate(1899, 12, 30);

QDateEdit *dateEditor(QWidget *Parent)
{
    auto *e = new QDateEdit(Parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    // The lowest date stands for an empty editor.
    e->setMinimumDate(kEmptyDate);
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(kEmptyDate);
    return e;
}

TDateTime dateOf(const QDateEdit *E) { return E->date() == kEmptyDate ? 0 : dt::fromDate(E->date()); }

// Only one query that reads: a SELECT (or WITH ... SELECT), nothing after it.
bool isSingleSelect(const QString &Sql)
{
    QString text = Sql.trimmed();
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    const QString first = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return false;
    // A ";" outside quotes would start another statement.
    bool quoted = false;
    for (QChar c : text) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (c == QLatin1Char(';') && !quoted)
            return false;
    }
    return true;
}

bool isUnder(const QString &Path, const QString &Root)
{
    const QString path = QFileInfo(Path).canonicalFilePath(), root = QFileInfo(Root).canonicalFilePath();
    return !root.isEmpty() && !path.isEmpty() && (path == root || path.startsWith(root + QLatin1Char('/')));
}

} // namespace

TFormBaseExpDbf::TFormBaseExpDbf(QWidget *AOwner, const QString &Section) : TFormBase(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Выгрузка в DBF"));
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    auto *periodRow = new QHBoxLayout(period);
    edpDatBegin = dateEditor(period);
    edpDatEnd = dateEditor(period);
    edpDatBegin->setObjectName(QStringLiteral("edpDatBegin"));
    edpDatEnd->setObjectName(QStringLiteral("edpDatEnd"));
    periodRow->addWidget(new QLabel(QStringLiteral("С"), period));
    periodRow->addWidget(edpDatBegin);
    periodRow->addWidget(new QLabel(QStringLiteral("по"), period));
    periodRow->addWidget(edpDatEnd);
    periodRow->addStretch(1);
    cbAddDatToName = new QCheckBox(QStringLiteral("Добавить период в наименование"), this);

    m_dirs = new QFileSystemModel(this);
    m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirExp = new QTreeView(this);
    dirExp->setModel(m_dirs);
    for (int c = 1; c < m_dirs->columnCount(); ++c)
        dirExp->hideColumn(c);
    dirExp->setHeaderHidden(true);
    fileExp = new QListWidget(this);
    fileExp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto *split = new QSplitter(this);
    split->addWidget(dirExp);
    split->addWidget(fileExp);
    btnExport = new QPushButton(QStringLiteral("Выгрузить"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(cbAddDatToName);
    layout->addWidget(split, 1);
    layout->addWidget(btnExport, 0, Qt::AlignRight);

    connect(dirExp->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &Current) { SetFolder(m_dirs->filePath(Current)); });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        // A script or query that fails stops the export; files written stay.
        try {
            exportClick();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    SetFolder(reportsRoot());
}

TFormBaseExpDbf::~TFormBaseExpDbf() = default;

QString TFormBaseExpDbf::reportsRoot() const
{
    const QString reports = FolderSettings().Reports;
    return reports.isEmpty() ? QString() : resolveFile(reports);
}

void TFormBaseExpDbf::SetFolder(const QString &Folder)
{
    const QString root = reportsRoot();
    // Scripts are taken only from the reports folder and below it.
    m_folder = isUnder(Folder, root) ? QFileInfo(Folder).absoluteFilePath() : root;
    if (!root.isEmpty() && m_dirs->rootPath() != root)
        dirExp->setRootIndex(m_dirs->setRootPath(root));
    const QModelIndex at = m_folder.isEmpty() ? QModelIndex() : m_dirs->index(m_folder);
    if (at.isValid() && dirExp->currentIndex() != at)
        dirExp->setCurrentIndex(at);
    fillFiles();
}

void TFormBaseExpDbf::fillFiles()
{
    fileExp->clear();
    if (m_folder.isEmpty())
        return;
    const QStringList files = QDir(m_folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    fileExp->addItems(files);
}

TDateTime TFormBaseExpDbf::DatBegin() const { return dateOf(edpDatBegin); }
TDateTime TFormBaseExpDbf::DatEnd() const { return dateOf(edpDatEnd); }

void TFormBaseExpDbf::SetPeriod(TDateTime Begin, TDateTime End)
{
    edpDatBegin->setDate(Begin ? dt::toDate(Begin) : kEmptyDate);
    edpDatEnd->setDate(End ? dt::toDate(End) : kEmptyDate);
}

void TFormBaseExpDbf::FormShow()
{
    TFormBase::FormShow();
    if (TFormStorage *s = Storage()) {
        SetPeriod(s->Value(QStringLiteral("Config\\ExpDbf\\DatBegin"), 0.0).toDouble(),
                  s->Value(QStringLiteral("Config\\ExpDbf\\DatEnd"), 0.0).toDouble());
        const QString folder = s->Value(QStringLiteral("Config\\ExpDbf\\Folder")).toString();
        if (!folder.isEmpty())
            SetFolder(folder);
    }
}

void TFormBaseExpDbf::FormClose()
{
    if (TFormStorage *s = Storage()) {
        s->SetValue(QStringLiteral("Config\\ExpDbf\\DatBegin"), DatBegin());
        s->SetValue(QStringLiteral("Config\\ExpDbf\\DatEnd"), DatEnd());
        s->SetValue(QStringLiteral("Config\\ExpDbf\\Folder"), m_folder);
    }
    TFormBase::FormClose();
}

void TFormBaseExpDbf::GetPeriodSuffix(QString &Suffix)
{
    Suffix.clear();
    if (!cbAddDatToName->isChecked())
        return;
    const QString format = QStringLiteral("yyyy.MM.dd");
    Suffix = QLatin1Char('_') + dt::toDate(DatBegin()).toString(format);
    if (DatEnd() != DatBegin())
        Suffix += QLatin1Char('_') + dt::toDate(DatEnd()).toString(format);
}

void TFormBaseExpDbf::AddScriptVariables(TfsScript &Script)
{
    Script.addVariable(QStringLiteral("BegDat"), QStringLiteral("TDateTime"), QVariant(dt::toDate(DatBegin())));
    Script.addVariable(QStringLiteral("EndDat"), QStringLiteral("TDateTime"), QVariant(dt::toDate(DatEnd())));
}

void TFormBaseExpDbf::RunExportScript(const QString &ScriptFile)
{
    QFile f(ScriptFile);
    if (!f.open(QIODevice::ReadOnly))
        raiseError(QStringLiteral("File: ") + ScriptFile + QStringLiteral(" not found"));
    QStringDecoder decode("windows-1251");
    TfsScript script(fsGlobalUnit());
    script.setText(decode(f.readAll()));
    AddScriptVariables(script);
    if (!script.compile())
        raiseError(script.errorMsg() + QStringLiteral(" File: ") + ScriptFile + QStringLiteral(" Position: ") +
                   script.errorPos());
    script.execute();
    const QString sql = script.variableText(QStringLiteral("Result"));
    if (!isSingleSelect(sql))
        raiseError(QStringLiteral("Скрипт ") + ScriptFile + QStringLiteral(" должен давать один запрос SELECT"));

    auto *session = qobject_cast<TSDSession *>(Session ? Session : MainSession());
    if (!session)
        raiseError(QStringLiteral("Нет соединения с базой данных"));
    // A connection of its own with no transaction started: the driver reads
    // a select in a read-only transaction, so the query can change nothing.
    const QString name = QStringLiteral("expdbf_") + QUuid::createUuid().toString(QUuid::Id128);
    m_rows.clear();
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(session->DataConnection(), name);
        auto drop = qScopeGuard([&] { db.close(); });
        if (!db.open())
            raiseError(db.lastError().text());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            raiseError(q.lastError().text());
        m_record = q.record();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < m_record.count(); ++i)
                row << q.value(i);
            m_rows << row;
        }
        // A row that cannot be read ends next() with an error of its own.
        if (q.lastError().isValid())
            raiseError(q.lastError().text());
    }
    QSqlDatabase::removeDatabase(name);
}

void TFormBaseExpDbf::exportOne(const QString &ScriptFile)
{
    RunExportScript(ScriptFile);
    const QFileInfo script(ScriptFile);
    QString suffix;
    GetPeriodSuffix(suffix);
    const QString target = QDir(m_folder).filePath(script.completeBaseName() + suffix + QStringLiteral(".dbf"));
    const QString templ = resolvePath(m_folder, QStringLiteral("ini") + script.completeBaseName() + QStringLiteral(".dbf"));
    QList<TDbfField> fields;
    if (QFileInfo(templ).isFile()) {
        TDbfWriter structure(templ);
        fields = structure.Fields();
    } else {
        for (int i = 0; i < m_record.count(); ++i) {
            int longest = 1;
            for (const QVariantList &row : std::as_const(m_rows))
                longest = qMax(longest, int(row.at(i).toString().size()));
            fields << DbfFieldFor(m_record.fieldName(i), m_record.field(i).metaType().id(), longest);
        }
    }
    TDbfWriter out(target, fields);
    QList<int> place;
    QStringList missing;
    for (int i = 0; i < m_record.count(); ++i) {
        const QString column = m_record.fieldName(i);
        const int field = out.FieldIndex(column.left(10));
        place << field;
        if (field < 0)
            missing << column;
    }
    for (const QVariantList &row : std::as_const(m_rows)) {
        const int record = out.AppendRecord();
        for (int i = 0; i < row.size(); ++i)
            if (place.at(i) >= 0)
                out.SetValue(record, place.at(i), row.at(i));
    }
    if (!missing.isEmpty())
        Ui().message(QStringLiteral("В шаблоне ") + templ + QStringLiteral(" нет полей: ") + missing.join(QStringLiteral(", ")),
                     UiMessageKind::Warning);
}

void TFormBaseExpDbf::exportClick()
{
    const TDateTime begin = DatBegin(), end = DatEnd();
    if (begin <= 0 || end <= 0 || begin > end) {
        Ui().message(QStringLiteral("Неверный период!"), UiMessageKind::Error);
        edpDatBegin->setFocus();
        return;
    }
    QStringList marked;
    for (int i = 0; i < fileExp->count(); ++i)
        if (fileExp->item(i)->isSelected())
            marked << QDir(m_folder).filePath(fileExp->item(i)->text());
    for (const QString &file : std::as_const(marked)) {
        if (!QFileInfo(file).isFile() || !isUnder(file, reportsRoot())) {
            Ui().message(QStringLiteral("File: ") + file + QStringLiteral(" not found"), UiMessageKind::Error);
            continue;
        }
        exportOne(file);
    }
    Ui().message(QStringLiteral("Экспорт закончен"));
}

void registerExpDbfForm() { RegisterFormClass(TFormClassOf<TFormBaseExpDbf>(), QStringLiteral("Выгрузка в DBF")); }
