/*
 * Sets up the columns, dataset fields and commands of two message grids and lays out the record
 * dialog. In the journal, adding, editing and viewing share one TOperationsDlg, built on first use
 * over the window's dataset, with TFormVeltraMessageDlg as its dialog. Sending hands the current
 * message's identifier and addressee to AddMessageRecipients, then commits, or rolls back on
 * failure, when AutoCommit is on. Cell buttons in both grids open a reference book for an
 * identifier field and the text fields shown beside it, so the constructors also declare
 * identifier fields that have no column.
 */
#include "form_veltra_message.h"
#include "form_registry.h"
#include "form_services.h"
#include "fw_dm_object.h"
#include "fw_pd_list_dataset.h"
#include "grid_view.h"
#include "qdl_controls.h"
#include "sprstd_dlg_fields.h"
#include "sprstd_frame_bank_params.h"
#include "sprstd_grid_helpers.h"
#include "sys_user_group.h"
#include "ui_service.h"
#include "veltra_error.h"
#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Bands "№" over the numbering and Band over the rest; the columns go into the second.
void twoBands(GridView *Grid, const QString &Band)
{
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = QStringLiteral("№");
    const int band = cols->addBand(GridBand{Band});
    // Moves just the columns that exist at this moment, so the call has to follow the last
    // addColumn. The row number column is skipped and keeps its own band.
    for (int i = 0; i < cols->count(); ++i)
        if (!cols->at(i).isRowNumber())
            cols->edit(i).bandIndex = band;
    GridColumn &pp = cols->edit(0);
    pp.caption = QStringLiteral("п/п");
    cols->setShowBands(true);
    cols->changed();
}

} // namespace

// ---- the message journal

TFormVeltraMessage::TFormVeltraMessage(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Журнал сообщений"));
    GridColumnSet *cols = Grid->columns();
    GridColumn kind = BookColumn("Gtype", "Тип", 80);
    kind.editorKind = GridEditorKind::Image;
    const char *kinds[] = {"Info", "Error", "Warning", "OK"};
    // The stored value doubles as the image index: 2 is "Warning" and takes the third icon. The
    // order here therefore has to match the list given to Grid->setImages below.
    for (int i = 0; i < 4; ++i)
        kind.imageItems << GridImageItem{i, i, QString::fromLatin1(kinds[i])};
    cols->addColumn(kind);
    cols->addColumn(BookColumn("Dat", "Дата", 130));
    GridColumn to = BookColumn("UserGet.Name", "Получатель", 140, true);
    to.editorKind = GridEditorKind::Button;
    cols->addColumn(to);
    cols->addColumn(BookColumn("Info", "Описание", 200));
    cols->addColumn(CheckColumn("Sign", "Обработать", 70));
    cols->addColumn(BookColumn("DatProc", "Прочитать", 120));
    cols->addColumn(BookColumn("FilePath", "Присоединенный файл", 160));
    GridColumn changed = BookColumn("ChangeTime", "Время изменения", 120, true);
    // The latest change comes first; sort index 0 makes this column the leading sort key.
    changed.sortOrder = GridSortOrder::Descending;
    changed.sortIndex = 0;
    cols->addColumn(changed);
    cols->addColumn(BookColumn("Owner", "Пользователь", 80, true, false));
    cols->addColumn(BookColumn("ID", "ID", 60, true, false));
    GridColumn content = BookColumn("Content", "Содержание", 400);
    // Puts the text on a second line of the record, under the other columns, instead of widening
    // the row.
    content.rowIndex = 1;
    cols->addColumn(content);
    twoBands(Grid, QStringLiteral("Сообщения"));
    cols->setPreview(QStringLiteral("Content"), 5);
    cols->changed();
    const QStyle *st = QApplication::style();
    Grid->setImages({st->standardIcon(QStyle::SP_MessageBoxInformation), st->standardIcon(QStyle::SP_MessageBoxCritical),
                     st->standardIcon(QStyle::SP_MessageBoxWarning), st->standardIcon(QStyle::SP_DialogApplyButton)});
    declareColumnFields(this);
    // The addressee's identifier has no column, so its field is added by hand; ChooseAddressee
    // passes it by this name.
    FDataset->AddField(QStringLiteral("UserGetId"), FieldType::LargeInt);

    for (QAction *a : {aInsert, aEdit, aForm})
        disconnect(a, &QAction::triggered, this, nullptr);
    // The loop above has to run before these connections: it cuts every triggered link from the
    // three actions to this window, and would cut these as well. Without it a handler connected
    // earlier would run along with the new one on the same click.
    connect(aInsert, &QAction::triggered, this, [this] { InsertExecute(); });
    connect(aEdit, &QAction::triggered, this, [this] { EditExecute(); });
    OnForm = [this] { aFormExecute(); };
    // The window's export command sends the current message.
    aSend = aExport;
    aSend->setText(QStringLiteral("Отправить сообщение"));
    aSend->setToolTip(QStringLiteral("Отправить сообщение"));
    // The action had another job, so its old link to this window goes before the new one is made;
    // otherwise one click could do both.
    disconnect(aSend, &QAction::triggered, this, nullptr);
    connect(aSend, &QAction::triggered, this, [this] {
        // Exceptions must not travel out of a Qt slot into the event loop. An EAbort ends the
        // command silently, and an EVeltraError, including one rethrown by SendExecute after its
        // rollback, becomes a message.
        try {
            SendExecute();
        } catch (const EAbort &) {
        } catch (const EVeltraError &e) {
            Ui().message(e.message(), UiMessageKind::Error);
        }
    });
    connect(Grid, &GridView::editButtonClicked, this, [this](int, int Column, int) {
        if (Grid->columns()->at(Column).fieldName == QLatin1String("UserGet.Name"))
            ChooseAddressee();
    });
    resize(900, 480);
}

TFormVeltraMessage::~TFormVeltraMessage() = default;

// Builds the helper at the first command and returns the same one afterwards. Dataset, AutoCommit
// and Tree are read once, at that moment, so this method does not pass on a later change of them.
TOperationsDlg &TFormVeltraMessage::ops()
{
    if (!m_ops) {
        m_ops = std::make_unique<TOperationsDlg>();
        m_ops->Dataset = FDataset;
        m_ops->AutoCommit = AutoCommit();
        m_ops->DialogClass = TFormClassOf<TFormVeltraMessageDlg>();
        m_ops->SetListForm(this);
        m_ops->Tree = Tree;
        // A new message is dated when it is written.
        m_ops->OnNewObject = [](TPDObject *Obj) {
            if (auto *m = qobject_cast<TpdVeltraMessage *>(Obj))
                m->SetDat(dt::now());
        };
    }
    return *m_ops;
}

// Inserting needs just an open dataset, since an empty journal must accept its first message.
// Editing and viewing below also need a current object.
void TFormVeltraMessage::InsertExecute()
{
    if (FDataset->Active())
        ops().InsertRecord();
}

void TFormVeltraMessage::EditExecute()
{
    if (FDataset->Active() && CurrentObject())
        ops().EditRecord();
}

void TFormVeltraMessage::aFormExecute()
{
    if (FDataset->Active() && CurrentObject())
        ops().ViewRecord();
}

void TFormVeltraMessage::ChooseAddressee()
{
    // Nothing is chosen in a read-only window or without a current row, as there would be no
    // record to write to.
    if (ReadOnly() || !CurrentObject())
        return;
    // Presents the dataset's current row as the target of the choice. The identifier and the name
    // are passed together so that the stored link and the text in the cell can agree.
    TDatasetRowSource row(FDataset);
    ChooseRefBookToField(&row, 6060, QStringLiteral("UserGetId"), QStringLiteral("UserGet.Name"), -100, QString(),
                         QString(), false);
    Grid->viewport()->update();
}

void TFormVeltraMessage::SendExecute()
{
    // A message without an identifier has not been stored yet, and recipient rows need that
    // identifier to point to. The command then returns without the closing message.
    auto *message = qobject_cast<TpdVeltraMessage *>(CurrentObject());
    if (!message || !message->HasID())
        return;
    try {
        // Every row is saved before anything is committed: a failure sends nothing.
        AddMessageRecipients(GetSession(), message->GetID(), message->UserGet());
        // With AutoCommit off, neither this commit nor the rollback below happens, and the
        // transaction stays as it is for whoever controls it.
        if (AutoCommit())
            GetSession()->Commit();
    } catch (...) {
        if (AutoCommit())
            GetSession()->Rollback();
        // Rethrown so that the caller learns of the failure; this also skips "Сообщение
        // отправлено.".
        throw;
    }
    Ui().message(QStringLiteral("Сообщение отправлено."), UiMessageKind::Information);
}

// ---- the history of messages

TFormMessageRecipient::TFormMessageRecipient(QWidget *AOwner, const QString &Section) : TFormBaseDBGrid(AOwner, Section)
{
    setWindowTitle(QStringLiteral("История сообщений"));
    GridColumnSet *cols = Grid->columns();
    cols->editBand(0).caption = QStringLiteral("№");
    cols->edit(0).caption = QStringLiteral("п/п");
    const int dates = cols->addBand(GridBand{QStringLiteral("Дата")});
    const int message = cols->addBand(GridBand{QStringLiteral("Сообшение")});
    GridBand more{QStringLiteral("Дополнительно")};
    // The band starts hidden, and Owner and ID sit in it, so both columns exist without taking
    // room in the grid.
    more.visible = false;
    const int extra = cols->addBand(more);
    // Takes the column by value, so setting its band leaves the caller's copy alone. The band
    // numbers come from addBand, hence the bands are created before the columns.
    auto add = [cols](GridColumn C, int Band) {
        C.bandIndex = Band;
        cols->addColumn(C);
    };
    add(BookColumn("Dat", "Получения", 120, true), dates);
    add(BookColumn("DatProc", "Обработки", 120, true, false), dates);
    GridColumn to = BookColumn("UserRecipient.Name", "Получатель", 140, true);
    to.editorKind = GridEditorKind::Button;
    add(to, message);
    GridColumn content = BookColumn("VeltraMessage.Content", "Содержание", 300, true);
    content.editorKind = GridEditorKind::Button;
    add(content, message);
    add(BookColumn("VeltraMessage.Info", "Описание", 200, true), message);
    GridColumn changed = BookColumn("ChangeTime", "Время изменения", 120, true);
    changed.sortOrder = GridSortOrder::Descending;
    changed.sortIndex = 0;
    add(changed, message);
    add(BookColumn("Owner", "Пользователь", 80, true), extra);
    add(BookColumn("ID", "ID", 60, true), extra);
    cols->setShowBands(true);
    cols->changed();
    declareColumnFields(this);
    // These two identifiers have no columns, yet ChooseInColumn names them as the fields of its
    // choices, so they are declared here.
    FDataset->AddField(QStringLiteral("UserRecipientId"), FieldType::LargeInt);
    FDataset->AddField(QStringLiteral("VeltraMessageId"), FieldType::LargeInt);
    connect(Grid, &GridView::editButtonClicked, this,
            [this](int, int Column, int) { ChooseInColumn(Grid->columns()->at(Column).fieldName); });
    resize(860, 420);
}

void TFormMessageRecipient::ChooseInColumn(const QString &Field)
{
    if (ReadOnly() || !CurrentObject())
        return;
    TDatasetRowSource row(FDataset);
    // Each button column pairs its own identifier with its own book; another field name falls
    // through both tests and causes just a repaint. The message choice names two text fields,
    // separated by a semicolon, because the grid shows both the content and the description of the
    // linked message.
    if (Field == QLatin1String("UserRecipient.Name"))
        ChooseRefBookToField(&row, 6060, QStringLiteral("UserRecipientId"), QStringLiteral("UserRecipient.Name"), -100,
                             QString(), QString(), false);
    else if (Field == QLatin1String("VeltraMessage.Content"))
        ChooseRefBookToField(&row, 6126, QStringLiteral("VeltraMessageId"),
                             QStringLiteral("VeltraMessage.Content;VeltraMessage.Info"), -100, QString(), QString(), false);
    Grid->viewport()->update();
}

// ---- the dialog of one message

TFormVeltraMessageDlg::TFormVeltraMessageDlg(QWidget *AOwner, const QString &Section) : TFormBaseDB(AOwner, Section)
{
    setWindowTitle(QStringLiteral("Сообщения"));
    auto *lay = new QVBoxLayout(ClientArea);
    auto *top = new QFormLayout;
    lay->addLayout(top);
    edDat = AddBoundField<TqdlDBDateEdit>(this, top, "edDat", QStringLiteral("Дата"), QStringLiteral("Dat"));
    edInfo = AddBoundField<TqdlDBEdit>(this, top, "edInfo", QStringLiteral("Описание"), QStringLiteral("Info"));
    chSign = new TqdlDBCheckEdit(ClientArea);
    chSign->setObjectName(QStringLiteral("chSign"));
    chSign->setText(QStringLiteral("Обработать"));
    // The row label stays empty because the check box carries its own text.
    top->addRow(QString(), chSign);
    Bind(chSign, QStringLiteral("Sign"));
    edFilePath = AddBoundField<TqdlDBEdit>(this, top, "edFilePath", QStringLiteral("Файл"), QStringLiteral("FilePath"));
    edUserGet = new TqdlDBButtonEdit(ClientArea);
    edUserGet->setObjectName(QStringLiteral("edUserGet"));
    // The editor shows UserGet.Name but has to know which field holds the chosen identifier, so
    // UserGetId is set apart from the bound field.
    edUserGet->SelectFieldID = QStringLiteral("UserGetId");
    edUserGet->SelectTreeNum = 6060;
    edUserGet->SelectPDListNum = 4;
    top->addRow(QStringLiteral("Отправить пользователю(группе)"), edUserGet);
    Bind(edUserGet, QStringLiteral("UserGet.Name"));
    edContent = new TqdlDBMemo(ClientArea);
    edContent->setObjectName(QStringLiteral("edContent"));
    lay->addWidget(new QLabel(QStringLiteral("Содержание"), ClientArea));
    // Stretch 1 gives the memo the spare height when the dialog grows; the form rows above keep
    // theirs.
    lay->addWidget(edContent, 1);
    Bind(edContent, QStringLiteral("Content"));
    resize(560, 420);
}

// Registers the two grid windows. The record dialog is not among them: ops() hands its class
// straight to the operations helper.
void registerMessageWindows()
{
    RegisterFormClass(TFormClassOf<TFormVeltraMessage>(), QStringLiteral("Сообщения"));
    RegisterFormClass(TFormClassOf<TFormMessageRecipient>(), QStringLiteral("Сообщения пользователей"));
}
