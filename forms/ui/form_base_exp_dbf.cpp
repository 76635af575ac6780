/*
 * Exports query results to DBF files, one for each marked script of the reports folder.
 * exportClick checks the period and the marked files, and exportOne handles one of them:
 * RunExportScript runs the script, takes the query from its Result variable and reads the rows
 * into m_record and m_rows, from which exportOne writes the file. These two members hold the last
 * query only, so the reading and the writing of a script belong together. Folder changes go
 * through SetFolder, which keeps m_folder within the reports folder, and the form storage carries
 * period and folder from one showing to the next.
 */
#include "form_base_exp_dbf.h"
#include "fs_script.h"
#include "fw_main_session.h"
#include "codepage.h"
#include "fw_sd_session.h"
#include "path_resolver.h"
#include "sys_helpers.h"
#include "ui_service.h"
#include "veltra_error.h"
#include "dbf_writer.h"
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

namespace {

// Means "no date" in the editors: dateOf turns it into 0, and SetPeriod turns 0 back into it.
const QDate kEmptyDate(1899, 12, 30);

QDateEdit *dateEditor(QWidget *Parent)
{
    auto *e = new QDateEdit(Parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    // The lowest date stands for an empty editor.
    e->setMinimumDate(kEmptyDate);
    // Qt shows this text in place of the minimum date. It is a blank because an empty text would
    // switch the feature off.
    e->setSpecialValueText(QStringLiteral(" "));
    e->setDate(kEmptyDate);
    return e;
}

TDateTime dateOf(const QDateEdit *E) { return E->date() == kEmptyDate ? 0 : dt::fromDate(E->date()); }

// Only one query that reads: a SELECT (or WITH ... SELECT), nothing after it.
bool isSingleSelect(const QString &Sql)
{
    QString text = Sql.trimmed();
    // Closing semicolons are harmless and are cut off: "SELECT 1;;" passes. "SELECT 1; ;" stops at
    // the blank, and the semicolon left inside makes the loop below refuse it.
    while (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    // The first word ends at white space, line breaks included, so "select" on a line of its own
    // is accepted. "SELECT* FROM T" is refused, because its first word is "SELECT*".
    const QString first = text.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0).toUpper();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return false;
    // A ";" outside quotes would start another statement.
    bool quoted = false;
    // A doubled quote inside a text flips the flag twice and so leaves it right: in 'it''s; fine'
    // the semicolon still counts as quoted.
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
    // Canonical paths have links and ".." resolved, so neither can lead out of Root unnoticed. A
    // path that does not exist comes back empty and counts as not under it.
    const QString path = QFileInfo(Path).canonicalFilePath(), root = QFileInfo(Root).canonicalFilePath();
    // The added "/" makes the match end at a folder name: with the root "C:/reports",
    // "C:/reports/a" is inside and "C:/reports2" is not.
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
    // Hides all columns but the first, which holds the folder names.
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
            // EAbort ends the export silently, EVeltraError with its message; in both cases the
            // marked files after the failing one are not processed.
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
    // Read from the settings at each call. When no reports folder is set the result is empty,
    // isUnder then accepts nothing, and the file list stays empty.
    const QString reports = FolderSettings().Reports;
    return reports.isEmpty() ? QString() : resolveFile(reports);
}

void TFormBaseExpDbf::SetFolder(const QString &Folder)
{
    const QString root = reportsRoot();
    // Scripts are taken only from the reports folder and below it.
    m_folder = isUnder(Folder, root) ? QFileInfo(Folder).absoluteFilePath() : root;
    // The tree is rooted at the reports folder, so folders above it cannot be picked. This is done
    // again only when the root differs from the model's.
    if (!root.isEmpty() && m_dirs->rootPath() != root)
        dirExp->setRootIndex(m_dirs->setRootPath(root));
    const QModelIndex at = m_folder.isEmpty() ? QModelIndex() : m_dirs->index(m_folder);
    // Setting the current index fires currentChanged, which calls SetFolder again for the same
    // folder. That inner call finds the index already current, so it goes no deeper.
    if (at.isValid() && dirExp->currentIndex() != at)
        dirExp->setCurrentIndex(at);
    fillFiles();
}

void TFormBaseExpDbf::fillFiles()
{
    fileExp->clear();
    // Needed because QDir takes an empty path for the program's current directory and would list
    // the scripts found there.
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
        // With nothing stored both dates read as 0, and the editors come up empty.
        SetPeriod(s->Value(QStringLiteral("Config\\ExpDbf\\DatBegin"), 0.0).toDouble(),
                  s->Value(QStringLiteral("Config\\ExpDbf\\DatEnd"), 0.0).toDouble());
        const QString folder = s->Value(QStringLiteral("Config\\ExpDbf\\Folder")).toString();
        // The stored folder is checked like a picked one: if it has since been removed or lies
        // outside the reports folder, the root is shown instead.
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
    // A period from 1 to 31 March 2024 gives "_2024.03.01_2024.03.31"; a single day gives its date
    // once, "_2024.03.01".
    Suffix = QLatin1Char('_') + dt::toDate(DatBegin()).toString(format);
    if (DatEnd() != DatBegin())
        Suffix += QLatin1Char('_') + dt::toDate(DatEnd()).toString(format);
}

void TFormBaseExpDbf::AddScriptVariables(TfsScript &Script)
{
    // Both bounds go in as plain dates without a time of day, so a script that compares them with
    // a date and time has to allow for the rest of the last day.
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
    // Must come before compile(), since the script text may use BegDat and EndDat.
    AddScriptVariables(script);
    if (!script.compile())
        raiseError(script.errorMsg() + QStringLiteral(" File: ") + ScriptFile + QStringLiteral(" Position: ") +
                   script.errorPos());
    script.execute();
    const QString sql = script.variableText(QStringLiteral("Result"));
    // The script must leave its query in Result. The text is checked before a connection is
    // opened, so a refused one never reaches the database.
    if (!isSingleSelect(sql))
        raiseError(QStringLiteral("Скрипт ") + ScriptFile + QStringLiteral(" должен давать один запрос SELECT"));

    // The cast also gives null for a session of another kind, so both that and a missing session
    // end in the message below.
    auto *session = qobject_cast<TSDSession *>(Session ? Session : MainSession());
    if (!session)
        raiseError(QStringLiteral("Нет соединения с базой данных"));
    // A connection of its own with no transaction started: the driver reads
    // a select in a read-only transaction, so the query can change nothing.
    const QString name = QStringLiteral("expdbf_") + QUuid::createUuid().toString(QUuid::Id128);
    // Emptied first, so that a query that fails does not leave the rows of the previous script
    // behind.
    m_rows.clear();
    {
        // The block limits the life of the connection object and the query: removeDatabase() below
        // needs both gone, or Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::cloneDatabase(session->DataConnection(), name);
        // The query is declared after this guard and so is destroyed before the connection closes,
        // also when an error leaves the block early.
        auto drop = qScopeGuard([&] { db.close(); });
        if (!db.open())
            raiseError(db.lastError().text());
        QSqlQuery q(db);
        // The rows are read once from first to last and copied into m_rows, so the query need not
        // keep them for going back.
        q.setForwardOnly(true);
        // NUMERIC columns as their exact decimal texts.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(sql))
            raiseError(q.lastError().text());
        // Taken before the first row is read, so the column names and types are known even when
        // the query returns no rows.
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
    // completeBaseName cuts only the last extension: "sales.v2.sql" gives "sales.v2.dbf", with the
    // period suffix, if any, before ".dbf". The file goes into the folder of the script.
    const QString target = QDir(m_folder).filePath(script.completeBaseName() + suffix + QStringLiteral(".dbf"));
    const QString templ = resolvePath(m_folder, QStringLiteral("ini") + script.completeBaseName() + QStringLiteral(".dbf"));
    const QList<TDbfColumn> columns = DbfColumnsOf(m_record);
    // Without a template the fields are worked out from the query's columns and the rows
    // themselves.
    if (!QFileInfo(templ).isFile()) {
        WriteDbfFile(target, DbfFieldsFor(columns, m_rows), m_rows);
        return;
    }
    // The template's fields take the columns of the same name (as the
    // columns' own fields would be named).
    const QList<TDbfField> fields = ReadDbfFields(templ);
    QStringList columnNames;
    for (const TDbfColumn &c : columns)
        columnNames << c.Name;
    const QStringList names = DbfFieldNames(columnNames);
    QList<int> place;
    QStringList missing;
    // place holds, for each template field, the index of its column or -1. With columns ID, NAME,
    // SUM and template fields NAME, CODE, ID it becomes 1, -1, 0, and SUM is reported as missing.
    for (const TDbfField &f : fields)
        place << int(names.indexOf(upperWin1251(f.Name)));
    for (int i = 0; i < names.size(); ++i)
        if (!place.contains(i))
            missing << columnNames.at(i);
    QList<QVariantList> rows;
    rows.reserve(m_rows.size());
    for (const QVariantList &row : std::as_const(m_rows)) {
        QVariantList values;
        // Puts the values in the template's order; a field without a column gets an empty value.
        // With the places 1, -1, 0 the row (5, "a", 9) becomes ("a", empty, 5).
        for (int column : std::as_const(place))
            values << (column < 0 ? QVariant() : row.value(column));
        rows << values;
    }
    WriteDbfFile(target, fields, rows);
    // Only a warning, given after the file is written: the file stands, without the columns named
    // here.
    if (!missing.isEmpty())
        Ui().message(QStringLiteral("В шаблоне ") + templ + QStringLiteral(" нет полей: ") + missing.join(QStringLiteral(", ")),
                     UiMessageKind::Warning);
}

void TFormBaseExpDbf::exportClick()
{
    const TDateTime begin = DatBegin(), end = DatEnd();
    // An empty editor gives 0, so both dates must be filled in. Equal dates pass as a period of
    // one day.
    if (begin <= 0 || end <= 0 || begin > end) {
        Ui().message(QStringLiteral("Неверный период!"), UiMessageKind::Error);
        edpDatBegin->setFocus();
        return;
    }
    QStringList marked;
    // The marked files are gathered before the first one runs, in the order of the list and not in
    // that of the clicks.
    for (int i = 0; i < fileExp->count(); ++i)
        if (fileExp->item(i)->isSelected())
            marked << QDir(m_folder).filePath(fileExp->item(i)->text());
    for (const QString &file : std::as_const(marked)) {
        // Checked again here because a file may have been removed or replaced since the list was
        // filled. Such a file is reported and skipped, and the others still go.
        if (!QFileInfo(file).isFile() || !isUnder(file, reportsRoot())) {
            Ui().message(QStringLiteral("File: ") + file + QStringLiteral(" not found"), UiMessageKind::Error);
            continue;
        }
        exportOne(file);
    }
    Ui().message(QStringLiteral("Экспорт закончен"));
}

void registerExpDbfForm() { RegisterFormClass(TFormClassOf<TFormBaseExpDbf>(), QStringLiteral("Выгрузка в DBF")); }
