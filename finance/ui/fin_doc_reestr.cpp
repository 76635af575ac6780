/*
 * Lists the monthly registers of finance documents and edits one of them. The list puts its own
 * handler on the close action: it runs the engine's close, reloads the current row to see whether
 * the close took effect, and only then runs the exports queued for it. The dialog shows the period
 * as a month and a year, which InitDialog derives from the register's start date and Save turns
 * back into a first and a last day.
 */
#include "fin_doc_reestr.h"
#include "conventions.h"
#include "flow_dialog_forms.h"
#include "flow_operations.h"
#include "flow_pd_export.h"
#include "flow_xml_export.h"
#include "fw_dm_object.h"
#include "form_group_tree.h"
#include "form_registry.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "refbooks_constants.h"
#include "sprstd_grid_helpers.h"
#include "ui_service.h"
#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QRegularExpression>
#include <QSpinBox>
#include <memory>

namespace {
inline QString S(const char *Text) { return QString::fromUtf8(Text); }
} // namespace

// ---- the list

QString TFormFinDocReestr::GetRevision()
{
    // The markers are stripped after joining, so "$Revision:1.0$" adds just "1.0" to the text.
    QString r = TFormFlowDoc2::GetRevision() + S("$Revision:1.0$");
    return r.remove(QRegularExpression(S("Revision:"), QRegularExpression::CaseInsensitiveOption)).remove(QLatin1Char('$'));
}

TFormFinDocReestr::TFormFinDocReestr(QWidget *AOwner, const QString &Section) : TFormFlowDoc2(AOwner, Section)
{
    setWindowTitle(S("Экспорт финансовых документов"));
    GridColumnSet *cols = Grid->columns();
    for (const auto &[field, caption, width, visible] :
         {std::tuple{"Num", "№", 50, true}, std::tuple{"Dat", "Дата", 80, true}, std::tuple{"Month", "Месяц", 80, true},
          std::tuple{"Year", "Год", 50, true}, std::tuple{"Info", "Примечание", 200, true},
          std::tuple{"ChangeTime", "Время изменения", 110, false}, std::tuple{"Owner", "Владелец", 80, false}})
        cols->addColumn(BookColumn(field, caption, width, true, visible));
    cols->changed();
    // The connection made by the base class has to go first, or one click would run both its close
    // and the one below.
    disconnect(ActCloseDoc, &QAction::triggered, this, nullptr);
    connect(ActCloseDoc, &QAction::triggered, this, [this] { RunGuarded([this] { CloseExecute(); }); });
}

void TFormFinDocReestr::CloseExecute()
{
    {
        Ui().showWait(S("Завершение работы с документами"));
        struct Hide
        {
            // The destructor takes the wait message down at the end of the inner block, before the
            // exports start, and also when RunOperation throws.
            ~Hide() { Ui().hideWait(); }
        } hide;
        RunOperation(foClose);
    }
    TPDObject *row = FDataset->CurrentObject();
    if (row && row->GetID() != 0) {
        // The identifier is copied before the reload, after which the row is fetched anew and
        // compared with it. A row that is gone, has changed or is still in work gets no export.
        const TObjectID id = row->GetID();
        FDataset->ReloadCurrent();
        auto *r = qobject_cast<TpdFinDocReestr *>(FDataset->CurrentObject());
        if (r && r->GetID() == id && r->ProcessStatusID() != TpdFlowDoc::psInWork) {
            std::unique_ptr<TpdExportList> queue(TpdExportList::CreateByDocID(GetSession(), id));
            RunQueuedExports(queue.get());
            FDataset->ReloadCurrent();
        }
    }
    RefreshExecute(true);
}

// ---- the dialog

TFormFinDocReestrDlg::TFormFinDocReestrDlg(QWidget *AOwner, const QString &Section) : TdlgBaseDetailsDB(AOwner, Section)
{
    setWindowTitle(S("Экспорт финансовых документов"));
    auto *lay = new QFormLayout(ClientArea);
    edNum = new TqdlDBEdit(ClientArea);
    edNum->setObjectName(S("edNum"));
    edDat = new TqdlDBDateEdit(ClientArea);
    edDat->setObjectName(S("edDat"));
    cbMonth = new QComboBox(ClientArea);
    cbMonth->setObjectName(S("cbMonth"));
    cbMonth->addItems(FormatSettings().LongMonthNames);
    seYear = new QSpinBox(ClientArea);
    seYear->setObjectName(S("seYear"));
    // A spin box stops at 99 by default, so the range must be set before a four-digit year can be
    // shown.
    seYear->setRange(1000, 9999);
    mInfo = new TqdlDBMemo(ClientArea);
    mInfo->setObjectName(S("mInfo"));
    lay->addRow(S("Номер"), edNum);
    lay->addRow(S("Дата"), edDat);
    lay->addRow(S("Месяц"), cbMonth);
    lay->addRow(S("год"), seYear);
    lay->addRow(S("Примечание"), mInfo);
    Bind(edNum, S("Num"));
    Bind(edDat, S("Dat"));
    Bind(mInfo, S("Info"));
    // The month and year are plain widgets without a field binding, so edits to them must mark the
    // record as modified by hand. m_loading keeps the values set by InitDialog from counting as
    // edits.
    const auto changed = [this] {
        if (!m_loading && Reestr())
            MarkModified();
    };
    connect(cbMonth, &QComboBox::currentIndexChanged, this, changed);
    connect(seYear, &QSpinBox::valueChanged, this, changed);
    resize(420, 260);
}

void TFormFinDocReestrDlg::InitDialog()
{
    TdlgBaseDetailsDB::InitDialog();
    TpdFinDocReestr *r = Reestr();
    if (!r)
        return;
    if (GetEditMode() == emInsert) {
        r->SetNum(r->GetNextNum());
        // The working date is only a start: it selects the month shown below, and Save moves it to
        // the first of that month.
        r->SetDatBegin(GetDateWork());
        Binder->Refresh();
    }
    m_loading = true;
    int y = 0, m = 0, d = 0;
    dt::decodeDate(r->DatBegin(), y, m, d);
    // The list counts months from 0, so March (3) is index 2; the bounds keep an odd month number
    // inside the twelve names.
    cbMonth->setCurrentIndex(qBound(0, m - 1, 11));
    seYear->setValue(y >= 1000 ? y : QDate::currentDate().year());
    m_loading = false;
}

bool TFormFinDocReestrDlg::CheckBeforeSave()
{
    if (!TdlgBaseDetailsDB::CheckBeforeSave())
        return false;
    if (Reestr()->Dat() == 0) {
        Ui().message(S("Не заполнена дата документа."), UiMessageKind::Error);
        return false;
    }
    return true;
}

bool TFormFinDocReestrDlg::Save()
{
    TpdFinDocReestr *r = Reestr();
    // The period must be set before the base class saves. For February 2024 the first day is 1
    // February, and adding 29 - 1 = 28 days gives 29 February as the last.
    const QDate first(seYear->value(), cbMonth->currentIndex() + 1, 1);
    r->SetDatBegin(dt::fromDate(first));
    r->SetDatEnd(dt::fromDate(first.addDays(first.daysInMonth() - 1)));
    return TdlgBaseDetailsDB::Save();
}

void registerFinDocReestrWindows()
{
    RegisterFormClass(TFormClassOf<TFormFinDocReestr>(), S("Экспорт финансовых документов"));
    RegisterDialogForm(TFormClassOf<TFormFinDocReestrDlg>(), S("Экспорт финансовых документов"));
}
