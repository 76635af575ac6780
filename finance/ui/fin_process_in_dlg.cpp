/*
 * Extends the engine's process dialog with a group of three bound button editors and renames the
 * tabs of its procedure frames. The editors are built from one table and reach the document
 * through Bind. Two of them name a reference book to choose from, while the settings file editor
 * has a click handler of its own that ends in ChooseFormSettings.
 */
#include "fin_process_in_dlg.h"
#include "form_group_tree.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "ui_service.h"
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

TFormFlowProcessInDlgFin::TFormFlowProcessInDlgFin(QWidget *AOwner, const QString &Section)
    : TFormFlowProcessInDlg(AOwner, Section)
{
    auto *box = new QGroupBox(QStringLiteral("Финансы"), ClientArea);
    auto *grid = new QGridLayout(box);
    // Each row holds the address of the member to fill, so the loop can create the editor and
    // store it in the class at once. FormSettings has book 0 because its value is a file path,
    // picked by the handler connected below.
    const struct
    {
        TqdlDBButtonEdit **edit;
        const char *name, *caption, *field, *idField;
        int book;
    } edits[] = {{&edFormSettings, "edFormSettings", "Настройка колонок", "FormSettings", "", 0},
                 {&edTypeCalc, "edTypeCalc", "Тип финансового расчета", "TypeCalc.Name", "TypeCalcId", 12019},
                 {&edArticle, "edArticle", "Фин. статья", "Article.Name", "ArticleID", 12015}};
    int row = 0;
    for (const auto &e : edits) {
        auto *edit = new TqdlDBButtonEdit(box);
        *e.edit = edit;
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->SelectTreeNum = e.book;
        edit->SelectFieldID = QString::fromLatin1(e.idField);
        edit->SelectReadOnly = true;
        grid->addWidget(new QLabel(QString::fromUtf8(e.caption), box), row, 0);
        grid->addWidget(edit, row++, 1);
        Bind(edit, QString::fromLatin1(e.field));
    }
    grid->setColumnStretch(1, 1);
    // The emView test stands in the handler because the file dialog writes the field itself, so a
    // dialog opened for viewing must not get that far.
    connect(edFormSettings, &GridButtonEdit::buttonClicked, this, [this] {
        if (GetEditMode() != emView)
            RunGuarded([this] { ChooseFormSettings(); });
    });
    // Position 1 puts the box second in the client area; the cast relies on the base dialog having
    // given that area a QVBoxLayout.
    static_cast<QVBoxLayout *>(ClientArea->layout())->insertWidget(1, box);

    // Tabs are found by their frame, not by number, so the captions stay right if the base dialog
    // reorders its pages.
    for (const auto &[frame, caption] : {std::pair{static_cast<QWidget *>(frExport), "Процедуры экспорта"},
                                         std::pair{static_cast<QWidget *>(frClose), "Процедуры закрытия"},
                                         std::pair{static_cast<QWidget *>(frCheck), "Процедуры проверки"}})
        pcProc->setTabText(pcProc->indexOf(frame), QString::fromUtf8(caption));
}

void TFormFlowProcessInDlgFin::ChooseFormSettings()
{
    // The folder is copied into a QString with forward slashes, the separator Qt uses in paths on
    // every platform.
    const QString folder = QString(GetReportsFolder()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = Ui().chooseOpenFile(QStringLiteral("Настройка колонок"), folder, QStringLiteral("*.column"));
    Binder->SetFieldValue(QStringLiteral("FormSettings"), file);
}
