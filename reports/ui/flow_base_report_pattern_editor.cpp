// The page "Редактирование запросов" of the pattern report: a developer
// reads, changes, compiles, runs and saves the report's query scripts.
#include "codepage.h"
#include "flow_base_report_pattern_int.h"
#include "flow_report_files.h"
#include "flow_report_query.h"
#include "fs_script.h"
#include "fw_bin.h"
#include "list_sql_model.h"
#include "path_resolver.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QSyntaxHighlighter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Key words in bold: the script language's, or SQL's.
class TScriptHighlighter : public QSyntaxHighlighter
{
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;
    // Has to be called before the first highlighting, because m_words starts as null and
    // highlightBlock dereferences it. The two expressions are static, so the pointer stays valid
    // and they are compiled once.
    void setSql(bool Sql)
    {
        static const QRegularExpression pascal(QStringLiteral(
            "\\b(begin|end|var|if|then|else|for|to|downto|do|while|repeat|until|function|procedure|and|or|not|"
            "string|integer|boolean|case|of)\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression sql(QStringLiteral(
            "\\b(select|from|where|and|or|not|join|left|inner|on|group|by|order|having|union|all|insert|update|"
            "delete|into|values|set|as|is|null|in|exists|between|like)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        m_words = Sql ? &sql : &pascal;
        rehighlight();
    }

protected:
    void highlightBlock(const QString &Text) override
    {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        QTextCharFormat quoted;
        quoted.setForeground(Qt::darkBlue);
        for (auto it = m_words->globalMatch(Text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), bold);
        }
        static const QRegularExpression strings(QStringLiteral("'[^']*'"));
        // Strings are formatted after the key words, and setFormat replaces the earlier format:
        // the word in 'select' ends up dark blue and not bold. Text is matched one block at a
        // time, so a string that runs over a line end is not recognised as one.
        for (auto it = strings.globalMatch(Text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), quoted);
        }
    }

private:
    const QRegularExpression *m_words = nullptr;
};

const QString kTemplate = QStringLiteral("Var Result: string;\nbegin\nResult:='';\nend.");

} // namespace

// Builds the page and connects it, but loads no script; fillEditorDatasets does that once the
// datasets exist.
void TFormBaseReportPatternInt::createEditorPage()
{
    TabSheetEditor = new QWidget(PageControl);
    TabSheetEditor->setObjectName(QStringLiteral("TabSheetEditor"));
    auto *lay = new QVBoxLayout(TabSheetEditor);
    lay->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(TabSheetEditor);
    lay->addWidget(bar);
    const auto action = [&](const char *Name, const QString &Caption) {
        QAction *a = bar->addAction(Caption);
        a->setObjectName(QLatin1String(Name));
        return a;
    };
    ToolButtonSaveScript = action("ToolButtonSaveScript", QStringLiteral("Сохранить скрипт"));
    ToolButtonSaveAs = action("ToolButtonSaveAs", QStringLiteral("Сохранить как..."));
    ToolButtonAdd = action("ToolButtonAdd", QStringLiteral("Добавить запрос"));
    ToolButtonCompile = action("ToolButtonCompile", QStringLiteral("Компиляция скрипта"));
    ToolButtonRun = action("ToolButtonRun", QStringLiteral("Запустить запрос"));

    auto *split = new QSplitter(Qt::Horizontal, TabSheetEditor);
    lay->addWidget(split, 1);
    auto *left = new QWidget(split);
    auto *leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    EditorPages = new QTabWidget(left);
    fsSyntaxMemo1 = new QPlainTextEdit(EditorPages);
    fsSyntaxMemo1->setObjectName(QStringLiteral("fsSyntaxMemo1"));
    fsSyntaxMemo1->setFont(QFont(QStringLiteral("Courier New"), 10));
    fsSyntaxMemo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditorPages->addTab(fsSyntaxMemo1, QStringLiteral("Скрипт"));
    ResultGrid = new QTableView(EditorPages);
    ResultGrid->setObjectName(QStringLiteral("ResultGrid"));
    EditorPages->addTab(ResultGrid, QStringLiteral("Результаты"));
    leftLay->addWidget(EditorPages, 1);
    EditorStatus = new QLabel(left);
    EditorStatus->setObjectName(QStringLiteral("EditorStatus"));
    leftLay->addWidget(EditorStatus);

    auto *props = new QWidget(split);
    auto *form = new QFormLayout(props);
    form->addRow(new QLabel(QStringLiteral("<b>Запрос</b>"), props));
    cbDataset = new QComboBox(props);
    cbDataset->setObjectName(QStringLiteral("cbDataset"));
    form->addRow(QStringLiteral("Датасет"), cbDataset);
    edPath = new QLineEdit(props);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setReadOnly(true);
    form->addRow(QStringLiteral("Путь"), edPath);
    form->addRow(new QLabel(QStringLiteral("<b>Настройка</b>"), props));
    cbScriptStyle = new QComboBox(props);
    cbScriptStyle->setObjectName(QStringLiteral("cbScriptStyle"));
    // The order matters: the handler of currentIndexChanged takes index 1 for SQL and any other
    // for the script language.
    cbScriptStyle->addItems({QStringLiteral("stPascal"), QStringLiteral("stSQL")});
    form->addRow(QStringLiteral("Стиль скрипта"), cbScriptStyle);
    split->setStretchFactor(0, 1);
    PageControl->addTab(TabSheetEditor, QStringLiteral("Редактирование запросов"));

    // The document owns the highlighter, so it lives as long as the memo's text. The style is set
    // right away, before any text is highlighted.
    auto *highlighter = new TScriptHighlighter(fsSyntaxMemo1->document());
    highlighter->setSql(false);
    m_highlighter = highlighter;
    connect(cbScriptStyle, &QComboBox::currentIndexChanged, this,
            [highlighter](int i) { highlighter->setSql(i == 1); });
    connect(fsSyntaxMemo1, &QPlainTextEdit::textChanged, this, [this] { ScriptChanged = true; });
    // activated comes from the user's choice only, so setting the index in code does not switch
    // queries.
    connect(cbDataset, &QComboBox::activated, this, [this](int i) { SwitchEditorQuery(i); });
    // Wraps a command so that its exceptions end here and do not pass through Qt's signal
    // delivery. EAbort is dropped silently, other program errors are shown.
    const auto guarded = [this](auto Work) {
        return [this, Work] {
            try {
                Work();
            } catch (const EAbort &) {
            } catch (const EVeltraError &e) {
                Ui().message(e.message(), UiMessageKind::Error, QStringLiteral("Ошибка"));
            }
        };
    };
    connect(ToolButtonSaveScript, &QAction::triggered, this, guarded([this] { ToolButtonSaveScriptClick(); }));
    connect(ToolButtonSaveAs, &QAction::triggered, this, guarded([this] { ToolButtonSaveAsClick(); }));
    connect(ToolButtonAdd, &QAction::triggered, this, guarded([this] { ToolButtonAddClick(); }));
    connect(ToolButtonCompile, &QAction::triggered, this, guarded([this] { ToolButtonCompileClick(); }));
    connect(ToolButtonRun, &QAction::triggered, this, guarded([this] { ToolButtonRunClick(); }));
}

// Lists the first master and the first detail, then the other masters, then the other details.
// Three masters and two details give master 0, detail 0, master 1, master 2, detail 1. QueryFiles
// has to follow the same order, since loadEditorFile uses one index for both lists.
void TFormBaseReportPatternInt::fillEditorDatasets()
{
    m_editorNames.clear();
    for (TSqlListModel *m : {MasterDatasets.value(0), DetailDatasets.value(0)})
        if (m)
            m_editorNames << m->objectName();
    for (int n = 1; n < MasterDatasets.size(); ++n)
        m_editorNames << MasterDatasets.at(n)->objectName();
    for (int n = 1; n < DetailDatasets.size(); ++n)
        m_editorNames << DetailDatasets.at(n)->objectName();
    const QSignalBlocker block(cbDataset);
    cbDataset->clear();
    cbDataset->addItems(m_editorNames);
    cbDataset->setCurrentIndex(0);
    // Loads the first script without asking about unsaved text, unlike SwitchEditorQuery.
    loadEditorFile(0);
}

// Reads kind and number back from the dataset's object name: "SQLDatasetDetail2" gives a detail
// with number 2, "SQLDataset1" a master with number 1, and a name without digits number 0. With no
// query selected it returns false and leaves both outputs alone.
bool TFormBaseReportPatternInt::editorQuery(bool &Detail, int &Number) const
{
    const QString name = m_editorNames.value(m_editorIndex);
    if (name.isEmpty())
        return false;
    const QString detail = QStringLiteral("SQLDatasetDetail");
    // The longer prefix decides, because a detail's name also begins with "SQLDataset".
    Detail = name.startsWith(detail);
    Number = name.mid(Detail ? detail.size() : QStringLiteral("SQLDataset").size()).toInt();
    return true;
}

void TFormBaseReportPatternInt::loadEditorFile(int Index)
{
    m_editorIndex = Index;
    // An index outside the list gives an empty path.
    const QString path = QueryFiles.value(Index);
    edPath->setText(path);
    // The editor works on the file in the reports folder; the store's copy
    // is read when the disk has none.
    QString text;
    QFile f(resolveFile(InReportsFolder(path)));
    if (f.open(QIODevice::ReadOnly))
        text = fromWin1251(f.readAll());
    else
        ReadStoreFileText(ReportFilePath(path), text);
    {
        // Blocks the memo's own signals, so loading does not count as an edit; the document still
        // tells the highlighter about the new text.
        const QSignalBlocker block(fsSyntaxMemo1);
        fsSyntaxMemo1->setPlainText(text);
    }
    // The text is now as loaded, so the next switch has nothing to ask about.
    ScriptChanged = false;
}

// Returns false only when the user cancels, and then the editor keeps its text and its query. Any
// answer other than Cancel or Yes drops the changes.
bool TFormBaseReportPatternInt::SwitchEditorQuery(int Index)
{
    if (ScriptChanged) {
        UiQuestion q;
        q.text = QStringLiteral("Скрипт был изменен!\rСохранить изменения?");
        q.withCancel = true;
        switch (Ui().ask(q)) {
        case UiButton::Cancel: {
            const QSignalBlocker block(cbDataset);
            // The combo box already shows the new choice when this runs, so it is set back to the
            // query still being edited.
            cbDataset->setCurrentIndex(m_editorIndex);
            return false;
        }
        // Saving has to come before loadEditorFile: edPath still names the old query's file here.
        // If the save throws, the new script is not loaded and the edited text stays in the memo.
        case UiButton::Yes: ToolButtonSaveScriptClick(); break;
        default: break;
        }
    }
    {
        // Needed for callers that pass an index themselves; after a choice in the combo box the
        // index is already right.
        const QSignalBlocker block(cbDataset);
        cbDataset->setCurrentIndex(Index);
    }
    loadEditorFile(Index);
    return true;
}

void TFormBaseReportPatternInt::ToolButtonSaveScriptClick()
{
    // Writes to the reports folder even when the text was read from the store; from then on
    // loadEditorFile finds the disk file first.
    const QString file = resolveFile(InReportsFolder(edPath->text()));
    // A script that came from the store may have no folder on disk yet, and opening a file does
    // not create one.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    const QByteArray bytes = toWin1251(fsSyntaxMemo1->toPlainText());
    // A short write is treated like a failed open. ScriptChanged is cleared only after both
    // succeed, so after an error the editor still asks before it drops the text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EVeltraError(QStringLiteral("Невозможно создать файл %1: %2").arg(file, f.errorString()));
    ScriptChanged = false;
}

// Writes a copy under another name. The editor stays on its own query: edPath and ScriptChanged
// are left as they are, so changed text still counts as unsaved.
void TFormBaseReportPatternInt::ToolButtonSaveAsClick()
{
    const QString folder = resolveFile(InReportsFolder(Files().Folder()));
    const QString file = Ui().chooseSaveFile(QStringLiteral("Сохранить скрипт"), folder,
                                             QStringLiteral("Sql файл (*.sql);;Sql файл ib(*.sqlib);;Sql файл ora(*.sqlora)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    const QByteArray bytes = toWin1251(fsSyntaxMemo1->toPlainText());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw EVeltraError(QStringLiteral("Невозможно создать файл %1: %2").arg(file, f.errorString()));
}

// Replaces the whole text of the current script with an empty skeleton. The memo's textChanged
// sets ScriptChanged, and the file stays as it is until the script is saved.
void TFormBaseReportPatternInt::ToolButtonAddClick() { fsSyntaxMemo1->setPlainText(kTemplate); }

// Compiles the text in the memo, saved or not, in a script object of its own, so the report's
// scripts are not touched. The variables are added before compile, as the text may refer to them.
// On success the script is also executed, which brings out run-time errors, but its SQL is not
// opened here.
bool TFormBaseReportPatternInt::ToolButtonCompileClick()
{
    TfsScript script(fsGlobalUnit());
    script.setText(fsSyntaxMemo1->toPlainText());
    AddSystemVariables(script);
    if (script.compile()) {
        EditorStatus->setText(QStringLiteral("Compiled"));
        script.execute();
        return true;
    }
    const QString pos = script.errorPos();
    EditorStatus->setText(script.errorMsg() + QStringLiteral(" ") + QStringLiteral(" Position: ") + pos);
    // The position is expected as "line:column", both counted from 1. For "3:5" the cursor goes to
    // block 2 and four characters to the right. A position in another form leaves the cursor
    // alone, and the status line still shows the error.
    const QStringList lc = pos.split(QLatin1Char(':'));
    bool lineOk = false, colOk = false;
    const int line = lc.value(0).toInt(&lineOk), column = lc.value(1).toInt(&colOk);
    if (lc.size() == 2 && lineOk && colOk && line > 0) {
        const QTextBlock block = fsSyntaxMemo1->document()->findBlockByNumber(line - 1);
        if (block.isValid()) {
            QTextCursor c(block);
            // A block's length includes its end mark, so length minus 1 is the end of the text. On
            // a line of 3 characters column 10 is cut to 3, and column 0 gives 0; without the
            // limits the cursor could run into the next line.
            c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, qBound(0, column - 1, block.length() - 1));
            fsSyntaxMemo1->setTextCursor(c);
            fsSyntaxMemo1->setFocus();
        }
    }
    return false;
}

void TFormBaseReportPatternInt::ToolButtonRunClick()
{
    bool detail = false;
    int number = 0;
    // With no query selected there is nothing to run.
    if (!editorQuery(detail, number))
        return;
    QElapsedTimer clock;
    clock.start();
    RunQuery(detail, number, true);
    // The time is taken as the text is built, so it covers RunQuery but not the wait for the user
    // to close the message or the filling of the grid.
    Ui().message(QStringLiteral("Время выполнения: ") + QString::number(clock.elapsed()) + QStringLiteral(" милисек."));
    // The model is looked up after the run, in the list the name belongs to. A number outside the
    // list gives null, which empties the grid. The view does not take ownership, so the model
    // stays with the report.
    TSqlListModel *model = (detail ? DetailDatasets : MasterDatasets).value(number);
    ResultGrid->setModel(model);
    ResultGrid->verticalHeader()->setVisible(true);
    ResultGrid->resizeColumnsToContents();
    EditorPages->setCurrentWidget(ResultGrid);
}
