/*
 * Docks a detail widget under the list's grid and reloads it as the current row moves or the rows
 * are rebuilt. The grid controller's signals go to scheduleRefresh, which queues one RefreshDetail
 * on the event loop; the menu switch goes through toggle and reloads at once. The list shown
 * belongs to the adapter, so the frame must be given another list, or none, before the old one is
 * deleted.
 */
#include "form_cx_frame_adapter.h"
#include "form_base_cxgrid.h"
#include "frame_base_grid.h"
#include "fw_pd_list.h"
#include "grid_data_controller.h"
#include "grid_view.h"
#include <QAction>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

// The delegated constructor already queues the first reload, but it runs from the event loop, when
// Frame is set and the derived GetDetailList can be called.
TFormCxFrameAdapter::TFormCxFrameAdapter(TFormBaseCxGrid *AListForm, TFrameBaseGrid *AFrame, bool ReadOnly)
    : TFormCxFrameAdapter(AListForm, static_cast<QWidget *>(AFrame))
{
    Frame = AFrame;
    m_frame = AFrame;
    Frame->LoadSettings();
    Frame->SetReadOnly(ReadOnly);
}

TFormCxFrameAdapter::TFormCxFrameAdapter(TFormBaseCxGrid *AListForm, QWidget *Detail)
    : QObject(AListForm), ListForm(AListForm), m_detail(Detail)
{
    // The list's grid (with its record grid) and its sheet tabs above, the frame below.
    OuterPanel = new QSplitter(Qt::Vertical, ListForm->ClientArea);
    OuterPanel->setObjectName(QStringLiteral("OuterPanel"));
    OuterPanel->setChildrenCollapsible(false);
    // The new splitter takes the old one's place in the layout first; only then is the old one
    // moved into the inner panel.
    ListForm->ClientArea->layout()->replaceWidget(ListForm->Splitter, OuterPanel);
    auto *inner = new QWidget(OuterPanel);
    inner->setObjectName(QStringLiteral("InnerPanel"));
    auto *innerLayout = new QVBoxLayout(inner);
    innerLayout->setContentsMargins(0, 0, 0, 0);
    innerLayout->setSpacing(0);
    innerLayout->addWidget(ListForm->Splitter, 1);
    innerLayout->addWidget(ListForm->ListSet);
    OuterPanel->addWidget(inner);
    OuterPanel->addWidget(m_detail);
    OuterPanel->setStretchFactor(0, 3);
    OuterPanel->setStretchFactor(1, 1);

    ShowItem = new QAction(QStringLiteral("Окно режимов"), ListForm);
    ShowItem->setObjectName(QStringLiteral("pmIsShow"));
    ShowItem->setCheckable(true);
    ShowItem->setChecked(ListForm->Storage() && ListForm->Storage()->Value(checkedKey(), false).toBool());
    connect(ShowItem, &QAction::triggered, this, [this] { toggle(); });
    ListForm->pmMainMenu->insertAction(ListForm->aCancelSel, ShowItem);
    m_detail->setVisible(ShowItem->isChecked());

    // A handler set earlier is kept and run first, so this one adds to the saving instead of
    // replacing it.
    auto previous = ListForm->OnSaveConfig;
    ListForm->OnSaveConfig = [this, previous](TFormBaseCxGrid *Form) {
        if (previous)
            previous(Form);
        if (ListForm->Storage())
            ListForm->Storage()->SetValue(checkedKey(), ShowItem->isChecked());
    };

    GridDataController *c = ListForm->Grid->controller();
    connect(c, &GridDataController::focusedRowChanged, this, [this] { scheduleRefresh(); });
    connect(c, &GridDataController::rebuilt, this, [this] { scheduleRefresh(); });
    scheduleRefresh();
}

TFormCxFrameAdapter::~TFormCxFrameAdapter()
{
    // The frame may outlive the adapter while its window is taken apart.
    if (m_frame)
        m_frame->SetList(nullptr);
    delete m_list;
}

// The key depends on the sheet tab current at the call: a tab "A" gives Config\A\pmIsShow.Checked.
// With no current tab the first one counts, and without tabs the caption part is empty.
QString TFormCxFrameAdapter::checkedKey() const
{
    QTabBar *tabs = ListForm->ListSet;
    const int tab = tabs && tabs->currentIndex() >= 0 ? tabs->currentIndex() : 0;
    const QString caption = tabs && tabs->count() > 0 ? tabs->tabText(tab) : QString();
    return QStringLiteral("Config\\") + caption + QStringLiteral("\\pmIsShow.Checked");
}

void TFormCxFrameAdapter::scheduleRefresh()
{
    if (m_pending || !ShowItem->isChecked())
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the reload, so that a row change raised during it can queue another one.
        m_pending = false;
        RefreshDetail();
    });
}

void TFormCxFrameAdapter::toggle()
{
    m_detail->setVisible(ShowItem->isChecked());
    // Row changes were not queued while the detail was hidden, so showing it has to reload at
    // once.
    RefreshDetail();
}

void TFormCxFrameAdapter::RefreshDetail()
{
    if (!ShowItem->isChecked() || !Frame)
        return;
    TPDList *list = GetDetailList();
    Frame->SetList(list);
    delete m_list;
    m_list = list;
}
