/*
 * Lists archived reports in a grid and shows the file of the current row in a preview window. A
 * double click goes to OpenReport, which loads the file into m_report and hands its address to the
 * preview; the button in the file column goes to ChooseFile, which splits a picked path into
 * directory and name. Both build the path of the row's file through fileOf.
 */
#include "flow_reports.h"
#include "flow_pd_reports.h"
#include "frx_preview.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "path_resolver.h"
#include "ui_service.h"
#include <QDir>
#include <QVBoxLayout>

namespace {

QString fileOf(const QString &Dir, const QString &Name)
{
    // Joins the two parts with exactly one slash: "C:\Arc" and "a.fp3" give "C:/Arc/a.fp3". An
    // empty directory gets no slash, since that would turn a relative name into one from the root.
    QString dir = Dir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return resolveFile(dir + Name);
}

} // namespace

TFormFlowReports::TFormFlowReports(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setObjectName(QStringLiteral("FormFlowReports"));
    setWindowTitle(QStringLiteral("Архив печатных форм"));
    struct Col
    {
        const char *field, *caption;
        int width;
        bool visible;
    };
    static const Col cols[] = {
        {"Name", "Название", 200, true},          {"Oper", "Операция", 110, true},
        {"Info1", "Описание 1", 120, true},       {"Info2", "Описание 2", 120, true},
        {"Info3", "Описание 3", 120, true},       {"Owner", "Создатель", 90, true},
        {"ChangeTime", "Время создания", 130, true}, {"Filters", "Фильтр (для отчетов)", 160, true},
        {"ReportDir", "Директория", 160, false},  {"FileName", "Файл", 200, false},
        {"ID", "ID", 60, false},
    };
    Grid->columns()->editBand(0).caption = QStringLiteral("Отчет");
    Grid->columns()->setShowBands(true);
    for (const Col &c : cols) {
        GridColumn col;
        col.name = col.fieldName = QLatin1String(c.field);
        col.caption = QString::fromUtf8(c.caption);
        col.width = c.width;
        col.visible = c.visible;
        col.bandIndex = 0;
        if (col.fieldName == QLatin1String("FileName"))
            col.editorKind = GridEditorKind::Button;
        Grid->columns()->addColumn(col);
    }
    Grid->columns()->setShowFooter(false);
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("FileName"))
            ChooseFile();
    });
    resize(900, 420);
}

const QMetaObject *TFormFlowReports::GetPDClass() { return &TpdReports::staticMetaObject; }
const QMetaObject *TFormFlowReports::GetPDListClass() { return &TpdReportsList::staticMetaObject; }

void TFormFlowReports::TableView1CellDblClick()
{
    // Only a window that is an MDI child opens the report; otherwise the double click keeps the
    // meaning it has in the base.
    if (!IsMDIChild()) {
        TFormBaseDBGrid::TableView1CellDblClick();
        return;
    }
    OpenReport();
}

void TFormFlowReports::OpenReport()
{
    auto *row = qobject_cast<TpdReports *>(CurrentObject());
    if (!row)
        return;
    // Loaded into a local first, so that if loading throws, m_report and an open preview keep the
    // earlier report.
    TfrxPreparedReport loaded;
    loaded.loadFromFile(fileOf(row->ReportDir(), row->FileName()));
    m_report = std::move(loaded);
    // One window serves report after report. Closing it deletes it and resets PreviewWindow to
    // null, so the next call builds a new one; Preview is its child and may be used only while
    // PreviewWindow is set.
    if (!PreviewWindow) {
        auto *w = new QWidget(this, Qt::Window);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->resize(800, 600);
        Preview = new TfrxPreviewForm(w);
        (new QVBoxLayout(w))->addWidget(Preview);
        PreviewWindow = w;
    }
    PreviewWindow->setWindowTitle(row->Name());
    Preview->setExportName(row->Name());
    Preview->setReport(&m_report);
    PreviewWindow->show();
    PreviewWindow->raise();
}

void TFormFlowReports::ChooseFile()
{
    auto *row = qobject_cast<TpdReports *>(CurrentObject());
    if (!row)
        return;
    const QString file = Ui().chooseOpenFile(QStringLiteral("Отчет"), fileOf(row->ReportDir(), row->FileName()),
                                             QStringLiteral("Отчеты (*.fp3)"));
    // No file chosen: the row keeps its old directory and name.
    if (file.isEmpty())
        return;
    const QString native = QDir::fromNativeSeparators(file);
    // Changing separators keeps the length, so an index found in native also fits file. For
    // "C:\Arc\r.fp3" at is 6, giving "C:\Arc\" and "r.fp3"; without a separator at is -1, the
    // directory is empty and the whole text is the name.
    const qsizetype at = qMax(file.lastIndexOf(QLatin1Char('\\')), native.lastIndexOf(QLatin1Char('/')));
    row->SetReportDir(file.left(at + 1));
    row->SetFileName(file.mid(at + 1));
}
